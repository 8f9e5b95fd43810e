/*
 * Keeps typed values in two tables and reads or writes them as escaped text files. A lookup goes
 * through Find, which loads the root's file if needed and searches by folded key and name; the
 * getters then check the type and copy the value out. A change goes through Set, which rereads the
 * user file, edits a copy of the table, writes the file whole and then takes the copy as current.
 * While a root's loaded flag is set, Load returns at once; clearing it makes the next Load start
 * from an empty table.
 */
#include "host/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host/files.h"
#include "host/text_convert.h"

namespace host {
namespace {

// A settings file larger than this is not a settings file; it is refused rather than read.
constexpr off_t kMaxFileBytes = 4 << 20;

// Folds just A to Z, so the result keeps its length and does not depend on the locale; É and é
// stay distinct.
std::u16string Fold(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& c : folded)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return folded;
}

// Covers the characters that give a line its structure, and % itself so that Decode can tell an
// escape from plain text. Bytes from 0x80 up pass as they are, which leaves UTF-8 text readable.
bool NeedsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '[' || c == ']'; }

std::string Encode(std::u16string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : ToUtf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (!NeedsEscape(byte)) {
      out += c;
      continue;
    }
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// False for a malformed escape.
bool Decode(std::string_view text, std::u16string& out) {
  // Collects bytes before converting, because one character may span several escapes: %C3%A9 is a
  // single é.
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes += text[i];
      continue;
    }
    // Both digits must be there: %4 has size 2, so i + 2 reaches the end and fails, while %41 has
    // size 3 and passes.
    if (i + 2 >= text.size()) return false;
    const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  out = ToUtf16(bytes);
  return true;
}

bool ParseValue(std::string_view text, SettingsStore::Value& out) {
  constexpr std::string_view kString = "sz:", kDword = "dword:";
  if (text.substr(0, kString.size()) == kString) {
    std::u16string value;
    if (!Decode(text.substr(kString.size()), value)) return false;
    out = std::move(value);
    return true;
  }
  if (text.substr(0, kDword.size()) != kDword) return false;
  const std::string_view digits = text.substr(kDword.size());
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The digits must fill the rest of the line: 12x stops early, an empty text holds no number, and
  // 4294967296 is out of range for 32 bits.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return false;
  out = value;
  return true;
}

std::string FormatValue(const SettingsStore::Value& value) {
  if (const auto* text = std::get_if<std::u16string>(&value)) return "sz:" + Encode(*text);
  return "dword:" + std::to_string(std::get<uint32_t>(value));
}

// Creates every missing folder of `folder`, owner-only as XDG asks.
bool MakeFolders(const std::string& folder) {
  // Starting the search at 1 skips a leading slash: /a/b makes /a, then /a/b, where find gives
  // npos and substr takes the whole path.
  for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Replaces `path` with `text` so that a reader sees the old file or the new one, never a part.
bool WriteAtomically(const std::string& path, const std::string& text) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  if (!MakeFolders(folder)) return false;
  std::string temp = folder + "/.settings.XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  const bool written = WriteAll(fd, text) && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (written && closed && rename(temp.c_str(), path.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

// The whole file, or false when it exists and cannot be read; a missing file reads as empty.
bool ReadFile(const std::string& path, std::string& out) {
  out.clear();
  // Without O_NONBLOCK a FIFO in the file's place would block the open until a writer came.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // A missing file or parent folder counts as an empty store, so that the first Set can create
  // both; other errors, such as no permission, make the root unreadable.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxFileBytes;
  if (ok) {
    out.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (ok && done < out.size()) {
      const ssize_t n = read(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the file shrank: keep what was there
      done += static_cast<size_t>(n);
    }
    out.resize(done);
  }
  close(fd);
  return ok;
}

// Takes just the first entry: /a:/b gives /a. A list that does not start with a slash is ignored,
// since XDG paths must be absolute.
std::string FirstConfigDir() {
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  if (dirs && dirs[0] == '/') {
    const std::string_view list(dirs);
    return std::string(list.substr(0, list.find(':')));
  }
  return "/etc/xdg";
}

}  // namespace

SettingsStore::SettingsStore(std::string machine_path, std::string user_path) {
  machine_.path = std::move(machine_path);
  user_.path = std::move(user_path);
}

SettingsStore SettingsStore::ForCurrentUser() {
  // An empty ConfigFolder gives an empty path, which keeps the user root in memory.
  const std::string config = ConfigFolder();
  return SettingsStore(FirstConfigDir() + "/Lumivor/settings.ini",
                       config.empty() ? std::string() : config + "Lumivor/settings.ini");
}

void SettingsStore::Load(Root& root) {
  if (root.loaded) return;
  // Set before reading, so that a failure is remembered too: Find keeps answering kUnreadable
  // without opening the file again until the flag is reset.
  root.loaded = true;
  root.table.clear();
  root.unreadable = false;
  if (root.path.empty()) return;
  std::string text;
  if (!ReadFile(root.path, text)) {
    root.unreadable = true;
    return;
  }
  std::u16string key;
  bool in_key = false;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // After a bad header in_key is false, so the lines below it are skipped rather than added to
      // the previous key.
      in_key = line.size() >= 2 && line.back() == ']' && Decode(line.substr(1, line.size() - 2), key);
      continue;
    }
    const size_t equals = line.find('=');
    std::u16string name;
    Value value;
    if (!in_key || equals == std::string_view::npos || !Decode(line.substr(0, equals), name) ||
        !ParseValue(line.substr(equals + 1), value))
      continue;
    // A repeated name replaces the earlier one, so the last line wins.
    root.table[{Fold(key), Fold(name)}] = {key, name, std::move(value)};
  }
}

