/*
 * Finds the folders the program reads and writes, and makes and clears its private working
 * folders, through direct POSIX calls. Lookups are chains of fallbacks: a step that gives nothing
 * usable passes to the next, and an empty string means no answer. The folders handed out end in a
 * slash, so names can be appended directly. Private folder names carry the process id, which is
 * how a later cleanup tells abandoned ones from those in use.
 */
#include "host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace host {
namespace {

std::string WithSlash(std::string folder) {
  // Empty stays empty, since a lone slash would turn "unknown" into the root folder.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// An environment value that names an absolute path, else empty (relative XDG values are invalid).
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return {};
  return value;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The value of `key` in user-dirs.dirs: a line KEY="$HOME/sub" or KEY="/absolute". Empty when the
// file or the key is missing or the value has another form.
std::string UserDirsValue(const std::string& config, const std::string& home, const std::string& key) {
  std::ifstream file(config + "user-dirs.dirs");
  std::string line;
  const std::string prefix = key + "=\"";
  while (std::getline(file, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    const size_t end = line.rfind('"');
    if (end < prefix.size()) return {};
    std::string value = line.substr(prefix.size(), end - prefix.size());
    if (value.compare(0, 5, "$HOME") != 0) return value[0] == '/' ? value : std::string();
    if (home.empty()) return {};
    // home already ends in a slash, so the value's own is dropped: $HOME/Docs with home /home/u/
    // gives /home/u/Docs, and a bare $HOME gives home itself.
    return home + value.substr(value[5] == '/' ? 6 : 5);
  }
  return {};
}

}  // namespace

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink neither terminates the string nor reports truncation, so a result that fills the
    // buffer may be cut short and is read again with twice the room.
    if (static_cast<size_t>(n) < buffer.size()) return ProgramFolderFor(std::string(buffer.data(), static_cast<size_t>(n)));
    buffer.resize(buffer.size() * 2);
  }
}

std::string ProgramFolderFor(const std::string& binary) {
  const size_t slash = binary.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string folder = binary.substr(0, slash + 1);
  if (IsFolder(folder + "Resources")) return folder;
  // realpath resolves the ".." (from /usr/bin/ this looks under /usr/share/) and returns null when
  // the folder does not exist; its result is malloc'd, hence the free below.
  char* installed = realpath((folder + "../share/lumivor").c_str(), nullptr);
  if (!installed) return folder;
  const std::string shared = WithSlash(installed);
  std::free(installed);
  return IsFolder(shared + "Resources") ? shared : folder;
}

std::string HomeFolder() {
  std::string home = AbsoluteEnv("HOME");
  if (home.empty()) {
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/') home = entry->pw_dir;
  }
  return WithSlash(home);
}

std::string ConfigFolder() {
  const std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
  if (!config.empty()) return WithSlash(config);
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + ".config/";
}

std::string DocumentsFolder() {
  const std::string home = HomeFolder();
  const std::string config = ConfigFolder();
  if (!config.empty()) {
    const std::string documents = UserDirsValue(config, home, "XDG_DOCUMENTS_DIR");
    if (!documents.empty() && IsFolder(documents)) return WithSlash(documents);
  }
  return home;
}

std::string TempFolder() {
  const std::string temp = AbsoluteEnv("TMPDIR");
  return WithSlash(temp.empty() ? std::string("/tmp") : temp);
}

}  // namespace host

namespace host {
namespace {

// The process id in a private folder's name "<prefix><pid>-XXXXXX", or 0.
pid_t FolderProcess(const std::string& name, const std::string& prefix) {
  // The 7 covers the dash and mkdtemp's six characters, and at least one digit must remain. With
  // prefix p-, the 12-character name p-412-a1B2c3 has its dash at index 5, and indexes 2 to 4 give
  // 412.
  if (name.size() <= prefix.size() + 7 || name.compare(0, prefix.size(), prefix) != 0) return 0;
  size_t dash = name.size() - 7;
  if (name[dash] != '-') return 0;
  pid_t pid = 0;
  for (size_t i = prefix.size(); i < dash; ++i) {
    // Checked before the multiplication: at most 100000000 goes on, so the result stays at or
    // below 1000000009 and fits 32 bits.
    if (name[i] < '0' || name[i] > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

}  // namespace

std::string MakePrivateFolder(const std::string& parent, const std::string& prefix) {
  if (parent.empty()) return {};
  std::string pattern = WithSlash(parent) + prefix + std::to_string(getpid()) + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return {};
  return WithSlash(buffer.data());
}

void RemoveStaleFolders(const std::string& parent, const std::string& prefix) {
  std::string folder = WithSlash(parent);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    pid_t pid = FolderProcess(name, prefix);
    if (pid <= 0 || pid == getpid()) continue;
    // Signal 0 only tests for existence. Failure with EPERM means the process runs under another
    // user, so only ESRCH proves it gone.
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::string path = folder + name;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) continue;
    // Work inside through a descriptor of the folder itself, so that a folder swapped for a link
    // meanwhile is not followed.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (DIR* inner = fdopendir(fd)) {
      while (dirent* file = readdir(inner)) {
        if (std::strcmp(file->d_name, ".") == 0 || std::strcmp(file->d_name, "..") == 0) continue;
        // Flag 0 removes no directories, so a folder holding a subfolder stays, as the rmdir below
        // then fails.
        unlinkat(dirfd(inner), file->d_name, 0);
      }
      closedir(inner);
    } else {
      close(fd);
    }
    rmdir(path.c_str());
  }
  closedir(dir);
}

int CreateExclusiveFile(const std::string& path) {
  return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int OpenFileNoFollow(const std::string& path) { return open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC); }

// An already missing file counts as deleted, so repeating the call does no harm.
bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

bool DeleteEmptyFolder(const std::string& path) { return rmdir(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace host
