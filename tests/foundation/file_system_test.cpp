// File-system services: folder creation and listing in a temporary folder, relative files,
// deleting, the user's folders and opening in the default application.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/files/file_system.h"
#include "host/files.h"
#include "host/headless/headless_launch.h"
#include "support/test_host.h"
#include "temp_folder.h"

namespace {

std::string U(const gCString& text) { return Utf8(text); }
gCString G(const std::string& text) { return gCString(host::ToUtf16(text).c_str()); }

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // A value of nullopt removes the variable, which is not the same as setting it to an empty text.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old text is copied before setenv runs, since the pointer from getenv may not survive the
    // change. saved_ stays empty if the variable was not set.
    if (const char* old = getenv(name)) saved_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  // Restores the old value, or removes the variable if there was none. Objects for the same name
  // must end in the reverse order of their creation, which block scope ensures.
  ~ScopedEnv() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Just the pointer is kept, so the name has to outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> saved_;
};

class FileSystemTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    lmtest::HeadlessTest::SetUp();
    // With an empty path the tests would work on relative names in the current folder. A fatal
    // failure in SetUp keeps the test body from running.
    ASSERT_FALSE(temp_.path().empty());
  }
  TempFolder temp_;
};

TEST_F(FileSystemTest, CreateFolderPathMakesTheMissingLevels) {
  // Kept for the last check: making the levels must not leave the process in another current
  // folder.
  const std::string cwd = std::filesystem::current_path().string();
  // The first level exists beforehand, so the call has to pass over "one" and make "two" and
  // "three".
  std::filesystem::create_directory(temp_.Native("one"));
  const gCFolderRef folder(temp_.Path("one/two/three"));
  EXPECT_EQ(FolderExists(folder), 0);
  EXPECT_EQ(CreateFolderPath(folder), kResultSuccess);
  EXPECT_EQ(FolderExists(folder), 1);
  EXPECT_EQ(CreateFolderPath(folder), kResultSuccess);
  // The readers' other separator names the same levels.
  EXPECT_EQ(CreateFolderPath(gCFolderRef(temp_.Path("one\\four\\five"))), kResultSuccess);
  EXPECT_TRUE(std::filesystem::is_directory(temp_.Native("one/four/five")));

  temp_.WriteFile("file", "x");
  // A file in place of a level gives kResultReadWrite here, while gCFolderRef::Create answers
  // kResultCreateObject for the same situation.
  EXPECT_EQ(CreateFolderPath(gCFolderRef(temp_.Path("file/sub"))), kResultReadWrite);
  EXPECT_EQ(std::filesystem::current_path().string(), cwd);
}

TEST_F(FileSystemTest, ExistenceTests) {
  temp_.WriteFile("a.txt", "x");
  EXPECT_EQ(FileExists(gCFRef(temp_.Path("a.txt"))), 1);
  EXPECT_EQ(FileExists(gCFRef(temp_.Path("b.txt"))), 0);
  EXPECT_EQ(FileExists(gCFRef()), 0);
  // The kind of entry on disk decides, not the class of the reference: a.txt exists but is no
  // folder.
  EXPECT_EQ(FolderExists(gCFRef(temp_.Path("a.txt"))), 0);
  EXPECT_EQ(FolderExists(gCFolderRef(temp_.Path())), 1);

  // The program folder holds this binary and no folder of that name.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  EXPECT_EQ(RelativeFileExists(G(self), 0), 1);
  EXPECT_EQ(RelativeFileExists(G("no:such.file"), 1), 0);
  // The empty text names the program folder itself, so it exists as a folder. As a file it does
  // not, as the last check shows.
  EXPECT_EQ(RelativeFolderExists(G(""), 0), 1);
  EXPECT_EQ(RelativeFolderExists(G(self), 0), 0);
  EXPECT_EQ(RelativeFileExists(G(""), 0), 0);
}

TEST_F(FileSystemTest, RelativeFileExistsIsFalseForAFolder) {
  // A folder beside the binary would be written into the program folder; the parent folder of
  // the program folder is reached with ".." instead.
  EXPECT_EQ(RelativeFileExists(G(".."), 0), 0);
  EXPECT_EQ(RelativeFolderExists(G(".."), 0), 1);
}

