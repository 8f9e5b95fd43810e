/*
 * Builds and resolves path texts for files and folders, and asks the disk whether they exist.
 * gCFRelative keeps its text and folder flag apart and joins them in GetPath, whereas gCFolderRef
 * stores a full path. SetPath ends that path with a separator, which MakeFilePath, GetName and
 * Create count on.
 */
#include "foundation/files/file_ref.h"

#include <sys/stat.h>

#include <cerrno>

#include "foundation/files/file_system.h"
#include "foundation/files/path_parts.h"
#include "foundation/files/program_folders.h"

namespace {

// Relative texts name folders with ':', the separator of the system's own texts.
gCString WithSeparators(gCString text) {
  text.ReplaceChar(u':', kPathSeparator);
  return text;
}

bool EndsWithSeparator(const gCString& text) { return IsPathSeparator(text.GetChar(text.GetLength() - 1)); }

gCString WithTrailingSeparator(gCString text) {
  if (!EndsWithSeparator(text)) text.AppendChar(kPathSeparator);
  return text;
}

}  // namespace

int32_t gCFRef::Exists() const { return FileExists(*this); }

gCFRelative::gCFRelative(const gCString& text, int32_t folder_flag) : gCFRelative() {
  folder_flag_ = folder_flag;
  StorePath(WithSeparators(text));
}

void gCFRelative::Clear() {
  gCFPath::Clear();
  folder_flag_ = 0;
}

int32_t gCFRelative::Exists() const { return IsSet() ? FileExists(*this) : 0; }

gResult gCFRelative::SetPath(gCString text) { return StorePath(WithSeparators(text)); }

// Looks the folder up on each call, so the result follows the flag. An unset path and a failed
// lookup both give an empty text.
gCString gCFRelative::GetPath() const {
  if (!IsSet()) return gCString(u"");
  gCString folder;
  if (GetAppFolderByFlag(folder_flag_, folder) != kResultSuccess) return gCString(u"");
  return folder.Concat(StoredPath());
}

void gCFRelative::Assign(const gCFRelative& other) {
  if (this == &other) return;
  gCBasePath::operator=(other);  // kind word
  // Copies the stored text, not GetPath's result, so the copy stays relative to its folder flag.
  StorePath(other.StoredPath());
  SetType(other.GetType());
  SetCreator(other.GetCreator());
  folder_flag_ = other.folder_flag_;
}

int32_t gCFolderRef::Exists() const { return IsSet() ? FolderExists(*this) : 0; }

gResult gCFolderRef::SetPath(gCString text) { return StorePath(WithTrailingSeparator(text)); }

// Resolves the folder once, now. With '/' as the separator, base "/app/" and text ":data" become
// "/app" and "/data/", stored as "/app/data/".
gResult gCFolderRef::SetRelative(gCString text, int32_t folder_flag) {
  gCString base;
  const gResult result = GetAppFolderByFlag(folder_flag, base);
  if (result != kResultSuccess) return result;
  text = WithTrailingSeparator(WithSeparators(text));
  // The two meet in one separator.
  if (IsPathSeparator(text.GetChar(0)) && EndsWithSeparator(base)) base = base.Left(base.GetLength() - 1);
  return SetPath(base.Concat(text));
}

gResult gCFolderRef::AppendFolder(gCString name) {
  if (name.IsEmpty()) return kResultSuccess;
  name.TrimChar(u':');
  return SetPath(WithTrailingSeparator(GetPath()).Concat(WithSeparators(name)));
}

// The last folder's name: "/a/b/" loses its final separator and gives "b". A text with no other
// separator gives an empty name.
gCString gCFolderRef::GetName() const {
  if (!IsSet()) return gCString(u"");
  gCString text = GetPath();
  if (EndsWithSeparator(text)) text = text.Left(text.GetLength() - 1);
  for (int32_t i = text.GetLength() - 1; i >= 0; --i) {
    if (IsPathSeparator(text.GetChar(i))) return text.Mid(i + 1, text.GetLength());
  }
  return gCString(u"");
}

gResult gCFolderRef::MakeFilePath(const gCString& name, gCFPath& file) const {
  return file.SetFullPath(GetPath().Concat(name));
}

// Makes missing parents first by calling itself on the path without its last part.
gResult gCFolderRef::Create() {
  if (Exists()) return kResultSuccess;
  gCString own = GetPath();
  gCString trimmed = own.Left(own.GetLength() - 1);
  gCString drive, folder;
  SplitPath(trimmed, &drive, &folder, nullptr, nullptr);
  const gCString parent = drive.Concat(folder);
  // A parent no shorter than the path itself means nothing is left to cut off; this ends the
  // recursion.
  if (parent.GetLength() >= own.GetLength() - 1) return kResultHandled;
  gCFolderRef(parent).Create();  // a parent that fails shows up as the child's failure
  if (mkdir(ToNativePath(own).c_str(), 0777) == 0) return kResultSuccess;
  // The folder may have appeared since the first test, which is success; a file of that name is
  // not.
  return errno == EEXIST && Exists() ? kResultSuccess : kResultCreateObject;
}
