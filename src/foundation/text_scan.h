#pragma once
// The scanners behind the streams' text readers. A stream feeds them its bytes block by block;
// they collect one piece of text and tell how many bytes it took, so the stream can stand just
// after it and a text of any length comes back whole.

#include <cstddef>
#include <cstdint>

#include "foundation/array.h"
#include "foundation/wide_string.h"

// Appends UTF-16 units to a string in runs rather than one unit at a time.
class CWideCollector {
 public:
  // Empties `text` first.
  explicit CWideCollector(gCString& text);
  void Add(char16_t unit) {
    if (count_ == kRun) Flush();
    run_[count_++] = unit;
  }
  // 0, or kResultOutOfMemory when the string could not grow.
  gResult Finish();

 private:
  static constexpr int32_t kRun = 256;
  void Flush();

  gCString& text_;
  char16_t run_[kRun];
  int32_t count_ = 0;
  gResult result_ = kResultSuccess;
};

// Collects the bytes of an 8-bit line and converts them once at the end, so a UTF-8 character
// split between two blocks stays whole.
class CByteCollector {
 public:
  void Add(uint8_t byte);
  // Sets `text` from the bytes: 0, or 5 when memory ran out.
  gResult Finish(gCString& text);

 private:
  CMemBlockT<uint8_t> bytes_;
  int32_t count_ = 0;
  bool failed_ = false;
};

// Base of the scanners: whether the text has ended.
class CTextScanner {
 public:
  bool IsDone() const { return done_; }

 protected:
  bool done_ = false;
};

// A UTF-16 line ended by CR, LF, CR LF, LF CR or a 0 unit. CR and LF come back as one LF; a 0
// unit is consumed but not returned. Byte-order marks anywhere set or clear byte swapping.
class CWideLineScanner : public CTextScanner {
 public:
  CWideLineScanner(CWideCollector& out, int32_t& byte_swap) : out_(out), swap_(byte_swap) {}
  // Walks the whole units of `count` bytes; answers the bytes consumed.
  size_t Feed(const uint8_t* bytes, size_t count);

 private:
  CWideCollector& out_;
  int32_t& swap_;
  char16_t pending_end_ = 0;  // the CR or LF that ended the text, waiting for its partner
};

// UTF-16 text up to a CR or a 0 unit, both consumed and not returned; LF is ordinary text except
// at the very start, where it (the rest of a CR LF) is skipped, as are byte-order marks.
class CWideTextScanner : public CTextScanner {
 public:
  CWideTextScanner(CWideCollector& out, int32_t& byte_swap) : out_(out), swap_(byte_swap) {}
  size_t Feed(const uint8_t* bytes, size_t count);

 private:
  CWideCollector& out_;
  int32_t& swap_;
  bool at_start_ = true;
};

// An 8-bit line ended by CR, LF, CR LF, LF CR or a 0 byte. The first end byte comes back as it
// is; the second of a pair and a 0 byte are consumed but not returned.
class CByteLineScanner : public CTextScanner {
 public:
  explicit CByteLineScanner(CByteCollector& out) : out_(out) {}
  size_t Feed(const uint8_t* bytes, size_t count);

 private:
  CByteCollector& out_;
  uint8_t pending_end_ = 0;
};

// The UTF-16 unit at `bytes` (little-endian), byte-swapped under `byte_swap` unless it reads as
// 0xFEFF or above, so that byte-order marks are recognised either way.
char16_t ReadTextUnit(const uint8_t* bytes, int32_t byte_swap);
