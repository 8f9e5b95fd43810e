#pragma once
// CCanvasInfo: the paper of a paint layer (colour, strength, grain texture and grain values), as a
// paper preset file stores it and as the description of a new painting carries it. A layer takes
// one with CLayer::ApplyCanvasInfo and fills one with CLayer::PaperSettings.
//
// Preset file: the UTF-16 header text (string 3000000053) and CR LF, then chunks of tag 0
// version, 1 name, 2 texture path (UTF-16 and CR LF), 3 colour, 4 opacity, 5..9 the grain scale,
// paper value, grain depth, paper gloss and second attribute (floats); readers skip other tags.

#include <cstdint>

#include "foundation/cmd_target.h"
#include "foundation/result.h"
#include "foundation/stream.h"
#include "foundation/wide_string.h"

class CImage;
class CImage8;
class gCFRef;

// The string ids the presets use: the header line, the paper folder and the folder that holds
// the shipped textures. These texts are part of files and paths, the same in every language.
inline constexpr uint32_t kPaperPresetHeaderString = 3000000053;
inline constexpr uint32_t kPaperFolderString = 3000000051;
inline constexpr uint32_t kPaperTextureFolderString = 3000000059;

class CCanvasInfo {
 public:
  // Record tags of the preset file.
  enum : uint32_t {
    kTagVersion = 0,
    kTagName = 1,
    kTagTexturePath = 2,
    kTagPaperColour = 3,
    kTagPaperOpacity = 4,
    kTagGrainScale = 5,
    kTagPaperValue = 6,
    kTagGrainDepth = 7,
    kTagPaperGloss = 8,
    kTagPaperSecondAttribute = 9,
  };

  // The grain a new painting starts on: the name of the default texture image.
  static constexpr const char16_t* kDefaultTexture = u"PP_FinePaper";

  CCanvasInfo() = default;
  CCanvasInfo(const CCanvasInfo&) = delete;
  CCanvasInfo& operator=(const CCanvasInfo&) = delete;
  virtual ~CCanvasInfo() = default;

  // Makes the target a copy of the source, texts and values alike; answers the target.
  static CCanvasInfo* CopyFrom(CCanvasInfo* target, const CCanvasInfo* source);
  // Reads a preset file from the stream's start. 0; kResultBadParameter for a null stream or
  // another header; kResultInvalidFile for a damaged record; the stream's own code for a failed
  // read. Fields read before a failure keep their new values.
  static gResult Read(gCStream* stream, CCanvasInfo* info);
  // The payload of one record of `length` bytes at the stream's position; unknown tags read
  // nothing. kResultInvalidFile when the payload is too short for the tag's value.
  static gResult ReadTag(uint32_t tag, CCanvasInfo* info, gCStream* stream, int64_t length);
  // Writes a whole preset file from the stream's start. kResultBadParameter for a null stream,
  // kResultCreateObject (nothing written) when the header text is missing from the string tables,
  // else the first failing write.
  static gResult Write(CCanvasInfo* info, gCStream* stream);
  // Write into the referenced file (the save dialog asks when the reference is empty), through a
  // temporary file so that a failed save keeps the old one.
  static gResult SaveToFile(CCanvasInfo* info, gCFRef* file);
  // The texture as a new 32-bit picture (the caller owns it): the texture path tried as a name in
  // the system resource file, then as a file, then by its file name in the texture folder; with
  // no path, the grain image in grey. Null when there is none.
  static CImage* LoadPaperTexture(CCanvasInfo* info);
  // The texture as a new 8-bit grain picture (the caller owns it), or null: the layer then keeps
  // its current texture.
  static CImage8* GetPaperGrain(CCanvasInfo* info);

  gCString name;
  gCString texturePath;
  uint32_t paperColour = 0xFFFFFFFA;
  int32_t paperOpacity = 255;
  float grainScale = 0.5f;
  float paperValue = 0.0f;
  float grainDepth = 0.5f;
  float paperGloss = 0.3f;
  float paperSecondAttribute = 0.0f;
  // Borrowed, never deleted by the record; used when there is no texture path.
  CImage8* grainImage = nullptr;
  int32_t version = 1;
  // While set, a layer that takes the record's grain announces no new texture.
  int32_t applyQuietly = 0;
};

// MsgLayerPaperSettings carries its record in the sender argument.
inline gCCmdTarget* CanvasInfoAsSender(CCanvasInfo* info) { return reinterpret_cast<gCCmdTarget*>(info); }
inline CCanvasInfo* CanvasInfoFromSender(gCCmdTarget* sender) { return reinterpret_cast<CCanvasInfo*>(sender); }
