/*
 * Turns HTTP text into numbers and back, and percent-encodes request targets. The functions keep
 * no state between calls. Both parsers limit the digit count, so the 64-bit sum can't overflow,
 * and they write their output only on success.
 */
#include "platform/net/http_text.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace http_text {
namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Needs a character that passed IsHex. Setting bit 0x20 lowers a letter: 'B' becomes 'b', 1 past
// 'a', giving 11.
int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

}  // namespace

bool ParseDecimal(const gCString& text, uint64_t& value) {
  gCString trimmed = text.Trimmed(u" \t");
  const int32_t length = trimmed.GetLength();
  if (length == 0 || length > 15) return false;
  uint64_t result = 0;
  for (int32_t i = 0; i < length; ++i) {
    const char16_t c = trimmed.GetChar(i);
    if (c < u'0' || c > u'9') return false;
    result = result * 10 + static_cast<uint64_t>(c - u'0');
  }
  value = result;
  return true;
}

bool ParseChunkSize(const char* text, int32_t length, uint64_t& value) {
  int32_t i = 0;
  uint64_t result = 0;
  while (i < length && IsHex(text[i])) {
    // A ninth digit is refused, leading zeros included, so the largest size is 0xFFFFFFFF. "1A;x"
    // gives 1 * 16 + 10 = 26.
    if (i == 8) return false;
    result = result * 16 + static_cast<uint64_t>(HexValue(text[i]));
    ++i;
  }
  if (i == 0) return false;
  // Blanks may precede an extension; anything else after the digits is not a size line.
  int32_t j = i;
  while (j < length && (text[j] == ' ' || text[j] == '\t')) ++j;
  if (j < length && text[j] != ';') return false;
  value = result;
  return true;
}

gCString EncodeTarget(const gCString& target) {
  const int32_t bytes = target.GetUtf8Length();
  std::string utf8(static_cast<size_t>(bytes) + 1, '\0');
  target.CopyUtf8To(utf8.data(), bytes + 1);
  utf8.resize(static_cast<size_t>(bytes));
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // An escape already in the target passes unchanged, so "%41" isn't encoded twice; the '%'
    // ending "100%" has no digits after it and becomes "%25".
    const bool escape_start = c == '%' && i + 2 < utf8.size() && IsHex(utf8[i + 1]) && IsHex(utf8[i + 2]);
    if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c) || (c == '%' && !escape_start)) {
      // Exactly '%', two digits and the terminating NUL.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  gCString result;
  result.SetAsciiN(out.data(), static_cast<int32_t>(out.size()));
  return result;
}

bool HasLineEnd(const gCString& text) { return text.FindChar(u'\r') >= 0 || text.FindChar(u'\n') >= 0; }

gCString Decimal(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  gCString result;
  result.SetAscii(text);
  return result;
}

}  // namespace http_text
