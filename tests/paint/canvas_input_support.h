#pragma once
// The pointer tests' fixture: the canvas widget (id 5) at the origin of a main window's backdrop on
// the headless window system, a core that records what reaches it, a backdrop that records the
// messages of a stroke, a canvas that counts its undo stroke records, and a tool that records its
// calls. Scripted pointer input is paced by the manual clock, which every tool call advances by
// 5 ms, so each turn of a loop sees one scripted move.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "app/project_info.h"
#include "foundation/command_messages.h"
#include "host/headless/headless_window_system.h"
#include "host/keys.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "host/window_system.h"
#include "paint/canvas/canvas.h"
#include "paint/canvas/canvas_tool.h"
#include "paint/layers/layer.h"
#include "paint/cells/paint_cell_nav.h"
#include "paint/stroke_surface.h"
#include "imaging/image_nav.h"
#include "platform/app_win.h"
#include "platform/window_base.h"
#include "platform/win_window.h"
#include "support/test_host.h"
#include "canvas_test_support.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace inputtest {

// The root backdrop as the canvas sees it: records the backdrop messages and answers what a test
// sets; has the animation mode and the cursor option.
class RecordingBackdrop : public CBackdrop, public CCanvasHost {
 public:
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    sent.push_back({id, data, set});
    if (id == MsgHidePanesAtPoint) {
      const CPenSample* s = MessageDataToPointer<CPenSample>(data);
      hide_points.push_back(CPointF(s->x, s->y));
    }
    auto it = answers.find(id);
    if (it != answers.end()) return it->second;
    return CBackdrop::HandleMessage(id, sender, data, set);
  }
  CStencilConstraint* GetStencilConstraint() override { return nullptr; }
  int32_t IsAnimationMode() override { return animating; }
  void EndAnimationMode() override {
    animating = 0;
    ++animation_ends;
  }
  int32_t UsesAltPaintCursor() override { return alt_cursor; }
  void UpdateCursorFor(CWidget* widget) override { cursor_updates.push_back(widget); }
  int32_t Count(uint32_t id) const {
    int32_t n = 0;
    for (const canvastest::SentMessage& m : sent) n += m.id == id ? 1 : 0;
    return n;
  }

  std::vector<canvastest::SentMessage> sent;
  std::vector<CPointF> hide_points;
  std::map<uint32_t, gResult> answers;
  std::vector<CWidget*> cursor_updates;
  int32_t animating = 0;
  int32_t animation_ends = 0;
  int32_t alt_cursor = 0;
};

// Counts the undo stroke records it opens and closes.
class CountingCanvas : public CCanvas {
 public:
  gResult BeginStroke() override {
    ++begun;
    return begin_answer;
  }
  gResult EndStroke() override {
    ++ended;
    return kResultSuccess;
  }
  int32_t begun = 0;
  int32_t ended = 0;
  gResult begin_answer = kResultSuccess;
};

enum class Call { kBegin, kContinue, kEnd, kHover };

// What a stroke call found on its surface.
struct SurfaceSeen {
  CPaintCellNav* layer = nullptr;
  CPaintCellNav* aux = nullptr;
  CImNav8* grain = nullptr;
  CImNav8* stencil_mask = nullptr;
  int32_t grain_depth = 0;
  int32_t grain_step = 0;
};

struct ToolCall {
  Call kind;
  CPenSample sample;
  int32_t paced = 0;
  SurfaceSeen target;  // its navigators are gone after the stroke: read the copies below
  int32_t grain_width = 0, grain_height = 0, cells_width = 0, mask_width = 0;
  // State seen during the call.
  int32_t stroke_active = 0;
  int32_t idle = 0;
  bool captured = false;
};

// A tool of any id that records its calls and can fail the n-th stroke call.
class RecordingTool : public gCCmdTarget, public CCanvasTool {
 public:
  explicit RecordingTool(int32_t id_in = 4902) : id(id_in) {}

