/*
 * Checks from a table how program arguments become one line: each is trimmed, quoted and parted
 * from the next by a space, and UTF-8 becomes UTF-16.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/wide_string.h"

namespace {

TEST(CommandLine, EveryArgumentIsTrimmedAndQuoted) {
  struct Case {
    std::vector<const char*> args;
    const char16_t* line;
  } const kCases[] = {
      {{}, u""},
      {{"a", "b"}, u"\"a\" \"b\""},
      {{" \tpadded\r\n", "x"}, u"\"padded\" \"x\""},
      {{"with space"}, u"\"with space\""},
      {{""}, u"\"\""},
      {{"-rm"}, u"\"-rm\""},
      {{"/home/r\xc3\xa9mi/a.ptg"}, u"\"/home/r\u00e9mi/a.ptg\""},
  };
  for (const Case& c : kCases) {
    // Starts with text, so the case without arguments proves that the line is emptied.
    gCString line(u"stale");
    EXPECT_EQ(BuildCommandLine(c.args.data(), static_cast<int>(c.args.size()), line), kResultSuccess);
    EXPECT_EQ(line, gCString(c.line)) << c.args.size();
  }
}

}  // namespace
