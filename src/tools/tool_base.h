#pragma once
// CToolBase: the base of every tool the user holds over the canvas. Each tool answers its type
// identifier (4900 to 4915).

#include <cstdint>

#include "foundation/cmd_target.h"

class CToolBase : public gCCmdTarget {
 public:
  explicit CToolBase(int32_t tool_id) : tool_id_(tool_id) {}
  ~CToolBase() override = default;

  virtual int32_t GetToolId() const { return tool_id_; }

 protected:
  int32_t tool_id_;
};