TEST_F(FileSystemTest, OpeningFiles) {
  gCFile file;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  EXPECT_EQ(OpenRelativeFile(file, G(self), gCFile::kAccessRead), kResultSuccess);
  EXPECT_GT(file.GetLength(), 0);
  // `file` is still open from the call before; the function accepts it like that. An empty name is
  // a bad parameter, while a name with no file behind it is an open failure.
  EXPECT_EQ(OpenRelativeFile(file, G(""), gCFile::kAccessRead), kResultBadParameter);
  EXPECT_EQ(OpenRelativeFile(file, G("missing:file"), gCFile::kAccessRead), kResultFileOpen);

  EXPECT_EQ(OpenFileAtPath(file, gCFRef(), gCFile::kAccessRead), kResultBadParameter);
  EXPECT_EQ(OpenFileIfSet(file, gCFRef(temp_.Path("new.bin")), gCFile::kAccessWrite), kResultSuccess);
  EXPECT_EQ(file.WriteInt(1), kResultSuccess);
  // The file has to be closed before it is read back, as write access puts the new contents in
  // place on closing. WriteInt stores four bytes.
  EXPECT_EQ(file.Close(), kResultSuccess);
  EXPECT_EQ(temp_.ReadFile("new.bin").size(), 4u);
}

TEST_F(FileSystemTest, Deleting) {
  temp_.WriteFile("doomed", "x");
  std::filesystem::create_directory(temp_.Native("keep"));
  EXPECT_EQ(DeleteRefFile(gCFRef(temp_.Path("doomed"))), kResultSuccess);
  EXPECT_FALSE(std::filesystem::exists(temp_.Native("doomed")));
  // A file that is already gone is an error, not a quiet success. A folder is refused as well,
  // even an empty one.
  EXPECT_EQ(DeleteFileAtPath(temp_.Path("doomed")), kResultReadWrite);
  EXPECT_EQ(DeleteFileAtPath(temp_.Path("keep")), kResultReadWrite);
  EXPECT_TRUE(std::filesystem::is_directory(temp_.Native("keep")));
}

TEST_F(FileSystemTest, ListingFilesFoldersAndLinks) {
  temp_.WriteFile("b.txt", "x");
  temp_.WriteFile("a.txt", "x");
  std::filesystem::create_directory(temp_.Native("sub"));
  temp_.WriteFile("sub/inner.txt", "x");  // sub-folders are not entered
  temp_.WriteFile("target.bin", "x");
  // The three links cover a file, a folder and nothing. Links are sorted by what they lead to but
  // listed under their own names, and the dangling one appears in neither array.
  std::filesystem::create_symlink(temp_.Native("target.bin"), temp_.Native("c-link"));
  std::filesystem::create_symlink(temp_.Native("sub"), temp_.Native("d-folder-link"));
  std::filesystem::create_symlink(temp_.Native("nothing"), temp_.Native("e-dangling"));

  CArrayT<gCFRef*> files;
  CArrayT<gCFolderRef*> folders;
  ASSERT_EQ(ListFolder(gCFolderRef(temp_.Path()), &files, &folders), kResultSuccess);
  // Joining the names into one text checks order and completeness together. b.txt was made before
  // a.txt, so the expected order comes from sorting, not from creation.
  std::string names;
  for (int32_t i = 0; i < files.GetCount(); ++i) names += U(files[i]->GetFileName()) + " ";
  names += "| ";
  for (int32_t i = 0; i < folders.GetCount(); ++i) names += U(folders[i]->GetName()) + " ";
  EXPECT_EQ(names, "a.txt b.txt c-link target.bin | d-folder-link sub ");
  EXPECT_EQ(U(files[0]->GetPath()), temp_.path() + "a.txt");
  EXPECT_EQ(U(folders[1]->GetPath()), temp_.path() + "sub/");

  // Appends to what the arrays hold; works with either array absent and without a trailing separator.
  ASSERT_EQ(ListFolder(gCFRef(temp_.Path("sub")), &files, nullptr), kResultSuccess);
  // Four files from the first call and inner.txt make five, so the new one is at index 4.
  EXPECT_EQ(files.GetCount(), 5);
  EXPECT_EQ(U(files[4]->GetPath()), temp_.path() + "sub/inner.txt");
  EXPECT_EQ(ListFolder(gCFolderRef(temp_.Path()), nullptr, nullptr), kResultSuccess);
  // A missing folder and a plain file give the same error; the result does not tell them apart.
  EXPECT_EQ(ListFolder(gCFolderRef(temp_.Path("missing")), &files, &folders), kResultReadWrite);
  EXPECT_EQ(ListFolder(gCFolderRef(temp_.Path("a.txt")), &files, &folders), kResultReadWrite);

  // ListFolder hands over the objects it allocates. The arrays hold bare pointers, so the caller
  // deletes them one by one.
  for (int32_t i = 0; i < files.GetCount(); ++i) delete files[i];
  for (int32_t i = 0; i < folders.GetCount(); ++i) delete folders[i];
}

