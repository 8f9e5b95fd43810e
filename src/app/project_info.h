#pragma once
// CProjectInfo: the description of one painting: its size, name, project file, modified flag,
// resolution and unit, and for a new painting the tracing-image path (empty for none) and
// optionally the paper of its first layer (not owned: valid while the message that carries the
// record runs; the core's own record keeps it null). Senders fill a record and send its address;
// receivers copy what they keep. Header-only: the canvas reads it when it sets up a painting.

#include <cstdint>

#include "foundation/files/file_ref.h"
#include "foundation/wide_string.h"

class CCanvasInfo;

class CProjectInfo {
 public:
  CProjectInfo() = default;
  // The other fields take their defaults; a null name is the empty name.
  CProjectInfo(int32_t w, int32_t h, const gCString& project_name, const gCString& second, CCanvasInfo* paper_preset)
      : width(w), height(h), name(project_name), tracing_path(second), paper(paper_preset) {}
  virtual ~CProjectInfo() = default;

  int32_t width = 800;
  int32_t height = 600;
  gCString name = gCString(u"%%%");
  gCFRef file_ref;
  int32_t modified = 0;
  // The second text: a picture to trace, from the new-canvas dialog.
  gCString tracing_path;
  float resolution = 72.0f;
  // 0 pixels, 1 inches, 2 millimetres, 3 centimetres.
  int32_t unit = 0;
  CCanvasInfo* paper = nullptr;
};
