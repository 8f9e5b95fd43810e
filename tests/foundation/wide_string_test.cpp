/*
 * Pins down the behaviour of gCString, a UTF-16 text with a length and a capacity, and of the
 * Pascal string helpers. Inputs are written as UTF-8, turned into strings by Str, worked on, and
 * turned back by U8 for comparison, mostly in tables of cases. Two kinds of empty text are kept
 * apart throughout: a string without a buffer, as after construction or Free, and one that holds
 * an allocated buffer of length 0. Some tests make allocations fail to check what a string keeps
 * when it cannot grow.
 */
#include "foundation/wide_string.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "foundation/failing_alloc_hooks.h"
#include "host/text_convert.h"

namespace {

// The text as UTF-8, for readable comparisons.
std::string U8(const gCString& s) {
  return host::ToUtf8(std::u16string_view(s.GetText(), static_cast<size_t>(s.GetLength())));
}

// The check is an EXPECT because an ASSERT returns without a value and so only compiles in a
// function returning void.
gCString Str(const char* utf8) {
  gCString s;
  EXPECT_EQ(s.SetAscii(utf8), kResultSuccess);
  return s;
}

// Empty pieces stay visible: a, nothing and b give "a||b". An array with one empty piece looks the
// same as an empty array, so the split tests compare the count as well.
std::string Joined(const CArrayT<gCString>& array) {
  std::string out;
  for (int32_t i = 0; i < array.GetCount(); ++i) out += (i ? "|" : "") + U8(array[i]);
  return out;
}

}  // namespace

TEST(WideString, DefaultConstructedIsTheEmptyText) {
  const gCString s;
  EXPECT_EQ(s.GetBuffer(), nullptr);
  EXPECT_STREQ(s.GetAscii(), "");
  EXPECT_EQ(s.IsInteger(), 0);
  EXPECT_EQ(s.IsNumber(), 0);
  EXPECT_EQ(s.ToInt(), 0);
  EXPECT_EQ(s.FindAnyOf(Str(",")), -1);
  CArrayT<gCString> array;
  ASSERT_EQ(array.Append(Str("kept")), kResultSuccess);
  // Text without a buffer makes Split return 0 and not the array's count of 1; what the array held
  // stays.
  EXPECT_EQ(s.Split(array, u','), 0);
  EXPECT_EQ(array.GetCount(), 1);
  EXPECT_EQ(s.Compare(Str("")), 0);
}

// The capacities fit ((length + 1) / 16 + 1) * 16 in whole numbers, counting the terminator: 15
// characters make 16 units and get 32, 31 make 32 and get 48. This holds for growth only, as a
// buffer that is already large enough is kept.
TEST(WideString, CapacityGrowsInSteps_AndNeverShrinks) {
  struct Case { const char* text; int32_t capacity; };
  const Case cases[] = {{"", 16}, {"abc", 16}, {"123456789012345", 32}, {"1234567890123456", 32},
                        {"1234567890123456789012345678901", 48}, {"12345678901234567890123456789012", 48}};
  for (const auto& c : cases) {
    gCString fresh;
    ASSERT_EQ(fresh.SetAscii(c.text), kResultSuccess);
    EXPECT_EQ(fresh.GetCapacity(), c.capacity) << c.text;
    EXPECT_EQ(fresh.GetLength(), static_cast<int32_t>(std::strlen(c.text)));
    EXPECT_EQ(fresh.GetBuffer()[fresh.GetLength()], 0);
  }
  gCString s = Str("1234567890123456");
  ASSERT_EQ(s.SetAscii("ab"), kResultSuccess);
  EXPECT_EQ(s.GetCapacity(), 32);
  ASSERT_EQ(s.SetAscii(""), kResultSuccess);
  EXPECT_EQ(s.GetCapacity(), 32);
  s.Free();
  EXPECT_EQ(s.GetBuffer(), nullptr);
  EXPECT_EQ(s.GetCapacity(), 0);

  // Setting a null text still allocates, unlike Free, which leaves no buffer at all.
  gCString empty;
  ASSERT_EQ(empty.SetText(nullptr), kResultSuccess);
  EXPECT_NE(empty.GetBuffer(), nullptr);
  EXPECT_EQ(empty.GetLength(), 0);
  EXPECT_EQ(empty.GetCapacity(), 16);
}

