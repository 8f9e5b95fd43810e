/*
 * Converts text between UTF-8 and UTF-16 one code point at a time: a decoder reads one from the
 * input and moves the index on, and its caller counts or writes it in the other form. The length
 * functions and the writers share these decoders, so their totals agree. ToUtf16 and ToUtf8 rely
 * on that: they measure, allocate, then write.
 */
#include "host/text_convert.h"

#include <cstdint>

namespace host {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point from `s` at `i`, advancing `i`; malformed input gives U+FFFD.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  const auto b0 = static_cast<uint8_t>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra;
  char32_t cp;
  char32_t min;
  // `min` is the smallest code point that needs this many bytes. The check after the loop uses it
  // to refuse overlong spellings: C0 80 decodes to 0, below 0x80.
  if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; min = 0x10000; }
  else return kReplacement;
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks a sequence is not consumed, so the next call decodes it afresh: E2 41
    // gives U+FFFD, then 'A'.
    if (i >= s.size() || (static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (static_cast<uint8_t>(s[i++]) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

// Decodes one code point from UTF-16 at `i`, advancing `i`; a lone surrogate gives U+FFFD.
char32_t DecodeUtf16(std::u16string_view s, size_t& i) {
  const char16_t u = s[i++];
  if (u < 0xD800 || u > 0xDFFF) return u;
  if (u <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
    const char16_t lo = s[i++];
    // Each surrogate carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (lo - 0xDC00);
  }
  return kReplacement;
}

size_t Utf8Size(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

}  // namespace

size_t Utf16Length(std::string_view utf8) {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size();) n += DecodeUtf8(utf8, i) >= 0x10000 ? 2 : 1;
  return n;
}

size_t Utf8ToUtf16(std::string_view utf8, char16_t* out, size_t capacity) {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, i);
    if (cp >= 0x10000) {
      // A surrogate pair goes in whole or not at all.
      if (n + 2 > capacity) break;
      out[n++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      if (n + 1 > capacity) break;
      out[n++] = static_cast<char16_t>(cp);
    }
  }
  return n;
}

size_t Utf8Length(std::u16string_view utf16) {
  size_t n = 0;
  for (size_t i = 0; i < utf16.size();) n += Utf8Size(DecodeUtf16(utf16, i));
  return n;
}

size_t Utf16ToUtf8(std::u16string_view utf16, char* out, size_t capacity) {
  size_t n = 0;
  for (size_t i = 0; i < utf16.size();) {
    const char32_t cp = DecodeUtf16(utf16, i);
    const size_t len = Utf8Size(cp);
    if (n + len > capacity) break;
    if (len == 1) {
      out[n++] = static_cast<char>(cp);
    } else {
      static constexpr uint8_t kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
      // Fills the trailing bytes from last to second, six bits each: U+20AC gives AC, then 82, and
      // the lead byte below becomes E2.
      for (size_t k = len; k-- > 1;) out[n + k] = static_cast<char>(0x80 | ((cp >> (6 * (len - 1 - k))) & 0x3F));
      out[n] = static_cast<char>(kLead[len] | (cp >> (6 * (len - 1))));
      n += len;
    }
  }
  return n;
}

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out(Utf16Length(utf8), u'\0');
  out.resize(Utf8ToUtf16(utf8, out.data(), out.size()));
  return out;
}

std::string ToUtf8(std::u16string_view utf16) {
  std::string out(Utf8Length(utf16), '\0');
  out.resize(Utf16ToUtf8(utf16, out.data(), out.size()));
  return out;
}

}  // namespace host
