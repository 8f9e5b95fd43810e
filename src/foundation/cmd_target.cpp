/*
 * Routes commands and queries synchronously to one of two receivers held in file-level pointers.
 * The send and query methods differ only in the pointer they pick and the set flag Deliver passes
 * to the receiver's virtual HandleMessage.
 */
#include "foundation/cmd_target.h"

namespace {

// Written on the user-interface thread only.
gCCmdTarget* gBackdropTarget = nullptr;
gCCmdTarget* gCoreTarget = nullptr;

// Success can also mean that no receiver is registered, so a query's caller needs a starting value
// in its variable.
gResult Deliver(gCCmdTarget* target, uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  return target ? target->HandleMessage(id, sender, data, set) : kResultSuccess;
}

}  // namespace

gResult gCCmdTarget::HandleNotification(uint32_t, gCCmdTarget*, int64_t) { return kResultSuccess; }

gResult gCCmdTarget::SendToBackdrop(uint32_t id, gCCmdTarget* sender, int64_t data) {
  return Deliver(gBackdropTarget, id, sender, data, 1);
}

gResult gCCmdTarget::SendToCore(uint32_t id, gCCmdTarget* sender, int64_t data) {
  return Deliver(gCoreTarget, id, sender, data, 1);
}

gResult gCCmdTarget::QueryBackdrop(uint32_t id, gCCmdTarget* sender, int64_t data) {
  return Deliver(gBackdropTarget, id, sender, data, 0);
}

gResult gCCmdTarget::QueryCore(uint32_t id, gCCmdTarget* sender, int64_t data) {
  return Deliver(gCoreTarget, id, sender, data, 0);
}

gResult gCCmdTarget::HandleMessage(uint32_t, gCCmdTarget*, int64_t, int32_t) { return kResultSuccess; }

// Unregister a receiver before destroying it, or the next Deliver calls through a dangling
// pointer.
void gCCmdTarget::SetBackdropTarget(gCCmdTarget* target) { gBackdropTarget = target; }
void gCCmdTarget::SetCoreTarget(gCCmdTarget* target) { gCoreTarget = target; }
gCCmdTarget* gCCmdTarget::GetBackdropTarget() { return gBackdropTarget; }
gCCmdTarget* gCCmdTarget::GetCoreTarget() { return gCoreTarget; }
