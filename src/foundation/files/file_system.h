#pragma once
// The file-system services: existence tests, folder creation and listing, deleting, opening files
// named by path objects or by texts relative to the program's folder, opening things in the user's
// default application, and the user's own folders. Nothing here changes the working directory.

#include "foundation/array.h"
#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "foundation/guards.h"

// Deletes a half-built object when a function is left early, unless disarmed.
template <class T>
using CResourceGuard = gCDeleteGuard<T>;

// 1 when something exists under the path's full text (a folder counts), else 0.
int32_t FileExists(const gCBasePath& path);
// 1 when the path's full text names a folder, else 0.
int32_t FolderExists(const gCBasePath& path);
// Creates every missing level of the folder: 0, or kResultReadWrite when a level can neither be
// found nor made.
gResult CreateFolderPath(const gCBasePath& folder);
// The same for a "Folder:Sub" text below an application folder (flag as for gCFRelative).
gResult CreateRelativeFolder(const gCString& text, int32_t folder_flag);
// 1 when the "Folder:name" file can be opened for reading (a folder cannot), else 0.
int32_t RelativeFileExists(const gCString& text, int32_t folder_flag);
int32_t RelativeFolderExists(const gCString& text, int32_t folder_flag);
// gCFile::Open's result; kResultBadParameter when the reference is not set.
gResult OpenRelativeFile(gCFile& file, const gCString& text, int32_t access, int32_t folder_flag = 0);
gResult OpenFileAtPath(gCFile& file, const gCBasePath& path, int32_t access);
gResult OpenFileIfSet(gCFile& file, const gCBasePath& path, int32_t access);
// 0, or kResultReadWrite when the file cannot be deleted (a folder is not deleted).
gResult DeleteFileAtPath(const gCString& path);
gResult DeleteRefFile(const gCFPath& path);

// Opens a file, folder or address in the user's default application: 0 when it opened,
// kResultFileNotFound when the target does not exist, kResultBadParameter when nothing can open it,
// kResultOutOfMemory, kResultGenericFailure for any other failure.
gResult ShellOpenWithParams(const gCString& target, const gCString& parameters);
gResult ShellOpenFile(const gCString& target);
gResult ShellOpenRefWithArgs(const gCFPath& path, const gCString& arguments);

// The user's documents folder / the per-user application-data (XDG config) folder: 0, or
// kResultCreateObject when the system cannot tell.
gResult GetDocumentsFolder(gCFolderRef& folder);
gResult GetAppDataFolder(gCFolderRef& folder);
gResult GetAppDataFolderRef(gCFolderRef& folder);

// 1 when the name ends in ".lnk" (exact case).
int32_t IsShortcutName(const gCString& name);
// Symbolic links are this system's shortcuts: a new reference to the link's target, of the
// target's kind, goes to the matching output. 0; kResultGenericFailure when the path is no link
// or its target is missing; kResultOutOfMemory. Both outputs are null unless the answer is 0.
gResult ResolveShortcut(const gCString& path, gCFRef** file, gCFolderRef** folder);
// Appends a new reference for every file and sub-folder of the folder, sorted by name (the
// caller owns them); a symbolic link counts as what it points to, a dangling one is skipped.
// Either array may be null. 0; kResultReadWrite when the folder cannot be read; kResultOutOfMemory.
gResult ListFolder(const gCBasePath& folder, CArrayT<gCFRef*>* files, CArrayT<gCFolderRef*>* folders);
