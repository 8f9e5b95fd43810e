/*
 * Drives a real canvas through a core that keeps a list of the messages it is given. SetUp builds
 * the widget tree, registers the root and the core as the global targets and only then points the
 * core at the canvas; TearDown clears both targets again. NewCanvas sends its message through the
 * core, while Set and Get hand theirs straight to the canvas. A separate guard swaps the global
 * allocation hooks for as long as it lives.
 */
#pragma once
// The canvas tests' fixture: a test root backdrop holding the canvas widget (id 5) at its origin,
// a core that records what reaches it and passes it back to the canvas as the real core does,
// and allocation hooks that refuse the n-th request of a size.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "app/project_info.h"
#include "foundation/alloc_hooks.h"
#include "foundation/command_messages.h"
#include "paint/canvas/canvas.h"
#include "paint/compose/renderer.h"
#include "support/test_host.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace canvastest {

struct SentMessage {
  uint32_t id;
  int64_t data;
  int32_t set;
};

class RecordingCore : public gCCmdTarget, public CCanvasCore {
 public:
  CLM3Renderer* GetRenderer() override { return renderer; }
  CCanvasTool* GetCurrentTool() override { return tool; }
  CCanvasTool* FindTool(int32_t id) const override {
    for (CCanvasTool* t : tools) {
      if (t->GetToolId() == id) return t;
    }
    return nullptr;
  }
  gResult GetColour(uint32_t* out) override {
    *out = colour;
    return kResultSuccess;
  }
  float GetPaintValue() override { return 0.0f; }
  void SetColour(uint32_t c, float) override { colour = c; }
  // Records the message first, so Count sees it even when `forward` is false or no canvas is set;
  // the sender then gets plain success. The colour is stored before forwarding, so a canvas that
  // calls GetColour while handling the message reads the new one.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    sent.push_back({id, data, set});
    if (id == MsgColourChanged) colour = static_cast<uint32_t>(data);
    return canvas && forward ? canvas->HandleMessage(id, sender, data, set) : kResultSuccess;
  }
  int32_t Count(uint32_t id) const {
    int32_t n = 0;
    for (const SentMessage& m : sent) n += m.id == id ? 1 : 0;
    return n;
  }

  CCanvas* canvas = nullptr;
  CLM3Renderer* renderer = nullptr;
  CCanvasTool* tool = nullptr;
  std::vector<CCanvasTool*> tools;  // the tool list
  uint32_t colour = 0;
  bool forward = true;
  std::vector<SentMessage> sent;
};

class CanvasTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_EQ(root.SetSize(800, 600, 0), kResultSuccess);
    widget = new CWidget();
    widget->SetId(CCanvas::kCanvasWidgetId);
    ASSERT_EQ(root.AddChild(widget, 0), kResultSuccess);
    ASSERT_EQ(widget->SetSize(800, 600, 0), kResultSuccess);
    gCCmdTarget::SetBackdropTarget(&root);
    gCCmdTarget::SetCoreTarget(&core);
    core.canvas = &canvas;
    ASSERT_EQ(canvas.CreateFlatGrain(), kResultSuccess);
  }
  void TearDown() override {
    gCCmdTarget::SetCoreTarget(nullptr);
    gCCmdTarget::SetBackdropTarget(nullptr);
    HeadlessTest::TearDown();
  }
  gResult NewCanvas(int32_t width, int32_t height) {
    // The message carries only the address of this local, which is valid until the call returns.
    CProjectInfo info(width, height, gCString(), gCString(), 0);
    return core.HandleMessage(MsgNewCanvas, nullptr, PointerToMessageData(&info), 1);
  }
  template <class T>
  gResult Set(uint32_t id, T value) {
    return canvas.HandleMessage(id, nullptr, PointerToMessageData(&value), 1);
  }
  template <class T>
  T Get(uint32_t id) {
    T value{};
    canvas.HandleMessage(id, nullptr, PointerToMessageData(&value), 0);
    return value;
  }

  // Members are destroyed in reverse order, so the canvas goes first, while the root and the core
  // still exist.
  RecordingCore core;
  CBackdrop root;
  CWidget* widget = nullptr;
  CCanvas canvas;
};

// While alive, refuses the `nth` request (0 the first) of `size` bytes.
class RefuseNthAlloc {
 public:
  // The lambdas capture nothing, so the size and count they consult are static. Two guards alive
  // at once would share them.
  RefuseNthAlloc(size_t size, int32_t nth) : saved_malloc_(gMallocHook), saved_realloc_(gReallocHook) {
    size_ = size;
    remaining_ = nth;
    gMallocHook = [](size_t n) -> void* { return Refuse(n) ? nullptr : DefaultMalloc(n); };
    gReallocHook = [](void* block, size_t n) -> void* { return Refuse(n) ? nullptr : DefaultRealloc(block, n); };
  }
  RefuseNthAlloc(const RefuseNthAlloc&) = delete;
  RefuseNthAlloc& operator=(const RefuseNthAlloc&) = delete;
  ~RefuseNthAlloc() {
    gMallocHook = saved_malloc_;
    gReallocHook = saved_realloc_;
  }
  static bool Refused() { return remaining_ < 0; }

 private:
  static bool Refuse(size_t n) {
    // With `nth` 2, two matching requests pass while the count falls from 2 to 0; the third finds
    // 0, is refused and leaves -1. From then on nothing is refused and Refused() is true.
    if (n != size_ || remaining_ < 0) return false;
    return remaining_-- == 0;
  }
  static inline size_t size_ = 0;
  static inline int32_t remaining_ = 0;
  gMallocFn saved_malloc_;
  gReallocFn saved_realloc_;
};

}  // namespace canvastest