TEST(WideString, FailedGrowthAnswers5_AndLeavesTheText) {
  gCString s = Str("abc");
  // 15 characters and the terminator exactly fill the 16 units that "abc" was given, so no growth
  // takes place here, while one more character needs it.
  ASSERT_EQ(s.SetAscii("123456789012345"), kResultSuccess);  // capacity 16, full
  const char16_t* buffer = s.GetBuffer();
  const gCString more = Str("more");
  const gCString one = Str("1");
  const gCString eleven = Str("11");
  const gCString a = Str("a");
  // Strings cannot allocate from here on, so the operands had to be built above.
  FailingAllocHooks failing;
  EXPECT_EQ(s.InsertChar(u'x', 0), kResultOutOfMemory);
  EXPECT_EQ(s.SetAscii("a text that needs more room"), kResultOutOfMemory);
  EXPECT_EQ(s.Insert(more, 3), kResultOutOfMemory);
  // Two matches, each one unit longer, would need 17 characters. Replace reports the failure as 0
  // replacements, the same answer as for no match.
  EXPECT_EQ(s.Replace(one, eleven), 0);
  EXPECT_EQ(s.GetBuffer(), buffer);
  EXPECT_EQ(s.GetCapacity(), 16);
  EXPECT_EQ(U8(s), "123456789012345");
  // New strings come back empty; in-place work within the capacity still runs.
  EXPECT_TRUE(s.Concat(s).IsEmpty());
  EXPECT_EQ(s.Replace(one, a), 2);
  EXPECT_EQ(U8(s), "a234567890a2345");
}

