#pragma once
// The folders the program lives in and writes to: its own (read-only) folder, the user's XDG
// folders and the temporary folder. Every answer is a UTF-8 path ending in '/', or empty when the
// system cannot tell.

#include <string>

namespace host {

// The folder of the running binary, from /proc/self/exe.
std::string ProgramFolder();
// $HOME, else the home folder of the password database.
std::string HomeFolder();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config/.
std::string ConfigFolder();
// The XDG documents folder (user-dirs.dirs in the config folder) when it exists, else the home folder.
std::string DocumentsFolder();
// $TMPDIR when set to an absolute path, else /tmp/.
std::string TempFolder();

}  // namespace host
