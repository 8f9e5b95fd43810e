// File and folder references: relative texts resolved against the binary's folder, folder texts
// and their names, creating folders with their parents.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/files/file_ref.h"
#include "foundation/files/program_folders.h"
#include "temp_folder.h"

namespace {

std::string U(const gCString& text) { return Utf8(text); }
gCString G(const std::string& text) { return gCString(host::ToUtf16(text).c_str()); }

// The folder of this test binary, the way the system reports it.
std::string BinaryFolder() {
  // parent_path drops the separator, while the folder texts under test end with one, so it is put
  // back here.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
}

// With the layout of the test build both functions give the same folder, and the text ends with a
// separator.
TEST(AppFolders, AreTheBinarysFolder) {
  gCString first, second;
  ASSERT_EQ(GetAppFolder(first), kResultSuccess);
  ASSERT_EQ(GetSecondAppFolder(second), kResultSuccess);
  EXPECT_EQ(U(first), BinaryFolder());
  EXPECT_EQ(U(second), BinaryFolder());
}

TEST(FRelative, ResolvesAgainstTheProgramFolder) {
  // The flag makes no difference to the resolved path here. It is stored with the reference, as
  // the copying test shows.
  for (int32_t flag : {0, 1}) {
    const gCFRelative relative(G("Resources:No_Ink.inf"), flag);
    EXPECT_EQ(relative.GetKind(), gCBasePath::kKindFRelative);
    // The colon is a folder separator in relative texts: "Resources:No_Ink.inf" becomes
    // "Resources/No_Ink.inf" behind the program folder.
    EXPECT_EQ(U(relative.GetPath()), BinaryFolder() + "Resources/No_Ink.inf");
    EXPECT_EQ(U(relative.GetFullPath()), BinaryFolder() + "Resources/No_Ink.inf");
    EXPECT_EQ(U(relative.GetFileName()), "No_Ink.inf");
  }
  const gCFRelative empty(G(""), 0);
  // An empty relative text means unset. The path stays empty and does not turn into the program
  // folder itself.
  EXPECT_EQ(empty.IsSet(), 0);
  EXPECT_EQ(U(empty.GetPath()), "");
  EXPECT_EQ(empty.Exists(), 0);

  // The test binary itself lies in the program folder.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  EXPECT_EQ(gCFRelative(G(self), 0).Exists(), 1);
  EXPECT_EQ(gCFRelative(G("no such file"), 0).Exists(), 0);
}

TEST(FRelative, CopiesAndAssignment) {
  gCFRelative relative(G("Resources:system.vsf"), 1);
  relative.SetType(FourCharCode("TEXT"));
  // Copying into a plain gCFRef yields the resolved path, along with the type code.
  const gCFRef copy(relative);
  EXPECT_EQ(U(copy.GetPath()), BinaryFolder() + "Resources/system.vsf");
  EXPECT_EQ(copy.GetType(), FourCharCode("TEXT"));

  gCFRelative assigned;
  assigned.Assign(relative);
  // Unlike the copy above, the target is itself relative, so the flag comes along with the text.
  EXPECT_EQ(assigned.GetFolderFlag(), 1);
  EXPECT_EQ(U(assigned.GetPath()), BinaryFolder() + "Resources/system.vsf");

  // SetFullPath stores as it is; SetPath converts the colons.
  assigned.SetFullPath(G("a:b"));
  EXPECT_EQ(U(assigned.GetPath()), BinaryFolder() + "a:b");
  // The same text as before, now converted: "a:b" names a file b in folder a, where SetFullPath
  // left one name with a colon in it.
  assigned.SetPathString(G("a:b"));
  EXPECT_EQ(U(assigned.GetPath()), BinaryFolder() + "a/b");
  assigned.Clear();
  // Clear drops the flag as well as the text, so the object can be reused without a leftover 1.
  EXPECT_EQ(assigned.GetFolderFlag(), 0);
  EXPECT_EQ(assigned.IsSet(), 0);
}

TEST(FolderRef, TextsEndWithASeparator) {
  struct Case {
    const char* text;
    const char* stored;
    const char* name;
  };
  // A closing separator of either kind is kept. Without one a "/" is added, even after
  // backslashes: "C:\Paint" is stored as "C:\Paint/" and its name is "Paint". Roots have no name,
  // and the empty text becomes "/".
  const Case cases[] = {
      {"C:\\Paint\\", "C:\\Paint\\", "Paint"},
      {"C:\\Paint/", "C:\\Paint/", "Paint"},
      {"C:\\Paint", "C:\\Paint/", "Paint"},
      {"/home/ann/Brushes", "/home/ann/Brushes/", "Brushes"},
      {"C:/Paint/Brushes/", "C:/Paint/Brushes/", "Brushes"},
      {"C:\\", "C:\\", ""},
      {"/", "/", ""},
      {"", "/", ""},
  };
  for (const auto& c : cases) {
    gCFolderRef folder;
    EXPECT_EQ(folder.SetPath(G(c.text)), kResultSuccess);
    EXPECT_EQ(U(folder.GetPath()), c.stored) << c.text;
    EXPECT_EQ(U(folder.GetName()), c.name) << c.text;
  }
  EXPECT_EQ(U(gCFolderRef().GetName()), "");
}

TEST(FolderRef, RelativeAndAppended) {
  gCFolderRef folder;
  // Colons at the start and the end add no levels, so the three spellings name the same folder.
  for (const char* text : {":Resources:", "Resources:", "Resources"}) {
    ASSERT_EQ(folder.SetRelative(G(text), 0), kResultSuccess);
    EXPECT_EQ(U(folder.GetPath()), BinaryFolder() + "Resources/") << text;
  }
  // For a folder the empty relative text is the program folder, whereas an empty gCFRelative
  // counts as unset.
  ASSERT_EQ(folder.SetRelative(G(""), 1), kResultSuccess);
  EXPECT_EQ(U(folder.GetPath()), BinaryFolder());

  folder.SetPath(G("/home/ann/.config/"));
  // One call can add several levels, since the colon separates them. Empty levels, as in "::Sub:",
  // are dropped, and an empty text changes nothing.
  EXPECT_EQ(folder.AppendFolder(G("Maker:Product")), kResultSuccess);
  EXPECT_EQ(U(folder.GetPath()), "/home/ann/.config/Maker/Product/");
  EXPECT_EQ(folder.AppendFolder(G("::Sub:")), kResultSuccess);
  EXPECT_EQ(U(folder.GetPath()), "/home/ann/.config/Maker/Product/Sub/");
  EXPECT_EQ(folder.AppendFolder(G("")), kResultSuccess);
  EXPECT_EQ(U(folder.GetPath()), "/home/ann/.config/Maker/Product/Sub/");

  gCFRef file;
  // The folder text already ends with a separator, so the file name follows it directly.
  folder.MakeFilePath(G("Lumivor.prs"), file);
  EXPECT_EQ(U(file.GetPath()), "/home/ann/.config/Maker/Product/Sub/Lumivor.prs");

  gCFolderRef parent;
  EXPECT_EQ(file.GetFolderRef(parent), kResultSuccess);
  EXPECT_EQ(U(parent.GetPath()), "/home/ann/.config/Maker/Product/Sub/");
  // An unset file still answers success and gives the root, so the result alone does not tell that
  // there was a file.
  EXPECT_EQ(gCFRef().GetFolderRef(parent), kResultSuccess);
  EXPECT_EQ(U(parent.GetPath()), "/");
}

TEST(FolderRef, CreateMakesEveryMissingParent) {
  TempFolder temp;
  ASSERT_FALSE(temp.path().empty());
  const gCFolderRef deep(temp.Path("a/b/c"));
  EXPECT_EQ(deep.Exists(), 0);
  // A copy creates the folders while `deep` does the asking. Exists has to look at the disk,
  // because `deep` itself is not touched between its two answers.
  gCFolderRef created(deep);
  EXPECT_EQ(created.Create(), kResultSuccess);
  EXPECT_EQ(deep.Exists(), 1);
  EXPECT_TRUE(std::filesystem::is_directory(temp.Native("a/b")));
  EXPECT_EQ(created.Create(), kResultSuccess);  // already there

  // A plain file where a folder is needed blocks the path, and no level can be made below it.
  temp.WriteFile("plain", "x");
  gCFolderRef blocked(temp.Path("plain/sub"));
  EXPECT_EQ(blocked.Create(), kResultCreateObject);
  gCFolderRef root(G("/"));
  EXPECT_EQ(root.Create(), kResultSuccess);
  gCFolderRef unset;
  EXPECT_EQ(unset.Create(), kResultHandled);  // nothing to start from
  // On a file reference Create does not answer success for something already there, as it does for
  // a folder.
  EXPECT_EQ(gCFRef(temp.Path("plain")).Create(), kResultNotWritten);
}

TEST(FileRef, ExistsAndKinds) {
  TempFolder temp;
  temp.WriteFile("here.txt", "x");
  EXPECT_EQ(gCFRef(temp.Path("here.txt")).Exists(), 1);
  EXPECT_EQ(gCFRef(temp.Path("gone.txt")).Exists(), 0);
  EXPECT_EQ(gCFRef().Exists(), 0);
  EXPECT_EQ(gCFRef().GetKind(), gCBasePath::kKindFRef);
  EXPECT_EQ(gCFolderRef().GetKind(), gCBasePath::kKindFolderRef);
  gCFRef ref;
  ref.SetPathString(G("a:b"));
  // A plain gCFRef keeps the colon as part of the name; turning it into a separator belongs to
  // gCFRelative.
  EXPECT_EQ(U(ref.GetPath()), "a:b");
}

}  // namespace
