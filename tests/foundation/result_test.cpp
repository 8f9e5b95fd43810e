/*
 * Checks that result codes map to the right text, even codes outside the known range, and that the
 * allocation hooks cope with zero-byte requests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/alloc_hooks.h"
#include "foundation/result.h"

TEST(ResultText, KnownCodesAndOutOfRange) {
  struct Case { gResult code; const char* text; };
  const Case cases[] = {
      {0, "Success!"},
      {5, "Not enough memory to perform action."},
      {26, "Whatever you did, it was in really bad taste,\nwe implore you to reconsider."},
      {31, "An action that required a valid key to be found failed due to no key of that value being present "
           "in the dictionary."},
      {32, "Generic Failure."},
      {40, "Generic Failure."},
      {-1, "Generic Failure."},
  };
  for (const auto& c : cases) EXPECT_STREQ(GetResultText(c.code), c.text) << c.code;
}

TEST(AllocHooks, ZeroBytesGiveAUsableBlock) {
  void* block = gMallocHook(0);
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xAB, 1);
  // The C library's realloc may return null for size 0; this hook must still hand back a block.
  block = gReallocHook(block, 0);
  ASSERT_NE(block, nullptr);
  gFreeHook(block);
}
