#pragma once
// CGradient: a colour ramp, a list of colour points at positions 0 to 1 sorted by position, from
// which the widget toolkit builds a table of 4096 colours on demand. Its stored form, its loading
// and every virtual member stay inline (they need only the foundation), so that a noise texture
// carrying a gradient needs no widget library; the table's members live in gradient.cpp.

#include <cstdint>
#include <utility>

#include "foundation/array.h"
#include "foundation/error_report.h"
#include "foundation/resource_file.h"
#include "foundation/resource_object.h"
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

  // Reads the stored form at the stream's position: 6 for a null stream, another type tag, a
  // version other than 1, a negative point count or a position outside 0 .. 1; 16 when the stream
  // holds fewer points than the count; 5 when the points cannot be held; else the stream's
  // failure. The gradient changes only when the whole form has been read.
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
  gResult result = stream->WriteUInt(static_cast<uint32_t>(GetTypeTag()));
  if (result == kResultSuccess) result = stream->WriteUInt(kStoredVersion);
  if (result == kResultSuccess) result = stream->WriteBool(setting_flag_);
  if (result == kResultSuccess) result = stream->WriteInt(setting_value_);
  if (result == kResultSuccess) result = stream->WriteInt(points_.GetCount());
  for (int32_t i = 0; result == kResultSuccess && i < points_.GetCount(); ++i) {
    result = stream->WriteFloat(points_[i].position);
    if (result == kResultSuccess) result = stream->WriteUInt(points_[i].colour);
  }
  return result;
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
