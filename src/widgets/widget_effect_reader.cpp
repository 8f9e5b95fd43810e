// Reading an effect block out of a widget data block: the effect is made with its class defaults,
// each field goes through its setter as soon as it is read, and the effect is attached to the
// widget by the block's layer selector and slot.

#include <cmath>

#include "foundation/error_report.h"
#include "foundation/resources/resource_file.h"
#include "foundation/stream.h"
#include "widgets/effects/widget_effect_border.h"
#include "widgets/effects/widget_effect_cutout.h"
#include "widgets/effects/widget_effect_glow.h"
#include "widgets/effects/widget_effect_gradient.h"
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
  // Offsets beyond any screen, and radii or widths past what an interface draws, are a damaged
  // record: refused as a bad field before the effect's area arithmetic or work picture grows on them.
  bool Offset(int32_t& value, const char* message) { return Int(value, message) && Within(value, kMaxOffset, message); }
  bool Extent(float& value, const char* message) { return Float(value, message) && Within(value, kMaxExtent, message); }
  // The slot must be one of the layer's four; a slot beyond them is refused as a bad field.
  bool Slot(int32_t& slot, const char* message) {
    if (!Int(slot, message)) return false;
    if (slot >= 0 && slot < CWidget::kEffectSlots) return true;
    ReportError(kResultBadParameter, message);
    return false;
  }

 private:
  static constexpr float kMaxOffset = 8192.0f;
  static constexpr float kMaxExtent = 256.0f;
  static bool Within(float value, float limit, const char* message) {
    if (std::isfinite(value) && std::fabs(value) <= limit) return true;
    ReportError(kResultBadParameter, message);
    return false;
  }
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
  if (!in.Extent(radius, m.radius)) return false;
  effect.SetRadius(radius, 0);
  if (!in.Offset(x, m.x_offset) || !in.Offset(y, m.y_offset)) return false;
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

// 'ctot': slot, colour, radius, offset, opacity, selector.
bool ReadCutout(CWidgetEffectCutout& effect, CFieldReader& in, CPlacement& place) {
  uint32_t colour = 0;
  float radius = 0.0f;
  int32_t x = 0, y = 0, opacity = 0;
  if (!in.Slot(place.slot, "Cutout layer.") || !in.Colour(colour, "Cutout colour.")) return false;
  effect.SetColour(colour, 0);
  if (!in.Extent(radius, "Cutout Radius.")) return false;
  effect.SetRadius(radius, 0);
  if (!in.Offset(x, "Cutout XOff.") || !in.Offset(y, "Cutout YOff.")) return false;
  effect.SetOffset(CPoint(x, y), 0);
  if (!in.Int(opacity, "Cutout Opacity.")) return false;
  effect.SetOpacity(opacity, 0);
  return in.Int(place.selector, "Cutout Overlay.");
}

// The 32-bit pattern of an edge style; anything unknown is solid.
uint32_t EdgePattern(int32_t style) {
  switch (style) {
    case 1: return 0x55555555u;
    case 2: return 0xCCCCCCCCu;
    case 3: return 0xF0F0F0F0u;
    case 4: return 0xFCCCFCCCu;
    default: return 0xFFFFFFFFu;
  }
}

// 'brde': slot, top, left, right and bottom colours, the four edge flags, style, width, opacity,
// selector.
bool ReadBorder(CWidgetEffectBorder& effect, CFieldReader& in, CPlacement& place) {
  if (!in.Slot(place.slot, "Border layer.")) return false;
  struct CEdge {
    int32_t bit;
    const char* colour;
    const char* active;
  };
  static const CEdge kEdges[] = {
      {CWidgetEffectBorder::kEdgeTop, "Border top colour.", "Border top edge active."},
      {CWidgetEffectBorder::kEdgeLeft, "Border left colour.", "Border left edge active."},
      {CWidgetEffectBorder::kEdgeRight, "Border right colour.", "Border right edge active."},
      {CWidgetEffectBorder::kEdgeBottom, "Border bottom colour.", "Border bottom edge active."},
  };
  for (const CEdge& edge : kEdges) {
    uint32_t colour = 0;
    if (!in.Colour(colour, edge.colour)) return false;
    effect.SetColours(edge.bit, colour, 0);
  }
  int32_t active = 0;
  for (const CEdge& edge : kEdges) {
    int32_t flag = 0;
    if (!in.Int(flag, edge.active)) return false;
    if (flag == 1) active |= edge.bit;
  }
  int32_t style = 0, opacity = 0;
  float width = 0.0f;
  if (!in.Int(style, "Border edge style.")) return false;
  effect.SetEdgePatterns(active, EdgePattern(style), 0);
  if (!in.Extent(width, "Border Width.")) return false;
  effect.SetWidth(width, 0);
  if (!in.Int(opacity, "Border Opacity.")) return false;
  effect.SetOpacity(opacity, 0);
  return in.Int(place.selector, "Border Overlay.");
}

// 'grdf': slot, angle, blend, type, centre, the points, opacity, selector.
bool ReadGradient(CWidgetEffectGradient& effect, CFieldReader& in, CPlacement& place) {
  float angle = 0.0f, cx = 0.0f, cy = 0.0f;
  int32_t blend = 0, type = 0, count = 0, opacity = 0;
  if (!in.Slot(place.slot, "Gradient layer.") || !in.Float(angle, "Gradient Effect angle.")) return false;
  effect.SetAngle(angle, 0);
  if (!in.Int(blend, "Gradient Effect blend.")) return false;
  effect.SetBlend(blend, 0);
  if (!in.Int(type, "Gradient Effect type.")) return false;
  effect.SetType(type, 0);
  if (!in.Float(cx, "Gradient Effect centre x.")) return false;
  effect.SetCentreX(cx, 0);
  if (!in.Float(cy, "Gradient Effect centre y.")) return false;
  effect.SetCentreY(cy, 0);
  if (!in.Int(count, "Gradient Effect Num Points.")) return false;
  // A negative count holds no points; a large one runs out of block and is reported there.
  for (int32_t k = 0; k < count; ++k) {
    uint32_t colour = 0;
    float position = 0.0f;
    if (!in.Colour(colour, "Gradient Effect Point colour.") || !in.Float(position, "Gradient Effect Point loc.")) {
      return false;
    }
    effect.GetGradient().AddPoint(colour, position);
  }
  if (!in.Int(opacity, "Gradient Opacity.")) return false;
  effect.SetOpacity(opacity, 0);
  return in.Int(place.selector, "Gradient Overlay.");
}

// Makes the effect of a kind or reports its allocation message.
template <class T>
T* Make(const char* message) {
  T* effect = new T;
  if (!effect) ReportError(kResultCreateObject, message);
  return effect;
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
  } else if (tag == ResourceTag("ctot")) {
    auto* cutout = Make<CWidgetEffectCutout>("Widget cutout effect.");
    if (!cutout) return nullptr;
    effect = cutout;
    if (stream) read = ReadCutout(*cutout, in, place);
  } else if (tag == ResourceTag("brde")) {
    auto* border = Make<CWidgetEffectBorder>("Widget border effect.");
    if (!border) return nullptr;
    effect = border;
    if (stream) read = ReadBorder(*border, in, place);
  } else if (tag == ResourceTag("grdf")) {
    auto* gradient = Make<CWidgetEffectGradient>("Widget gradient effect.");
    if (!gradient) return nullptr;
    effect = gradient;
    if (stream) read = ReadGradient(*gradient, in, place);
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
