#pragma once
// CProjectInfo: the description of a new or opened painting: its size, name, tracing-image path
// (empty for none), resolution and unit, and optionally the paper of its first layer (not owned).
// Header-only: the canvas reads it by value when it sets up a new painting.

#include <cstdint>

#include "foundation/wide_string.h"

class CCanvasInfo;

class CProjectInfo {
 public:
  CProjectInfo() = default;
  CProjectInfo(int32_t w, int32_t h, const gCString& project_name, const gCString& second, int32_t extra)
      : width(w), height(h), name(project_name), second_text(second), extra_value(extra) {}
  virtual ~CProjectInfo() = default;

  int32_t width = 0;
  int32_t height = 0;
  gCString name;
  gCString tracing_path;
  float resolution = 72.0f;
  int32_t unit = 0;
  gCString second_text;
  int32_t extra_value = 0;
  CCanvasInfo* paper = nullptr;
};
