#pragma once
// CNoise: the description of a procedural texture (one of the pattern generators, its scales,
// angle and pan, a colour gradient, a blend mode with an amount, an active flag and a seed), read
// and written as a 'nois' chunk. Constructing the first one fills the shared unit-vector table.

#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "imaging/noise/noise_texture_blend.h"
#include "imaging/noise/noise_texture_generators.h"
#include "widgets/gradient.h"

class gCStream;

class CNoise : public gCBaseObject {
 public:
  // The blend mode that also draws a random second generator.
  static constexpr int32_t kRandomSecondMode = 11;

  CNoise();
  ~CNoise() override = default;
  CNoise(const CNoise&) = delete;
  CNoise& operator=(const CNoise&) = delete;

  // Reads a 'nois' chunk at the stream's position, applying each known sub-chunk as it comes and skipping
  // unknown ones: kResultBadParameter for a null stream or another tag, kResultInvalidFile for a sub-chunk
  // whose length does not fit its container or its kind, else the stream's or the gradient's failure, with
  // the fields read before it kept.
  virtual gResult Load(gCStream* stream);
  // Writes the 'nois' chunk; the first failing write, position or seek is returned.
  virtual gResult Save(gCStream* stream);

  // Each scale keeps the other within a factor of 30 of itself: the one set last wins.
  void SetScaleX(float scale);
  void SetScaleY(float scale);
  // A type outside 0 .. 37 leaves no generator.
  void SetType(int32_t type);
  // Mode 11 also draws a random second type from the shared generator, which advances it.
  void SetBlendMode(int32_t mode);
  void SetAngle(float angle);
  void SetActive(int32_t active);
  void SetPan(const CPointF& pan);
  void SetBlendAmount(float amount);
  void SetSeed(uint32_t word0, uint32_t word1);

  float GetScaleX() const { return scale_x_; }
  float GetScaleY() const { return scale_y_; }
  float GetAngle() const { return angle_; }
  int32_t IsActive() const { return active_; }
  CPointF GetPan() const { return pan_; }
  float GetBlendAmount() const { return blend_amount_; }
  int32_t GetType() const { return type_; }
  // -1 (and no second generator) until blend mode 11 draws one.
  int32_t GetSecondType() const { return second_type_; }
  int32_t GetBlendMode() const { return blend_mode_; }
  // Word 0 or 1 of the stored seed; the generators take theirs from gNoiseGenerator instead.
  uint32_t GetSeedWord(int32_t index) const { return seed_[index & 1]; }
  int32_t IsDirty() const { return dirty_; }
  void ClearDirty() { dirty_ = 0; }
  NoiseGenerator GetGenerator() const { return generator_; }
  NoiseGenerator GetSecondGenerator() const { return second_generator_; }
  NoiseBlendFunc GetBlendFunc() const { return blend_func_; }
  CGradient& GetGradient() { return gradient_; }

 private:
  gResult ApplySubChunk(gCStream* stream, uint32_t tag, int64_t length);

  float scale_x_ = 0.1f;
  float scale_y_ = 0.1f;
  float angle_ = 0.0f;
  uint32_t seed_[2] = {0, 0};
  int32_t active_ = 1;
  CPointF pan_;
  CGradient gradient_{0xFF000000u, 0xFFFFFFFFu};
  float blend_amount_ = 1.0f;
  int32_t type_ = 4;
  int32_t second_type_ = -1;
  int32_t blend_mode_ = 0;
  int32_t dirty_ = 1;
  NoiseGenerator generator_ = nullptr;
  NoiseBlendFunc blend_func_ = nullptr;
  NoiseGenerator second_generator_ = nullptr;
};
