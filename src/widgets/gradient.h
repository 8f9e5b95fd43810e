#pragma once
// CGradient: a colour ramp, a list of colour points at positions 0 to 1 sorted by position, from
// which the widget toolkit builds a table of 4096 colours on demand. All of it is inline and needs
// only the foundation, so that a noise texture carrying a gradient needs no widget library.

#include <cmath>
#include <cstdint>
#include <utility>

#include "foundation/array.h"
#include "foundation/chunk_writer.h"
#include "foundation/error_report.h"
#include "foundation/resources/resource_file.h"
#include "foundation/resources/resource_object.h"
#include "foundation/stream.h"

struct CGradientPoint {
  uint32_t colour = 0;  // ARGB
  float position = 0.0f;
};

class CGradient : public gCResourceObject {
 public:
  static constexpr int32_t kTypeTag = 0x67726164;  // 'grad'
  static constexpr uint32_t kStoredVersion = 1;
  static constexpr int32_t kTableSize = 4096;

  // The start colour at position 0 and the end colour at 1.
  CGradient(uint32_t startColour, uint32_t endColour) : gCResourceObject(kTypeTag) {
    points_.Append({startColour, 0.0f});
    points_.Append({endColour, 1.0f});
  }
  ~CGradient() override = default;
  CGradient(const CGradient&) = delete;
  CGradient& operator=(const CGradient&) = delete;

  // Loads the 'grad' record of that name or id from the resource file (null: the system file
  // with its index): kResultBadParameter without any file, the seek's failure, or ReadPoints'.
  virtual gResult LoadFromResName(const gCString& name, gCStream* stream, CResourceIndex* index);
  virtual gResult LoadFromResId(int32_t id, gCStream* stream, CResourceIndex* index);
  // A record's payload: an int32 count, then colour and position pairs added with AddPoint.
  // Failures are reported; a point AddPoint refuses answers kResultResourceRead.
  virtual gResult ReadPoints(gCStream& stream);

  // A black to white gradient loaded by name; null when loading fails.
  static CGradient* NewFromResName(const gCString& name, gCStream* stream, CResourceIndex* index);
  // Position 0 or 1 recolours the end point; a position between them replaces the colour of a
  // point there or inserts one in order. The point's index, or -1 for a position outside 0-1 or
  // when the list cannot grow.
  int32_t AddPoint(uint32_t colour, float position);
  // The other's points; unchanged when they cannot be held.
  void Copy(const CGradient& other);
  // Rebuilds the colour table from the points.
  void BuildTable();
  // The 4096 colours for positions 0 to 1, rebuilt first when the points changed.
  const uint32_t* GetTable();
  // Between two neighbouring entries; `position` is 20-bit fixed point, 0 to 0xFFF00.
  uint32_t Sample(uint32_t position) const;
  // The colour `position` of the way along `length` (0 <= position < length): interpolated for
  // lengths above 2047, the nearest entry below.
  uint32_t GetColourAt(int32_t position, int32_t length);

  // Reads the stored form at the stream's position: kResultBadParameter for a null stream, another
  // type tag, a version other than 1, a negative point count or a position outside 0 .. 1;
  // kResultReadWrite when the stream holds fewer points than the count; kResultOutOfMemory when the
  // points cannot be held; else the stream's failure. The gradient changes only when the whole form
  // has been read.
  virtual gResult Load(gCStream* stream);
  // Writes the type tag, the version, the two settings, the point count and each point as its
  // position and colour; the stream's failure is returned as it comes.
  virtual gResult Save(gCStream* stream);

  int32_t GetSettingFlag() const { return setting_flag_; }
  void SetSettingFlag(int32_t flag) { setting_flag_ = flag; }
  int32_t GetSettingValue() const { return setting_value_; }
  void SetSettingValue(int32_t value) { setting_value_ = value; }
  // Set by every change of the points: the colour table is rebuilt before its next use.
  int32_t IsDirty() const { return dirty_; }
  void MarkDirty() { dirty_ = 1; }
  const CArrayT<CGradientPoint>& GetPoints() const { return points_; }

 private:
  // Entry 4096 stays 0: Sample reads one past the last colour.
  uint32_t table_[kTableSize + 1] = {};
  CArrayT<CGradientPoint> points_;
  int32_t dirty_ = 1;
  // The two settings of the stored form, carried for the toolkit.
  int32_t setting_flag_ = 0;
  int32_t setting_value_ = 0;
};

