/*
 * Cuts lines and texts out of raw bytes that may arrive in several pieces. A scanner's Feed
 * decodes the bytes, passes the characters to its collector and returns how many bytes it used;
 * its members carry the state from one call to the next. The collectors gather the characters and
 * remember a failed allocation until Finish reports it.
 */
#include "foundation/text_scan.h"

namespace {
constexpr char16_t kCr = 0x0D;
constexpr char16_t kLf = 0x0A;
constexpr char16_t kBomSwapped = 0xFFFE;
constexpr char16_t kBom = 0xFEFF;

// Handles a byte-order mark: answers true (and sets the flag) when `unit` is one.
bool TakeByteOrderMark(char16_t unit, int32_t& swap) {
  if (unit == kBomSwapped) swap = 1;
  else if (unit == kBom) swap = 0;
  else return false;
  return true;
}

// Whether `unit` completes the line end `first` as the second of a CR LF or LF CR pair.
template <typename Unit>
bool IsEndPartner(Unit first, Unit unit) {
  return (first == kCr && unit == kLf) || (first == kLf && unit == kCr);
}
}  // namespace

CWideCollector::CWideCollector(gCString& text) : text_(text) {
  if (text_.SetText(u"") != kResultSuccess) result_ = kResultOutOfMemory;
}

void CWideCollector::Flush() {
  if (count_ == 0) return;
  gCString run;
  if (result_ == kResultSuccess && (run.SetTextN(run_, count_) != kResultSuccess || text_.Append(run) != kResultSuccess))
    result_ = kResultOutOfMemory;
  // Reset even after a failure, so that run_ has room again; those characters are dropped.
  count_ = 0;
}

gResult CWideCollector::Finish() {
  Flush();
  return result_;
}

void CByteCollector::Add(uint8_t byte) {
  if (failed_) return;
  if (count_ == bytes_.GetCount()) {
    // Grows to 256, 512, 1024 and so on, doubling in 64 bits so that the sum cannot overflow
    // before the INT32_MAX test.
    const int64_t grown = count_ < 256 ? 256 : int64_t{count_} * 2;
    if (grown > INT32_MAX || !bytes_.Resize(static_cast<int32_t>(grown), 0)) {
      failed_ = true;
      return;
    }
  }
  bytes_[count_++] = byte;
}

gResult CByteCollector::Finish(gCString& text) {
  if (failed_) return kResultOutOfMemory;
  if (count_ == 0) return text.SetText(u"");
  return text.SetAsciiN(reinterpret_cast<const char*>(bytes_.GetData()), count_);
}

char16_t ReadTextUnit(const uint8_t* bytes, int32_t byte_swap) {
  const auto unit = static_cast<char16_t>(bytes[0] | bytes[1] << 8);
  // Both marks stay as read, or a mark met while swapping would be taken for the opposite one.
  // With swapping on, 0x4100 becomes 0x0041.
  if (!byte_swap || unit >= kBom) return unit;
  return static_cast<char16_t>(unit >> 8 | unit << 8);
}

size_t CWideLineScanner::Feed(const uint8_t* bytes, size_t count) {
  size_t used = 0;
  for (; !done_ && used + 2 <= count; used += 2) {
    const char16_t unit = ReadTextUnit(bytes + used, swap_);
    if (pending_end_) {
      done_ = true;
      // Steps over the partner by hand, as the break skips the loop's own step. For a, CR, LF, b
      // the result is 6 bytes, and b is left for the next line.
      if (IsEndPartner(pending_end_, unit)) used += 2;
      break;
    }
    if (TakeByteOrderMark(unit, swap_)) continue;
    if (unit == 0) {
      done_ = true;
    } else if (unit == kCr || unit == kLf) {
      pending_end_ = unit;
      out_.Add(kLf);
    } else {
      out_.Add(unit);
    }
  }
  return used;
}

size_t CWideTextScanner::Feed(const uint8_t* bytes, size_t count) {
  size_t used = 0;
  for (; !done_ && used + 2 <= count; used += 2) {
    const char16_t unit = ReadTextUnit(bytes + used, swap_);
    // A CR ends the text without taking the LF behind it, so a leftover LF is skipped before the
    // first stored unit.
    if (at_start_ && (unit == kLf || TakeByteOrderMark(unit, swap_))) continue;
    if (unit == kCr || unit == 0) {
      done_ = true;
    } else {
      at_start_ = false;
      out_.Add(unit);
    }
  }
  return used;
}

size_t CByteLineScanner::Feed(const uint8_t* bytes, size_t count) {
  size_t used = 0;
  for (; !done_ && used < count; ++used) {
    const uint8_t byte = bytes[used];
    if (pending_end_) {
      done_ = true;
      if (IsEndPartner<uint8_t>(pending_end_, byte)) ++used;
      break;
    }
    if (byte == 0) {
      done_ = true;
    } else {
      if (byte == kCr || byte == kLf) pending_end_ = byte;
      // The first end byte is stored as it came and its partner is consumed unstored, so CR LF
      // leaves a CR.
      out_.Add(byte);
    }
  }
  return used;
}
