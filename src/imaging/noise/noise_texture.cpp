/*
 * Holds the settings of a procedural pattern and moves them to and from a tagged chunk. The
 * setters store a value and raise dirty_ without comparing it with the old one; those for type and
 * blend mode also look up the function pointers that go with the number, so assigning type_ or
 * blend_mode_ directly would leave a stale pointer. Save writes the fields as nested sub-chunks.
 * Load hands each sub-chunk to ApplySubChunk, which uses the same setters (the gradient apart), so
 * loaded values get the same limits and lookups.
 */
#include "imaging/noise/noise_texture.h"

#include <algorithm>

#include "foundation/chunk.h"
#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"
#include "foundation/files/mem_file.h"
#include "foundation/resources/resource_file.h"
#include "foundation/stream.h"

namespace {

// The array reference takes four characters and the terminator, so a tag literal of another length
// does not compile.
constexpr auto Tag(const char (&code)[5]) { return static_cast<uint32_t>(ResourceTag(code)); }

constexpr uint32_t kTagNoise = Tag("nois");
constexpr uint32_t kTagScale = Tag("scal");
constexpr uint32_t kTagAngle = Tag("angl");
constexpr uint32_t kTagActive = Tag("actv");
constexpr uint32_t kTagPan = Tag("pann");
constexpr uint32_t kTagBlendAmount = Tag("blam");
constexpr uint32_t kTagType = Tag("type");
constexpr uint32_t kTagBlendMode = Tag("blnd");
constexpr uint32_t kTagGradient = Tag("grad");
constexpr uint32_t kTagSeed = Tag("seed");

// `value` brought within a factor of 30 of `scale` (either sign).
float WithinRatio(float value, float scale) {
  // For a negative scale, scale * 30 is the smaller bound, hence the min and max. A scale of 0
  // makes both bounds 0 and forces the other scale to 0.
  const float low = std::min(scale / 30.0f, scale * 30.0f);
  const float high = std::max(scale / 30.0f, scale * 30.0f);
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

}  // namespace

CNoise::CNoise() {
  gradient_.SetSettingFlag(1);
  gradient_.MarkDirty();
  // The member defaults already hold these numbers, but generator_ and blend_func_ start null and
  // are filled by the setters.
  SetType(4);
  SetBlendMode(0);
  FillNoiseUnitVectors();
}

void CNoise::SetScaleX(float scale) {
  scale_x_ = scale;
  // From the default 0.1, setting x to 6 raises y to 6 / 30 = 0.2.
  scale_y_ = WithinRatio(scale_y_, scale);
  dirty_ = 1;
}

void CNoise::SetScaleY(float scale) {
  scale_y_ = scale;
  scale_x_ = WithinRatio(scale_x_, scale);
  dirty_ = 1;
}

void CNoise::SetType(int32_t type) {
  type_ = type;
  generator_ = GetNoiseGeneratorOfType(type);
  dirty_ = 1;
}

void CNoise::SetBlendMode(int32_t mode) {
  blend_mode_ = mode;
  blend_func_ = GetNoiseBlendFunc(mode);
  if (mode == kRandomSecondMode) {
    // SetType does the lookup for the second generator too, overwriting type_ and generator_, so
    // the first type is put back afterwards. A 16-bit draw scales to 0 .. 37: 32768 * 38 >> 16 is
    // 19.
    const int32_t previous = type_;
    SetType(static_cast<int32_t>((gNoiseGenerator.Next() * kNoiseTypeCount) >> 16));
    second_type_ = type_;
    second_generator_ = generator_;
    SetType(previous);
  }
  dirty_ = 1;
}

void CNoise::SetAngle(float angle) {
  angle_ = angle;
  dirty_ = 1;
}

void CNoise::SetActive(int32_t active) {
  active_ = active;
  dirty_ = 1;
}

void CNoise::SetPan(const CPointF& pan) {
  pan_ = pan;
  dirty_ = 1;
}

void CNoise::SetBlendAmount(float amount) {
  blend_amount_ = amount;
  dirty_ = 1;
}

void CNoise::SetSeed(uint32_t word0, uint32_t word1) {
  seed_[0] = word0;
  seed_[1] = word1;
  dirty_ = 1;
}

gResult CNoise::Save(gCStream* stream) {
  if (!stream) return kResultBadParameter;
  int64_t noise_length = 0;
  int64_t gradient_length = 0;
  // Each Begin pairs with the End given the same length variable, and the gradient must close
  // before the seed is written. The second type is not saved, so loading mode 11 draws a new one.
  return gCChunkWriter(stream)
      .Begin(kTagNoise, noise_length)
      .FloatPair(kTagScale, CPointF(scale_x_, scale_y_))
      .Float(kTagAngle, angle_)
      .Int(kTagActive, active_)
      .FloatPair(kTagPan, pan_)
      .Float(kTagBlendAmount, blend_amount_)
      .UInt(kTagType, static_cast<uint32_t>(type_))
      .UInt(kTagBlendMode, static_cast<uint32_t>(blend_mode_))
      .Begin(kTagGradient, gradient_length)
      .Then([&] { return gradient_.Save(stream); })
      .End(gradient_length)
      // The two seed words, the first in the low half.
      .UInt64(kTagSeed, uint64_t{seed_[1]} << 32 | seed_[0])
      .End(noise_length)
      .Result();
}

gResult CNoise::Load(gCStream* stream) {
  if (!stream) return kResultBadParameter;
  CChunkHeader container;
  gResult result = stream->ReadUInt(container.tag);
  if (result != kResultSuccess) return result;
  // A foreign tag is refused before the length is read; the stream has then already moved past the
  // tag.
  if (container.tag != kTagNoise) return kResultBadParameter;
  result = stream->ReadInt64(container.length);
  if (result != kResultSuccess) return result;
  // The walk stays within the container and the data that is really there.
  CChunkReader reader(stream, container);
  while (!reader.IsDone()) {
    CChunkHeader sub;
    result = reader.Next(sub);
    if (result == kResultSuccess) result = ApplySubChunk(stream, sub.tag, sub.length);
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

// Values are read into locals and reach a setter only after a successful read, so a failed one
// leaves its field as it was.
gResult CNoise::ApplySubChunk(gCStream* stream, uint32_t tag, int64_t length) {
  const CChunkHeader header{tag, length};
  gResult result = kResultSuccess;
  switch (tag) {
    case kTagScale: {
      CPointF scale;
      result = ReadChunkFloatPair(stream, header, scale);
      if (result == kResultSuccess) {
        // The y call comes last and may still pull x, but a pair already within the ratio ends up
        // as stored, whatever the scales were before.
        SetScaleX(scale.x);
        SetScaleY(scale.y);
      }
      return result;
    }
    case kTagAngle: {
      float angle = 0.0f;
      result = ReadChunkFloat(stream, header, angle);
      if (result == kResultSuccess) SetAngle(angle);
      return result;
    }
    case kTagActive: {
      int32_t active = 0;
      result = ReadChunkInt(stream, header, active);
      if (result == kResultSuccess) SetActive(active);
      return result;
    }
    case kTagPan: {
      CPointF pan;
      result = ReadChunkFloatPair(stream, header, pan);
      if (result == kResultSuccess) SetPan(pan);
      return result;
    }
    case kTagBlendAmount: {
      float amount = 0.0f;
      result = ReadChunkFloat(stream, header, amount);
      if (result == kResultSuccess) SetBlendAmount(amount);
      return result;
    }
    case kTagType:
    case kTagBlendMode: {
      uint32_t value = 0;
      result = ReadChunkUInt(stream, header, value);
      if (result != kResultSuccess) return result;
      if (tag == kTagType) {
        // The value is not range-checked here: 0xFFFFFFFF becomes -1, for which the lookup gives
        // no generator. Type and blend mode may arrive in either order, since SetBlendMode
        // restores the type.
        SetType(static_cast<int32_t>(value));
      } else {
        SetBlendMode(static_cast<int32_t>(value));
      }
      return result;
    }
    case kTagGradient: {
      // Read from a copy of the payload, so that a gradient that lies about its size meets the
      // end of its own chunk instead of reading the chunks after it.
      CMemBlock payload;
      result = ReadChunkData(stream, header, payload);
      if (result != kResultSuccess) return result;
      gCMemFile form(&payload);
      result = gradient_.Load(&form);
      // The gradient loads in place without a setter, so the flag is raised by hand.
      if (result == kResultSuccess) dirty_ = 1;
      return result;
    }
    case kTagSeed: {
      uint64_t seed = 0;
      result = ReadChunkUInt64(stream, header, seed);
      // Mirrors Save: the low half is word 0, the high half word 1.
      if (result == kResultSuccess) SetSeed(static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32));
      return result;
    }
    default:
      // Nothing is consumed here; moving past an unknown payload is left to the reader.
      return kResultSuccess;
  }
}
