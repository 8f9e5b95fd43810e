#pragma once
// Test helpers for the readers of resource and string-table files: a temporary folder, and the
// files' bytes built by hand so that a test shows exactly what the reader meets.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "host/text_convert.h"

namespace lmtest {

using Bytes = std::vector<uint8_t>;

// A folder of its own under the temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lmtest-XXXXXX";
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  // Writes the file and answers its path.
  std::string Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    return Path(name);
  }
  std::string Write(const std::string& name, const std::string& text) const {
    return Write(name, Bytes(text.begin(), text.end()));
  }

 private:
  std::string path_;
};

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opens a file for reading through the framework; answers gCFile::Open's result.
inline gResult OpenForReading(gCFile& file, const std::string& path) {
  gCString text;
  text.SetAscii(path.c_str());
  const gCFRef ref(text);
  return file.Open(&ref, gCFile::kAccessRead);
}

inline gCString Wide(const std::u16string& text) {
  gCString string;
  string.SetTextN(text.data(), static_cast<int32_t>(text.size()));
  return string;
}

inline std::u16string Std(const gCString& text) {
  return std::u16string(text.GetText(), static_cast<size_t>(text.GetLength()));
}

inline void AppendInt32(Bytes& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

inline void AppendUnits(Bytes& bytes, const std::u16string& units) {
  for (const char16_t unit : units) {
    bytes.push_back(static_cast<uint8_t>(unit));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
}

// A UTF-16LE line ended by CR LF.
inline void AppendLine(Bytes& bytes, const std::u16string& line) { AppendUnits(bytes, line + u"\r\n"); }

// A string-table record: id, reserved word, key line, text line.
inline void AppendStringRecord(Bytes& bytes, uint32_t id, const std::u16string& key, const std::u16string& text) {
  AppendInt32(bytes, id);
  AppendInt32(bytes, 0);
  AppendLine(bytes, key);
  AppendLine(bytes, text);
}

// A resource record with its length worked out; answers the record's offset.
inline int32_t AppendResourceRecord(Bytes& bytes, int32_t tag, int32_t id, const std::u16string& name,
                                    const Bytes& payload = {}) {
  const auto offset = static_cast<int32_t>(bytes.size());
  AppendInt32(bytes, static_cast<uint32_t>(tag));
  AppendInt32(bytes, static_cast<uint32_t>(4 + 2 * (name.size() + 2) + payload.size()));
  AppendInt32(bytes, static_cast<uint32_t>(id));
  AppendLine(bytes, name);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return offset;
}

inline void AppendVersionRecord(Bytes& bytes, int32_t version) {
  AppendInt32(bytes, 0x76657273);  // 'vers'
  AppendInt32(bytes, 4);
  AppendInt32(bytes, static_cast<uint32_t>(version));
}

}  // namespace lmtest
