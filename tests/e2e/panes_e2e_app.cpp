// The pane gallery: the application over the pane fixture (test_resources/panes.vrf, strings
// panes.vsf) with a recording core, the program's pop-up manager and a gallery pane holding every
// control, beside the colour, plain and rounded panes and a modal pop-up. On the desktop it prints
// notices, one a line:
//   READY <backdrop width> <height>      once the gallery is up
//   SLID <open 0|1>                      the gallery pane's slide on its tab ended
//   CLICK <widget id>                    a button or text button was clicked
//   CHECK <0|1>                          the check box changed
//   OPENED <left> <top> <right> <bottom> the menu opened, its frame
//   MENU <value>                         the menu ended: the chosen row's value, -1 when cancelled
//   POPUP SHOWN | POPUP HIDDEN <result>  the modal pop-up
//   VALUE <widget id> <value>            a dial, toggle or selector took a value (three decimals)
// The glow button opens the fixture menu below itself, the opaque button shows the modal pop-up
// (Return or Escape closes it), the tab slides the gallery pane down and back. At the right stand
// a dial, a toggle and a two-segment selector, from the shipped templates.
// Built as pane_frames (LM_PANE_FRAMES) it runs headless instead:
//   pane_frames [--state rest|slid|checked|popup] <width> <height> <id>...
// prints "<id> <left> <top> <right> <bottom>" for each widget id, in window coordinates of a
// window of that size ("<id> -" when there is none), and ends; the window's last screen (under
// LM_HEADLESS_SCREEN_DIR) shows the state: at rest, the pane slid open, the box ticked or the
// modal pop-up shown.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "host/desktop.h"
#include "host/headless/headless_window_system.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "panes/button.h"
#include "panes/checkbox.h"
#include "panes/free_button.h"
#include "panes/install_panes.h"
#include "panes/pane.h"
#include "panes/popup_manager.h"
#include "panes/popup_menu.h"
#include "panes/rad_selector_control.h"
#include "panes/radial_control.h"
#include "panes/toggle_control.h"
#include "tools/tool_base.h"
#include "widgets/image_widget.h"
#include "platform/app_win.h"
#include "platform/win_window.h"
#include "recording_core.h"

namespace {

template <class... Values>
void Log(const char* format, Values... values) {
  std::printf(format, values...);
  std::printf("\n");
  std::fflush(stdout);
}

constexpr int32_t kGalleryPane = 700;
constexpr int32_t kGalleryTab = 701;
constexpr int32_t kGlowButton = 720;
constexpr int32_t kOpaqueButton = 721;
constexpr int32_t kTwoButtonButton = 722;
constexpr int32_t kCheckbox = 730;
constexpr int32_t kTextButtons[] = {740, 741, 742};
constexpr int32_t kOtherPanes[] = {702, 703, 704};
constexpr uint32_t kOtherKinds[] = {CLM2Pane::kKindColour, CLM2Pane::kKindWidget, CLM2Pane::kKindRoundedRect};
constexpr int32_t kModalPopup = 710;
constexpr int32_t kMenuList = 759;
// The value controls: widget ids given to their templates' copies, and their labels.
constexpr int32_t kDial = 770;
constexpr int32_t kToggle = 771;
constexpr int32_t kSelector = 772;
constexpr int32_t kDialTemplate = 4140;
constexpr int32_t kToggleTemplate = 4160;
constexpr int32_t kTwoRowList = 758;
constexpr int32_t kTwoCellImages = 4101;
constexpr int32_t kDisabledRow = 7509;
constexpr int32_t kCheckedRow = 7510;
// The gallery pane slides this far down when open.
constexpr float kSlide = 300.0f;

CRect FrameInWindow(CWidget* widget) {
  if (!widget) return CRect();
  CRect frame = widget->GetFrame();
  if (CWidget* parent = widget->GetParent()) parent->LocalToRootRect(frame);
  return frame;
}

// The modal pop-up: Return or Escape closes it.
class CPopupPane : public CLM2Pane {
 public:
  CPopupPane() : CLM2Pane(kModalPopup, -1, kKindImage, 1) {}
  gResult Build() override {
    widget_->SetKeyDownCallback(PaneCloseKeyCallback, this);
    return kResultSuccess;
  }
  gResult OnShown() override {
    Log("POPUP SHOWN");
    return kResultSuccess;
  }
  gResult OnResult(int64_t result) override {
    Log("POPUP HIDDEN %lld", static_cast<long long>(result));
    return kResultSuccess;
  }
};

class CGalleryPane : public CLM2Pane {
 public:
  explicit CGalleryPane(CLM2Pane* popup) : CLM2Pane(kGalleryPane, kGalleryTab, kKindImage, 0), popup_(popup) {
    SetPositions(CPointF(100.0f, 100.0f), CPointF(100.0f, 100.0f + kSlide));
  }
  ~CGalleryPane() override {
    for (int32_t i = 0; i < controls_.GetCount(); ++i) delete controls_[i];
    controls_.Free();
  }

