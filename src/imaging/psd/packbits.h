#pragma once
// PackBits, the run-length coding of PSD rows: a header byte h, then 1 - h copies of one byte
// (h < 0) or h + 1 literal bytes (h >= 0). The channel forms read byte x of a row of 32-bit
// pixels as (pixel x >> shift) & 255, so a plane is packed without being copied out first.

#include <cstdint>

#include "foundation/result.h"

// The most bytes a row of n bytes can pack to: a literal costs one header byte per two bytes when
// every other pair repeats (A B B A B B packs to 9 bytes), plus a final one-byte literal.
inline constexpr int32_t PackBitsMaxSize(int32_t n) { return n + n / 2 + 2; }

// The packed length of one row.
int32_t PackBitsSize(const uint8_t* bytes, int32_t n);
int32_t PackBitsSizeChannel(const uint32_t* pixels, int32_t n, int32_t shift);
// Packs one row into `out`, stopping before a packet that would not fit; the bytes written.
int32_t PackBitsEncode(const uint8_t* bytes, int32_t n, uint8_t* out, int32_t capacity);
int32_t PackBitsEncodeChannel(const uint32_t* pixels, int32_t n, int32_t shift, uint8_t* out, int32_t capacity);
// Unpacks `n` packed bytes into a row of `size` bytes; the rest of the row is zeroed.
// kResultReadWrite when the packets make more than the row; kResultInvalidFile when a packet needs
// more bytes than the n given.
gResult PackBitsDecode(const uint8_t* in, int32_t n, uint8_t* row, int32_t size);
