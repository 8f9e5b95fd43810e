#pragma once
// The project file (".ptg"): two text lines, a version word and tagged chunks, read back by the
// core (CGSBBackbone::SaveProject and OpenProject, project_file_write.cpp and
// project_file_read.cpp), and the picture export.
//
// Layout: "Oriskel Project file. " CR LF, the application's name CR LF, u32 version, then chunks
// {u32 tag, u64 length, payload} to the end: the canvas record first, the preview pictures, one
// tool record per tool, the single values, every layer entry bottom first (its layer chunk, then
// its property container), then the current layer, the tracing image and its settings, the
// swatches and the renderer flag. Files of the older kind carry "Lumivor" or "Gessobin" as their
// second line and one layer as pictures.

#include <cstdint>

#include "foundation/result.h"

class CCanvas;
class gCFRef;

inline constexpr char kProjectHeaderLine[] = "Oriskel Project file. ";
inline constexpr char kOlderAppLine1[] = "Lumivor";
inline constexpr char kOlderAppLine2[] = "Gessobin";
inline constexpr uint32_t kProjectVersion = 0x00020500;
inline constexpr uint32_t kOpeningProgressString = 3000000261u;
inline constexpr uint32_t kSavingProgressString = 3000000262u;
// The deflate level of the pictures inside a project file.
inline constexpr int32_t kProjectPngLevel = 1;

enum : uint32_t {
  kTagCanvasSize = 0xFF003002,
  kTagColour = 0xFF003003,
  kTagCurrentTool = 0xFF003004,
  kTagOldToolSize = 0xFF003005,
  kTagOldToolStrokeCount = 0xFF003006,
  kTagOldPaperColour = 0xFF003007,
  kTagOldGrainDepth = 0xFF003008,
  kTagOldPaperValue = 0xFF003009,
  kTagOldUnused = 0xFF00300A,
  kTagOldLayerColours = 0xFF00300B,
  kTagOldLayerThickness = 0xFF00300C,
  kTagOldLayerAttribute = 0xFF00300D,
  kTagTracingVisible = 0xFF00300F,
  kTagTracingSetting = 0xFF003010,
  kTagTracingImage = 0xFF003011,
  kTagTracingMode = 0xFF003012,
  kTagThumbnail = 0xFF003081,
  kTagToolSettings = 0xFF003082,
  kTagViewZoom = 0xFF003083,
  kTagViewRotation = 0xFF003084,
  kTagViewOrigin = 0xFF003085,
  kTagLayerEntry = 0xFF003086,
  kTagCurrentLayer = 0xFF00308B,
  kTagPaintValue = 0xFF00308E,
  kTagTracingValue1 = 0xFF003090,
  kTagTracingValue2 = 0xFF003091,
  kTagTracingValue3 = 0xFF003092,
  kTagTracingOffset = 0xFF003093,
  kTagResolution = 0xFF003101,
  kTagUnit = 0xFF003400,
  kTagAuxiliary = 0xFF003500,
  kTagRendererFlag = 0xFF003600,
  kTagStencils = 0xFF003800,
  kTagPicture = 0xFF003B00,
};

// The sides of the thumbnail the preview picture is fitted into.
inline constexpr int32_t kProjectThumbnailSide = 200;

// The tool id an older file's tool index stands for.
int32_t OlderProjectToolId(int32_t index);

// Writes the canvas's flattened picture into the file (asking for one with the picture types
// when none is given), in the type of its extension. 0 also when the user cancels; the open's or
// the canvas's error.
gResult ExportPicture(gCFRef* file, CCanvas* canvas);