inline gResult CGradient::Load(gCStream* stream) {
  if (!stream) return kResultBadParameter;
  uint32_t tag = 0;
  uint32_t version = 0;
  gResult result = stream->ReadUInt(tag);
  if (result == kResultSuccess && tag != static_cast<uint32_t>(GetTypeTag())) return kResultBadParameter;
  if (result == kResultSuccess) result = stream->ReadUInt(version);
  if (result == kResultSuccess && version != kStoredVersion) return kResultBadParameter;
  int32_t flag = 0;
  int32_t value = 0;
  int32_t count = 0;
  if (result == kResultSuccess) result = stream->ReadBool(flag);
  if (result == kResultSuccess) result = stream->ReadInt(value);
  if (result == kResultSuccess) result = stream->ReadInt(count);
  if (result != kResultSuccess) return result;
  if (count < 0) return kResultBadParameter;
  // Each point takes 8 bytes: a count beyond the data is refused before anything is allocated.
  const int64_t remaining = stream->GetLength() - stream->GetPosition();
  if (static_cast<int64_t>(count) * 8 > remaining) return kResultReadWrite;
  CArrayT<CGradientPoint> points;
  if (points.SetCount(count) != kResultSuccess) return kResultOutOfMemory;
  for (int32_t i = 0; i < count; ++i) {
    CGradientPoint& point = points[i];
    result = stream->ReadFloat(point.position);
    if (result == kResultSuccess) result = stream->ReadUInt(point.colour);
    if (result != kResultSuccess) return result;
    // The table maps positions to entries 0 .. 4095; anything else would index outside it.
    if (!(point.position >= 0.0f && point.position <= 1.0f)) return kResultBadParameter;
  }
  points_ = std::move(points);
  setting_flag_ = flag;
  setting_value_ = value;
  dirty_ = 1;
  return kResultSuccess;
}

inline gResult CGradient::Save(gCStream* stream) {
  if (!stream) return kResultBadParameter;
  gCChunkWriter out(stream);
  out.PutUInt(static_cast<uint32_t>(GetTypeTag()))
      .PutUInt(kStoredVersion)
      .Then([&] { return stream->WriteBool(setting_flag_); })
      .PutInt(setting_value_)
      .PutInt(points_.GetCount());
  for (int32_t i = 0; out.Ok() && i < points_.GetCount(); ++i) out.PutFloat(points_[i].position).PutUInt(points_[i].colour);
  return out.Result();
}

inline int32_t CGradient::AddPoint(uint32_t colour, float position) {
  dirty_ = 1;
  // The table has entries for 0 .. 1 only.
  if (!(position >= 0.0f && position <= 1.0f) || points_.GetCount() == 0) return -1;
  if (position == 0.0f) {
    points_[0] = {colour, 0.0f};
    return 0;
  }
  if (position == 1.0f) {
    points_[points_.GetCount() - 1] = {colour, 1.0f};
    return points_.GetCount() - 1;
  }
  for (int32_t i = 0; i < points_.GetCount(); ++i) {
    if (points_[i].position == position) {
      points_[i].colour = colour;
      return i;
    }
    if (points_[i].position > position) {
      return points_.InsertAt(i, CGradientPoint{colour, position}) == kResultSuccess ? i : -1;
    }
  }
  return -1;
}

inline gResult CGradient::ReadPoints(gCStream& stream) {
  int32_t count = 0;
  gResult result = stream.ReadInt(count);
  if (result != kResultSuccess) {
    ReportError(kResultResourceRead, "Error reading number of gradient items.");
    return result;
  }
  for (int32_t i = 0; i < count; ++i) {
    uint32_t colour = 0;
    float position = 0.0f;
    result = stream.ReadUInt(colour);
    if (result != kResultSuccess) {
      ReportError(kResultResourceRead, "Error reading gradient point colour.");
      return result;
    }
    result = stream.ReadFloat(position);
    if (result != kResultSuccess) {
      ReportError(kResultResourceRead, "Error reading gradient position.");
      return result;
    }
    if (AddPoint(colour, position) < 0) {
      ReportError(kResultResourceRead, "Error adding gradient point.");
      return kResultResourceRead;
    }
  }
  return kResultSuccess;
}

