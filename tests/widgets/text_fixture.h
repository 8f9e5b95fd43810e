#pragma once
// The fixture of the text widget tests: an application object of the test's choice, and the test
// resources' "Helvetica" (DejaVu Sans) as the resource file fonts are found in.

#include <gtest/gtest.h>

#include <string>

#include "foundation/application_services.h"
#include "foundation/files/file.h"
#include "foundation/resources/resource_file.h"
#include "foundation/resources/resource_index.h"
#include "platform/font_engine.h"
#include "support/resource_test_files.h"
#include "support/test_host.h"

namespace lmtest {

template <class App>
class TextFixture : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_EQ(InitFontEngine(), kResultSuccess);
    ASSERT_EQ(OpenForReading(file_, std::string(LM_TEST_RESOURCES) + "/fonts.vrf"), kResultSuccess);
    ASSERT_EQ(index_.Build(&file_), kResultSuccess);
    SetSystemResourceSource({&file_, &index_});
  }
  void TearDown() override {
    SetSystemResourceSource({});
    app_.GetResourcePool(CApplicationServices::kPoolFonts).DeleteAll();
    DoneFontEngine();
    HeadlessTest::TearDown();
  }

  App app_;
  gCFile file_;
  CResourceIndex index_;
};

}  // namespace lmtest