  gResult Build() override {
    for (int32_t id : {kGlowButton, kOpaqueButton, kTwoButtonButton}) {
      const gResult result = Add(new CLM2Button(), id, nullptr);
      if (result != kResultSuccess) return result;
    }
    gResult result = Add(new CLM2Checkbox(), kCheckbox, nullptr);
    for (int32_t id : kTextButtons) {
      if (result == kResultSuccess) result = Add(new CLM2FreeButton(), id, nullptr);
    }
    if (result == kResultSuccess) result = AddValueControl(new CLM2RadialControl(), kDialTemplate, kDial, 330, 10);
    if (result == kResultSuccess) result = AddValueControl(new CLM2ToggleControl(), kToggleTemplate, kToggle, 330, 110);
    if (result == kResultSuccess) result = AddValueControl(new CLM3RadSelectorControl(), kDialTemplate, kSelector, 392, 10);
    return result;
  }

  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t) override {
    auto* control = dynamic_cast<CLM2Control*>(sender);
    const int32_t control_id = control ? control->GetControlId() : -1;
    switch (id) {
      case MsgMenuItem:
        Log("MENU %lld", static_cast<long long>(data));
        return kResultSuccess;
      case MsgControlChanged:
        Log("VALUE %d %.3f", control_id, static_cast<double>(*MessageDataToPointer<float>(data)));
        return kResultSuccess;
      case MsgCheckboxChanged:
        Log("CHECK %lld", static_cast<long long>(data));
        // The owner shows the new state: cell 1 is the tick.
        if (auto* tick = control ? dynamic_cast<CImWidget*>(control->GetWidget()->FindChildById(CLM2Checkbox::kTickId))
                                 : nullptr)
          tick->SetImageListIndex(data ? 1 : 0, 0, 1);
        return kResultSuccess;
      case MsgControlClick:
      case MsgControlClick2:
        Log("CLICK %d", control_id);
        if (control_id == kGlowButton) return OpenMenuBelow(control->GetWidget());
        if (control_id == kOpaqueButton && popup_) return popup_->ShowPopup(1, 1, 0, this);
        return kResultSuccess;
      default:
        return kResultSuccess;
    }
  }

  gResult OnSlideEnd() override {
    Log("SLID %d", IsOpen());
    return kResultSuccess;
  }

 private:
  gResult Add(CLM2Control* control, int32_t id, const void* argument) {
    if (!control) return kResultCreateObject;
    const gResult result = control->Attach(widget_->FindChildById(id), this, -1, argument);
    if (result != kResultSuccess || controls_.Append(control) != kResultSuccess) {
      delete control;
      return result != kResultSuccess ? result : kResultCreateObject;
    }
    return kResultSuccess;
  }

  // A copy of the template at (x, y) of the pane, known by `id`, with its control. The labels are
  // the fixture's texts of the same ids.
  gResult AddValueControl(CLM2Control* control, int32_t template_id, int32_t id, int32_t x, int32_t y) {
    CWidget* widget = CWidget::NewFromResId(template_id, nullptr, nullptr);
    if (!widget) {
      delete control;
      return kResultResourceNotFound;
    }
    widget->SetId(id);
    widget->SetPosition(x, y, 0);
    const gResult added = widget_->AddChild(widget, 0);
    if (added != kResultSuccess) {
      delete widget;
      delete control;
      return added;
    }
    const int32_t label = id;
    const void* argument = &label;
    if (id == kSelector) argument = &selector_property_;
    const gResult result = control->Attach(widget, this, id, argument);
    if (result != kResultSuccess || controls_.Append(control) != kResultSuccess) {
      delete control;
      return result != kResultSuccess ? result : kResultCreateObject;
    }
    return kResultSuccess;
  }

  gResult OpenMenuBelow(CWidget* button) {
    CGSBBackdrop* root = CGSBBackdrop::GetMain();
    auto* manager = root ? dynamic_cast<CLM2PopupManager*>(root->GetPane(CStartPane::kPopupManager)) : nullptr;
    if (!manager) return kResultSuccess;
    const CRect frame = FrameInWindow(button);
    const gResult opened =
        manager->OpenMenu(kMenuList, 0, CLM2PopupManager::kTopLeft, &disabled_, &checked_, frame.left, frame.bottom + 2, this);
    if (opened == kResultSuccess && manager->GetOpenMenus().GetCount() > 0) {
      const CRect menu = FrameInWindow(manager->GetOpenMenus()[0]->GetWidget());
      Log("OPENED %d %d %d %d", menu.left, menu.top, menu.right, menu.bottom);
    }
    return kResultHandled;
  }

  CLM2Pane* popup_;
  CToolProperty selector_property_{kSelector, CToolProperty::kImageSelector, 2, kTwoRowList, kTwoCellImages};
  int32_t disabled_rows_[1] = {kDisabledRow};
  CIdList disabled_{disabled_rows_, 1};
  int32_t checked_rows_[1] = {kCheckedRow};
  CIdList checked_{checked_rows_, 1};
};

