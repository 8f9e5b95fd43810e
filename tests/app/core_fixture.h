#pragma once
// The core's tests: an application object with the string tables loaded (whose quit flag and
// message boxes the test sees), a root backdrop holding the canvas widget that records every
// message sent to it, and a backbone registered as the core.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/backbone.h"
#include "foundation/command_messages.h"
#include "imaging/codecs/codecs.h"
#include "paint/canvas/canvas.h"
#include "platform/app_base.h"
#include "support/test_host.h"
#include "widgets/backdrop.h"
#include "widgets/widget.h"

namespace coretest {

struct ShownBox {
  gResult code;
  std::string text;
};

class TestApp : public CAppBase {
 public:
  int32_t IsQuitting() override { return quitting; }
  gResult ShowMessageBox(gResult code, const gCString& text) override {
    boxes.push_back({code, text.GetAscii()});
    return kResultSuccess;
  }
  int32_t quitting = 0;
  std::vector<ShownBox> boxes;
};

struct Received {
  uint32_t id;
  int64_t data;
  int32_t set;
};

class RecordingBackdrop : public CBackdrop {
 public:
  gResult HandleMessage(uint32_t id, gCCmdTarget*, int64_t data, int32_t set) override {
    received.push_back({id, data, set});
    if (log) log->push_back("backdrop");
    return answer;
  }
  int32_t Count(uint32_t id) const {
    int32_t n = 0;
    for (const Received& r : received) n += r.id == id ? 1 : 0;
    return n;
  }
  std::vector<Received> received;
  std::vector<std::string>* log = nullptr;
  gResult answer = kResultSuccess;
};

// The backbone with its protected fields reachable.
class TestBackbone : public CGSBBackbone {
 public:
  // The backbone owns the canvas and the renderer it is given; the tool stays the caller's.
  void Adopt(CCanvas* canvas, CLM3Renderer* renderer, CToolBase* tool) {
    delete canvas_;
    canvas_ = canvas;
    delete renderer_;
    renderer_ = renderer;
    current_tool_ = tool;
  }
};

class CoreTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    InstallImageCodecs();
    ASSERT_EQ(app.Init(), kResultSuccess);
    ASSERT_EQ(backdrop.SetSize(800, 600, 0), kResultSuccess);
    widget = new CWidget();
    widget->SetId(CCanvas::kCanvasWidgetId);
    ASSERT_EQ(backdrop.AddChild(widget, 0), kResultSuccess);
    ASSERT_EQ(widget->SetSize(800, 600, 0), kResultSuccess);
    gCCmdTarget::SetBackdropTarget(&backdrop);
    gCCmdTarget::SetCoreTarget(&core);
  }
  void TearDown() override {
    gCCmdTarget::SetCoreTarget(nullptr);
    gCCmdTarget::SetBackdropTarget(nullptr);
    HeadlessTest::TearDown();
  }
  gResult Send(uint32_t id, int64_t data) { return core.HandleMessage(id, nullptr, data, 1); }
  gResult Query(uint32_t id, int64_t data) { return core.HandleMessage(id, nullptr, data, 0); }
  template <class T>
  gResult SendValue(uint32_t id, T value) {
    return Send(id, PointerToMessageData(&value));
  }
  template <class T>
  T QueryValue(uint32_t id) {
    T value{};
    Query(id, PointerToMessageData(&value));
    return value;
  }
  // The core started and a new painting of the size made.
  void StartWithCanvas(int32_t width, int32_t height) {
    ASSERT_EQ(Send(MsgCoreStart, 0), kResultSuccess);
    CProjectInfo info(width, height, gCString(u"Untitled"), gCString(), nullptr);
    ASSERT_EQ(Send(MsgNewCanvas, PointerToMessageData(&info)), kResultSuccess);
  }

  TestApp app;
  RecordingBackdrop backdrop;
  CWidget* widget = nullptr;
  TestBackbone core;
};

}  // namespace coretest
