// Path strings: splitting and joining, the component setters and getters, containment.
#include <gtest/gtest.h>

#include <string>

#include "foundation/files/file_types.h"
#include "foundation/files/path.h"
#include "foundation/files/path_parts.h"
#include "temp_folder.h"

namespace {

std::string U(const gCString& text) { return Utf8(text); }
gCString G(const std::string& text) { return gCString(host::ToUtf16(text).c_str()); }

// The folder runs up to the last separator of either kind and keeps it, and the extension starts
// at the last dot after that. A dot in a folder name is therefore ignored, and ".profile" is all
// extension with an empty name.
TEST(SplitPath, Table) {
  struct Case {
    const char* path;
    const char* drive;
    const char* folder;
    const char* name;
    const char* extension;
  };
  const Case cases[] = {
      {"C:\\Paint\\sea.ptg", "C:", "\\Paint\\", "sea", ".ptg"},
      {"C:\\My.Folder\\notes", "C:", "\\My.Folder\\", "notes", ""},
      {"archive.tar.gz", "", "", "archive.tar", ".gz"},
      {".profile", "", "", "", ".profile"},
      {"sea.ptg", "", "", "sea", ".ptg"},
      {"C:sea.ptg", "C:", "", "sea", ".ptg"},
      {"/home/ann/pics/sea.ptg", "", "/home/ann/pics/", "sea", ".ptg"},
      {"/home/ann/mixed\\sep/x", "", "/home/ann/mixed\\sep/", "x", ""},
      {"/home/ann/.config/", "", "/home/ann/.config/", "", ""},
  };
  for (const auto& c : cases) {
    // The parts start as "?" so that a part left unwritten would not pass for an empty one.
    gCString drive(u"?"), folder(u"?"), name(u"?"), extension(u"?");
    ASSERT_EQ(SplitPath(G(c.path), &drive, &folder, &name, &extension), kResultSuccess) << c.path;
    EXPECT_EQ(U(drive), c.drive) << c.path;
    EXPECT_EQ(U(folder), c.folder) << c.path;
    EXPECT_EQ(U(name), c.name) << c.path;
    EXPECT_EQ(U(extension), c.extension) << c.path;
  }
}

TEST(SplitPath, EmptyAndOverlongTexts) {
  gCString name(u"kept");
  // An empty path is an error and leaves the outputs alone. Parts that the caller does not want
  // may be null.
  EXPECT_EQ(SplitPath(gCString(u""), nullptr, nullptr, &name, nullptr), kResultBadParameter);
  EXPECT_EQ(U(name), "kept");

  // A name longer than the file system allows empties every part; a long folder is fine.
  for (const std::string& path : {"/f/" + std::string(256, 'n') + ".txt", "/f/n." + std::string(256, 'e')}) {
    gCString folder(u"?");
    // The result is success even though every part comes back empty, so a caller has to look at
    // the parts as well as the result.
    EXPECT_EQ(SplitPath(G(path), nullptr, &folder, &name, nullptr), kResultSuccess);
    EXPECT_EQ(U(folder), "");
    EXPECT_EQ(U(name), "");
  }
  const std::string deep = "/" + std::string(300, 'd') + "/" + std::string(300, 'e') + "/";
  gCString folder;
  // The limit applies to the name and not to the folder: 255 letters fit, although the folder
  // alone has 603.
  EXPECT_EQ(SplitPath(G(deep + std::string(255, 'n')), nullptr, &folder, &name, nullptr), kResultSuccess);
  EXPECT_EQ(U(folder), deep);
  EXPECT_EQ(name.GetLength(), 255);
}

TEST(MakePath, JoinsWithTheSystemSeparator) {
  EXPECT_EQ(U(MakePath(G("C:"), G("\\Paint\\"), G("sea"), G(".ptg"))), "C:\\Paint\\sea.ptg");
  // The drive is cut to its first letter and a colon, and a missing separator or extension dot is
  // filled in. Separators already in the folder are kept as they are.
  EXPECT_EQ(U(MakePath(G("Drive"), G("/a"), G("b"), G("txt"))), "D:/a/b.txt");
  EXPECT_EQ(U(MakePath(G(""), G(""), G("b"), G(""))), "b");
  // The longest path has 4095 characters. 4000 for the folder, 1 for the added separator and 95
  // for the name make 4096, which gives an empty text; one letter less just fits.
  EXPECT_EQ(U(MakePath(G(""), G(std::string(4000, 'f')), G(std::string(95, 'n')), G(""))), "");
  EXPECT_EQ(MakePath(G(""), G(std::string(4000, 'f')), G(std::string(94, 'n')), G("")).GetLength(), 4095);
}

TEST(FPath, Getters) {
  const gCFPath path(G("C:\\Paint\\sea.ptg"));
  EXPECT_EQ(U(path.GetFolderPath()), "C:\\Paint\\");
  EXPECT_EQ(U(path.GetDrive()), "C:");
  EXPECT_EQ(U(path.GetBaseName()), "sea");
  EXPECT_EQ(U(path.GetExtension()), ".ptg");
  EXPECT_EQ(U(path.GetFileName()), "sea.ptg");
  EXPECT_EQ(U(path.GetFullPath()), "C:\\Paint\\sea.ptg");
  EXPECT_EQ(path.GetKind(), gCBasePath::kKindFPath);
  EXPECT_EQ(path.GetType(), kTypeCodeUnknown);

  // An unset path answers its getters with empty texts, so they may be called without a check.
  const gCFPath unset;
  EXPECT_EQ(unset.IsSet(), 0);
  EXPECT_EQ(U(unset.GetFileName()), "");
  // The name is over the limit, and that empties the folder too, since the getters split the path
  // in the same way as SplitPath.
  EXPECT_EQ(U(gCFPath(G("/f/" + std::string(300, 'n'))).GetFolderPath()), "");
}

TEST(FPath, Setters) {
  struct Case {
    const char* start;
    // A plain function pointer is enough, as none of the lambdas below captures anything.
    gResult (*edit)(gCFPath&);
    gResult result;
    const char* after;
  };
  // Each row changes one part and keeps the rest. A new directory keeps the old drive unless it
  // brings its own. An extension is replaced if there is one, but added to a bare name only when
  // the flag is 1. Type 22 takes the extension away, and -1 uses the text passed in. In the last
  // row 4092 characters of folder and 5 of file name exceed 4095.
  const Case cases[] = {
      {"/a/b.ptg", [](gCFPath& p) { return p.SetName(G("c.d")); }, kResultSuccess, "/a/c.d.ptg"},
      {"/a/b.ptg", [](gCFPath& p) { return p.SetName(G("")); }, kResultBadParameter, "/a/b.ptg"},
      {"/a/b.ptg", [](gCFPath& p) { return p.SetDirectory(G("/x/y/")); }, kResultSuccess, "/x/y/b.ptg"},
      {"C:\\a\\b.ptg", [](gCFPath& p) { return p.SetDirectory(G("/x/")); }, kResultSuccess, "C:/x/b.ptg"},
      {"/a/b.ptg", [](gCFPath& p) { return p.SetDirectory(G("D:\\x\\")); }, kResultSuccess, "D:\\x\\b.ptg"},
      {"C:\\a\\b.ptg", [](gCFPath& p) { return p.SetDrive(G("D")); }, kResultSuccess, "D:\\a\\b.ptg"},
      {"\\a\\b.ptg", [](gCFPath& p) { return p.SetDrive(G("D")); }, kResultSuccess, "D:\\a\\b.ptg"},
      {"/a/b.ptg", [](gCFPath& p) { return p.SetExtension(G("psd"), 0, kTypeCodeUnknown); }, kResultSuccess,
       "/a/b.psd"},
      {"/a/b", [](gCFPath& p) { return p.SetExtension(G("psd"), 0, kTypeCodeUnknown); }, kResultSuccess, "/a/b"},
      {"/a/b", [](gCFPath& p) { return p.SetExtension(G("psd"), 1, kTypeCodeUnknown); }, kResultSuccess,
       "/a/b.psd"},
      {"/a/b.x", [](gCFPath& p) { return p.SetFileType(11, 0, G(""), 0); }, kResultSuccess, "/a/b.txt"},
      {"/a/b.x", [](gCFPath& p) { return p.SetFileType(22, 1, G(""), 0); }, kResultSuccess, "/a/b"},
      {"/a/b.x", [](gCFPath& p) { return p.SetFileType(-1, 1, G(".q"), 0); }, kResultSuccess, "/a/b.q"},
      {"", [](gCFPath& p) { return p.SetName(G("n")); }, kResultInvalidObject, ""},
      {"", [](gCFPath& p) { return p.SetFileType(8, 1, G(""), 0); }, kResultInvalidObject, ""},
      {"/a/b.ptg", [](gCFPath& p) { return p.SetDirectory(G("/" + std::string(4090, 'f') + "/")); },
       kResultBadParameter, "/a/b.ptg"},
  };
  for (const auto& c : cases) {
    gCFPath path(G(c.start));
    EXPECT_EQ(c.edit(path), c.result) << c.start << " -> " << c.after;
    // The path is checked after failures too: a setter that reports an error must leave it
    // unchanged.
    EXPECT_EQ(U(path.GetPath()), c.after) << c.start;
  }
}

TEST(FPath, TypeCodes) {
  gCFPath path(G("/a/b"));
  EXPECT_EQ(path.SetExtension(G("psd"), 0, kTypeCodeUnknown), kResultSuccess);
  EXPECT_EQ(path.GetType(), FourCharCode("8BPS"));  // set although no extension was added
  // A code passed by the caller wins over the one that belongs to the extension, so ".WAV" ends up
  // with "ABCD" here.
  EXPECT_EQ(path.SetExtension(G(".WAV"), 1, FourCharCode("ABCD")), kResultSuccess);
  EXPECT_EQ(path.GetType(), FourCharCode("ABCD"));
  // Removing the extension also resets the code to unknown, so the "ABCD" from above does not
  // linger.
  EXPECT_EQ(path.SetFileType(22, 1, G(""), 0), kResultSuccess);
  EXPECT_EQ(path.GetType(), kTypeCodeUnknown);
  EXPECT_EQ(path.SetFileType(15, 1, G(""), 0), kResultSuccess);
  EXPECT_EQ(U(path.GetPath()), "/a/b.vrf");
  EXPECT_EQ(path.GetType(), FourCharCode("VRES"));
  EXPECT_EQ(path.GetTypeByExtension(), kFileTypeResource);
  EXPECT_EQ(gCFPath(G("/a/notes.TXT")).GetTypeByExtension(), kFileTypeText);
  EXPECT_EQ(gCFPath(G("/a/noextension")).GetTypeByExtension(), kFileTypeNone);

  // A join that fails still leaves the new code.
  gCFPath deep(G("/" + std::string(4000, 'f') + "/" + std::string(90, 'n')));
  // The path has 4092 characters, and ".psd" would make it 4096, one more than fits.
  EXPECT_EQ(deep.SetExtension(G("psd"), 1, kTypeCodeUnknown), kResultBadParameter);
  EXPECT_EQ(deep.GetType(), FourCharCode("8BPS"));
  EXPECT_EQ(deep.GetExtension().GetLength(), 0);
  path.Clear();
  EXPECT_EQ(path.IsSet(), 0);
  EXPECT_EQ(path.GetType(), kTypeCodeUnknown);
}

// Letter case is ignored, and the folder may be given with or without its last separator. A path
// is not inside itself. After the folder's text a separator has to follow, which is why
// "/home/paintings/x" is not inside "/home/paint" although it begins with the same letters.
TEST(FPath, InsideAndRelative) {
  const gCFPath file(G("c:\\paint\\sea.ptg"));
  EXPECT_EQ(file.IsInside(gCBasePath(G("C:\\PAINT"))), 1);
  EXPECT_EQ(file.IsInside(gCBasePath(G("C:\\PAINT\\"))), 1);
  EXPECT_EQ(file.IsInside(gCBasePath(G("c:\\paint\\sea.ptg"))), 0);
  EXPECT_EQ(gCFPath(G("/home/paintings/x")).IsInside(gCBasePath(G("/home/paint"))), 0);
  EXPECT_EQ(gCFPath(G("/home/paint/x")).IsInside(gCBasePath(G("/home/paint"))), 1);

  EXPECT_EQ(U(gCFPath(G("C:\\Paint\\sea.ptg")).GetRelativeTo(gCBasePath(G("C:\\Paint\\")))), "sea.ptg");
  EXPECT_EQ(U(gCFPath(G("/a/b/c")).GetRelativeTo(gCBasePath(G("/x/y")))), "");
  // The path is shorter than the folder it is compared with, so the comparison must not run past
  // its end.
  EXPECT_EQ(U(gCFPath(G("/a")).GetRelativeTo(gCBasePath(G("/a/b")))), "");
  // The same comparison as IsInside: letter case does not matter, the boundary does, and an
  // unrelated path of any length gives nothing.
  EXPECT_EQ(U(file.GetRelativeTo(gCBasePath(G("C:\\PAINT\\")))), "sea.ptg");
  // The folder's text is cut off exactly as given. Without a separator at its end, that separator
  // stays at the front of the result.
  EXPECT_EQ(U(file.GetRelativeTo(gCBasePath(G("C:\\PAINT")))), "\\sea.ptg");
  EXPECT_EQ(U(gCFPath(G("/home/paintings/x")).GetRelativeTo(gCBasePath(G("/home/paint")))), "");
  EXPECT_EQ(U(gCFPath(G("/a/b/c/d")).GetRelativeTo(gCBasePath(G("/x/y")))), "");
  EXPECT_EQ(U(file.GetRelativeTo(gCBasePath(G("c:\\paint\\sea.ptg")))), "");
}

TEST(FPath, CopiesAreDeepAndTakeTheCodes) {
  gCFPath original(G("/a/b.psd"), gCBasePath::kKindFPath, FourCharCode("8BPS"), FourCharCode("LMVR"));
  gCFPath copy(original);
  // Renaming the original after the copy shows that the two share no text: the copy still says
  // "b". The assignment further down comes after the rename and so takes "c", along with the type
  // code.
  original.SetName(G("c"));
  EXPECT_EQ(U(copy.GetPath()), "/a/b.psd");
  EXPECT_EQ(copy.GetCreator(), FourCharCode("LMVR"));
  gCFPath assigned;
  assigned = original;
  EXPECT_EQ(U(assigned.GetPath()), "/a/c.psd");
  EXPECT_EQ(assigned.GetType(), FourCharCode("8BPS"));
}

}  // namespace