TEST_F(FileSystemTest, ShortcutsAreSymbolicLinks) {
  EXPECT_EQ(IsShortcutName(G("paper.lnk")), 1);
  // The ending is compared with its case, and the dot is part of it, so "lnk" alone does not
  // count.
  EXPECT_EQ(IsShortcutName(G("paper.LNK")), 0);
  EXPECT_EQ(IsShortcutName(G("lnk")), 0);

  temp_.WriteFile("target.txt", "x");
  std::filesystem::create_symlink(temp_.Native("target.txt"), temp_.Native("to-file"));
  std::filesystem::create_symlink(temp_.path(), temp_.Native("to-folder"));
  gCFRef* file = nullptr;
  gCFolderRef* folder = nullptr;
  // One of the two pointers is filled according to what the link leads to and the other is null.
  // The object found belongs to the caller.
  ASSERT_EQ(ResolveShortcut(temp_.Path("to-file"), &file, &folder), kResultSuccess);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(folder, nullptr);
  EXPECT_EQ(U(file->GetFileName()), "target.txt");
  delete file;
  ASSERT_EQ(ResolveShortcut(temp_.Path("to-folder"), &file, &folder), kResultSuccess);
  // `file` still held the deleted object's address before this call, so the null shows that the
  // function resets both pointers. Without that, a caller could delete an object twice.
  EXPECT_EQ(file, nullptr);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->Exists(), 1);
  delete folder;
  // A plain file is not a link: the call fails and both pointers come back null, so there is
  // nothing to delete.
  EXPECT_EQ(ResolveShortcut(temp_.Path("target.txt"), &file, &folder), kResultGenericFailure);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(folder, nullptr);
}