// Mid takes a start and a count, SubString a first and a last index, both included. A negative
// start becomes 0 without shortening the count, so Mid(-2, 2) is "ab". A negative count means
// everything to Left but nothing to Right.
TEST(WideString, PartsAreClamped) {
  const gCString s = Str("abcdef");
  struct Case { gCString part; const char* expected; };
  const Case cases[] = {
      {s.Left(-1), "abcdef"},        {s.Left(6), "abcdef"},        {s.Left(2), "ab"},
      {s.Left(0), ""},               {s.Right(0), ""},             {s.Right(-3), ""},
      {s.Right(2), "ef"},            {s.Right(99), "abcdef"},      {s.Mid(2, 3), "cde"},
      {s.Mid(4, 10), "ef"},          {s.Mid(6, 1), ""},            {s.Mid(-2, 2), "ab"},
      {s.SubString(-5, 2), "abc"},   {s.SubString(1, 100), "bcdef"}, {s.SubString(0, 100), "abcdef"},
      {s.SubString(3, 2), ""},       {s.SubString(7, 9), ""},      {s.DropFirstChar(), "bcdef"},
      {gCString().DropFirstChar(), ""}, {gCString().Mid(0, 3), ""},  {gCString().Left(-1), ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(U8(cases[i].part), cases[i].expected) << i;
  EXPECT_EQ(U8(s), "abcdef");
}

TEST(WideString, ConcatenationForms) {
  EXPECT_EQ(U8(Str("ab").Concat(Str("cd"))), "abcd");
  EXPECT_EQ(U8(Str("ab").Concat(gCString())), "ab");
  EXPECT_EQ(U8(ConcatWide(u"x=", Str("1"))), "x=1");
  // A null prefix counts as empty text.
  EXPECT_EQ(U8(ConcatWide(nullptr, Str("1"))), "1");
  EXPECT_EQ(U8(ConcatAscii("é ", Str("1"))), "é 1");
}

TEST(WideString, InsertAndErase) {
  gCString s;
  // A position past the end is moved to the end, and a string without a buffer gets one on its
  // first insertion.
  ASSERT_EQ(s.InsertChar(u'b', 5), kResultSuccess);
  EXPECT_EQ(s.GetCapacity(), 16);
  ASSERT_EQ(s.InsertChar(u'a', 0), kResultSuccess);
  ASSERT_EQ(s.Insert(Str("cd"), 99), kResultSuccess);
  EXPECT_EQ(U8(s), "abcd");
  // The source is the string being changed, so its text must be taken before the tail moves: "ab"
  // + "abcd" + "cd".
  ASSERT_EQ(s.Insert(s, 2), kResultSuccess);
  EXPECT_EQ(U8(s), "ababcdcd");
  ASSERT_EQ(s.Insert(gCString(), 0), kResultSuccess);
  s.Erase(1, 2);
  EXPECT_EQ(U8(s), "abcdcd");
  // The count is cut to what is left, and a start at or past the end erases nothing.
  s.Erase(4, 100);
  EXPECT_EQ(U8(s), "abcd");
  s.Erase(4, 1);
  s.Erase(9, 1);
  EXPECT_EQ(U8(s), "abcd");
  EXPECT_EQ(s.GetLength(), 4);

  gCString copy_target;
  ASSERT_EQ(copy_target.Insert(Str("xyz"), 7), kResultSuccess);
  EXPECT_EQ(U8(copy_target), "xyz");
}

TEST(WideString, SplitTables) {
  struct Case { const char* text; const char* pieces; int32_t count; };
  // Each separator adds a piece, even an empty one at the end, so three pieces' worth of text in
  // "a,,b," gives four. Empty text is the exception and gives none.
  const Case split[] = {{"a,,b,", "a||b|", 4}, {"a", "a", 1}, {",", "|", 2}, {"", "", 0}};
  for (const auto& c : split) {
    CArrayT<gCString> array;
    EXPECT_EQ(Str(c.text).Split(array, u','), c.count) << c.text;
    EXPECT_EQ(Joined(array), c.pieces) << c.text;
  }
  const Case split_any[] = {{"a b;c", "a|b|c", 3}, {";x ", "|x|", 3}, {"abc", "abc", 1}};
  for (const auto& c : split_any) {
    CArrayT<gCString> array;
    EXPECT_EQ(Str(c.text).SplitAny(array, Str(" ;")), c.count) << c.text;
    EXPECT_EQ(Joined(array), c.pieces) << c.text;
  }
  // The count includes what the array held before; an empty set matches nothing.
  CArrayT<gCString> array;
  ASSERT_EQ(array.Append(Str("old")), kResultSuccess);
  EXPECT_EQ(Str("p;q").SplitAny(array, gCString()), 2);
  EXPECT_EQ(Joined(array), "old|p;q");
}

// Split has no error code of its own: running out of memory shows only in the count, 1 here where
// the text has three pieces.
TEST(WideString, SplitDropsPiecesItCannotStore) {
  const gCString text = Str("a,b,c");
  CArrayT<gCString> array;
  FailingAllocHooks failing(2);  // the first piece and the array's storage
  EXPECT_EQ(text.Split(array, u','), 1);
  EXPECT_EQ(Joined(array), "a");
}

// The result is 0 when a separator was found, 2 when there was none and the whole text went to the
// left, and 1 for a source without a buffer. With drop_last set, the right part loses its last
// character, which removes the closing bracket of "name(arg)". For "a:bcd" the cut is at index 1
// and the right part starts at 1 + 2, giving "cd".
TEST(WideString, SplitFirstTable) {
  struct Case { const char* text; const char* set; int32_t drop_last; int32_t result; const char* left; const char* right; };
  const Case cases[] = {
      {"key=value", "=", 0, 0, "key", "value"},
      {"novalue", "=", 0, 2, "novalue", ""},
      {"=v", "=", 0, 0, "", "v"},
      {"k=", "=", 0, 0, "k", ""},
      {"name(arg)", "(", 1, 0, "name", "arg"},
      // As many units are skipped as the set holds.
      {"a:bcd", ":;", 0, 0, "a", "cd"},
  };
  for (const auto& c : cases) {
    gCString left = Str("untouched");
    gCString right = Str("untouched");
    EXPECT_EQ(Str(c.text).SplitFirst(left, right, Str(c.set), c.drop_last), c.result) << c.text;
    EXPECT_EQ(U8(left), c.left) << c.text;
    EXPECT_EQ(U8(right), c.right) << c.text;
    EXPECT_NE(right.GetBuffer(), nullptr);
  }
  gCString left = Str("untouched");
  gCString right = Str("untouched");
  EXPECT_EQ(gCString().SplitFirst(left, right, Str("=")), 1);
  EXPECT_EQ(U8(left), "untouched");

  // The source may be one of the outputs.
  gCString s = Str("head|tail");
  // Storing one part overwrites the source that the other part is read from, so both parts have to
  // be taken before either output is written. Both outputs are tried, since an order of writing
  // that suits one would fail for the other.
  EXPECT_EQ(s.SplitFirst(s, right, Str("|")), 0);
  EXPECT_EQ(U8(s), "head");
  EXPECT_EQ(U8(right), "tail");
  s = Str("head|tail");
  EXPECT_EQ(s.SplitFirst(left, s, Str("|")), 0);
  EXPECT_EQ(U8(left), "head");
  EXPECT_EQ(U8(s), "tail");
}

// Matches are taken from left to right without overlap, so "aaa" holds "aa" once. Replaced text is
// not searched again, or "X" to "X-X" would never end. An empty search text matches nothing.
TEST(WideString, ReplaceTable) {
  struct Case { const char* text; const char* what; const char* with; int32_t count; const char* result; };
  const Case cases[] = {
      {"aXbXc", "X", "YY", 2, "aYYbYYc"}, {"aXbXc", "X", "XX", 2, "aXXbXXc"},
      {"aaa", "aa", "b", 1, "ba"},        {"abab", "ab", "", 2, ""},
      {"abc", "", "z", 0, "abc"},         {"abc", "q", "z", 0, "abc"},
      {"XX", "X", "X-X", 2, "X-XX-X"},    {"long text", "long", "a", 1, "a text"},
  };
  for (const auto& c : cases) {
    gCString s = Str(c.text);
    EXPECT_EQ(s.Replace(Str(c.what), Str(c.with)), c.count) << c.text;
    EXPECT_EQ(U8(s), c.result) << c.text;
  }
  gCString s = Str("ab");
  // The replacement is the string itself and must be read as it was before the change: "a" + "ab".
  EXPECT_EQ(s.Replace(Str("b"), s), 1);
  EXPECT_EQ(U8(s), "aab");
  EXPECT_EQ(s.ReplaceChar(u'a', u'c'), 2);
  EXPECT_EQ(U8(s), "ccb");
  EXPECT_EQ(gCString().ReplaceChar(u'a', u'b'), 0);
}

TEST(WideString, TrimTable) {
  struct Case { const char* text; const char* trim; const char* trim_right; };
  const Case cases[] = {{"   ", "", ""}, {" a b ", "a b", " a b"}, {"ab", "ab", "ab"}, {"", "", ""}};
  for (const auto& c : cases) {
    gCString s = Str(c.text);
    s.Trim(Str(" "));
    EXPECT_EQ(U8(s), c.trim) << '"' << c.text << '"';
    EXPECT_EQ(s.GetLength(), static_cast<int32_t>(std::strlen(c.trim)));
    gCString r = Str(c.text);
    r.TrimRight(Str(" "));
    EXPECT_EQ(U8(r), c.trim_right) << '"' << c.text << '"';
  }
  EXPECT_EQ(U8(Str("\t x \r\n").Trimmed(Str(" \t\r\n"))), "x");
  gCString unchanged = Str(" x ");
  // The argument is a set of characters to remove, so an empty set leaves the text alone.
  unchanged.Trim(gCString());
  EXPECT_EQ(U8(unchanged), " x ");

  gCString s = Str("xxab");
  s.StripLeadingChar(u'x');
  EXPECT_EQ(U8(s), "ab");
  EXPECT_EQ(s.GetLength(), 2);
  s = Str("abx");
  s.StripLeadingChar(u'x');
  EXPECT_EQ(U8(s), "abx");
  s = Str("--a-b--");
  s.TrimChar(u'-');
  EXPECT_EQ(U8(s), "a-b");
}

// ToInt reads what it can, while IsInteger and IsNumber judge the whole text. Values wrap at 32
// bits: 4294967297 is 2^32 + 1 and gives 1, and 0XFFFFFFFF gives -1. Hexadecimal text converts but
// passes neither check.
TEST(WideString, IntegerAndNumberRules) {
  struct Case { const char* text; int32_t to_int; int32_t is_integer; int32_t is_number; };
  const Case cases[] = {
      {"-12", -12, 1, 1},     {"0x1f", 31, 0, 0},        {"-0x10", -16, 0, 0},  {" 42 ", 42, 0, 0},
      {"12-34", -34, 0, 0},   {"1A", 20, 0, 0},          {"+5", 0, 0, 0},       {"-", 0, 1, 1},
      {"5-", 0, 0, 0},        {"1a", 1, 0, 0},           {"0XFFFFFFFF", -1, 0, 0},
      {"4294967297", 1, 1, 1}, {"1.5", 1, 0, 1},         {".5", 0, 0, 1},       {"5.", 5, 0, 0},
      {".", 0, 0, 0},         {"1.2.3", 1, 0, 0},        {"-1.5", -1, 0, 1},    {"3.-5", -5, 0, 1},
      {"", 0, 0, 0},          {"007", 7, 1, 1},
  };
  for (const auto& c : cases) {
    const gCString s = Str(c.text);
    EXPECT_EQ(s.ToInt(), c.to_int) << '"' << c.text << '"';
    EXPECT_EQ(s.IsInteger(), c.is_integer) << '"' << c.text << '"';
    EXPECT_EQ(s.IsNumber(), c.is_number) << '"' << c.text << '"';
  }
}

TEST(WideString, NumbersIgnoreTheDesktopLocale) {
  // Kept as a copy, because a later setlocale call may overwrite the text that the returned
  // pointer refers to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // A failed call leaves the locale as it was, so skipping here needs no restoring.
  if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "fr_FR.UTF-8 is not installed";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%g", 0.5);
  EXPECT_STREQ(probe, "0,5");  // the locale really is in force

  gCString s;
  // A precision of -1 asks for the short form with six significant digits; 0 or more would be a
  // fixed number of decimals, as the 2 below gives "0.50".
  EXPECT_EQ(s.SetFloat(0.5f, -1), kResultSuccess);
  EXPECT_EQ(U8(s), "0.5");
  EXPECT_EQ(s.SetFloat(0.5f, 2), kResultSuccess);
  EXPECT_EQ(U8(s), "0.50");
  s.SetFloat(-1234567.0f, -1);
  EXPECT_EQ(U8(s), "-1.23457e+06");
  // In full this would be 39 digits, the point and 60 decimals, 100 characters.
  s.SetFloat(3.0e38f, 60);  // precision lowered until the text fits 64 bytes
  EXPECT_LT(s.GetLength(), 64);
  EXPECT_EQ(s.Left(3).ToInt(), 300);
  // Written as a subtraction because 2147483648 does not fit an int.
  s.SetInt(-2147483647 - 1);
  EXPECT_EQ(U8(s), "-2147483648");
  EXPECT_DOUBLE_EQ(Str(" 2.25xyz").ToFloat(), 2.25);
  EXPECT_DOUBLE_EQ(Str("+1e3").ToFloat(), 1000.0);
  EXPECT_DOUBLE_EQ(Str("abc").ToFloat(), 0.0);
  // The locale belongs to the whole process, so later tests would run under it.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(WideString, CaseIsAsciiOnly) {
  gCString s = Str("abc éÉ xyz");
  s.MakeUpper();
  EXPECT_EQ(U8(s), "ABC éÉ XYZ");
  s.MakeLower();
  EXPECT_EQ(U8(s), "abc éÉ xyz");
  EXPECT_EQ(Str("Layer 1").CompareNoCase(Str("LAYER 1")), 0);
  EXPECT_NE(Str("é").CompareNoCase(Str("É")), 0);
  EXPECT_LT(Str("abc").CompareNoCase(Str("ABD")), 0);
  // Compare goes by code unit, where b (0x62) follows B (0x42), and a text sorts before its own
  // extensions.
  EXPECT_GT(Str("b").Compare(Str("B")), 0);
  EXPECT_LT(Str("ab").Compare(Str("abc")), 0);
  EXPECT_TRUE(Str("x") == Str("x"));
}

TEST(WideString, Utf8RoundTrips) {
  struct Case { const char* utf8; std::u16string units; };
  const Case cases[] = {{"é", u"\u00e9"}, {"€", u"\u20ac"}, {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
                        {"a€b", u"a\u20acb"}};
  for (const auto& c : cases) {
    const gCString s = Str(c.utf8);
    EXPECT_EQ(std::u16string(s.GetText(), static_cast<size_t>(s.GetLength())), c.units) << c.utf8;
    EXPECT_STREQ(s.GetAscii(), c.utf8);
    EXPECT_EQ(s.GetUtf8Length(), static_cast<int32_t>(std::strlen(c.utf8)));
  }
  gCString s;
  // A counted terminator is not text; an uncounted one is added.
  ASSERT_EQ(s.SetAsciiN("ab\0", 3), kResultSuccess);
  EXPECT_EQ(s.GetLength(), 2);
  ASSERT_EQ(s.SetAsciiN("abcdef", 3), kResultSuccess);
  EXPECT_EQ(U8(s), "abc");
  // With a count of -1 the text runs to its terminator. A lead byte without its second byte
  // becomes one replacement character.
  ASSERT_EQ(s.SetAsciiN("\xC3", -1), kResultSuccess);
  EXPECT_EQ(std::u16string(s.GetText()), u"\uFFFD");
  ASSERT_EQ(s.SetAscii(nullptr), kResultSuccess);
  EXPECT_NE(s.GetBuffer(), nullptr);
  EXPECT_EQ(s.GetLength(), 0);
}

TEST(WideString, GetAsciiCutsLongTextAtWholeCharacters) {
  const gCString plain(std::u16string(5000, u'q').c_str());
  // The buffer takes 4095 bytes of text and a terminator.
  EXPECT_EQ(std::strlen(plain.GetAscii()), 4095u);

  // 3000 two-byte characters: the cut falls before the character that would pass 4095 bytes.
  const gCString accented(std::u16string(3000, u'\u00e9').c_str());
  const char* cut = accented.GetAscii();
  EXPECT_EQ(std::strlen(cut), 4094u);
  EXPECT_EQ(host::Utf16Length(cut), 2047u);

  // The uncut form for writers of long text.
  ASSERT_EQ(accented.GetUtf8Length(), 6000);
  std::string whole(6001, '\0');
  EXPECT_EQ(accented.CopyUtf8To(whole.data(), 6001), 6000);
  EXPECT_EQ(host::ToUtf16(whole.c_str()), std::u16string(3000, u'\u00e9'));
  char small[4];
  // Of 4 bytes one is for the terminator, and the remaining 3 hold one whole two-byte character,
  // so 2 is returned.
  EXPECT_EQ(accented.CopyUtf8To(small, 4), 2);
  EXPECT_STREQ(small, "\xC3\xA9");
}

TEST(WideString, GetAsciiBufferBelongsToItsThread) {
  // The string is a temporary and gone after this line, yet the pointer stays usable because it
  // refers to the thread's buffer and not to the string.
  const char* mine = Str("main thread").GetAscii();
  std::thread other([] { EXPECT_STREQ(Str("other thread").GetAscii(), "other thread"); });
  other.join();
  EXPECT_STREQ(mine, "main thread");
}

TEST(WideString, CopiesAreDeep) {
  gCString a = Str("text");
  gCString b(a);
  b.MakeUpper();
  EXPECT_EQ(U8(a), "text");
  gCString c;
  c = b;
  EXPECT_NE(c.GetBuffer(), b.GetBuffer());
  gCString moved(std::move(c));
  EXPECT_EQ(U8(moved), "TEXT");
  EXPECT_EQ(c.GetBuffer(), nullptr);  // NOLINT(bugprone-use-after-move): moved-from is null
  // Assigning a string to itself must not free the text before it is copied.
  moved = moved;
  EXPECT_EQ(U8(moved), "TEXT");
  const gCString null_source;
  EXPECT_EQ(gCString(null_source).GetBuffer(), nullptr);
}

// The length byte takes the room of the terminator: "abc" and its 0 become 3, a, b, c in the same
// four bytes, so no extra space is needed. After the conversion the text is no longer terminated
// until it is turned back.
TEST(WideString, PascalStringsInPlace) {
  char text[8] = "abc";
  EXPECT_EQ(CToPascalString(text), text);
  EXPECT_EQ(text[0], 3);
  EXPECT_EQ(std::memcmp(text + 1, "abc", 3), 0);
  EXPECT_STREQ(PascalToCString(text), "abc");
  char empty[2] = "";
  EXPECT_EQ(CToPascalString(empty)[0], 0);
  EXPECT_EQ(CToPascalString(nullptr), nullptr);
  EXPECT_EQ(PascalToCString(nullptr), nullptr);
  // With a length of 0 there is nothing to move, and the bytes after the first stay as they are.
  char zero[3] = {0, 'x', 'y'};
  PascalToCString(zero);
  EXPECT_EQ(zero[1], 'x');
}
