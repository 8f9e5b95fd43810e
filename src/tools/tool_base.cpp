/*
 * Routes the messages a tool receives to its virtual settings methods, and saves and restores the
 * shared settings as a record of two length-prefixed blocks. A new size goes through SetSize,
 * which clamps it and calls SettingsChanged, so the head profile is rebuilt and the reload flag
 * raised together. ReadSettings checks both lengths and the floats before it assigns a field, and
 * its byte offsets follow the order in which WriteSettings writes. The sample helpers do the
 * arithmetic the head steps interpolate with.
 */
#include "tools/tool_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/command_messages.h"
#include "foundation/stream.h"
#include "paint/stroke_surface.h"

// The result starts as a fresh sample, so its corner flag is 0 whatever the operands carry;
// SampleScale copies the flag of its operand instead.
CStrokeSample SampleAdd(const CStrokeSample& a, const CStrokeSample& b) {
  CStrokeSample s;
  s.Set(a.x + b.x, a.y + b.y, a.pressure + b.pressure, a.tilt + b.tilt, b.angle, a.from_tablet | b.from_tablet);
  return s;
}

CStrokeSample SampleSubtract(const CStrokeSample& a, const CStrokeSample& b) {
  CStrokeSample s;
  s.Set(a.x - b.x, a.y - b.y, a.pressure - b.pressure, a.tilt - b.tilt, b.angle, a.from_tablet | b.from_tablet);
  return s;
}

CStrokeSample SampleScale(const CStrokeSample& a, float f) {
  CStrokeSample s = a;
  s.x *= f;
  s.y *= f;
  s.pressure *= f;
  s.tilt *= f;
  return s;
}

CStrokeSample SampleFromPen(const CPenSample& pen) {
  CStrokeSample s;
  s.Assign(pen);
  return s;
}

CStrokeSample SampleFromPoint(float x, float y) {
  CStrokeSample s;
  s.Set(x, y, 0.0f, 1.0f, 0.0f, 0);
  return s;
}

CToolBase::CToolBase(int32_t tool_id) : tool_id_(tool_id) {}

gResult CToolBase::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  return OnMessage(id, sender, data, set);
}

// For the size and setting messages `set` picks the direction: zero writes the current value
// through the pointer in `data`, non-zero reads the new one from it. An id without a case still
// answers success.
gResult CToolBase::OnMessage(uint32_t id, gCCmdTarget* /*sender*/, int64_t data, int32_t set) {
  switch (id) {
    case MsgColourChanged:
      reload_ = 1;
      return kResultSuccess;
    case MsgGetToolMinSize:
      *MessageDataToPointer<float>(data) = GetMinSize();
      return kResultSuccess;
    case MsgGetToolMaxSize:
      *MessageDataToPointer<float>(data) = GetMaxSize();
      return kResultSuccess;
    case MsgToolSize: {
      // A NaN or infinite size is dropped but still answers success; std::clamp in SetSize would
      // let a NaN through into size_.
      float* value = MessageDataToPointer<float>(data);
      if (!set) {
        *value = GetSize();
      } else if (std::isfinite(*value)) {
        SetSize(*value);
      }
      return kResultSuccess;
    }
    case MsgGetToolControls:
      return ListProperties(MessageDataToPointer<CToolPropertyList>(data));
    case MsgToolSetting: {
      CToolSettingRecord* record = MessageDataToPointer<CToolSettingRecord>(data);
      if (!set) {
        record->value = GetProperty(record->string_id);
        return kResultSuccess;
      }
      if (!std::isfinite(record->value)) return kResultSuccess;
      return SetProperty(record->string_id, record->value);
    }
    case MsgResetTool:
      ResetSettings();
      return kResultSuccess;
    default:
      return kResultSuccess;
  }
}

// Size, side and auto-clean keep their values, and reload_ is not raised because the profile is
// rebuilt directly rather than through SettingsChanged.
void CToolBase::ResetSettings() {
  pressure_level_ = 0.5f;
  BuildHeadProfile();
}

void CToolBase::SettingsChanged() {
  reload_ = 1;
  BuildHeadProfile();
}

void CToolBase::SetSize(float size) {
  size_ = std::clamp(size, 0.01f, 10.0f);
  SettingsChanged();
}

// size_ is a fraction of the tool's range but may go up to 10, so the result can pass GetMaxSize:
// with a range of 10 to 110, 0.5 gives 60 and 2 gives 210.
float CToolBase::GetHeadSize(float /*pressure*/) {
  const float lo = GetMinSize();
  return lo + size_ * (GetMaxSize() - lo);
}

void CToolBase::SetAutoClean(int32_t flag) {
  auto_clean_ = flag;
  if (flag) reload_ = 1;
}

// Loads record B alone, with thickness 5 and zero wetness on all 120 samples; record A's paint
// stays as it is.
void CToolBase::ResetPaintLoad(CStrokeSurface* surface) {
  const uint32_t colour = surface->PaintColour();
  for (CHeadPaint& p : b_.paint) p = CHeadPaint{colour, 5, 0, 0, 0};
}

