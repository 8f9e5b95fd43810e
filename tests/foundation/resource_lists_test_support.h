#pragma once
// Helpers for the tests of the resource loaders: the resource files the build packs from
// tests/fixtures/resources/ (or files built by hand), opened and indexed, and the texts of the
// error boxes the loaders show.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/files/file.h"
#include "foundation/resources/resource_file.h"
#include "foundation/resources/resource_index.h"
#include "support/resource_test_files.h"
#include "foundation/result.h"
#include "support/test_host.h"

namespace resourcetest {

inline std::string PackedPath(const std::string& name) { return std::string(LM_TEST_RESOURCES) + "/" + name; }

// What ReportError shows: the code's text, then the message on its own line.
inline std::u16string BoxText(gResult code, const std::string& message) {
  const std::string text = std::string(GetResultText(code)) + "\n" + message;
  return std::u16string(text.begin(), text.end());
}

class ResourceLoadTest : public lmtest::HeadlessTest {
 protected:
  void TearDown() override {
    SetSystemResourceSource({});
    lmtest::HeadlessTest::TearDown();
  }
  // Opens a packed file ("lists_v3.vrf") or hand-made bytes and indexes it; once per test.
  void OpenPacked(const std::string& name) { OpenPath(PackedPath(name)); }
  void OpenBytes(const lmtest::Bytes& bytes) { OpenPath(folder_.Write("test.vrf", bytes)); }
  // The loads with a null stream go to the open file.
  void MakeSystemFile() { SetSystemResourceSource({&file_, &index_}); }

  // The texts of the boxes shown so far.
  std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> texts;
    for (const auto& box : headless().message_boxes()) texts.push_back(box.text);
    return texts;
  }

  lmtest::TempFolder folder_;
  gCFile file_;
  CResourceIndex index_;

 private:
  void OpenPath(const std::string& path) {
    ASSERT_EQ(lmtest::OpenForReading(file_, path), kResultSuccess) << path;
    ASSERT_EQ(index_.Build(&file_), kResultSuccess);
  }
};

}  // namespace resourcetest
