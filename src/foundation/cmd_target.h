#pragma once
// gCCmdTarget: an object that sends command messages and queries to the two process-wide receivers
// (the root backdrop and the application's core) and handles those sent to it.

#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/result.h"

class gCCmdTarget : public gCBaseObject {
 public:
  ~gCCmdTarget() override = default;

  // The defaults answer 0: nothing handled, nothing failed.
  virtual gResult HandleNotification(uint32_t code, gCCmdTarget* sender, int64_t data);
  // Commands (set flag 1) and queries (set flag 0) to the registered receivers. Without a receiver
  // they answer 0 and leave the data alone. Any target reaches the same two receivers.
  virtual gResult SendToBackdrop(uint32_t id, gCCmdTarget* sender, int64_t data);
  virtual gResult SendToCore(uint32_t id, gCCmdTarget* sender, int64_t data);
  virtual gResult QueryBackdrop(uint32_t id, gCCmdTarget* sender, int64_t data);
  virtual gResult QueryCore(uint32_t id, gCCmdTarget* sender, int64_t data);
  virtual gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set);

  // Receivers are not owned; null unregisters.
  static void SetBackdropTarget(gCCmdTarget* target);
  static void SetCoreTarget(gCCmdTarget* target);
  static gCCmdTarget* GetBackdropTarget();
  static gCCmdTarget* GetCoreTarget();
};

// Message data that points at a record or at the variable a query fills carries the whole pointer.
inline int64_t PointerToMessageData(const void* pointer) {
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer));
}
template <class T>
T* MessageDataToPointer(int64_t data) {
  return reinterpret_cast<T*>(static_cast<intptr_t>(data));
}
