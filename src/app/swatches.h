#pragma once
// The user's saved colours: CSwatchInfo, the swatch list the core keeps, and the swatch-list chunk
// (in project files and swatch files alike) with the swatch file around it.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/base_object.h"
#include "foundation/result.h"
#include "foundation/wide_string.h"

class gCStream;

inline constexpr uint32_t kTagSwatchList = 0xFF00308F;
// The swatch file's header line and the marker before the names (the version follows it).
inline constexpr uint32_t kSwatchFileHeaderString = 3000000058u;
inline constexpr uint32_t kSwatchNameMarkerString = 3000000276u;

class CSwatchInfo : public gCBaseObject {
 public:
  CSwatchInfo() = default;
  ~CSwatchInfo() override = default;

  // The position in the list when exchanged with the panes; -1 appends.
  int32_t index = -1;
  // 0x00RRGGBB.
  uint32_t colour = 0x00FFFFFF;
  // "%%" stands for no name.
  gCString name = gCString(u"%%");
};

// The record MsgSwatch carries.
struct CSwatchRecord {
  int32_t index = -1;
  uint32_t colour = 0x00FFFFFF;
  gCString name;
};

// Owned entries, in display order.
using CSwatchList = CArrayT<CSwatchInfo*>;

void DeleteSwatches(CSwatchList& list);

// The chunk with its header; nothing (0) for a null stream or an empty list. The first write
// error.
gResult WriteSwatchListChunk(gCStream* stream, const CSwatchList& list);
// Replaces the list from the chunk payload at the stream's position, ending by `end` (negative:
// the stream's end). The list is built aside and takes its place only when the payload reads
// whole: 0, kResultInvalidFile for a damaged payload (a count larger than the colours, a name
// that does not end), a read error as it came; the list unchanged on any failure. A stream
// already at its end answers 0 with the list kept.
gResult ReadSwatchList(CSwatchList& list, gCStream* stream, int64_t end = -1);
// The swatch file: the header line, then the chunk. 0 with nothing written for no stream or an
// empty list; kResultCreateObject when the string table has no header text.
gResult ExportSwatchFile(const CSwatchList& list, gCStream* stream);
// 0 with the list replaced; kResultInvalidFile for another header or tag, or a damaged chunk; a
// read error as it came. The list stays as it was on any failure.
gResult ImportSwatchFile(gCStream* stream, CSwatchList& list);
