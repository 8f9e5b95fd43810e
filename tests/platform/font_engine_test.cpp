/*
 * Checks that the font engine keeps one shared FreeType library: a repeated start keeps the
 * handle, a stop clears it, and it can be started again.
 */
#include "platform/font_engine.h"

#include <gtest/gtest.h>

#include "foundation/failing_alloc_hooks.h"

namespace {

TEST(FontEngineTest, StartsOnceAndStops) {
  ASSERT_EQ(GetFontEngine(), nullptr);
  ASSERT_EQ(InitFontEngine(), 0);
  FT_Library library = GetFontEngine();
  ASSERT_NE(library, nullptr);
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library_Version(library, &major, &minor, &patch);
  EXPECT_EQ(major, 2);

  EXPECT_EQ(InitFontEngine(), 0);
  EXPECT_EQ(GetFontEngine(), library);

  DoneFontEngine();
  EXPECT_EQ(GetFontEngine(), nullptr);
  DoneFontEngine();  // nothing left to stop
  ASSERT_EQ(InitFontEngine(), 0);
  EXPECT_NE(GetFontEngine(), nullptr);
  DoneFontEngine();
}

TEST(FontEngineTest, AHolderThatCannotBeMadeAnswersFive) {
  {
    // Allocations fail only within this block; the check after it shows that the failed start left
    // no library behind.
    FailingAllocHooks failing;
    EXPECT_EQ(InitFontEngine(), 5);
  }
  EXPECT_EQ(GetFontEngine(), nullptr);
}

}  // namespace
