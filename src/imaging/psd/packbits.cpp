/*
 * Packs rows of bytes into run and literal packets and unpacks them again. The size and encode
 * functions go through the same template, so a counted size matches what encoding writes when the
 * capacity suffices. Small functors let it read either plain bytes or one channel of 32-bit
 * pixels.
 */
#include "imaging/psd/packbits.h"

#include <cstring>

namespace {

// One pass serves both the size and the packing: with a null `out` only the length is counted.
template <class Byte>
int32_t Pack(Byte byte, int32_t n, uint8_t* out, int32_t capacity) {
  int32_t written = 0;
  int32_t p = 0;
  while (p < n) {
    int32_t run = 1;
    if (p < n - 1)
      while (run < 127 && p + run < n && byte(p + run) == byte(p)) ++run;
    if (run >= 2) {
      if (out) {
        if (written + 2 > capacity) break;
        // The header is negative for a run: three equal bytes give -2, stored as 0xFE, then the
        // byte.
        out[written] = static_cast<uint8_t>(1 - run);
        out[written + 1] = byte(p);
      }
      written += 2;
      p += run;
      continue;
    }
    // A literal grows until two neighbours are equal, so it takes the first byte of a following
    // run: 1 2 2 2 packs as 01 01 02 FF 02.
    int32_t length = 1;
    while (p + length - 1 < n - 1 && length < 127 && byte(p + length - 1) != byte(p + length)) ++length;
    if (out) {
      // A packet that does not fit ends the packing, and the returned length covers whole packets
      // only.
      if (written + length + 1 > capacity) break;
      out[written] = static_cast<uint8_t>(length - 1);
      for (int32_t i = 0; i < length; ++i) out[written + 1 + i] = byte(p + i);
    }
    written += length + 1;
    p += length;
  }
  return written;
}

struct Bytes {
  const uint8_t* data;
  uint8_t operator()(int32_t x) const { return data[x]; }
};

struct Channel {
  const uint32_t* pixels;
  int32_t shift;
  uint8_t operator()(int32_t x) const { return static_cast<uint8_t>(pixels[x] >> shift); }
};

}  // namespace

int32_t PackBitsSize(const uint8_t* bytes, int32_t n) { return Pack(Bytes{bytes}, n, nullptr, 0); }

int32_t PackBitsSizeChannel(const uint32_t* pixels, int32_t n, int32_t shift) {
  return Pack(Channel{pixels, shift}, n, nullptr, 0);
}

int32_t PackBitsEncode(const uint8_t* bytes, int32_t n, uint8_t* out, int32_t capacity) {
  return Pack(Bytes{bytes}, n, out, capacity);
}

int32_t PackBitsEncodeChannel(const uint32_t* pixels, int32_t n, int32_t shift, uint8_t* out, int32_t capacity) {
  return Pack(Channel{pixels, shift}, n, out, capacity);
}

// Input that ends inside a packet and output that would overrun the row give different errors, and
// bytes already unpacked stay in the row. A short row is filled up with zeros.
gResult PackBitsDecode(const uint8_t* in, int32_t n, uint8_t* row, int32_t size) {
  int32_t p = 0;
  int32_t x = 0;
  while (p < n) {
    const int32_t h = static_cast<int8_t>(in[p++]);
    // -128 is a no-op header without data; as a run it would mean 129 bytes.
    if (h == -128) continue;
    if (h < 0) {
      if (p >= n) return kResultInvalidFile;
      if (x + 1 - h > size) return kResultReadWrite;
      std::memset(row + x, in[p++], static_cast<size_t>(1 - h));
      x += 1 - h;
    } else {
      if (p + h + 1 > n) return kResultInvalidFile;
      if (x + h + 1 > size) return kResultReadWrite;
      std::memcpy(row + x, in + p, static_cast<size_t>(h + 1));
      p += h + 1;
      x += h + 1;
    }
  }
  if (x < size) std::memset(row + x, 0, static_cast<size_t>(size - x));
  return kResultSuccess;
}