SettingsStatus SettingsStore::Find(SettingsRoot which, std::u16string_view key, std::u16string_view name,
                                   const Value*& out) {
  Root& root = RootOf(which);
  Load(root);
  if (root.unreadable) return SettingsStatus::kUnreadable;
  const auto it = root.table.find({Fold(key), Fold(name)});
  if (it == root.table.end()) return SettingsStatus::kNotFound;
  // Points into the table, so the caller must copy the value before the root is loaded or changed
  // again.
  out = &it->second.value;
  return SettingsStatus::kOk;
}

SettingsStatus SettingsStore::GetString(SettingsRoot root, std::u16string_view key, std::u16string_view name,
                                        std::u16string& out) {
  const Value* value = nullptr;
  if (const SettingsStatus status = Find(root, key, name, value); status != SettingsStatus::kOk) return status;
  const auto* text = std::get_if<std::u16string>(value);
  if (!text) return SettingsStatus::kWrongType;
  out = *text;
  return SettingsStatus::kOk;
}

SettingsStatus SettingsStore::GetDword(SettingsRoot root, std::u16string_view key, std::u16string_view name,
                                       uint32_t& out) {
  const Value* value = nullptr;
  if (const SettingsStatus status = Find(root, key, name, value); status != SettingsStatus::kOk) return status;
  const auto* number = std::get_if<uint32_t>(value);
  if (!number) return SettingsStatus::kWrongType;
  out = *number;
  return SettingsStatus::kOk;
}

SettingsStatus SettingsStore::SetString(SettingsRoot root, std::u16string_view key, std::u16string_view name,
                                        std::u16string_view value) {
  return Set(root, key, name, std::u16string(value));
}

SettingsStatus SettingsStore::SetDword(SettingsRoot root, std::u16string_view key, std::u16string_view name,
                                       uint32_t value) {
  return Set(root, key, name, value);
}

SettingsStatus SettingsStore::Set(SettingsRoot which, std::u16string_view key, std::u16string_view name,
                                  Value value) {
  if (which == SettingsRoot::kMachine) return SettingsStatus::kReadOnly;
  Root& root = user_;
  // Read the file again first, so that values another instance wrote meanwhile are kept.
  if (!root.path.empty()) root.loaded = false;
  Load(root);
  // Stops here so that a file which could not be read is not overwritten.
  if (root.unreadable) return SettingsStatus::kUnreadable;
  Table table = root.table;
  table[{Fold(key), Fold(name)}] = {std::u16string(key), std::u16string(name), std::move(value)};
  if (!root.path.empty()) {
    std::string text = "; Lumivor settings\n";
    const std::u16string* open_key = nullptr;
    for (const auto& [folded, entry] : table) {
      // The map sorts by folded key first, so a key's values are adjacent and share one header,
      // spelled as in the first of them: App and APP give one section.
      if (!open_key || Fold(*open_key) != folded.first) {
        text += "[" + Encode(entry.key) + "]\n";
        open_key = &entry.key;
      }
      text += Encode(entry.name) + "=" + FormatValue(entry.value) + "\n";
    }
    if (!WriteAtomically(root.path, text)) return SettingsStatus::kWriteFailed;
  }
  root.table = std::move(table);
  return SettingsStatus::kOk;
}

void SettingsStore::SeedMachineValue(std::u16string_view key, std::u16string_view name, Value value) {
  // Loads first, because a first Load coming later would clear the seeded value.
  Load(machine_);
  machine_.table[{Fold(key), Fold(name)}] = {std::u16string(key), std::u16string(name), std::move(value)};
}

// Forgets what is in memory, not the files: a root with a path is read again on its next use, one
// without starts empty.
void SettingsStore::Clear() {
  machine_.table.clear();
  user_.table.clear();
  machine_.loaded = user_.loaded = false;
}

}  // namespace host
