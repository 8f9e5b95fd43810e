#include "tools/cursor_manager.h"

#include "foundation/command_messages.h"

gResult CLM2CursorManager::HandleMessage(uint32_t id, gCCmdTarget*, int64_t data, int32_t set) {
  int32_t* option = id == MsgToolHeadOption ? &tool_head_option_ : id == MsgAltCursorOption ? &alt_paint_cursor_ : nullptr;
  int32_t* value = MessageDataToPointer<int32_t>(data);
  if (!option || !value) return kResultSuccess;
  if (set) {
    *option = *value;
  } else {
    *value = *option;
  }
  return kResultSuccess;
}
