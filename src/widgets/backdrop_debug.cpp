// The developer's entry into the widget inspector: Control and Shift with a held click flash the
// widget under the mouse; Alt at release opens the inspector on it.

#include <chrono>
#include <thread>

#include "host/clock.h"
#include "host/host.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"
#include "widgets/debug_info_widget.h"

namespace {

constexpr uint32_t kFlashDark = 0xFF404030u, kFlashLight = 0xFFA0A0B8u;

void ShowMessage(const char16_t* text) { host::GetBackend().MessageBox(nullptr, text, u"Message", 0); }

// Whether the inspector is up already.
bool HasDebugWidget(CWidget* widget) {
  for (int32_t i = 0; i < widget->GetChildCount(); ++i) {
    CWidget* child = widget->GetChild(i);
    if (child->GetId() == CDebugInfoWidget::kId && child->GetName() == gCString(CDebugInfoWidget::kName)) {
      return true;
    }
    if (HasDebugWidget(child)) return true;
  }
  return false;
}

}  // namespace

int32_t CBackdrop::ShowDebugInfo() {
  CAppBase* app = CAppBase::GetApp();
  if (!app) return kResultHandled;
  if (!app->IsControlDown() || !app->IsShiftDown()) return kResultSuccess;
  if (!rollover_enabled_ || !app->IsActive()) {
    ShowMessage(
        u"To use this feature, WidgetRollover MUST be enabled in the CBackdrop,and the CAppBase heartbeat must be "
        u"beating.");
    return kResultHandled;
  }
  CWidget* target = rollover_widget_;
  if (!target) return kResultHandled;
  if (HasDebugWidget(this)) return kResultSuccess;

  CRect frame = target->GetFrame();
  target->RectFromParent(frame);
  target->LocalToRootRect(frame);
  auto* flash = new CCoWidget;
  if (!flash) {
    ShowMessage(u"Couldn't create Flash widget");
    return kResultHandled;
  }
  flash->SetSize(frame.Width(), frame.Height(), 1);
  flash->SetPositionPoint(frame.TopLeft(), 1);
  flash->SetVisible(1, 1);
  flash->SetColour(kFlashDark, 1);
  flash->SetOpaqueBlit(1);
  if (AddChild(flash, 1) != kResultSuccess) {
    if (IndexOfChild(flash) < 0) delete flash;
    ShowMessage(u"Couldn't add Flash widget");
    return kResultHandled;
  }
  // The flash blinks while the button is held. Each turn runs one application tick (so the
  // clock and the window's events move on, as in the other press loops) and rests a little.
  uint32_t last = host::GetClock().Milliseconds();
  bool light = false;
  while (app->IsPrimaryButtonHeld()) {
    const uint32_t now = host::GetClock().Milliseconds();
    if (now - last >= 250) {
      last = now;
      light = !light;
      flash->SetColour(light ? kFlashLight : kFlashDark, 1);
    }
    app->TickOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  DeleteChild(flash, 1);
  if (!app->IsAltDown()) return kResultHandled;
  // A tick may have taken the widget away meanwhile.
  if (target != this && !target->IsDescendantOf(this)) return kResultHandled;
  OpenInspector(target);
  return kResultHandled;
}

void CBackdrop::OpenInspector(CWidget* widget) {
  auto* info = new CDebugInfoWidget;
  if (!info) {
    ShowMessage(u"Couldn't create pInfoBack widget");
    return;
  }
  info->SetFillColour(0xFFA0A0B8u, 1, 1);
  // Centred first, so that the panel takes its size (and makes its picture) as it is added.
  info->GetLayout()->xcnt = 1;
  info->GetLayout()->ycnt = 1;
  info->SetSize(600, 450, 1);
  info->SetVisible(1, 1);
  info->SetOpaqueBlit(1);
  if (AddChild(info, 1) != kResultSuccess) {
    if (IndexOfChild(info) < 0) {
      delete info;
    } else {
      DeleteChild(info, 1);
    }
    ShowMessage(u"Couldn't add pInfoBack widget");
    return;
  }
  if (info->Setup(widget) != kResultSuccess || PushModal(info) != kResultSuccess) {
    DeleteChild(info, 1);
    ShowMessage(u"Couldn't setup information about widget");
    return;
  }
  info->Refresh();
}
