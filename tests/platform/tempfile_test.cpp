// The program's temporary files: made in a folder only the user may enter, its owner's alone,
// never through a link or a folder someone else made or may enter.

#include "platform/tempfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "scratch_home.h"

namespace {

namespace fs = std::filesystem;

constexpr fs::perms ownerAll = fs::perms::owner_all;

class TempFileTest : public ScratchHome {
 protected:
  void SetUp() override {
    ScratchHome::SetUp();
    runtime = home / "run";
    shared = home / "shared";
    fs::create_directories(runtime);
    fs::permissions(runtime, ownerAll);
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);  // as /tmp is
    ::setenv("TMPDIR", shared.c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    fallback = shared / ("tecora-" + std::to_string(::geteuid()));
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    ScratchHome::TearDown();
  }
  static fs::perms permissions(const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::all;
  }
  // Whatever stands at the fallback's name is refused: no folder, no file, nothing made.
  void expectRefused(const std::string& what) {
    EXPECT_EQ(TempFileFolder(), "") << what;
    EXPECT_EQ(MakeTempName("mp3"), "") << what;
    EXPECT_TRUE(TempFile("txt").name.empty()) << what;
  }
  fs::path runtime, shared, fallback;
};

TEST_F(TempFileTest, FileIsMadeInTheSessionsFolderUniqueAndItsOwnersAloneWhateverTheUmask) {
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const mode_t previous = ::umask(0);
  const std::string first = MakeTempName("WAV"), second = MakeTempName("WAV");
  ::umask(previous);
  EXPECT_EQ(fs::path(first).parent_path(), runtime / "tecora");
  EXPECT_EQ(permissions(runtime / "tecora"), ownerAll);
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    EXPECT_TRUE(name.ends_with(".WAV")) << name;
    // The file is there already: the name stays reserved until its user removes it.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << name;
    EXPECT_EQ(fs::file_size(name), 0u);
    EXPECT_EQ(permissions(name), fs::perms::owner_read | fs::perms::owner_write) << name;
  }
}

TEST_F(TempFileTest, ScopedFileIsRemovedAtTheEndOfItsScope) {
  std::string name;
  {
    const TempFile note("TXT");
    name = note.name;
    ASSERT_TRUE(fs::exists(name));
    writeFile(name, "Ol\xE1");
  }
  EXPECT_FALSE(fs::exists(name));
}

TEST_F(TempFileTest, SessionFolderThatIsNotTheUsersAloneGivesWayToOneOfTheirOwnInTheSharedFolder) {
  fs::create_directories(home / "open");
  fs::create_directory_symlink(runtime, home / "link to run");
  const struct {
    const char* what;
    std::string value;
  } cases[] = {
      {"empty", ""},
      {"relative", "run"},
      {"open to others", (home / "open").string()},
      {"a link", (home / "link to run").string()},
      {"missing", (home / "missing").string()},
  };
  for (const auto& c : cases) {
    ::setenv("XDG_RUNTIME_DIR", c.value.c_str(), 1);
    EXPECT_EQ(TempFileFolder(), fallback.string()) << c.what;
  }
  EXPECT_EQ(permissions(fallback), ownerAll);
  EXPECT_FALSE(fs::exists(runtime / "tecora"));
  EXPECT_FALSE(fs::exists(home / "open" / "tecora"));
}

TEST_F(TempFileTest, NamePlantedInTheSharedFolderIsNeverUsedNorFollowed) {
  const fs::path elsewhere = home / "elsewhere";  // where a planted link would have us write
  fs::create_directories(elsewhere);
  fs::permissions(elsewhere, ownerAll);
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a link to a folder", [&] { fs::create_directory_symlink(elsewhere, fallback); }},
      {"a dangling link", [&] { fs::create_symlink(home / "nowhere", fallback); }},
      {"a folder open to all", [&] {
         fs::create_directory(fallback);
         fs::permissions(fallback, fs::perms::all);
       }},
      {"a folder its group may enter", [&] {
         fs::create_directory(fallback);
         fs::permissions(fallback, ownerAll | fs::perms::group_read | fs::perms::group_exec);
       }},
      {"a file", [&] { writeFile(fallback, ""); }},
  };
  for (const auto& c : cases) {
    c.plant();
    expectRefused(c.what);
    EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
    EXPECT_FALSE(fs::exists(home / "nowhere")) << c.what;
    if (fs::is_directory(fs::symlink_status(fallback))) {
      EXPECT_TRUE(fs::is_empty(fallback)) << c.what;
      EXPECT_NE(permissions(fallback), ownerAll) << c.what << ": a planted folder was mended";
    }
    fs::remove_all(fallback);
  }
}

TEST_F(TempFileTest, FolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a folder to another user";
  fs::create_directory(fallback);
  fs::permissions(fallback, ownerAll);
  ASSERT_EQ(::chown(fallback.c_str(), 65534, 65534), 0);
  expectRefused("another user's folder");
  EXPECT_TRUE(fs::is_empty(fallback));
}

}  // namespace
