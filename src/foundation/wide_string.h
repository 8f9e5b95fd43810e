#pragma once
// gCString: the framework's one text type, a value holding UTF-16 code units with a length and a
// capacity that grows in steps of 16 units. Its 8-bit form is UTF-8. A null buffer is the empty text.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/result.h"

class gCString {
 public:
  // Null buffer, capacity 0, length 0.
  gCString() = default;
  // Copies the text; null gives the empty text with a buffer.
  gCString(const char16_t* text);  // NOLINT(google-explicit-constructor): wide literals convert
  // Copies the text; a null-buffer source gives a null-buffer copy, a failed allocation the empty text.
  gCString(const gCString& other);
  gCString(gCString&& other) noexcept;
  gCString& operator=(const gCString& other) { return Assign(other); }
  gCString& operator=(gCString&& other) noexcept;
  ~gCString() { Free(); }

  // Gives the buffer back; buffer, capacity and length become 0.
  void Free();
  // Copies the other's text; the string is unchanged when the room cannot be had.
  gCString& Assign(const gCString& other);
  gResult Set(const gCString& other);
  // Null gives the empty text (with a buffer). 0, or kResultOutOfMemory.
  gResult SetText(const char16_t* text);
  // Exactly `count` units of `text` (null or count <= 0: the empty text). 0, or 5.
  gResult SetTextN(const char16_t* text, int32_t count);
  // From UTF-8; null or "" gives the empty text. 0, or kResultOutOfMemory.
  gResult SetAscii(const char* text);
  // From `byte_count` bytes of UTF-8 (negative: up to the terminator); a final 0 byte in the count
  // is the terminator, not text. Malformed sequences become U+FFFD. 0, or kResultOutOfMemory.
  gResult SetAsciiN(const char* text, int32_t byte_count);
  // The text as UTF-8 in a per-thread buffer, cut at 4095 bytes before a whole character; valid
  // until the next GetAscii call on the same thread.
  const char* GetAscii() const;
  // Uncut UTF-8: the byte count of the whole text, and a copy into `buffer` of `size` bytes
  // (at most size - 1 bytes of whole characters, then a terminator). Answers the bytes copied.
  int32_t GetUtf8Length() const;
  int32_t CopyUtf8To(char* buffer, int32_t size) const;

  int32_t GetLength() const { return length_; }
  int32_t GetCapacity() const { return capacity_; }
  bool IsEmpty() const { return length_ == 0; }
  // The buffer itself; null for a string that never held text.
  const char16_t* GetBuffer() const { return buffer_; }
  // The text, never null.
  const char16_t* GetText() const { return buffer_ ? buffer_ : u""; }
  // The unit at `index`, 0 outside the text.
  char16_t GetChar(int32_t index) const;

  // New strings; the source is never changed. A failed allocation gives the empty text.
  gCString Concat(const gCString& other) const;
  friend gCString ConcatWide(const char16_t* text, const gCString& string);
  friend gCString ConcatAscii(const char* text, const gCString& string);
  // The first n units; the whole text when n is negative or not below the length.
  gCString Left(int32_t n) const;
  // The last n units; empty when n <= 0.
  gCString Right(int32_t n) const;
  // `count` units from `start` (a negative start counts from 0), cut at the end.
  gCString Mid(int32_t start, int32_t count) const;
  gCString DropFirstChar() const;
  // Units start..end inclusive, both clamped to the text.
  gCString SubString(int32_t start, int32_t end) const;
  gCString Trimmed(const gCString& set) const;

  // Editing in place; positions above the length are lowered to it. 0, or kResultOutOfMemory with
  // the text unchanged.
  gResult InsertChar(char16_t c, int32_t position);
  gResult Insert(const gCString& other, int32_t position);
  gResult Append(const gCString& other) { return Insert(other, length_); }
  gResult AppendChar(char16_t c) { return InsertChar(c, length_); }
  void Erase(int32_t position, int32_t count);
  // Answers the number of units replaced.
  int32_t ReplaceChar(char16_t from, char16_t to);
  // Replaces occurrences left to right, never rescanning inserted text; answers the count. When the
  // room for the result cannot be had the text is unchanged and the answer is 0.
  int32_t Replace(const gCString& what, const gCString& with);
  // ASCII letters only, whatever the locale.
  void MakeUpper();
  void MakeLower();
  // Remove the units of `set` at both ends / at the end; runs of one unit at both ends / the start.
  void Trim(const gCString& set);
  void TrimRight(const gCString& set);
  void TrimChar(char16_t c);
  void StripLeadingChar(char16_t c);

