#pragma once
// The folders the program lives in and writes to: its own (read-only) folder, the user's XDG
// folders and the temporary folder. Every answer is a UTF-8 path ending in '/', or empty when the
// system cannot tell.

#include <string>

namespace host {

// The program folder of the running binary (/proc/self/exe): ProgramFolderFor its real path.
std::string ProgramFolder();
// The program folder of the binary at `binary`: its own folder when Resources/ lies there (the
// build tree), else share/lumivor/ beside the binary's folder (an installed prefix, binary in
// bin/) when that holds Resources/, else the binary's folder again (whose missing Resources/
// the start reports).
std::string ProgramFolderFor(const std::string& binary);
// $HOME, else the home folder of the password database.
std::string HomeFolder();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config/.
std::string ConfigFolder();
// The XDG documents folder (user-dirs.dirs in the config folder) when it exists, else the home folder.
std::string DocumentsFolder();
// $TMPDIR when set to an absolute path, else /tmp/.
std::string TempFolder();

// Private working folders: "<parent><prefix><pid>-XXXXXX/", made by mkdtemp with mode 0700, so
// that no other user can plant or read files in them. Empty when the folder cannot be made.
std::string MakePrivateFolder(const std::string& parent, const std::string& prefix);
// Removes the private folders of `prefix` under `parent` (with the files in them) whose process
// no longer runs. Only real folders owned by this user are touched; links are never followed.
void RemoveStaleFolders(const std::string& parent, const std::string& prefix);
// Creates `path` for reading and writing only when nothing exists there (O_CREAT | O_EXCL, mode
// 0600; a planted file or link fails). The descriptor, or -1.
int CreateExclusiveFile(const std::string& path);
// Opens an existing file for reading and writing without following a link at `path`: the
// descriptor, or -1.
int OpenFileNoFollow(const std::string& path);
// Deletes a file (not a folder); true when it is gone.
bool DeleteFile(const std::string& path);
// Deletes an empty folder; true when it is gone.
bool DeleteEmptyFolder(const std::string& path);

}  // namespace host
