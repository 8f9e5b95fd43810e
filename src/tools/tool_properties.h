#pragma once
// Building the list of tool-settings controls a tool answers MsgGetToolControls with.

#include "tools/tool_base.h"

// Controls more than one tool lists.
inline constexpr int32_t kPressureProperty = static_cast<int32_t>(3000000154u);
// The dry media's one response dial: a different setting in each tool.
inline constexpr int32_t kResponseDialProperty = static_cast<int32_t>(3000000157u);
inline constexpr int32_t kResetToolProperty = static_cast<int32_t>(3000000168u);

// Appends one control; the list owns it afterwards. kResultOutOfMemory when it cannot grow.
inline gResult AppendProperty(CToolPropertyList* list, int32_t name_id, int32_t kind, int32_t count = 0,
                              int32_t first_id = 0, int32_t last_id = 0) {
  CToolProperty* p = new CToolProperty(name_id, kind, count, first_id, last_id);
  if (list->Append(p) != kResultSuccess) {
    delete p;
    return kResultOutOfMemory;
  }
  return kResultSuccess;
}
