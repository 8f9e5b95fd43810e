#pragma once
// CLM3SizePreset: a named canvas size (width, height, resolution and unit) that the new-canvas
// dialog offers; one small file per preset, whose file name is the preset's name.
//
// File: the UTF-16 header text (string 3000000279) with the format version "1" and CR LF, then
// the chunks 0xFF003401 width, 0xFF003402 height, 0xFF003101 resolution (floats) and 0xFF003400
// unit (int32); readers skip other tags.

#include <cstdint>

#include "foundation/cmd_target.h"
#include "foundation/files/file_ref.h"
#include "foundation/result.h"
#include "foundation/stream.h"
#include "foundation/wide_string.h"

// The strings of the size presets: the per-user folder, the file extension, the header, the
// default name, the file type's description and the message of a failed save. The first three
// are part of files and paths, the same in every language.
inline constexpr uint32_t kSizePresetFolderString = 3000000277;
inline constexpr uint32_t kSizePresetExtensionString = 3000000278;
inline constexpr uint32_t kSizePresetHeaderString = 3000000279;
inline constexpr uint32_t kSizePresetDefaultNameString = 3000000377;
inline constexpr uint32_t kSizePresetTypeString = 3000000378;
inline constexpr uint32_t kSizePresetSaveFailedString = 3000000379;

class CLM3SizePreset : public gCCmdTarget {
 public:
  // Record tags of the preset file.
  enum : uint32_t {
    kTagWidth = 0xFF003401,
    kTagHeight = 0xFF003402,
    kTagResolution = 0xFF003101,
    kTagUnit = 0xFF003400,
  };
  // Units: 0 pixels, 1 inches, 2 millimetres, 3 centimetres.
  static constexpr int32_t kLastUnit = 3;

  CLM3SizePreset() = default;
  ~CLM3SizePreset() override = default;

  // Reads the referenced file (the open dialog when the reference is empty) into the preset; its
  // name becomes the file's base name. 0; the open's failure; kResultReadWrite for an empty or cut
  // file; kResultBadParameter for another header; kResultInvalidFile for a damaged record. Fields
  // read before a failure keep their values.
  static gResult Load(gCFRef* file, CLM3SizePreset* preset);
  // Asks for a file name in the per-user presets folder and writes the preset there. A cancelled
  // dialog answers 0; other failures are shown to the user and answered 0, except a failure to
  // write the header, which is answered.
  static gResult SaveAs(CLM3SizePreset* preset);
  // Writes the preset file to an open stream: kResultCreateObject when the header text is missing,
  // 0 or the first failing write.
  static gResult Write(CLM3SizePreset* preset, gCStream* stream);
  // Every field set, width, height and resolution finite and positive, a known unit.
  static bool IsComplete(const CLM3SizePreset* preset);

  float width = -1.0f;
  float height = -1.0f;
  float resolution = -1.0f;
  int32_t unit = -1;
  gCString name;
};
