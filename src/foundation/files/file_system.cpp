/*
 * Carries out file and folder work with POSIX calls and reports the outcome as gResult codes or as
 * 1 and 0. A path comes in as a path object or text, passes through ToNativePath for the system
 * call, and names found on disk come back through FromNative into new references. Texts relative
 * to a program folder are first resolved by gCFRelative or gCFolderRef::SetRelative, then take the
 * same route as full paths. The functions share no state, so they need no order of calls.
 */
#include "foundation/files/file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/files/path_parts.h"
#include "foundation/files/program_folders.h"
#include "host/files.h"
#include "host/launch.h"
#include "host/text_convert.h"

namespace {

bool IsFolder(const std::string& native) {
  // stat follows symbolic links, so a link to a folder passes; a path that cannot be examined
  // counts as no folder.
  struct stat info {};
  return stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

gCString FromNative(const std::string& native) { return gCString(host::ToUtf16(native).c_str()); }

std::string ToUtf8Text(const gCString& text) {
  return host::ToUtf8(std::u16string_view(text.GetText(), static_cast<size_t>(text.GetLength())));
}

// A reference of kind T set to `text`, or null when memory ran out.
template <class T>
T* NewReference(const gCString& text) {
  T* reference = new T();
  if (reference) reference->SetPath(text);
  return reference;
}

// Hands `reference` to `array` (which then owns it), or deletes it. 0, or 5.
template <class T>
gResult Keep(CArrayT<T*>* array, T* reference) {
  // Without an array nobody would own the reference, so it is deleted and the call still succeeds.
  if (!array) {
    delete reference;
    return kResultSuccess;
  }
  // Ownership moves only when Append succeeds; until then the reference must be deleted here.
  if (array->Append(reference) == kResultSuccess) return kResultSuccess;
  delete reference;
  return kResultOutOfMemory;
}

gResult SetUserFolder(gCFolderRef& folder, const std::string& native) {
  // An empty host answer means the folder is unknown; `folder` is then left as it was.
  if (native.empty()) return kResultCreateObject;
  return folder.SetPathString(FromNative(native));
}

}  // namespace

int32_t FileExists(const gCBasePath& path) {
  if (!path.IsSet()) return 0;
  // F_OK asks for existence, not for access rights, and links are followed: a dangling link gives
  // 0.
  return access(ToNativePath(path.GetPath()).c_str(), F_OK) == 0 ? 1 : 0;
}

int32_t FolderExists(const gCBasePath& path) {
  if (!path.IsSet()) return 0;
  return IsFolder(ToNativePath(path.GetPath())) ? 1 : 0;
}

gResult CreateFolderPath(const gCBasePath& folder) {
  if (FolderExists(folder)) return kResultSuccess;
  const std::string text = ToNativePath(folder.GetPath());
  // Makes the levels from the top down, because mkdir needs the parent to exist. "/a/b" tries "/a"
  // at i = 2 and "/a/b" at i = 3, the last character. Starting at 1 keeps the leading '/' from
  // giving an empty level.
  for (size_t i = 1; i < text.size(); ++i) {
    const bool last = i + 1 == text.size();
    if (text[i] != '/' && !last) continue;
    // In "C:/x" the '/' at i = 2 follows the ':', so "C:" is not passed to mkdir.
    if (text[i - 1] == ':') continue;  // a drive is no level
    const std::string level = last ? text : text.substr(0, i);
    if (IsFolder(level)) continue;
    // Another process may create the level between the test and mkdir, so EEXIST is accepted if a
    // folder is there now; a plain file of that name still fails. Levels made before a failure
    // stay on disk.
    if (mkdir(level.c_str(), 0777) != 0 && !(errno == EEXIST && IsFolder(level))) return kResultReadWrite;
  }
  return kResultSuccess;
}

gResult CreateRelativeFolder(const gCString& text, int32_t folder_flag) {
  gCFolderRef folder;
  const gResult result = folder.SetRelative(text, folder_flag);
  return result != kResultSuccess ? result : CreateFolderPath(folder);
}

int32_t RelativeFileExists(const gCString& text, int32_t folder_flag) {
  gCFile file;
  // Really opens the file, so one that exists but may not be read also gives 0.
  return OpenRelativeFile(file, text, gCFile::kAccessRead, folder_flag) == kResultSuccess ? 1 : 0;
}

int32_t RelativeFolderExists(const gCString& text, int32_t folder_flag) {
  gCFolderRef folder;
  if (folder.SetRelative(text, folder_flag) != kResultSuccess) return 0;
  return FolderExists(folder);
}

gResult OpenRelativeFile(gCFile& file, const gCString& text, int32_t access, int32_t folder_flag) {
  const gCFRelative reference(text, folder_flag);
  if (!reference.IsSet()) return kResultBadParameter;
  return file.Open(&reference, access);
}

gResult OpenFileAtPath(gCFile& file, const gCBasePath& path, int32_t access) {
  if (!path.IsSet()) return kResultBadParameter;
  return file.Open(&path, access);
}

gResult OpenFileIfSet(gCFile& file, const gCBasePath& path, int32_t access) { return OpenFileAtPath(file, path, access); }

gResult DeleteFileAtPath(const gCString& path) {
  if (path.IsEmpty()) return kResultReadWrite;
  // unlink removes the name itself: for a symbolic link the link goes and its target stays. A file
  // that does not exist gives kResultReadWrite too.
  return unlink(ToNativePath(path).c_str()) == 0 ? kResultSuccess : kResultReadWrite;
}

gResult DeleteRefFile(const gCFPath& path) { return DeleteFileAtPath(path.GetFullPath()); }

gResult ShellOpenWithParams(const gCString& target, const gCString& parameters) {
  switch (host::GetLauncher().Open(ToUtf8Text(target), ToUtf8Text(parameters))) {
    case host::LaunchStatus::kLaunched: return kResultSuccess;
    case host::LaunchStatus::kTargetMissing: return kResultFileNotFound;
    case host::LaunchStatus::kNoHandler: return kResultBadParameter;
    case host::LaunchStatus::kOutOfMemory: return kResultOutOfMemory;
    // Leaves the switch for the generic code below, which also serves a status value not listed
    // here.
    case host::LaunchStatus::kFailed: break;
  }
  return kResultGenericFailure;
}

gResult ShellOpenFile(const gCString& target) { return ShellOpenWithParams(target, gCString(u"")); }

gResult ShellOpenRefWithArgs(const gCFPath& path, const gCString& arguments) {
  return ShellOpenWithParams(path.GetFullPath(), arguments);
}

gResult GetDocumentsFolder(gCFolderRef& folder) { return SetUserFolder(folder, host::DocumentsFolder()); }
gResult GetAppDataFolder(gCFolderRef& folder) { return SetUserFolder(folder, host::ConfigFolder()); }
gResult GetAppDataFolderRef(gCFolderRef& folder) { return GetAppDataFolder(folder); }

int32_t IsShortcutName(const gCString& name) {
  const int32_t length = name.GetLength();
  // The length test comes first so that Right(4) is not asked of a shorter text. ".lnk" alone
  // gives 1, "a.LNK" gives 0.
  return length >= 4 && name.Right(4) == gCString(u".lnk") ? 1 : 0;
}

gResult ResolveShortcut(const gCString& path, gCFRef** file, gCFolderRef** folder) {
  // Cleared before the first test, so that each early return leaves the outputs null.
  if (file) *file = nullptr;
  if (folder) *folder = nullptr;
  const std::string native = ToNativePath(path);
  struct stat link {};
  // lstat describes the link itself; stat would follow it and S_ISLNK could not be true.
  if (lstat(native.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return kResultGenericFailure;
  char resolved[PATH_MAX];
  // Follows a chain of links to its end and fails when the final target is missing. The buffer
  // must hold PATH_MAX characters.
  if (!realpath(native.c_str(), resolved)) return kResultGenericFailure;
  const gCString target = FromNative(resolved);
  if (IsFolder(resolved)) {
    gCFolderRef* reference = NewReference<gCFolderRef>(target);
    if (!reference) return kResultOutOfMemory;
    // A caller that passed no output for this kind still gets 0, so success does not promise a
    // non-null reference.
    if (folder) *folder = reference;
    else delete reference;
  } else {
    gCFRef* reference = NewReference<gCFRef>(target);
    if (!reference) return kResultOutOfMemory;
    if (file) *file = reference;
    else delete reference;
  }
  return kResultSuccess;
}

gResult ListFolder(const gCBasePath& folder, CArrayT<gCFRef*>* files, CArrayT<gCFolderRef*>* folders) {
  std::string base = ToNativePath(folder.GetPath());
  // The separator lets names be joined directly as base + name. An empty path stays empty and
  // fails in opendir instead of becoming the root.
  if (!base.empty() && base.back() != '/') base += '/';
  DIR* dir = opendir(base.c_str());
  if (!dir) return kResultReadWrite;
  // Names are gathered first so that they can be sorted, by byte value ("B" before "a"), and the
  // directory is closed before references are made.
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error; errno tells them apart only if it was
  // zero before.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Read before closedir, which may change errno.
  const bool complete = errno == 0;
  closedir(dir);
  if (!complete) return kResultReadWrite;
  // Listings come in name order, not in the file system's hash order.
  std::sort(names.begin(), names.end());

  const gCString prefix = folder.GetPath();
  // The references are built from the folder's own text, not from `base`, so the need for a
  // separator is tested again here.
  const bool needs_separator = !IsPathSeparator(prefix.GetChar(prefix.GetLength() - 1));
  for (const std::string& name : names) {
    struct stat info {};
    if (stat((base + name).c_str(), &info) != 0) continue;  // a link to nothing
    gCString full = prefix;
    if (needs_separator) full.AppendChar(kPathSeparator);
    if (full.Append(FromNative(name)) != kResultSuccess) return kResultOutOfMemory;
    gResult result;
    if (S_ISDIR(info.st_mode)) {
      if (!folders) continue;
      gCFolderRef* reference = NewReference<gCFolderRef>(full);
      result = reference ? Keep(folders, reference) : kResultOutOfMemory;
    } else {
      if (!files) continue;
      gCFRef* reference = NewReference<gCFRef>(full);
      result = reference ? Keep(files, reference) : kResultOutOfMemory;
    }
    // References appended before a failure remain in the arrays and still belong to the caller.
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}