inline gResult CGradient::LoadFromResName(const gCString& name, gCStream* stream, CResourceIndex* index) {
  if (!stream && !GetSystemResourceSource().stream) return kResultBadParameter;
  CResourceSource used;
  const gResult result = LocateResourceByName(*this, name, stream, index, used);
  return result == kResultSuccess ? ReadPoints(*used.stream) : result;
}

inline gResult CGradient::LoadFromResId(int32_t id, gCStream* stream, CResourceIndex* index) {
  if (!stream && !GetSystemResourceSource().stream) return kResultBadParameter;
  CResourceSource used;
  const gResult result = LocateResourceById(*this, id, stream, index, used);
  return result == kResultSuccess ? ReadPoints(*used.stream) : result;
}

namespace gradient_detail {

constexpr uint32_t kRB = 0x00FF00FFu;
constexpr uint32_t kAG = 0xFF00FF00u;

// p + (q - p) × t / 256 on each channel, two channels to a multiply.
inline uint32_t Lerp(uint32_t p, uint32_t q, uint32_t t) {
  const uint32_t rb = ((((q & kRB) - (p & kRB)) * t >> 8) + (p & kRB)) & kRB;
  const uint32_t ag = ((((q >> 8) & kRB) - ((p & kAG) >> 8)) * t + (p & kAG)) & kAG;
  return rb | ag;
}

// Fills `count` entries from `from` towards `to` (exclusive).
inline void Ramp(uint32_t* entries, int32_t count, uint32_t from, uint32_t to) {
  for (int32_t j = 0; j < count; ++j) entries[j] = Lerp(from, to, static_cast<uint32_t>((j * 256) / count) & 0xFF);
}

}  // namespace gradient_detail

inline CGradient* CGradient::NewFromResName(const gCString& name, gCStream* stream, CResourceIndex* index) {
  auto* gradient = new CGradient(0xFF000000u, 0xFFFFFFFFu);
  if (gradient && gradient->LoadFromResName(name, stream, index) != kResultSuccess) {
    delete gradient;
    return nullptr;
  }
  return gradient;
}

inline void CGradient::Copy(const CGradient& other) {
  CArrayT<CGradientPoint> points;
  if (points.SetCount(other.points_.GetCount()) != kResultSuccess) return;
  for (int32_t i = 0; i < points.GetCount(); ++i) points[i] = other.points_[i];
  points_ = std::move(points);
  dirty_ = 1;
}

inline void CGradient::BuildTable() {
  dirty_ = 0;
  uint32_t previous = 0xFF000000u;
  int32_t at = 0;
  for (int32_t i = 0; i < points_.GetCount(); ++i) {
    const float scaled = points_[i].position * 4095.0f;
    const auto index = static_cast<int32_t>(std::nearbyint(scaled));
    if (index > at) gradient_detail::Ramp(table_ + at, index - at, previous, points_[i].colour);
    previous = points_[i].colour;
    at = index;
  }
  if (at >= kTableSize - 1) {
    table_[kTableSize - 1] = previous;
  } else {
    // Past the last point the table fades to opaque white; its last entry keeps what it held.
    gradient_detail::Ramp(table_ + at, kTableSize - 1 - at, previous, 0xFFFFFFFFu);
  }
}

inline const uint32_t* CGradient::GetTable() {
  if (dirty_) BuildTable();
  return table_;
}

inline uint32_t CGradient::Sample(uint32_t position) const {
  if (position > 0xFFF00u) position = 0xFFF00u;
  const uint32_t i = position >> 8;
  const uint32_t f = position & 0xFF;
  const uint32_t a = table_[i];
  const uint32_t b = table_[i + 1];
  const uint32_t ag = (a & gradient_detail::kAG) + f * (((b >> 8) & gradient_detail::kRB) - ((a >> 8) & gradient_detail::kRB));
  const uint32_t rb = (a & gradient_detail::kRB) + ((f * ((b & gradient_detail::kRB) - (a & gradient_detail::kRB))) >> 8);
  return (rb & gradient_detail::kRB) | (ag & gradient_detail::kAG);
}

inline uint32_t CGradient::GetColourAt(int32_t position, int32_t length) {
  if (dirty_) BuildTable();
  if (length <= 0 || position <= 0) return table_[0];
  if (position >= length) position = length - 1;
  if (length > 2047) {
    return Sample(static_cast<uint32_t>(static_cast<uint64_t>(position) * 0xFFF00u / static_cast<uint32_t>(length)));
  }
  return table_[(position * kTableSize) / length];
}
