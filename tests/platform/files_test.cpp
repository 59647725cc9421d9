// Files written whole or not at all: the order of the steps that put them on the disk, what a
// failure leaves, and the drafts a killed run leaves behind.

#include "platform/files.h"

#include <sys/stat.h>

#include <vector>

#include "scratch_home.h"

namespace {

namespace fs = std::filesystem;

struct Step {
  FileStep step;
  std::string path;
};
std::vector<Step> steps;

void record(FileStep step, const std::string& path) { steps.push_back({step, path}); }

class FilesTest : public ScratchHome {
 protected:
  void SetUp() override {
    ScratchHome::SetUp();
    steps.clear();
    FileSetStepObserver(record);
    folder = home / "folimos";
    fs::create_directories(folder);
  }
  void TearDown() override {
    FileSetStepObserver(nullptr);
    ScratchHome::TearDown();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }
  fs::path folder;
};

TEST_F(FilesTest, FileIsWrittenSyncedRenamedAndThenItsFolderSynced) {
  const std::string target = (folder / "Ana em 05-01-2026 - 09.05.CPR").string();
  ASSERT_TRUE(FileReplaceContents(target, "MAIL FROM:<a@b>\r\n"));
  EXPECT_EQ(readFile(target), "MAIL FROM:<a@b>\r\n");
  ASSERT_EQ(steps.size(), 4u);
  const std::string temporary = steps[0].path;
  // The temporary is a hidden name in the same folder, so the rename never crosses a device
  // and no listing of messages takes it.
  EXPECT_EQ(fs::path(temporary).parent_path(), folder);
  EXPECT_TRUE(fs::path(temporary).filename().string().starts_with('.'));
  EXPECT_EQ(steps[0].step, FileStep::Write);
  EXPECT_EQ(steps[1].step, FileStep::Sync);
  EXPECT_EQ(steps[1].path, temporary);
  EXPECT_EQ(steps[2].step, FileStep::Rename);
  EXPECT_EQ(steps[2].path, target);
  EXPECT_EQ(steps[3].step, FileStep::SyncFolder);
  EXPECT_EQ(steps[3].path, folder.string());
  EXPECT_EQ(names(), std::vector<std::string>{"Ana em 05-01-2026 - 09.05.CPR"});
}

TEST_F(FilesTest, DraftIsReadableWhenSealedAndLeavesNothingWhenAbandoned) {
  const std::string target = (folder / "x.REC").string();
  {
    FileDraft draft;
    ASSERT_TRUE(FileDraftOpen(draft, target));
    ASSERT_TRUE(FileDraftWrite(draft, "um\r\n"));
    ASSERT_TRUE(FileDraftWrite(draft, std::string(200000, 'x')));  // more than the buffer
    ASSERT_TRUE(FileDraftSeal(draft));
    EXPECT_EQ(readFile(FileDraftPath(draft)).size(), 200004u);
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_TRUE(names().empty());  // never committed: removed
}

TEST_F(FilesTest, FailureAnswersFalseLeavesTheOldFileAndNoTemporary) {
  writeFile(folder / "old.CPR", "whole\r\n");
  fs::create_directories(folder / "taken.ENV" / "inside");  // a folder where the file would go
  struct Case {
    fs::path target;
  } cases[] = {{folder / "taken.ENV"}, {folder / "missing" / "x.CPR"}};
  for (const Case& c : cases) {
    EXPECT_FALSE(FileReplaceContents(c.target.string(), "new\r\n")) << c.target;
  }
  EXPECT_FALSE(FileRenameSynced((folder / "old.CPR").string(), (folder / "taken.ENV").string()));
  EXPECT_EQ(readFile(folder / "old.CPR"), "whole\r\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"old.CPR", "taken.ENV"}));
}

TEST_F(FilesTest, NewFileIsItsOwnersAloneAndAReplacedOneKeepsOrLosesWhatOthersMayDo) {
  constexpr fs::perms none = fs::perms::none, ownerRw = fs::perms::owner_read | fs::perms::owner_write;
  constexpr fs::perms shared = ownerRw | fs::perms::group_read | fs::perms::others_read;
  const struct {
    const char* name;
    bool existed;
    fs::perms old;
    FileAccess access;
    mode_t umask;
    fs::perms expected;
  } cases[] = {
      {"new under the usual umask", false, none, FileAccess::Kept, 022, ownerRw},
      {"new under umask 0", false, none, FileAccess::Private, 0, ownerRw},
      {"new under a stricter umask", false, none, FileAccess::Kept, 0277, fs::perms::owner_read},
      {"shared file kept", true, shared, FileAccess::Kept, 022, shared},
      {"shared file made private", true, shared, FileAccess::Private, 022, ownerRw},
      {"read-only file made private", true, fs::perms::owner_read | fs::perms::group_read, FileAccess::Private, 022,
       fs::perms::owner_read},
  };
  for (const auto& c : cases) {
    const fs::path target = folder / (std::string(c.name) + ".ini");
    if (c.existed) {
      writeFile(target, "old");
      fs::permissions(target, c.old);
    }
    const mode_t previous = ::umask(c.umask);
    const bool written = FileReplaceContents(target.string(), "new", c.access);
    ::umask(previous);
    ASSERT_TRUE(written) << c.name;
    EXPECT_EQ(readFile(target), "new") << c.name;
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, c.expected) << c.name;
  }
}

TEST_F(FilesTest, AppendIsSyncedAndANewFileAlsoItsFolder) {
  const std::string journal = (folder / "sent.journal").string();
  ASSERT_TRUE(FileAppendSynced(journal, "a\r\n"));
  ASSERT_TRUE(FileAppendSynced(journal, "b\r\n"));
  EXPECT_EQ(readFile(journal), "a\r\nb\r\n");
  std::vector<FileStep> kinds;
  for (const Step& step : steps) kinds.push_back(step.step);
  EXPECT_EQ(kinds, (std::vector<FileStep>{FileStep::Write, FileStep::Sync, FileStep::SyncFolder, FileStep::Write,
                                          FileStep::Sync}));
}

TEST_F(FilesTest, LeftDraftsAreRemovedAndNothingElse) {
  FileDraft left;
  ASSERT_TRUE(FileDraftOpen(left, (folder / "x.CPR").string()));
  for (const char* name : {"x.CPR", ".k.REC.part", ".tecora-x.part", "tecora-abcdef.part"}) {
    writeFile(folder / name, "keep");
  }
  FileRemoveLeftDrafts(folder.string());
  EXPECT_EQ(names(), (std::vector<std::string>{".k.REC.part", ".tecora-x.part", "tecora-abcdef.part", "x.CPR"}));
  EXPECT_FALSE(FileDraftCommit(left, (folder / "x.CPR").string()));  // its temporary is gone
  EXPECT_EQ(readFile(folder / "x.CPR"), "keep");
}

}  // namespace
