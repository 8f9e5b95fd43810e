#pragma once
// Instrumented widgets and effects for the widget tests: they log what reaches them and count
// the pixels they write.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "imaging/composite.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "widgets/widget.h"
#include "widgets/widget_effect.h"

namespace lmtest {

inline constexpr int32_t kTypePanel = 0x706E656C;  // 'pnel': a widget with pixels of its own

// Writes per pixel of one image, kept per writer.
class WriteCounter {
 public:
  WriteCounter(int32_t width, int32_t height) : width_(width), height_(height) {}
  void Count(const void* writer, int32_t x, int32_t y, bool solid) {
    std::vector<int32_t>& counts = counts_[writer];
    if (counts.empty()) counts.assign(static_cast<size_t>(width_) * height_, 0);
    ++counts[static_cast<size_t>(y) * width_ + x];
    if (recording_) {
      if (order_.empty()) order_.resize(static_cast<size_t>(width_) * height_);
      order_[static_cast<size_t>(y) * width_ + x].push_back({writer, solid});
    }
  }
  // Keeps, per pixel, who wrote it in which order and whether the write covered what was there.
  // Starting clears what was recorded; stopping keeps it.
  void Record(bool on) {
    if (on) order_.clear();
    recording_ = on;
  }
  struct CWrite {
    const void* writer;
    bool solid;
  };
  const std::vector<CWrite>& Order(int32_t x, int32_t y) const { return order_[static_cast<size_t>(y) * width_ + x]; }
  int32_t At(const void* writer, int32_t x, int32_t y) const {
    auto it = counts_.find(writer);
    return it == counts_.end() ? 0 : it->second[static_cast<size_t>(y) * width_ + x];
  }
  // Every pixel's count for one writer; null when it wrote nothing.
  const std::vector<int32_t>* Counts(const void* writer) const {
    auto it = counts_.find(writer);
    return it == counts_.end() ? nullptr : &it->second;
  }
  void Clear() { counts_.clear(); }

 private:
  int32_t width_, height_;
  bool recording_ = false;
  std::vector<std::vector<CWrite>> order_;
  std::map<const void*, std::vector<int32_t>> counts_;
};

// Fills a rectangle (in the image's drawing origin) with a colour: solid colours are written as
// they are, others blended through gBlendPixel with their alpha scaled by the opacity.
inline void FillCounted(CImage* image, const CRect& rect, CPixel colour, int32_t opacity, bool solid,
                        const void* writer, WriteCounter* counter) {
  CImNav nav(image, &rect);
  if (!nav.IsLocked()) return;
  const CRect& at = nav.GetRect();
  const CPixel scaled = (((colour >> 8) * static_cast<uint32_t>(opacity + 1)) & 0xFF000000u) | (colour & 0xFFFFFFu);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    CPixel* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      if (solid) {
        row[x] = colour;
      } else {
        gBlendPixel(&row[x], scaled);
      }
      if (counter) counter->Count(writer, at.left + x, at.top + y, solid);
    }
  }
}

