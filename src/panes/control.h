#pragma once
// CLM2Control: the base of the controls a pane attaches to widgets of its tree. A control installs
// the widget's callbacks, animates its look and tells its owner (the pane, or a menu) what
// happened by command messages with itself as the sender. The pane owns and deletes its controls;
// the widget, and the animation steps stored in it, belong to the widget tree.

#include <cstdint>

#include "foundation/resources/resource_object.h"
#include "widgets/widget.h"

class CLM2Control : public gCResourceObject {
 public:
  // Kind codes.
  enum : int32_t { kCheckbox = 0, kButton = 1, kTextButton = 3, kTextEdit = 4, kDial = 5, kToggle = 6, kSelector = 8 };
  // The look: following the pointer, held in the hover look, held in the normal look.
  enum : int32_t { kTrackHover = 0, kHeldHover = 1, kHeldNormal = 2 };

  explicit CLM2Control(int32_t kind) : kind_(kind) {}
  // Takes back the callbacks it set, so that the widget calls no deleted control. The widget must
  // still exist: an owner deletes its controls before their widgets.
  ~CLM2Control() override;
  CLM2Control(const CLM2Control&) = delete;
  CLM2Control& operator=(const CLM2Control&) = delete;

  // Binds the widget and the owner (22 for either missing), the id (-1: the widget's resource
  // id), then answers Build.
  gResult Attach(CWidget* widget, gCCmdTarget* owner, int32_t id, const void* build_argument);
  // OnMessage's answer, 2 given back as 0.
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;

  virtual gResult Build(const void*) { return kResultSuccess; }
  // Rebuilds the images of the control's looks.
  virtual gResult RenderStates(int32_t) { return kResultSuccess; }
  // Back to the normal look at once, and to following the pointer.
  virtual gResult ResetNormal() { return kResultSuccess; }
  virtual gResult Refit(int32_t) { return kResultSuccess; }
  // Holds the hover look (on) or the normal look (off).
  virtual gResult Highlight(int32_t, int32_t, int32_t) { return kResultSuccess; }
  // Ends a held look: the control follows the pointer again.
  virtual gResult StopAnimation() { return kResultSuccess; }
  virtual gResult Enable(int32_t, int32_t, int32_t) { return kResultSuccess; }
  virtual int32_t IsEnabled() { return 1; }
  virtual gResult OnMessage(uint32_t, gCCmdTarget*, int64_t, int32_t) { return kResultSuccess; }

  int32_t GetKind() const { return kind_; }
  int32_t GetControlId() const { return control_id_; }
  gCCmdTarget* GetOwner() const { return owner_; }
  CWidget* GetWidget() const { return widget_; }
  int32_t GetHighlightMode() const { return highlight_mode_; }

 protected:
  // A set message to the owner with this control as sender; 0 without an owner.
  gResult Notify(uint32_t id, int64_t data);
  // Set a callback on the widget with this control as user data, taken back by the destructor.
  void HookPress(int32_t index, CWidgetPointCallback function);
  void HookHeartbeat(CWidgetHeartbeatCallback function);
  // Sets the label child's text to the string whose id is the widget's resource id, unless that
  // string is missing ("%%..."); the label's error.
  gResult LabelFromResourceId(int32_t label_id);

  int32_t kind_;
  int32_t control_id_ = -1;
  gCCmdTarget* owner_ = nullptr;
  CWidget* widget_ = nullptr;
  int32_t highlight_mode_ = kTrackHover;

 private:
  struct CHook {
    int32_t index;
    CWidgetCallbackFn function;
  };
  static constexpr int32_t kMaxHooks = 4;
  CHook hooks_[kMaxHooks] = {};
  int32_t hook_count_ = 0;
  void Remember(int32_t index, CWidgetCallbackFn function);
};
