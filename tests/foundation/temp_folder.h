#pragma once
// Test helper: a fresh folder under the test's temporary directory (mkdtemp), removed with
// everything in it when the helper goes; and small file helpers for the file-system tests.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/wide_string.h"
#include "host/text_convert.h"

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = testing::TempDir() + "lumivor-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern + "/";
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  // The folder, ending with '/'; empty when it could not be made.
  const std::string& path() const { return path_; }
  std::string Native(const std::string& name) const { return path_ + name; }
  gCString Path(const std::string& name = "") const { return gCString(host::ToUtf16(path_ + name).c_str()); }

  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ + name, std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(path_ + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
};

inline std::string Utf8(const gCString& text) {
  return host::ToUtf8(std::u16string_view(text.GetText(), static_cast<size_t>(text.GetLength())));
}