// A widget with pixels: fills its frame (or only the rectangle asked) with its colour, solid
// where it is opaque or inside its render rectangles. Logs every call it gets.
class Panel : public CWidget {
 public:
  explicit Panel(std::string name = "", std::string* log = nullptr) : name_(std::move(name)), log_(log) {}
  int32_t GetType() const override { return kTypePanel; }
  gResult Draw(const CRect& rect, CImage* image, int32_t opacity) override {
    draws.push_back(rect);
    opacities.push_back(opacity);
    if (log_) *log_ += "D" + name_ + " ";
    if (!image) return answer;
    // Solid over the whole frame when opaque, over the solid rectangle otherwise.
    if (GetOpaqueBlit() || solid) {
      FillCounted(image, rect, colour | 0xFF000000u, opacity, true, this, counter);
      return answer;
    }
    const CRect solid_part = rect.Intersect(solid_rect);
    CRect rest[4];
    const int32_t n = IsEmptyRect(solid_part) ? (rest[0] = rect, 1) : RectDifference(rect, solid_part, rest);
    if (!IsEmptyRect(solid_part)) FillCounted(image, solid_part, colour | 0xFF000000u, opacity, true, this, counter);
    for (int32_t k = 0; k < n; ++k) FillCounted(image, rest[k], colour, opacity, false, this, counter);
    return answer;
  }
  gResult OnLButtonDown(intptr_t* taken, CPoint* point) override { return Note("L", taken, point); }
  gResult OnLButtonUp(intptr_t* taken, CPoint* point) override { return Note("U", taken, point); }
  gResult OnMouseMove(intptr_t* taken, CPoint* point) override { return Note("M", taken, point); }
  gResult OnWheel(intptr_t* taken, int32_t, int32_t second, CPoint* point) override {
    wheel = second;
    return Note("W", taken, point);
  }
  gResult OnKeyDown(intptr_t* taken, int32_t) override { return Note("K", taken, nullptr); }
  gResult OnTimer(intptr_t* taken, int32_t) override { return Note("T", taken, nullptr); }
  gResult OnHeartbeat() override { return Note("H", nullptr, nullptr); }
  gResult HandleNotification(uint32_t, gCCmdTarget*, int64_t data) override {
    last_data = data;
    return Note("N", nullptr, nullptr);
  }
  int32_t HitTest(CPoint) override { return hit; }

  // What Draw and the handlers answer; whether a handler takes the event.
  gResult answer = kResultSuccess;
  bool takes = false;
  int32_t hit = 1;
  bool solid = false;
  CRect solid_rect;
  CPixel colour = 0x80406080u;
  WriteCounter* counter = nullptr;
  std::vector<CRect> draws;
  std::vector<int32_t> opacities;
  std::vector<CPoint> points;
  int32_t wheel = 0;
  int64_t last_data = 0;

 private:
  gResult Note(const char* what, intptr_t* taken, CPoint* point) {
    if (log_) *log_ += what + name_ + " ";
    if (point) points.push_back(*point);
    if (takes && taken) *taken = reinterpret_cast<intptr_t>(this);
    return answer;
  }
  std::string name_;
  std::string* log_;
};

// A shown panel with a frame; its layout puts it there.
inline Panel* AddPanel(CWidget* parent, const CRect& frame, std::string name = "", std::string* log = nullptr) {
  auto* panel = new Panel(std::move(name), log);
  panel->SetPosition(frame.left, frame.top, 0);
  panel->SetSize(frame.Width(), frame.Height(), 0);
  panel->SetVisible(1, 0);
  panel->EnableEvents(eAllEvents, 0);
  if (parent) parent->AddChild(panel, 0);
  return panel;
}

// An effect over a fixed rectangle (owner-local) that logs its calls and fills what it is asked.
class ProbeEffect : public CWidgetEffectBase {
 public:
  ProbeEffect(const CRect& rect, std::string name, std::string* log, uint32_t type = kTypeEffect)
      : name_(std::move(name)), log_(log), type_(type), wanted_(rect) {}
  ~ProbeEffect() override {
    if (deleted) *deleted = true;
  }
  uint32_t GetType() const override { return type_; }
  gResult Render(const CRect& rect, CImage* image, int32_t opacity) override {
    pieces.push_back(rect);
    opacities.push_back(opacity);
    if (log_) *log_ += name_ + " ";
    if (image) FillCounted(image, rect, colour, opacity, false, this, counter);
    return kResultSuccess;
  }
  gResult RenderInto(CImage*) override { return Update(); }
  gResult Update() override {
    ++updates;
    rect_ = wanted_;
    return update_answer;
  }

  std::vector<CRect> pieces;
  std::vector<int32_t> opacities;
  int32_t updates = 0;
  gResult update_answer = kResultSuccess;
  bool* deleted = nullptr;
  CPixel colour = 0x60A02040u;
  WriteCounter* counter = nullptr;

 private:
  std::string name_;
  std::string* log_;
  uint32_t type_;
  CRect wanted_;
};

}  // namespace lmtest
