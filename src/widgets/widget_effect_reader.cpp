// Reading an effect block out of a widget data block: the effect is made with its class defaults,
// each field goes through its setter as soon as it is read, and the effect is attached to the
// widget by the block's layer selector and slot.

#include <new>

#include "foundation/error_report.h"
#include "foundation/resource_file.h"
#include "foundation/stream.h"
#include "widgets/effects/widget_effect_glow.h"
#include "widgets/effects/widget_effect_shadow.h"
#include "widgets/widget_effect.h"

namespace {

// Reads one field; a failure is reported with the field's message.
class CFieldReader {
 public:
  explicit CFieldReader(gCStream* stream) : stream_(stream) {}
  bool Int(int32_t& value, const char* message) { return Done(stream_->ReadInt(value), message); }
  bool Float(float& value, const char* message) { return Done(stream_->ReadFloat(value), message); }
  bool Colour(uint32_t& value, const char* message) {
    int32_t word = 0;
    if (!Int(word, message)) return false;
    value = static_cast<uint32_t>(word);
    return true;
  }
  // The slot must be one of the layer's four; a slot beyond them is refused as a bad field.
  bool Slot(int32_t& slot, const char* message) {
    if (!Int(slot, message)) return false;
    if (slot >= 0 && slot < CWidget::kEffectSlots) return true;
    ReportError(kResultBadParameter, message);
    return false;
  }

 private:
  bool Done(gResult result, const char* message) {
    if (result == kResultSuccess) return true;
    ReportError(result, message);
    return false;
  }
  gCStream* stream_;
};

// Where a block puts its effect.
struct CPlacement {
  int32_t slot = 0;
  int32_t selector = 0;
};

struct CShadowMessages {
  const char* layer;
  const char* colour;
  const char* radius;
  const char* x_offset;
  const char* y_offset;
  const char* opacity;
  const char* clip;
  const char* overlay;
};

constexpr CShadowMessages kShadowMessages = {"Shadow layer.",   "Shadow colour.",          "Shadow Radius.",
                                             "Shadow XOff.",    "Shadow YOff.",            "Shadow Opacity.",
                                             "Shadow Clip to Widget.", "Shadow Overlay."};
constexpr CShadowMessages kGlowMessages = {"Glow layer.", "Glow colour.",   "Glow Radius.",           "Glow XOff.",
                                           "Glow YOff.",  "Glow Opacity.", "Glow Clip to Widget.", "Glow Overlay."};

// 'shad' and 'glow': slot, colour, radius, offset, opacity, clip mode, selector.
bool ReadShadow(CWidgetEffectShadow& effect, CFieldReader& in, const CShadowMessages& m, CPlacement& place) {
  uint32_t colour = 0;
  float radius = 0.0f;
  int32_t x = 0, y = 0, opacity = 0, clip = 0;
  if (!in.Slot(place.slot, m.layer) || !in.Colour(colour, m.colour)) return false;
  effect.SetColour(colour, 0);
  if (!in.Float(radius, m.radius)) return false;
  effect.SetRadius(radius, 0);
  if (!in.Int(x, m.x_offset) || !in.Int(y, m.y_offset)) return false;
  effect.SetOffset(CPoint(x, y), 0);
  if (!in.Int(opacity, m.opacity)) return false;
  effect.SetOpacity(opacity, 0);
  if (!in.Int(clip, m.clip)) return false;
  // Modes beyond 2 leave both flags as they were.
  if (clip >= 0 && clip <= 2) {
    effect.SetClipToWidget(clip == 1 ? 1 : 0, 0);
    effect.SetKnockOut(clip == 2 ? 1 : 0, 0);
  }
  return in.Int(place.selector, m.overlay);
}

CWidgetEffectBase* Refused(CWidgetEffectBase* effect) {
  delete effect;
  return nullptr;
}

}  // namespace

CWidgetEffectBase* CreateWidgetEffect(int32_t tag, CWidget* widget, gCStream* stream) {
  CWidgetEffectBase* effect = nullptr;
  CPlacement place;
  bool read = true;
  CFieldReader in(stream);
  if (tag == ResourceTag("shad") || tag == ResourceTag("glow")) {
    const bool glow = tag == ResourceTag("glow");
    CWidgetEffectShadow* shadow = glow ? new CWidgetEffectGlow : new CWidgetEffectShadow;
    if (!shadow) {
      ReportError(kResultCreateObject, glow ? "Widget Glow effect." : "Widget shadow effect.");
      return nullptr;
    }
    effect = shadow;
    if (stream) read = ReadShadow(*shadow, in, glow ? kGlowMessages : kShadowMessages, place);
  } else {
    ReportError(kResultCreateObject, "Unrecognised type in widget constructor.");
    return nullptr;
  }
  if (!read) return Refused(effect);
  if (!widget) return effect;

  gResult result = kResultSuccess;
  int32_t layer = 1;
  if (place.selector == 0) {
    layer = 0;
    result = widget->SetBehindEffect(effect, place.slot, 0);
  } else if (place.selector == 1) {
    layer = 2;
    result = widget->SetFrontEffect(effect, place.slot, 0);
  } else {
    result = widget->SetOverEffect(effect, place.slot, 0);
  }
  if (result == kResultSuccess) return effect;
  ReportError(result, "Shadow add to parent failed.");
  // A widget that stored the effect before failing keeps and owns it.
  const CWidgetEffectBase* held = layer == 0   ? widget->GetBehindEffect(place.slot)
                                  : layer == 2 ? widget->GetFrontEffect(place.slot)
                                               : widget->GetOverEffect(place.slot);
  if (held != effect) delete effect;
  return nullptr;
}
