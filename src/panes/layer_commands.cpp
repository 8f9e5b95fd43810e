/*
 * Turns layer command values into messages to the core and works out which commands a layer has to
 * refuse. RunLayerCommand picks the action by value; simple ones send a message straight away,
 * while the helpers above it cover those needing an index pair, two messages in order or another
 * pane. Failures of the add and paper helpers pass through Report, which tells the user and
 * settles the result. DisabledLayerCommands changes no layer: it queries the core and appends to
 * the caller's list.
 */
#include "panes/layer_commands.h"

#include <algorithm>

#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "paint/layers/layer_base.h"
#include "paint/layers/layer_messages.h"
#include "platform/app_base.h"

namespace {

constexpr uint32_t kNoLayerAddedText = 3000000064u;
constexpr uint32_t kPaperFailedText = 3000000068u;

// Returns the same error with or without an application to show the box, so callers can return its
// result directly.
gResult Report(uint32_t text_id) {
  if (CAppBase* app = CAppBase::GetApp()) {
    gCString text;
    app->ShowMessageBox(kResultCreateObject, app->GetString(text, text_id, 0));
  }
  return kResultCreateObject;
}

gResult ShowPaperSettings(int32_t layer) {
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  CBackdropPane* paper = root ? root->GetPane(CStartPane::kPaperControls) : nullptr;
  gCCmdTarget* stack = root ? root->GetPane(CStartPane::kLayerStack) : nullptr;
  // The stack may be null here; only a missing paper pane or a failed popup is reported.
  if (!paper || paper->ShowPopup(1, 1, layer, stack) != kResultSuccess) return Report(kPaperFailedText);
  return kResultSuccess;
}

gResult AddLayer(gCCmdTarget* sender) {
  if (sender->SendToCore(MsgAddLayer, sender, 0) != kResultSuccess) return Report(kNoLayerAddedText);
  return sender->SendToCore(MsgRedrawCanvas, sender, 0);
}

gResult AddLayerBelow(gCCmdTarget* sender, int32_t layer) {
  // The layer below becomes current before the add is sent: layer 3 makes 2 current, and layer 0
  // stays at 0.
  int32_t below = std::max(layer - 1, 0);
  gResult result = sender->SendToCore(MsgCurrentLayer, sender, PointerToMessageData(&below));
  if (result == kResultSuccess) result = sender->SendToCore(MsgAddLayer, sender, 0);
  return result == kResultSuccess ? kResultSuccess : Report(kNoLayerAddedText);
}

gResult SendPair(gCCmdTarget* sender, uint32_t id, int32_t first, int32_t second) {
  // The record lives in this frame, so the pointer sent is good only until the call returns.
  CLayerPairRecord pair{first, second};
  return sender->SendToCore(id, sender, PointerToMessageData(&pair));
}

int32_t Ask(gCCmdTarget* asker, uint32_t id) {
  // A query that writes nothing leaves the answer 0.
  int32_t value = 0;
  asker->QueryCore(id, asker, PointerToMessageData(&value));
  return value;
}

}  // namespace

bool IsLayerCommand(int32_t value) {
  // This list and the switch in RunLayerCommand hold the same values; a command added to one has
  // to go into the other.
  static constexpr int32_t kCommands[] = {kLayerCommandDelete, kLayerCommandDuplicate, kLayerCommandMergeDown,
                                          kLayerCommandFlatten, kLayerCommandPaper,    kLayerCommandNew,
                                          kLayerCommandClear,   kLayerCommandNewBelow};
  return std::find(std::begin(kCommands), std::end(kCommands), value) != std::end(kCommands);
}

gResult RunLayerCommand(gCCmdTarget* sender, int32_t value, int32_t layer) {
  if (!sender) return kResultBadParameter;
  switch (value) {
    case kLayerCommandDelete:
      return sender->SendToCore(MsgDeleteLayer, sender, layer);
    case kLayerCommandDuplicate:
      // Layer 2 sends the pair 2, 3; merge down below sends 2, 1.
      return SendPair(sender, MsgDuplicateLayer, layer, layer + 1);
    case kLayerCommandMergeDown:
      return layer > 0 ? SendPair(sender, MsgMergeLayers, layer, layer - 1) : kResultHandled;
    case kLayerCommandFlatten:
      return sender->SendToCore(MsgFlattenLayers, sender, 0);
    case kLayerCommandPaper:
      return ShowPaperSettings(layer);
    case kLayerCommandNew:
      return AddLayer(sender);
    case kLayerCommandClear:
      return sender->SendToCore(MsgClearLayer, sender, layer);
    case kLayerCommandNewBelow:
      return AddLayerBelow(sender, layer);
    default:
      return kResultBadParameter;
  }
}

void DisabledLayerCommands(gCCmdTarget* asker, int32_t layer, int32_t mode, CArrayT<int32_t>* disabled) {
  if (!asker || !disabled) return;
  CLayerGroupRecord info;
  info.word = layer;
  asker->QueryCore(MsgGetLayerInfo, asker, PointerToMessageData(&info));
  const int32_t count = Ask(asker, MsgGetLayerCount);
  CLayerIndexRecord can_delete;
  can_delete.index = layer;
  asker->QueryCore(MsgCanDeleteLayer, asker, PointerToMessageData(&can_delete));
  auto disable_if = [disabled](bool off, int32_t value) {
    if (off) disabled->Append(value);
  };
  if (mode == 1) {
    CLayerIndexRecord visible;
    visible.index = layer;
    asker->QueryCore(MsgLayerVisible, asker, PointerToMessageData(&visible));
    CCountGroupLayersRecord members{layer, 1, 0, 0};
    asker->QueryCore(MsgCountGroupLayers, asker, PointerToMessageData(&members));
    // Exactly one of the two rows is refused: hiding a hidden group or showing a visible one.
    disable_if(visible.number == 0.0f, kLayerCommandHideGroup);
    disable_if(visible.number != 0.0f, kLayerCommandShowGroup);
    disable_if(can_delete.value != 1, kLayerCommandDeleteGroup);
    disable_if(members.count < 1, kLayerCommandMergeGroup);
    disable_if(members.count < 1, kLayerCommandTransformGroup);
    return;
  }
  CLayerGroupRecord below;
  below.word = layer - 1;
  // A query that fails leaves the layer below counted as a paint layer.
  below.kind = kLayerKindPaint;
  if (layer > 0) asker->QueryCore(MsgGetLayerInfo, asker, PointerToMessageData(&below));
  // Layer 0 cannot be deleted or merged down, whatever the queries answered.
  disable_if(!(layer > 0 && count >= 2 && can_delete.value == 1), kLayerCommandDelete);
  disable_if(!(layer > 0 && below.kind == kLayerKindPaint), kLayerCommandMergeDown);
  disable_if(count < 2, kLayerCommandFlatten);
  // Clear is offered only on the current layer.
  disable_if(Ask(asker, MsgCurrentLayer) != layer, kLayerCommandClear);
  disable_if(info.head < 0, kLayerCommandClose);
}