  int32_t GetToolId() const override { return id; }
  float GetPressureBias() override { return bias; }
  float GetSize() const override { return size; }
  float GetProperty(int32_t string_id) override {
    auto it = properties.find(string_id);
    return it == properties.end() ? 0.0f : it->second;
  }
  gResult OnMessage(uint32_t message, gCCmdTarget*, int64_t data, int32_t) override {
    messages.push_back({message, data, 1});
    return kResultSuccess;
  }
  gResult StrokeBegin(CStrokeSurface* t, const CPenSample& s) override { return Record(Call::kBegin, t, s, 0); }
  gResult StrokeContinue(CStrokeSurface* t, const CPenSample& s, int32_t paced) override {
    return Record(Call::kContinue, t, s, paced);
  }
  gResult StrokeEnd(CStrokeSurface* t, const CPenSample& s) override { return Record(Call::kEnd, t, s, 0); }
  gResult TrackHover(float, const CPenSample& s) override { return Record(Call::kHover, nullptr, s, 0); }
  void BuildHeadProfile() override { ++profiles; }
  int32_t GetFlag() override { return flag; }
  void SetFlag(int32_t value) override {
    flag = value;
    flag_sets.push_back(value);
  }
  float GetNoiseOffset() override { return noise; }
  void SetNoiseOffset(float value) override { noise = value; }
  void SaveLastPenSample(CPenSample* s, int32_t* after) override {
    *s = last;
    *after = last_after;
  }
  void RestoreLastPenSample(const CPenSample& s, int32_t after) override {
    last = s;
    last_after = after;
  }
  void GetRandomState(uint32_t* low, uint32_t* high) override {
    *low = random_low;
    *high = random_high;
  }
  void SetRandomState(uint32_t low, uint32_t high) override {
    random_low = low;
    random_high = high;
  }
  void SetHoverFilled(int32_t filled) override { hover_filled = filled; }
  void SetReloadFlag(int32_t reload_in) override { reload = reload_in; }
  void ClearHeadMotion() override { ++motion_clears; }

  int32_t Count(Call kind) const {
    int32_t n = 0;
    for (const ToolCall& c : calls) n += c.kind == kind ? 1 : 0;
    return n;
  }

  int32_t id;
  // The canvas whose state each call records (the pointer fixture's), or null.
  CCanvas* canvas = nullptr;
  float bias = 0.5f;
  float size = 0.5f;
  std::map<int32_t, float> properties;
  int32_t flag = 7;
  std::vector<int32_t> flag_sets;
  float noise = 0.0f;
  CPenSample last;
  int32_t last_after = 0;
  uint32_t random_low = 0, random_high = 0;
  int32_t hover_filled = 1, reload = 0, motion_clears = 0, profiles = 0;
  // The stroke call (0 the first, counting begin, continues and end) that answers `fail_code`.
  int32_t fail_at = -1;
  gResult fail_code = kResultReadWrite;
  std::vector<ToolCall> calls;
  std::vector<canvastest::SentMessage> messages;
  // Runs inside every stroke call (after it is recorded).
  std::function<void(CCanvas*, const CPenSample&)> on_call;

 private:
  gResult Record(Call kind, CStrokeSurface* surface, const CPenSample& sample, int32_t paced) {
    ToolCall call;
    call.kind = kind;
    call.sample = sample;
    call.paced = paced;
    if (surface) {
      call.target = SurfaceSeen{surface->Cells(), surface->AuxCells(), surface->Grain(), surface->StencilMask(),
                                surface->GrainDepth(), surface->GrainStep()};
      if (surface->Grain()) call.grain_width = surface->Grain()->GetWidth();
      if (surface->Grain()) call.grain_height = surface->Grain()->GetHeight();
      if (surface->Cells()) call.cells_width = surface->Cells()->GetWidth();
      if (surface->StencilMask()) call.mask_width = surface->StencilMask()->GetWidth();
    }
    call.stroke_active = canvas ? canvas->IsStrokeActive() : 0;
    call.idle = canvas ? canvas->IsIdle() : 0;
    call.captured = host::GetWindowSystem().GetCapture() != nullptr;
    calls.push_back(call);
    if (on_call) on_call(canvas, sample);
    if (kind == Call::kHover) return kResultSuccess;
    lmtest::TestClock().AdvanceMs(5);
    const int32_t index = static_cast<int32_t>(calls.size()) - 1 - Count(Call::kHover);
    return index == fail_at ? fail_code : kResultSuccess;
  }
};

// Every tick moves the manual clock on by 5 ms, so a gesture loop's turns see the scripted moves
// one by one.
class TickingApp : public CApp {
 public:
  gResult OnTickHook() override {
    lmtest::TestClock().AdvanceMs(5);
    ++ticks;
    if (on_tick) on_tick();
    return kResultSuccess;
  }
  int32_t ticks = 0;
  std::function<void()> on_tick;
};

class PointerTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    windows().Reset();
    backdrop = new RecordingBackdrop;
    ASSERT_EQ(app.CreateMainWindowSized(backdrop, -1, 800, 600, "test", 1), kResultSuccess);
    window = dynamic_cast<CWinWindow*>(app.GetMainWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(backdrop->SetSize(800, 600, 0), kResultSuccess);
    widget = new CWidget();
    widget->SetId(CCanvas::kCanvasWidgetId);
    ASSERT_EQ(backdrop->AddChild(widget, 0), kResultSuccess);
    ASSERT_EQ(widget->SetSize(800, 600, 0), kResultSuccess);
    app.Activate();
    gCCmdTarget::SetBackdropTarget(backdrop);
    gCCmdTarget::SetCoreTarget(&core);
    core.canvas = &canvas;
    core.tool = &tool;
    tool.canvas = &canvas;
    ASSERT_EQ(canvas.CreateFlatGrain(), kResultSuccess);
  }
  void TearDown() override {
    gCCmdTarget::SetCoreTarget(nullptr);
    gCCmdTarget::SetBackdropTarget(nullptr);
    if (CWindowBase* w = app.GetMainWindow()) w->Destroy();
    host::Message message;
    while (host::GetMessageQueue().Peek(message, nullptr, 0, 0, true)) {
      if (message.id != host::kWmQuit) host::MessageQueue::Dispatch(message);
    }
    SetWindowActive(0);
    windows().Reset();
    HeadlessTest::TearDown();
  }

  host::HeadlessWindowSystem& windows() { return host::GetHeadlessWindowSystem(); }
  gResult NewCanvas(int32_t width, int32_t height) {
    CProjectInfo info(width, height, gCString(), gCString(), 0);
    return core.HandleMessage(MsgNewCanvas, nullptr, PointerToMessageData(&info), 1);
  }
  void SelectTool() { ASSERT_EQ(canvas.HandleMessage(MsgSelectTool, nullptr, 0, 1), kResultSuccess); }

  // A press at the first point, a move to each of the others paced 5 ms apart, and the release
  // at the last. The press arrives with the first pump.
  void ScriptDrag(const std::vector<CPoint>& points, uint32_t button = host::kVkLButton) {
    const uint32_t t0 = lmtest::TestClock().Milliseconds();
    host::NativeWindow* native = window->GetNative();
    windows().QueueButton(native, button, true, host::Point{points[0].x, points[0].y});
    for (size_t i = 1; i < points.size(); ++i) {
      windows().QueueWaitUntil(t0 + 5 * static_cast<uint32_t>(i));
      windows().QueueMouseMove(native, host::Point{points[i].x, points[i].y});
    }
    windows().QueueWaitUntil(t0 + 5 * static_cast<uint32_t>(points.size()));
    windows().QueueButton(native, button, false, host::Point{points.back().x, points.back().y});
  }
  // Handles every queued message (the scripted events arrive on the way), as the main loop does.
  void Dispatch() {
    host::Message message;
    while (host::GetMessageQueue().Peek(message, nullptr, 0, 0, true)) {
      if (message.id != host::kWmQuit) host::MessageQueue::Dispatch(message);
    }
  }
  // Lets the rest of the script arrive.
  void Drain() {
    while (windows().HasScript()) {
      lmtest::TestClock().AdvanceMs(5);
      windows().Pump();
    }
  }
  // Runs the press as the widget's callback would, after the first pump delivered it.
  gResult Press(CPoint at) {
    windows().Pump();
    intptr_t taken = 0;
    const gResult result = CCanvas::OnPointerDown(&canvas, widget, &taken, &at);
    last_taken = taken;
    return result;
  }
  void HoldKey(uint32_t vk, bool down) {
    windows().QueueKey(window->GetNative(), vk, down);
    windows().Pump();
  }
  // The view point mapped as the canvas maps samples.
  CPointF Mapped(CPoint view) const {
    CPenSample s;
    s.x = static_cast<float>(view.x);
    s.y = static_cast<float>(view.y);
    return canvas.ViewToCanvas(s);
  }

  TickingApp app;
  RecordingBackdrop* backdrop = nullptr;  // the window owns it
  CWinWindow* window = nullptr;
  CWidget* widget = nullptr;
  canvastest::RecordingCore core;
  CountingCanvas canvas;
  RecordingTool tool;
  intptr_t last_taken = 0;
};

}  // namespace inputtest