  // Index of the first unit that occurs in `set`; -1 when none or either text is empty.
  int32_t FindAnyOf(const gCString& set) const;
  // Index of the first occurrence of `what` at or after `from`; -1 when none or `what` is empty.
  int32_t Find(const gCString& what, int32_t from = 0) const;
  int32_t FindChar(char16_t c, int32_t from = 0) const;
  // Code-unit order: negative, 0 or positive. CompareNoCase folds ASCII letters only.
  int32_t Compare(const gCString& other) const;
  int32_t CompareNoCase(const gCString& other) const;
  bool IsEqual(const gCString& other) const { return Compare(other) == 0; }
  bool operator==(const gCString& other) const { return IsEqual(other); }

  // 1 for an optional '-' and decimal digits only (a lone "-" included); 0 for the empty text.
  int32_t IsInteger() const;
  // 1 for an integer, or integers around the first "." (the left one may be absent).
  int32_t IsNumber() const;
  // Blanks trimmed; the first '-' anywhere negates, the first 'x'/'X' anywhere selects hex and
  // parsing starts after it; 'A'-'F' count as digits in base 10 too; 32-bit wrap-around.
  int32_t ToInt() const;
  // The decimal number at the start (after blanks), read in the C locale; 0 when there is none.
  double ToFloat() const;
  // "%g" for precision -1, else "%.<precision>f", in the C locale whatever the process locale.
  gResult SetFloat(float value, int32_t precision);
  // "%d".
  gResult SetInt(int32_t value);

  // Splits at the first unit of `separators`, then skips as many units as the set holds; with
  // `drop_last` the right part loses its last unit. 0 split, 1 empty text, 2 no separator (left
  // is the whole text, right empty), kResultOutOfMemory (outputs untouched). This string may be
  // passed as an output.
  int32_t SplitFirst(gCString& left, gCString& right, const gCString& separators,
                     int32_t drop_last = 0) const;
  // Appends the pieces between separators (empty pieces and a final empty piece kept); a piece
  // that cannot be stored is dropped. Answers the array's count.
  int32_t Split(CArrayT<gCString>& array, char16_t separator) const;
  int32_t SplitAny(CArrayT<gCString>& array, const gCString& set) const;

 private:
  // Room for `n` units plus the terminator, by the growth rule; false when the hook fails.
  bool Reserve(int32_t n);
  // Replaces the text by `count` units (which may lie inside this string's own buffer).
  gResult Store(const char16_t* text, int32_t count);
  // Sets the length and writes the terminator.
  void SetLength(int32_t n);
  // Inserts `count` units that do not lie in this string's buffer.
  gResult InsertUnits(const char16_t* text, int32_t count, int32_t position);
  static gCString Joined(const char16_t* a, int32_t na, const char16_t* b, int32_t nb);
  template <class InSetFn>
  int32_t SplitWhere(CArrayT<gCString>& array, InSetFn in_set) const;

  char16_t* buffer_ = nullptr;
  int32_t capacity_ = 0;
  int32_t length_ = 0;
};

gCString ConcatWide(const char16_t* text, const gCString& string);
gCString ConcatAscii(const char* text, const gCString& string);

// Strings move between array slots as plain bytes, and a copy into an array slot reports failure.
template <>
struct gIsRelocatable<gCString> : std::true_type {};
inline gResult gCopyElement(gCString& target, const gCString& source) { return target.Set(source); }

// Pascal-string helpers on a caller's 8-bit buffer, in place; null gives null.
char* CToPascalString(char* text);
char* PascalToCString(char* text);