void CToolBase::TakeLastPenSample(const CPenSample& sample) {
  b_.sample.Assign(sample);
  // Assign takes a plain pen sample, which has no corner flag, so an old flag would survive and
  // send StepNext down its corner path.
  b_.sample.corner = 0;
}

// ---- Settings record ----

namespace {

// Writes `value` over the placeholder at `at` and returns to the end.
gResult PatchLength(gCStream* stream, int64_t at, int64_t end) {
  // The length leaves out its own four bytes: with the placeholder at 4 and the end at 32, the six
  // shared fields give 24. Seeking back to the end lets the next write continue after the block.
  gResult r = stream->Seek(at);
  if (r == kResultSuccess) r = stream->WriteInt(static_cast<int32_t>(end - at - 4));
  if (r == kResultSuccess) r = stream->Seek(end);
  return r;
}

}  // namespace

gResult CToolBase::WriteSettings(gCStream* stream) {
  gResult r = stream->WriteInt(tool_id_);
  const int64_t l1_at = stream->GetPosition();
  if (r == kResultSuccess) r = stream->WriteInt(0);
  if (r == kResultSuccess) r = stream->WriteInt(stroke_count_);
  if (r == kResultSuccess) r = stream->WriteFloat(size_);
  if (r == kResultSuccess) r = stream->WriteInt(side_);
  if (r == kResultSuccess) r = stream->WriteInt(travel_);
  if (r == kResultSuccess) r = stream->WriteFloat(pressure_level_);
  if (r == kResultSuccess) r = stream->WriteInt(auto_clean_);
  if (r == kResultSuccess) r = PatchLength(stream, l1_at, stream->GetPosition());
  // A tool without extra settings leaves this length at 0, and ReadSettings then skips
  // ReadExtraSettings.
  const int64_t l2_at = stream->GetPosition();
  if (r == kResultSuccess) r = stream->WriteInt(0);
  if (r == kResultSuccess) r = WriteExtraSettings(stream);
  if (r == kResultSuccess) r = PatchLength(stream, l2_at, stream->GetPosition());
  return r;
}

gResult CToolBase::ReadSettings(gCStream* stream, int64_t limit) {
  int32_t id = 0;
  gResult r = stream->ReadInt(id);
  if (r != kResultSuccess) return r;
  if (id != tool_id_) return kResultReadWrite;
  const int64_t end = limit >= 0 ? std::min(limit, stream->GetLength()) : stream->GetLength();
  int32_t l1 = 0;
  if ((r = stream->ReadInt(l1)) != kResultSuccess) return r;
  const int64_t p = stream->GetPosition();
  // The whole record is checked before any field is applied: a lying length or a float that is
  // not a number leaves the tool as it was.
  if (l1 < 0 || l1 > end - p) return kResultInvalidFile;
  uint8_t base[24] = {};
  // Block lengths other than 24 are accepted: bytes past 24 are skipped by the seek below, and
  // fields beyond a shorter block keep their current values. A length of 12 sets stroke count,
  // size and side and leaves travel, pressure level and auto-clean alone.
  const int32_t base_bytes = std::min(l1, 24);
  if (base_bytes < 4) return kResultInvalidFile;
  if ((r = stream->ReadData(base, base_bytes)) != kResultSuccess) return r;
  if ((r = stream->Seek(p + l1)) != kResultSuccess) return r;
  int32_t l2 = 0;
  if (p + l1 + 4 > end) return kResultInvalidFile;
  if ((r = stream->ReadInt(l2)) != kResultSuccess) return r;
  const int64_t block = stream->GetPosition();
  if (l2 < 0 || l2 > end - block) return kResultInvalidFile;

  auto word = [&](int32_t offset) {
    int32_t v;
    std::memcpy(&v, base + offset, 4);
    return v;
  };
  auto real = [&](int32_t offset) {
    float v;
    std::memcpy(&v, base + offset, 4);
    return v;
  };
  if (base_bytes > 4 && !std::isfinite(real(4))) return kResultInvalidFile;
  if (base_bytes > 16 && !std::isfinite(real(16))) return kResultInvalidFile;

  stroke_count_ = word(0);
  if (base_bytes > 4) size_ = std::clamp(real(4), 0.0f, 10.0f);
  if (base_bytes > 8) side_ = word(8);
  if (base_bytes > 12) travel_ = word(12);
  if (base_bytes > 16) pressure_level_ = std::clamp(real(16), 0.0f, 1.0f);
  if (base_bytes > 20) auto_clean_ = word(20) != 0 ? 1 : 0;
  if (l2 != 0 && (r = ReadExtraSettings(stream, l2)) != kResultSuccess) return r;
  // Ends at the block's stated end however much of it ReadExtraSettings consumed, so whatever
  // follows the record is read from the right place.
  return stream->Seek(block + l2);
}
