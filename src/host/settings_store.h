#pragma once
// The settings store that stands for the registry: two roots, "machine" (read-only) and "user",
// each a set of typed values under a key path and a value name (both compared without regard to
// ASCII case, as the registry does). A store is kept in memory, or backed by one file per root;
// the user file is rewritten atomically (a temporary file in the same folder, flushed, renamed)
// on every change. The file is UTF-8 text: "[key]" lines open a key, "name=sz:text" and
// "name=dword:decimal" lines under it hold values; '%', '=', '[', ']' and control characters in
// keys, names and texts are written as %XX. Lines that do not parse are skipped.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>

namespace host {

enum class SettingsRoot { kMachine, kUser };

enum class SettingsStatus {
  kOk,
  kNotFound,     // no such key or value
  kWrongType,    // the value has another type
  kReadOnly,     // the machine root is never written
  kUnreadable,   // the root's file exists but cannot be read; it is left alone
  kWriteFailed,  // the file could not be written; the store is unchanged
};

class SettingsStore {
 public:
  using Value = std::variant<std::u16string, uint32_t>;

  // A store in memory only.
  SettingsStore() = default;
  // A store over two files; an empty path keeps that root in memory.
  SettingsStore(std::string machine_path, std::string user_path);
  // The user's store: $XDG_CONFIG_HOME/Lumivor/settings.ini (~/.config when unset) and the machine
  // file Lumivor/settings.ini in the first folder of $XDG_CONFIG_DIRS (/etc/xdg when unset).
  static SettingsStore ForCurrentUser();

  SettingsStatus GetString(SettingsRoot root, std::u16string_view key, std::u16string_view name,
                           std::u16string& out);
  SettingsStatus GetDword(SettingsRoot root, std::u16string_view key, std::u16string_view name, uint32_t& out);
  SettingsStatus SetString(SettingsRoot root, std::u16string_view key, std::u16string_view name,
                           std::u16string_view value);
  SettingsStatus SetDword(SettingsRoot root, std::u16string_view key, std::u16string_view name, uint32_t value);

  // Puts a machine value in place the way an installer would (memory only; tests and headless runs).
  void SeedMachineValue(std::u16string_view key, std::u16string_view name, Value value);
  void Clear();

  const std::string& user_path() const { return user_.path; }

 private:
  struct Entry {
    std::u16string key;
    std::u16string name;
    Value value;
  };
  // Entries by their case-folded key and name.
  using Table = std::map<std::pair<std::u16string, std::u16string>, Entry>;
  struct Root {
    std::string path;
    bool loaded = false;
    bool unreadable = false;
    Table table;
  };

  Root& RootOf(SettingsRoot root) { return root == SettingsRoot::kMachine ? machine_ : user_; }
  void Load(Root& root);
  SettingsStatus Find(SettingsRoot root, std::u16string_view key, std::u16string_view name, const Value*& out);
  SettingsStatus Set(SettingsRoot root, std::u16string_view key, std::u16string_view name, Value value);

  Root machine_;
  Root user_;
};

}  // namespace host