TEST_F(FileSystemTest, UserFolders) {
  const std::string home = temp_.path() + "home";
  std::filesystem::create_directories(home + "/Docs");
  std::filesystem::create_directories(temp_.path() + "config");
  // $HOME inside the value has to be expanded, so the result depends on the HOME set just below.
  temp_.WriteFile("config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  // Stays in force for the whole test, so the fallbacks further down also end in the temporary
  // folder and not in the real user's.
  ScopedEnv set_home("HOME", home);
  gCFolderRef folder;
  {
    ScopedEnv config("XDG_CONFIG_HOME", temp_.path() + "config");
    ASSERT_EQ(GetDocumentsFolder(folder), kResultSuccess);
    EXPECT_EQ(U(folder.GetPath()), home + "/Docs/");
    ASSERT_EQ(GetAppDataFolder(folder), kResultSuccess);
    EXPECT_EQ(U(folder.GetPath()), temp_.path() + "config/");
  }
  {
    // No documents folder configured, and a relative XDG value is not used.
    ScopedEnv config("XDG_CONFIG_HOME", std::string("relative/config"));
    ASSERT_EQ(GetDocumentsFolder(folder), kResultSuccess);
    // Without a configured documents folder the home folder itself is the answer. The relative
    // setting is passed over for the application data too, which falls back to ".config" in the
    // home folder.
    EXPECT_EQ(U(folder.GetPath()), home + "/");
    ASSERT_EQ(GetAppDataFolderRef(folder), kResultSuccess);
    EXPECT_EQ(U(folder.GetPath()), home + "/.config/");
  }
  {
    ScopedEnv temp("TMPDIR", std::string("/var/tmp/x"));
    // A separator is added to the variable's value, so callers can append a name directly. Without
    // the variable the answer is "/tmp/".
    EXPECT_EQ(host::TempFolder(), "/var/tmp/x/");
  }
  {
    ScopedEnv temp("TMPDIR", std::nullopt);
    EXPECT_EQ(host::TempFolder(), "/tmp/");
  }
}

TEST_F(FileSystemTest, TheProgramFolderIsBesideTheBinaryOrInTheInstalledShareFolder) {
  const std::string root = temp_.path();
  // Four layouts: Resources beside the binary, Resources in the share folder, neither, and a share
  // folder without Resources.
  for (const char* folder : {"build/Resources", "prefix/bin", "prefix/share/lumivor/Resources", "bare/bin",
                             "empty/bin", "empty/share/lumivor"})
    std::filesystem::create_directories(root + folder);
  struct Case {
    const char* binary;
    std::string folder;
  };
  // The share folder counts only if it holds Resources. That is why "empty/bin/lumivor" stays with
  // "empty/bin/", while "prefix/bin/lumivor" moves to "prefix/share/lumivor/".
  for (const Case& c : {Case{"build/lumivor", root + "build/"}, Case{"prefix/bin/lumivor", root + "prefix/share/lumivor/"},
                        Case{"bare/bin/lumivor", root + "bare/bin/"}, Case{"empty/bin/lumivor", root + "empty/bin/"}})
    EXPECT_EQ(host::ProgramFolderFor(root + c.binary), c.folder) << c.binary;
  // A bare name has no folder part to start from, so the answer is empty and not the current
  // folder.
  EXPECT_EQ(host::ProgramFolderFor("lumivor"), "");
}

class ShellOpenTest : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    // The launcher is shared between tests. It is cleared on both sides, so neither recorded
    // launches nor unused answers pass from one test to another.
    launcher().Clear();
  }
  void TearDown() override {
    launcher().Clear();
    FileSystemTest::TearDown();
  }
  host::HeadlessLauncher& launcher() { return host::GetHeadlessLauncher(); }
};

TEST_F(ShellOpenTest, RequestsReachTheLauncher) {
  EXPECT_EQ(ShellOpenFile(G("https://example.org/news")), kResultSuccess);
  EXPECT_EQ(gCFRef(G("/home/ann/caf\u00e9.ptg")).ShellOpen(), kResultSuccess);
  // The quotes and the semicolon are there to show that the arguments travel as one unchanged
  // text, with no splitting or quoting on the way.
  EXPECT_EQ(ShellOpenRefWithArgs(gCFRef(G("/usr/bin/tool")), G("--flag \"quoted\"; rm")), kResultSuccess);
  ASSERT_EQ(launcher().launches().size(), 3u);
  EXPECT_EQ(launcher().launches()[0].target, "https://example.org/news");
  // The path went through UTF-16 and reaches the launcher as UTF-8: é is the two bytes C3 A9.
  EXPECT_EQ(launcher().launches()[1].target, "/home/ann/caf\xC3\xA9.ptg");
  EXPECT_EQ(launcher().launches()[1].parameter, "");
  EXPECT_EQ(launcher().launches()[2].parameter, "--flag \"quoted\"; rm");
}

TEST_F(ShellOpenTest, EveryFailureIsAnError) {
  const std::pair<host::LaunchStatus, gResult> cases[] = {
      {host::LaunchStatus::kTargetMissing, kResultFileNotFound},
      {host::LaunchStatus::kNoHandler, kResultBadParameter},
      {host::LaunchStatus::kOutOfMemory, kResultOutOfMemory},
      {host::LaunchStatus::kFailed, kResultGenericFailure},
  };
  for (const auto& [status, result] : cases) {
    // One answer is queued for each launch, so every case meets its own status. The target does
    // not matter, as the scripted answer decides the result.
    launcher().QueueAnswer(status);
    EXPECT_EQ(ShellOpenFile(G("/x")), result);
  }
}

}  // namespace
