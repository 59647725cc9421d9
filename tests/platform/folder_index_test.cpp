#include "platform/folder_index.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/paths.h"
#include "scratch_home.h"

namespace {

namespace fs = std::filesystem;

// The path mapping's promise (an existing entry whose name differs only in case is reused) kept
// by the index while others change the folder: plain calls behind the mapping's back, and other
// processes. Each question is asked after the change, which the answer must show.
class FolderIndexTest : public ScratchHome {
 protected:
  void SetUp() override {
    ScratchHome::SetUp();
    FolderIndexStart();
    box = home / "box";
    fs::create_directories(box);
    // The first question reads the folder; every later one is answered from its index.
    EXPECT_EQ(NativePath("box\\nada.txt"), (box / "nada.txt").string());
  }
  void TearDown() override {
    FolderIndexFinish();
    ScratchHome::TearDown();
  }
  std::string mapped(const std::string& name) const { return fs::path(NativePath("box\\" + name)).filename(); }
  static void other(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }
  fs::path box;
};

TEST_F(FolderIndexTest, EntriesMadeRemovedOrRenamedBehindItsBackAreSeen) {
  writeFile(box / "Novo.TXT", "x");
  EXPECT_EQ(mapped("novo.txt"), "Novo.TXT");
  fs::rename(box / "Novo.TXT", box / "Outro.Txt");
  EXPECT_EQ(mapped("novo.txt"), "novo.txt");
  EXPECT_EQ(mapped("OUTRO.TXT"), "Outro.Txt");
  fs::remove(box / "Outro.Txt");
  EXPECT_EQ(mapped("outro.txt"), "outro.txt");
  fs::create_directory(box / "Pasta");
  EXPECT_EQ(mapped("PASTA"), "Pasta");
  EXPECT_EQ(NativePath("box\\pasta\\x.wav"), (box / "Pasta" / "x.wav").string());
  writeFile(box / "Jo\xC3\xA3o.REC", "x");  // UTF-8 on the disk, Windows-1252 in the program
  EXPECT_EQ(mapped("JO\xC3O.rec"), "Jo\xC3\xA3o.REC");
}

TEST_F(FolderIndexTest, ChangesByAnotherProcessAreSeen) {
  const std::string folder = "'" + box.string() + "'";
  other("touch " + folder + "/Feito.MP3");
  EXPECT_EQ(mapped("feito.mp3"), "Feito.MP3");
  other("mv " + folder + "/Feito.MP3 " + folder + "/Movido.MP3");
  EXPECT_EQ(mapped("feito.mp3"), "feito.mp3");
  EXPECT_EQ(mapped("movido.mp3"), "Movido.MP3");
  other("rm " + folder + "/Movido.MP3");
  EXPECT_EQ(mapped("movido.mp3"), "movido.mp3");
}

// Many changes one after the other, each at once followed by a question: most fall within one
// tick of the folder's clock, where its modification time does not change.
TEST_F(FolderIndexTest, ChangesWithinOneTickOfTheFoldersClockAreSeen) {
  for (int i = 0; i < 300; ++i) {
    const std::string name = "Nome" + std::to_string(i) + ".Rec";
    const std::string asked = "NOME" + std::to_string(i) + ".REC";
    writeFile(box / name, "x");
    ASSERT_EQ(mapped(asked), name);
    fs::rename(box / name, box / ("x" + name));
    ASSERT_EQ(mapped(asked), asked);
    writeFile(box / name, "x");
    ASSERT_EQ(mapped(asked), name);
  }
}

// Names that differ only in case live side by side on Linux: one going leaves the other found.
TEST_F(FolderIndexTest, OfTwoNamesDifferingOnlyInCaseTheOneLeftIsFound) {
  writeFile(box / "carta.txt", "a");
  writeFile(box / "CARTA.TXT", "b");
  EXPECT_EQ(mapped("carta.txt"), "carta.txt");
  const std::string either = mapped("Carta.txt");
  EXPECT_TRUE(either == "carta.txt" || either == "CARTA.TXT") << either;
  fs::remove(box / "carta.txt");
  EXPECT_EQ(mapped("carta.txt"), "CARTA.TXT");
  fs::remove(box / "CARTA.TXT");
  EXPECT_EQ(mapped("carta.txt"), "carta.txt");
}

// A folder whose names are all spelled otherwise than asked: the spellings the index keeps from
// the first such answer on follow every later change.
TEST_F(FolderIndexTest, SpellingsKeptForAFolderOfOtherCaseFollowItsChanges) {
  for (int i = 0; i < 50; ++i) writeFile(box / ("CARTA " + std::to_string(i) + ".TXT"), "x");
  for (int i = 0; i < 50; ++i) ASSERT_EQ(mapped("carta " + std::to_string(i) + ".txt"), "CARTA " + std::to_string(i) + ".TXT");
  writeFile(box / "Nova.Txt", "x");
  EXPECT_EQ(mapped("NOVA.TXT"), "Nova.Txt");
  fs::rename(box / "CARTA 7.TXT", box / "carta 7.txt");
  EXPECT_EQ(mapped("Carta 7.txt"), "carta 7.txt");
  fs::remove(box / "carta 7.txt");
  EXPECT_EQ(mapped("Carta 7.txt"), "Carta 7.txt");
  other("touch '" + (box / "CARTA 99.TXT").string() + "'");
  EXPECT_EQ(mapped("carta 99.txt"), "CARTA 99.TXT");
  fs::remove(box / "CARTA 0.TXT");
  EXPECT_EQ(mapped("carta 0.txt"), "carta 0.txt");
}

TEST_F(FolderIndexTest, AFolderRemovedAndMadeAgainIsReadAgain) {
  writeFile(box / "Velho.txt", "x");
  EXPECT_EQ(mapped("velho.txt"), "Velho.txt");
  fs::remove_all(box);
  writeFile(box / "Novo.txt", "x");
  EXPECT_EQ(mapped("velho.txt"), "velho.txt");
  EXPECT_EQ(mapped("novo.txt"), "Novo.txt");
  fs::rename(box, home / "antes");  // the folder moved away and another one put in its place
  writeFile(box / "Outro.txt", "x");
  EXPECT_EQ(mapped("novo.txt"), "novo.txt");
  EXPECT_EQ(mapped("outro.txt"), "Outro.txt");
  EXPECT_EQ(NativePath("antes\\NOVO.TXT"), (home / "antes" / "Novo.txt").string());
}

// More changes between two questions than the kernel keeps notices of: the folder is read again.
TEST_F(FolderIndexTest, NoticesLostToOverflowMakeTheFolderBeReadAgain) {
  long limit = 16384;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
  ASSERT_LT(limit, 200000) << "too many to make here";
  for (long i = 0; i <= limit; ++i) std::ofstream(box / ("f" + std::to_string(i)));
  writeFile(box / "Ultimo.txt", "x");
  EXPECT_EQ(mapped("ULTIMO.TXT"), "Ultimo.txt");
  EXPECT_EQ(mapped("F0"), "f0");
}

// Before the start and after the finish every question reads its folder: the same answers.
TEST_F(FolderIndexTest, WithoutIndexesTheAnswersAreTheSame) {
  writeFile(box / "Mantido.txt", "x");
  EXPECT_EQ(FolderIndexFind(box.string(), "MANTIDO.TXT"), "Mantido.txt");
  FolderIndexFinish();
  EXPECT_EQ(FolderIndexFind(box.string(), "mantido.txt"), "Mantido.txt");
  fs::rename(box / "Mantido.txt", box / "Outro.TXT");
  EXPECT_EQ(FolderIndexFind(box.string(), "mantido.txt"), "");
  EXPECT_EQ(FolderIndexFind(box.string(), "outro.txt"), "Outro.TXT");
  EXPECT_EQ(FolderIndexFind((box / "missing").string(), "x"), "");
  FolderIndexStart();
  EXPECT_EQ(FolderIndexFind(box.string(), "OUTRO.txt"), "Outro.TXT");
}

}  // namespace
