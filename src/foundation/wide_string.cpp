/*
 * Stores UTF-16 text in a buffer obtained through the allocation hooks, and edits, searches,
 * parses, formats and splits it. Code that changes the text's size first gets room from Reserve,
 * which may move the buffer, then writes the units and ends with SetLength, which keeps the length
 * and the terminator in step. Store is the common path for replacing the whole text, InsertUnits
 * for opening a gap. Growth is checked before the old text is touched, so a failed edit leaves it
 * as it was. UTF-8 conversion is left to the host functions.
 */
#include "foundation/wide_string.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "foundation/alloc_hooks.h"
#include "host/text_convert.h"

namespace {

constexpr int32_t kAsciiBufferSize = 4096;
// Longest text the growth rule can give room for: (n + 17) & ~15 must stay in int32.
constexpr int32_t kMaxLength = INT32_MAX - 32;

// The scan stops at kMaxLength, so the count cannot overflow and is still a length Reserve
// accepts.
int32_t TextLength(const char16_t* text) {
  if (!text) return 0;
  int32_t n = 0;
  while (text[n] && n < kMaxLength) ++n;
  return n;
}

bool InSet(char16_t c, const char16_t* set, int32_t set_length) {
  for (int32_t i = 0; i < set_length; ++i) {
    if (set[i] == c) return true;
  }
  return false;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; }
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }
bool IsBlank(char16_t c) { return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r'; }

// An optional '-' and decimal digits only; a lone "-" passes, the empty text does not.
bool IsIntegerText(const char16_t* text, int32_t n) {
  if (n <= 0) return false;
  for (int32_t i = text[0] == u'-' ? 1 : 0; i < n; ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

template <class Fold>
int32_t CompareUnits(const char16_t* a, int32_t na, const char16_t* b, int32_t nb, Fold fold) {
  // Units are widened to int32 before subtracting, so the difference keeps its sign. When one text
  // is the start of the other, the shorter sorts first: "ab" against "abc" gives -1.
  const int32_t n = std::min(na, nb);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t ca = fold(a[i]);
    const int32_t cb = fold(b[i]);
    if (ca != cb) return ca - cb;
  }
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

}  // namespace

// ---- storage ----

gCString::gCString(const char16_t* text) { SetText(text); }

gCString::gCString(const gCString& other) {
  // Store allocates even for a count of 0, so without this test a copy of a null-buffer string
  // would gain a buffer.
  if (other.buffer_) Store(other.buffer_, other.length_);
}

gCString::gCString(gCString&& other) noexcept
    : buffer_(std::exchange(other.buffer_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      length_(std::exchange(other.length_, 0)) {}

gCString& gCString::operator=(gCString&& other) noexcept {
  // Free would destroy the text about to be taken over if both sides were the same object.
  if (this != &other) {
    Free();
    buffer_ = std::exchange(other.buffer_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

void gCString::Free() {
  if (buffer_) gFreeHook(buffer_);
  buffer_ = nullptr;
  capacity_ = 0;
  length_ = 0;
}

// Capacity counts the terminator and is rounded to a multiple of 16: a fresh string gets 16 units
// for n = 14 and 32 for n = 15. On failure the members keep their old values. Length and
// terminator are left to the caller.
bool gCString::Reserve(int32_t n) {
  if (n < 0 || n > kMaxLength) return false;
  if (capacity_ >= n + 1) return true;
  const int32_t capacity = (n + 17) & ~15;
  void* buffer = gReallocHook(buffer_, static_cast<size_t>(capacity) * sizeof(char16_t));
  if (!buffer) return false;
  buffer_ = static_cast<char16_t*>(buffer);
  capacity_ = capacity;
  return true;
}

// The caller must have reserved room for n units, since the terminator is written at index n
// without a check.
void gCString::SetLength(int32_t n) {
  length_ = n;
  buffer_[n] = 0;
}

gResult gCString::Store(const char16_t* text, int32_t count) {
  // A source inside our own buffer is never longer than the text, so no reallocation moves it.
  if (!Reserve(count)) return kResultOutOfMemory;
  // The ranges may overlap, as when Trim passes a part of this buffer, so memcpy would not do. A
  // count of 0 may come with a null source and skips the copy, but Reserve has still provided a
  // buffer for the terminator.
  if (count > 0) std::memmove(buffer_, text, static_cast<size_t>(count) * sizeof(char16_t));
  SetLength(count);
  return kResultSuccess;
}

gCString& gCString::Assign(const gCString& other) {
  Set(other);
  return *this;
}

gResult gCString::Set(const gCString& other) {
  // Unlike the copy constructor, this gives the target a buffer even when the source has none.
  return Store(other.buffer_, other.buffer_ ? other.length_ : 0);
}

gResult gCString::SetText(const char16_t* text) { return Store(text, TextLength(text)); }

gResult gCString::SetTextN(const char16_t* text, int32_t count) {
  return Store(text, text && count > 0 ? count : 0);
}

char16_t gCString::GetChar(int32_t index) const {
  return index >= 0 && index < length_ ? buffer_[index] : 0;
}

// ---- 8-bit (UTF-8) form ----

gResult gCString::SetAscii(const char* text) {
  if (!text || !*text) return Store(nullptr, 0);
  return SetAsciiN(text, -1);
}

gResult gCString::SetAsciiN(const char* text, int32_t byte_count) {
  // The count is tested before the first byte is read, so a zero-byte source is never
  // dereferenced. A leading 0 byte gives the empty text whatever the count.
  if (!text || byte_count == 0 || !*text) return Store(nullptr, 0);
  size_t bytes = byte_count < 0 ? std::strlen(text) : static_cast<size_t>(byte_count);
  // Only one final 0 is dropped: the three bytes 'a', 'b', 0 give two bytes of text.
  if (byte_count > 0 && text[bytes - 1] == 0) --bytes;
  const std::string_view utf8(text, bytes);
  // The result is measured first so that the buffer is reserved once at its exact need. The limit
  // is tested while the size is still size_t, before it is narrowed to int32.
  const size_t units = host::Utf16Length(utf8);
  if (units > static_cast<size_t>(kMaxLength)) return kResultOutOfMemory;
  const auto n = static_cast<int32_t>(units);
  if (!Reserve(n)) return kResultOutOfMemory;
  host::Utf8ToUtf16(utf8, buffer_, units);
  SetLength(n);
  return kResultSuccess;
}

const char* gCString::GetAscii() const {
  // One buffer per thread keeps the "valid until the next call" contract without a lock.
  thread_local char buffer[kAsciiBufferSize];
  CopyUtf8To(buffer, kAsciiBufferSize);
  return buffer;
}

int32_t gCString::GetUtf8Length() const {
  if (!buffer_) return 0;
  const size_t n = host::Utf8Length(std::u16string_view(buffer_, static_cast<size_t>(length_)));
  // One UTF-16 unit can need three UTF-8 bytes, so a very long text may exceed int32; the answer
  // then stays at INT32_MAX.
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

int32_t gCString::CopyUtf8To(char* buffer, int32_t size) const {
  // With no buffer or no room nothing is written, not even a terminator. Otherwise one byte is
  // held back for it, and the answer does not count it.
  if (!buffer || size <= 0) return 0;
  size_t n = 0;
  if (buffer_ && length_ > 0) {
    n = host::Utf16ToUtf8(std::u16string_view(buffer_, static_cast<size_t>(length_)), buffer,
                          static_cast<size_t>(size) - 1);
  }
  buffer[n] = 0;
  return static_cast<int32_t>(n);
}

// ---- new strings ----

gCString gCString::Joined(const char16_t* a, int32_t na, const char16_t* b, int32_t nb) {
  gCString result;
  // The sum is taken in 64 bits because two valid lengths can overflow int32 together. Reserving
  // the full size here means the two writes below need no further growth, so the result is never
  // just the first half.
  if (static_cast<int64_t>(na) + nb > kMaxLength || !result.Reserve(na + nb)) return result;
  result.SetTextN(a, na);
  result.InsertUnits(b, nb, na);
  return result;
}

gCString gCString::Concat(const gCString& other) const {
  return Joined(buffer_, length_, other.buffer_, other.length_);
}

gCString ConcatWide(const char16_t* text, const gCString& string) {
  return gCString::Joined(text, TextLength(text), string.buffer_, string.length_);
}

gCString ConcatAscii(const char* text, const gCString& string) {
  gCString head;
  // A failed conversion gives the empty text rather than `string` alone, which would look like a
  // complete result.
  if (head.SetAscii(text) != kResultSuccess) return gCString();
  return head.Concat(string);
}

gCString gCString::Left(int32_t n) const {
  if (n < 0 || n >= length_) return *this;
  return Mid(0, n);
}

gCString gCString::Right(int32_t n) const {
  if (n <= 0) return gCString();
  if (n >= length_) return *this;
  return Mid(length_ - n, n);
}

gCString gCString::Mid(int32_t start, int32_t count) const {
  start = std::max(start, 0);
  if (!buffer_ || start >= length_ || count <= 0) return gCString();
  gCString result;
  // The count is limited by what remains after `start`, so start + count is never formed and
  // cannot overflow. Mid(3, 10) of "hello" takes min(10, 2) units and gives "lo".
  result.SetTextN(buffer_ + start, std::min(count, length_ - start));
  return result;
}

gCString gCString::DropFirstChar() const { return Mid(1, length_); }

gCString gCString::SubString(int32_t start, int32_t end) const {
  start = std::max(start, 0);
  end = std::min(end, length_ - 1);
  if (end < start) return gCString();
  // The end is inclusive, hence the + 1: SubString(1, 3) of "hello" becomes Mid(1, 3), "ell". For
  // an empty text the end was clamped to -1 and the test above has already returned.
  return Mid(start, end - start + 1);
}

gCString gCString::Trimmed(const gCString& set) const {
  gCString result(*this);
  result.Trim(set);
  return result;
}

// ---- editing ----

gResult gCString::InsertChar(char16_t c, int32_t position) {
  if (!Reserve(length_ + 1)) return kResultOutOfMemory;
  position = std::clamp(position, 0, length_);
  // The tail moves up one unit before the gap is filled. The old terminator is not moved;
  // SetLength writes a new one.
  std::memmove(buffer_ + position + 1, buffer_ + position,
               static_cast<size_t>(length_ - position) * sizeof(char16_t));
  buffer_[position] = c;
  SetLength(length_ + 1);
  return kResultSuccess;
}

gResult gCString::Insert(const gCString& other, int32_t position) {
  if (!other.buffer_ || other.length_ == 0) return kResultSuccess;
  // Inserting a string into itself needs a copy: growth may move the buffer, and shifting the tail
  // would overwrite units still to be read.
  if (this == &other) {
    const gCString copy(other);
    // The copy constructor cannot report a failed allocation, so a length that differs is the sign
    // of it.
    if (copy.length_ != other.length_) return kResultOutOfMemory;
    return InsertUnits(copy.buffer_, copy.length_, position);
  }
  return InsertUnits(other.buffer_, other.length_, position);
}

gResult gCString::InsertUnits(const char16_t* text, int32_t count, int32_t position) {
  if (!text || count <= 0) return kResultSuccess;
  if (static_cast<int64_t>(length_) + count > kMaxLength || !Reserve(length_ + count)) {
    return kResultOutOfMemory;
  }
  position = std::clamp(position, 0, length_);
  // Inserting "bc" into "ad" at 1 moves "d" to index 3 and then fills indices 1 and 2. The
  // pointers are formed after Reserve because it may have moved the buffer.
  std::memmove(buffer_ + position + count, buffer_ + position,
               static_cast<size_t>(length_ - position) * sizeof(char16_t));
  std::memcpy(buffer_ + position, text, static_cast<size_t>(count) * sizeof(char16_t));
  SetLength(length_ + count);
  return kResultSuccess;
}

void gCString::Erase(int32_t position, int32_t count) {
  // A position outside the text does nothing here, whereas the insertions clamp it.
  if (!buffer_ || length_ == 0 || position < 0 || position >= length_ || count <= 0) return;
  count = std::min(count, length_ - position);
  // Erase(2, 3) on "abcdef" moves "f" down to index 2 and leaves "abf".
  std::memmove(buffer_ + position, buffer_ + position + count,
               static_cast<size_t>(length_ - position - count) * sizeof(char16_t));
  SetLength(length_ - count);
}

int32_t gCString::ReplaceChar(char16_t from, char16_t to) {
  int32_t count = 0;
  for (int32_t i = 0; i < length_; ++i) {
    if (buffer_[i] == from) {
      buffer_[i] = to;
      ++count;
    }
  }
  return count;
}

int32_t gCString::Replace(const gCString& what, const gCString& with) {
  if (!buffer_ || !what.buffer_ || what.length_ == 0) return 0;
  // The text is rewritten in place below, so a pattern or replacement that is this same string
  // must be copied first. Copies whose lengths differ failed to allocate, and nothing is replaced.
  if (&what == this || &with == this) {
    const gCString what_copy(what);
    const gCString with_copy(with);
    if (what_copy.length_ != what.length_ || with_copy.length_ != with.length_) return 0;
    return Replace(what_copy, with_copy);
  }
  // Searching on after the inserted text is searching on after the occurrence in the old text.
  const std::u16string_view pattern(what.buffer_, static_cast<size_t>(what.length_));
  // The lambda reads buffer_ at each call, so it still searches the right memory after Reserve has
  // moved the buffer. `end` bounds the search, since the old text does not always end at length_
  // while it is shifted.
  const auto find = [&](int32_t from, int32_t end) {
    const size_t at = std::u16string_view(buffer_, static_cast<size_t>(end)).find(pattern, static_cast<size_t>(from));
    return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
  };
  const int32_t old_length = length_;
  int32_t count = 0;
  // The occurrences are counted first, so the final length is known and the room secured before a
  // unit changes.
  for (int32_t p = find(0, old_length); p >= 0; p = find(p + what.length_, old_length)) ++count;
  if (count == 0) return 0;
  const int64_t new_length = old_length + static_cast<int64_t>(count) * (with.length_ - what.length_);
  // Room is needed for the longer of the two texts, as the old one stays in the buffer while the
  // new one is written.
  if (new_length > kMaxLength || !Reserve(static_cast<int32_t>(std::max<int64_t>(new_length, old_length)))) return 0;
  // The old text moves up by the growth, then the result is written from the front: the write
  // position never passes the read position.
  const int32_t shift = static_cast<int32_t>(std::max<int64_t>(new_length - old_length, 0));
  // Replacing "-" by "--" in "a-b-c" gives lengths 5 and 7, so the old text moves to indices 2 to
  // 6. Writing starts at 0, and both positions meet at index 6, where the final "c" already
  // stands. A result that is not longer has a shift of 0.
  std::memmove(buffer_ + shift, buffer_, static_cast<size_t>(old_length) * sizeof(char16_t));
  const int32_t end = shift + old_length;
  int32_t out = 0;
  int32_t from = shift;
  for (int32_t p = find(from, end); p >= 0; p = find(from, end)) {
    std::memmove(buffer_ + out, buffer_ + from, static_cast<size_t>(p - from) * sizeof(char16_t));
    out += p - from;
    // GetText is never null, so a replacement without a buffer still gives memcpy a valid pointer
    // for its 0 bytes. Such a replacement simply deletes the occurrences.
    std::memcpy(buffer_ + out, with.GetText(), static_cast<size_t>(with.length_) * sizeof(char16_t));
    out += with.length_;
    from = p + what.length_;
  }
  std::memmove(buffer_ + out, buffer_ + from, static_cast<size_t>(end - from) * sizeof(char16_t));
  SetLength(static_cast<int32_t>(new_length));
  return count;
}

void gCString::MakeUpper() {
  // A null buffer has length 0, so the loop does not run and needs no separate test.
  for (int32_t i = 0; i < length_; ++i) buffer_[i] = AsciiUpper(buffer_[i]);
}

void gCString::MakeLower() {
  for (int32_t i = 0; i < length_; ++i) buffer_[i] = AsciiLower(buffer_[i]);
}

namespace {

// The kept range [first, last) of `text` after trimming units for which `trim` holds.
template <class Pred>
void TrimRange(const char16_t* text, int32_t n, bool at_start, Pred trim, int32_t* first, int32_t* last) {
  // The back scan stops at the front one, so a text made wholly of trimmed units gives an empty
  // range, never a negative one. Trimming blanks from " ab " gives first 1 and last 3.
  int32_t i = 0;
  int32_t j = n;
  if (at_start) {
    while (i < n && trim(text[i])) ++i;
  }
  while (j > i && trim(text[j - 1])) --j;
  *first = i;
  *last = j;
}

}  // namespace

void gCString::Trim(const gCString& set) {
  if (!buffer_ || !set.buffer_ || set.length_ == 0) return;
  int32_t first;
  int32_t last;
  TrimRange(buffer_, length_, true, [&](char16_t c) { return InSet(c, set.buffer_, set.length_); },
            &first, &last);
  // The kept range moves down inside the same buffer. It is no longer than the old text, so Store
  // needs no allocation and its result can be ignored.
  Store(buffer_ + first, last - first);
}

void gCString::TrimRight(const gCString& set) {
  if (!buffer_ || !set.buffer_ || set.length_ == 0) return;
  int32_t first;
  int32_t last;
  TrimRange(buffer_, length_, false, [&](char16_t c) { return InSet(c, set.buffer_, set.length_); },
            &first, &last);
  // The kept text already starts at index 0, so only the length and terminator change.
  SetLength(last);
}

void gCString::TrimChar(char16_t c) {
  if (!buffer_) return;
  int32_t first;
  int32_t last;
  TrimRange(buffer_, length_, true, [c](char16_t u) { return u == c; }, &first, &last);
  Store(buffer_ + first, last - first);
}

void gCString::StripLeadingChar(char16_t c) {
  if (!buffer_ || length_ == 0 || buffer_[0] != c) return;
  int32_t first = 0;
  while (first < length_ && buffer_[first] == c) ++first;
  Store(buffer_ + first, length_ - first);
}

// ---- queries ----

int32_t gCString::FindAnyOf(const gCString& set) const {
  if (!buffer_ || !set.buffer_ || set.length_ == 0) return -1;
  for (int32_t i = 0; i < length_; ++i) {
    if (InSet(buffer_[i], set.buffer_, set.length_)) return i;
  }
  return -1;
}

int32_t gCString::Find(const gCString& what, int32_t from) const {
  if (!buffer_ || !what.buffer_ || what.length_ == 0) return -1;
  from = std::max(from, 0);
  const std::u16string_view text(buffer_, static_cast<size_t>(length_));
  // A `from` beyond the end is allowed: the view's find answers npos, which becomes -1.
  const size_t at = text.find(std::u16string_view(what.buffer_, static_cast<size_t>(what.length_)),
                              static_cast<size_t>(from));
  return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
}

int32_t gCString::FindChar(char16_t c, int32_t from) const {
  for (int32_t i = std::max(from, 0); i < length_; ++i) {
    if (buffer_[i] == c) return i;
  }
  return -1;
}

int32_t gCString::Compare(const gCString& other) const {
  return CompareUnits(GetText(), length_, other.GetText(), other.length_, [](char16_t c) { return c; });
}

int32_t gCString::CompareNoCase(const gCString& other) const {
  return CompareUnits(GetText(), length_, other.GetText(), other.length_, AsciiLower);
}

int32_t gCString::IsInteger() const { return buffer_ && IsIntegerText(buffer_, length_) ? 1 : 0; }

int32_t gCString::IsNumber() const {
  if (!buffer_ || length_ == 0) return 0;
  const int32_t dot = FindChar(u'.');
  if (dot < 0) return IsInteger();
  // The right part must hold at least one unit, so "5." fails while ".5" passes. A second dot is
  // not a digit, so "1.2.3" fails as well.
  const bool right = IsIntegerText(buffer_ + dot + 1, length_ - dot - 1);
  const bool left = dot == 0 || IsIntegerText(buffer_, dot);
  return right && left ? 1 : 0;
}

int32_t gCString::ToInt() const {
  if (!buffer_) return 0;
  int32_t first;
  int32_t last;
  TrimRange(buffer_, length_, true, IsBlank, &first, &last);
  const std::u16string_view text(buffer_ + first, static_cast<size_t>(last - first));
  const size_t minus = text.find(u'-');
  const size_t x = text.find_first_of(u"xX");
  // Units before the '-' are skipped, not parsed: "12-5" gives -5. An 'x' found below overrides
  // this start, so "-0x1F" begins at "1F" and gives -31.
  size_t start = minus == std::u16string_view::npos ? 0 : minus + 1;
  uint32_t base = 10;
  if (x != std::u16string_view::npos) {
    base = 16;
    start = x + 1;
  }
  uint32_t value = 0;
  for (size_t i = start; i < text.size(); ++i) {
    // Hex text is upper-cased first; decimal text takes 'A'-'F' as it stands.
    const char16_t c = base == 16 ? AsciiUpper(text[i]) : text[i];
    uint32_t digit;
    if (IsDigit(c)) {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'F') {
      // Letters are accepted in base 10 too, so "1A" gives 1 * 10 + 10 = 20.
      digit = c - u'A' + 10;
    } else {
      break;
    }
    value = value * base + digit;
  }
  // Accumulating and negating unsigned makes overflow wrap in a defined way, and lets
  // "-2147483648" reach the lowest int32.
  if (minus != std::u16string_view::npos) value = 0u - value;
  return static_cast<int32_t>(value);
}

double gCString::ToFloat() const {
  // The number's characters are ASCII, so a narrow copy of the leading run is enough.
  char text[128];
  int32_t n = 0;
  int32_t i = 0;
  while (i < length_ && IsBlank(buffer_[i])) ++i;
  // std::from_chars accepts neither leading blanks nor a '+', so both are skipped by hand.
  if (i < length_ && buffer_[i] == u'+') ++i;
  // The copy ends at the first non-ASCII unit or after 128 units. It needs no terminator because
  // from_chars is given the end of the range.
  for (; i < length_ && n < static_cast<int32_t>(sizeof text) && buffer_[i] < 0x80; ++i) {
    text[n++] = static_cast<char>(buffer_[i]);
  }
  // from_chars leaves the value alone when it fails, so this 0 is the answer for text without a
  // number.
  double value = 0.0;
  std::from_chars(text, text + n, value, std::chars_format::general);
  return value;
}

gResult gCString::SetFloat(float value, int32_t precision) {
  // Formatted in the C locale whatever the process locale: a desktop locale must not give "0,5".
  char text[64];
  std::to_chars_result written{};
  if (precision == -1) {
    // std::to_chars writes no terminator, so one byte of the buffer is held back for it.
    written = std::to_chars(text, text + sizeof text - 1, static_cast<double>(value),
                            std::chars_format::general, 6);
  } else {
    // Kept small enough that the text fits the buffer.
    for (int32_t p = std::clamp(precision, 0, static_cast<int32_t>(sizeof text));; --p) {
      written = std::to_chars(text, text + sizeof text - 1, static_cast<double>(value),
                              std::chars_format::fixed, p);
      // A result too long for the buffer is tried again with one decimal fewer. The largest float
      // has 39 integer digits, so a precision of 30 falls to 23: 39 + 1 + 23 fills the 63 bytes
      // available.
      if (written.ec == std::errc() || p == 0) break;
    }
  }
  if (written.ec != std::errc()) return SetAscii("");
  *written.ptr = 0;
  return SetAscii(text);
}

gResult gCString::SetInt(int32_t value) {
  // The longest result, "-2147483648", has 11 characters, so the conversion always fits and its
  // error code needs no test.
  char text[16];
  const auto written = std::to_chars(text, text + sizeof text - 1, value);
  *written.ptr = 0;
  return SetAscii(text);
}

// ---- splitting ----

int32_t gCString::SplitFirst(gCString& left, gCString& right, const gCString& separators,
                             int32_t drop_last) const {
  if (!buffer_ || length_ == 0) return 1;
  int32_t i = 0;
  while (i < length_ && !(separators.buffer_ && InSet(buffer_[i], separators.buffer_, separators.length_))) ++i;
  // The allocations are made in these locals. The closing moves allocate nothing, so an
  // out-of-memory return always comes before either output changes.
  gCString left_part;
  gCString right_part;
  int32_t result = 0;
  if (i == length_) {
    if (left_part.SetTextN(buffer_, length_) != kResultSuccess) return kResultOutOfMemory;
    result = 2;
  } else {
    // The skip is the size of the whole set, not one unit: "a, b" split by ", " stops at index 1
    // and resumes at 3, giving "a" and "b". The skip may pass the end of the text; the count is
    // then not positive and the right part stays empty.
    int32_t from = i + separators.length_;
    int32_t count = length_ - from;
    if (drop_last) --count;
    if (left_part.SetTextN(buffer_, i) != kResultSuccess) return kResultOutOfMemory;
    if (count > 0 && right_part.SetTextN(buffer_ + from, count) != kResultSuccess) return kResultOutOfMemory;
  }
  // An empty right part is given a buffer here, so its GetBuffer is not null after a split.
  if (right_part.IsEmpty() && right_part.SetText(nullptr) != kResultSuccess) return kResultOutOfMemory;
  // This string may be one of the outputs: both parts were built before either is written.
  right = std::move(right_part);
  left = std::move(left_part);
  return result;
}

template <class InSetFn>
int32_t gCString::SplitWhere(CArrayT<gCString>& array, InSetFn in_set) const {
  int32_t start = 0;
  // The loop includes length_, so the end of the text closes the last piece as a separator would:
  // "a,,b," gives "a", "", "b" and "". The bound is tested before in_set, which therefore never
  // sees the terminator.
  for (int32_t i = 0; i <= length_; ++i) {
    if (i < length_ && !in_set(buffer_[i])) continue;
    gCString piece;
    if (piece.SetTextN(buffer_ + start, i - start) == kResultSuccess) array.Append(std::move(piece));
    start = i + 1;
  }
  // The array is not emptied first, so the answer includes elements it held before the call.
  return array.GetCount();
}

int32_t gCString::Split(CArrayT<gCString>& array, char16_t separator) const {
  if (!buffer_ || length_ == 0) return 0;
  return SplitWhere(array, [separator](char16_t c) { return c == separator; });
}

int32_t gCString::SplitAny(CArrayT<gCString>& array, const gCString& set) const {
  if (!buffer_ || length_ == 0) return 0;
  return SplitWhere(array, [&set](char16_t c) { return set.buffer_ && InSet(c, set.buffer_, set.length_); });
}

// ---- Pascal strings ----

char* CToPascalString(char* text) {
  if (!text || !*text) return text;
  const size_t length = std::strlen(text);
  // The bytes move over the old terminator, so the result needs no more room than the C string
  // had, but it is no longer 0-terminated: "abc" becomes 3, 'a', 'b', 'c'. Beyond 255 bytes the
  // length byte stays at 255, though the whole text is moved.
  std::memmove(text + 1, text, length);
  text[0] = static_cast<char>(std::min<size_t>(length, 255));
  return text;
}

char* PascalToCString(char* text) {
  if (!text) return text;
  // Plain char may be signed, and a length of 128 or more would then read as negative.
  const auto length = static_cast<unsigned char>(text[0]);
  if (length == 0) return text;
  std::memmove(text, text + 1, length);
  // Moving the text down frees its last byte, which takes the terminator, so the string still fits
  // in length + 1 bytes.
  text[length] = 0;
  return text;
}