// The root backdrop, which deletes the gallery's panes before its widgets go.
class CGalleryBackdrop : public CGSBBackdrop {
 public:
  ~CGalleryBackdrop() override {
    for (CLM2Pane*& pane : panes) {
      delete pane;
      pane = nullptr;
    }
  }
  std::vector<CLM2Pane*> panes;
};

class CGalleryApp : public CGSBApp {
 public:
  gResult Start(const gCString& command_line) override {
    gResult result = CGSBApp::Start(command_line);
    if (result != kResultSuccess) return result;
    auto* root = dynamic_cast<CGalleryBackdrop*>(CGSBBackdrop::GetMain());
    if (!root) return kResultCreateObject;
    root->SetRolloverEnabled(1);
    auto* popup = new CPopupPane();
    root->panes.push_back(popup);
    result = popup->Create(nullptr, root);
    auto* gallery = new CGalleryPane(popup);
    root->panes.push_back(gallery);
    if (result == kResultSuccess) result = gallery->Create(nullptr, root);
    for (int32_t i = 0; i < 3 && result == kResultSuccess; ++i) {
      auto* pane = new CLM2Pane(kOtherPanes[i], -1, kOtherKinds[i], 0);
      root->panes.push_back(pane);
      result = pane->Create(nullptr, root);
    }
    if (result != kResultSuccess) {
      Log("FAILED %d", result);
      return result;
    }
    if (frames_mode) {
      result = ShowState(gallery, popup);
      if (result != kResultSuccess) return result;
      PrintFrames(root);
      root->Refresh();
      // Closed as quitting does: a close from outside would dismiss the modal pop-up first.
      host::GetMessageQueue().Post(MainNativeWindow(), host::kWmClose, CAppWin::kQuitCloseRequest, 0);
      return kResultSuccess;
    }
    root->Refresh();
    Log("READY %d %d", root->GetWidth(), root->GetHeight());
    return kResultSuccess;
  }

  bool frames_mode = false;
  std::vector<int32_t> frame_ids;
  std::string state = "rest";

 protected:
  CGSBBackbone* NewBackbone() override { return new lmtest::RecordingCore(); }
  CGSBBackdrop* NewBackdrop() override { return new CGalleryBackdrop(); }

 private:
  // The gallery as the end-to-end script leaves it after a step, without fades.
  gResult ShowState(CGalleryPane* gallery, CPopupPane* popup) {
    if (state == "rest") return kResultSuccess;
    if (state == "slid") return gallery->SetOpen(1, 0);
    if (state == "checked") {
      CWidget* box = gallery->GetWidget()->FindChildById(kCheckbox);
      auto* tick = box ? dynamic_cast<CImWidget*>(box->FindChildById(CLM2Checkbox::kTickId)) : nullptr;
      return tick ? tick->SetImageListIndex(1, 0, 0) : kResultResourceNotFound;
    }
    if (state == "popup") return popup->ShowPopup(0, 0, 0, gallery);
    return kResultBadParameter;
  }

  void PrintFrames(CGSBBackdrop* root) {
    for (int32_t id : frame_ids) {
      CWidget* widget = root->FindChildById(id);
      if (!widget) {
        Log("%d -", id);
        continue;
      }
      const CRect frame = FrameInWindow(widget);
      Log("%d %d %d %d %d", id, frame.left, frame.top, frame.right, frame.bottom);
    }
  }
};

CGalleryApp gApplication;

}  // namespace

int main(int argc, char** argv) {
#ifdef LM_PANE_FRAMES
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--state") == 0) {
    gApplication.state = argv[2];
    first = 3;
  }
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: pane_frames [--state rest|slid|checked|popup] <width> <height> <id>...\n");
    return 2;
  }
  const int32_t width = std::atoi(argv[first]);
  const int32_t height = std::atoi(argv[first + 1]);
  for (int i = first + 2; i < argc; ++i) gApplication.frame_ids.push_back(std::atoi(argv[i]));
  gApplication.frames_mode = true;
  host::GetHeadlessWindowSystem().SetMonitor({{0, 0, width, height}, {0, 0, width, height}});
#else
  (void)argc;
  if (!host::InstallDesktopBackend()) {
    std::fprintf(stderr, "panes_e2e_app: no display\n");
    return 1;
  }
#endif
  // Of the program's panes only the pop-up manager.
  InstallPaneFactories();
  const CPaneFactory popups = GetPaneFactory(CStartPane::kPopupManager);
  ClearPaneFactories();
  SetPaneFactory(CStartPane::kPopupManager, popups);
  gApplication.SetResourceFolderName(gCString(u"../test_resources"));
  gApplication.SetSystemResourceName(gCString(u"panes.vrf"));
  gApplication.SetStringTableName(gCString(u"panes.vsf"));
  gApplication.SetSplashResourceName(gCString(u"../Resources/splash.vrf"));
  char* program[] = {argv[0]};
  const int32_t code = WinMainBody(1, program);
  host::ShutdownDesktopBackend();
  return code;
}
