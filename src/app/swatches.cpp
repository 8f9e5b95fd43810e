/*
 * Saves and loads a list of named colours, either as a bare chunk inside a larger stream or as a
 * file with a header line around that chunk. The payload is a count, the colours, a marker with a
 * version number, and one zero-ended UTF-16 name for each colour. Export and import add and check
 * the header and leave the payload to the chunk writer and ReadSwatchList. Reading builds a
 * separate list and swaps it in at the end, so a failed read leaves the caller's list as it was.
 * The lists own their entries through plain pointers, which DeleteSwatches frees.
 */
#include "app/swatches.h"

#include <algorithm>

#include "app/core_texts.h"
#include "foundation/chunk.h"
#include "foundation/chunk_writer.h"
#include "foundation/files/mem_file.h"
#include "foundation/stream.h"

namespace {

// The version the writer puts after the name marker; names are read from version 2 on.
constexpr int32_t kSwatchListVersion = 2;

// Writes no terminator: the exported header is followed by CR LF instead, and WriteZeroEnded adds
// the zero for names.
gResult WriteUnits(gCStream* stream, const gCString& text) {
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    const gResult result = stream->WriteUShort(text.GetChar(i));
    if (result != kResultSuccess) return result;
  }
  return kResultSuccess;
}

// The text and its 16-bit zero.
gResult WriteZeroEnded(gCStream* stream, const gCString& text) {
  const gResult result = WriteUnits(stream, text);
  return result == kResultSuccess ? stream->WriteUShort(0) : result;
}

gCString MarkerText() { return CoreText(kSwatchNameMarkerString); }

// One UTF-16 line up to CR, LF or a zero unit (which is consumed, as is the LF of a CR LF), ending
// by `end`. 16 (kResultReadWrite) when no unit is left, else 0 or the stream's error.
gResult ReadUnitLine(gCStream* stream, int64_t end, gCString& text) {
  text = gCString();
  // A unit takes two bytes, so a single odd byte before `end` counts as no unit left.
  if (stream->GetPosition() + 2 > end) return kResultReadWrite;
  while (stream->GetPosition() + 2 <= end) {
    uint16_t unit = 0;
    gResult result = stream->ReadUShort(unit);
    if (result != kResultSuccess) return result;
    if (unit == 0 || unit == u'\n') return kResultSuccess;
    if (unit == u'\r') {
      if (stream->GetPosition() + 2 <= end) {
        const int64_t at = stream->GetPosition();
        result = stream->ReadUShort(unit);
        if (result != kResultSuccess) return result;
        // A lone CR also ends a line; the unit after it belongs to the next line, so the position
        // goes back.
        if (unit != u'\n') return stream->Seek(at);
      }
      return kResultSuccess;
    }
    result = text.AppendChar(static_cast<char16_t>(unit));
    if (result != kResultSuccess) return result;
  }
  // The data ran out after at least one unit was read: what was gathered counts as a complete
  // line, which allows a last name without its zero.
  return kResultSuccess;
}

}  // namespace

// Free is not relied on to delete what the pointers refer to, so the entries go first.
void DeleteSwatches(CSwatchList& list) {
  for (int32_t i = 0; i < list.GetCount(); ++i) delete list[i];
  list.Free();
}

// The payload is built in memory first, because the chunk call needs its size and an error on the
// way then leaves the target stream untouched.
gResult WriteSwatchListChunk(gCStream* stream, const CSwatchList& list) {
  if (!stream || list.GetCount() == 0) return kResultSuccess;
  gCMemFile payload;
  gResult result = payload.WriteUInt(static_cast<uint32_t>(list.GetCount()));
  for (int32_t i = 0; i < list.GetCount() && result == kResultSuccess; ++i) {
    // A null entry is written as white, so the number of colours still matches the count.
    result = payload.WriteUInt(list[i] ? list[i]->colour : 0x00FFFFFFu);
  }
  if (result == kResultSuccess) {
    // Marker and version form one string, so version 2 reads as the marker text with "2" at its
    // end.
    gCString marker = MarkerText();
    gCString version;
    result = version.SetInt(kSwatchListVersion);
    if (result == kResultSuccess) result = marker.Append(version);
    if (result == kResultSuccess) result = WriteZeroEnded(&payload, marker);
  }
  for (int32_t i = 0; i < list.GetCount() && result == kResultSuccess; ++i) {
    const bool named = list[i] && !list[i]->name.IsEmpty();
    // An unnamed entry still writes a line; names are matched to colours by position alone.
    result = WriteZeroEnded(&payload, named ? list[i]->name : gCString(u"%%"));
  }
  if (result != kResultSuccess) return result;
  // The chunk call takes a 32-bit signed size, so the limit is tested before the cast.
  if (payload.GetSize() > INT32_MAX) return kResultBadParameter;
  return WriteChunkData(stream, kTagSwatchList, payload.GetData(), static_cast<int32_t>(payload.GetSize()));
}

gResult ReadSwatchList(CSwatchList& list, gCStream* stream, int64_t end) {
  if (!stream || stream->IsAtEnd()) return kResultSuccess;
  const int64_t length = stream->GetLength();
  // A negative `end` means the whole stream, and one beyond the stream is pulled back to its
  // length.
  end = end < 0 ? length : std::min(end, length);
  const int64_t start = stream->GetPosition();
  uint32_t count = 0;
  if (start + 4 > end) return kResultInvalidFile;
  gResult result = stream->ReadUInt(count);
  if (result != kResultSuccess) return result;

  // The names follow a marker after the colours; the older form has none. 64 bits: a count from
  // the file must not wrap the offset.
  int32_t version = 1;
  // The count takes 4 bytes and each colour 4 more: with start 100 and 3 colours the names begin
  // at 116.
  const int64_t names_at = start + 4 + 4 * static_cast<int64_t>(count);
  // Every colour the count promises must be there: a shorter payload is a damaged one.
  if (names_at > end) return kResultInvalidFile;
  // Bytes remain after the colours, so look ahead for the marker. Failing to find or read one is
  // no error; the version just stays 1 and no names are read.
  if (end - start > names_at - start) {
    result = stream->Seek(names_at);
    if (result != kResultSuccess) return result;
    gCString line;
    if (ReadUnitLine(stream, end, line) == kResultSuccess) {
      line.Trim(gCString(u"\t \n\r"));
      const gCString marker = MarkerText();
      // Strictly longer than the marker, so that at least one character is left to be the version.
      if (line.GetLength() > marker.GetLength() && line.Left(marker.GetLength()) == marker) {
        version = line.Right(line.GetLength() - marker.GetLength()).ToInt();
      }
    }
  }
  result = stream->Seek(start + 4);
  if (result != kResultSuccess) return result;

  CSwatchList staged;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t colour = 0;
    result = stream->ReadUInt(colour);
    if (result != kResultSuccess) break;
    // The swatch belongs to this loop until Append succeeds, then to the staged list; that is why
    // only the append failure deletes it by hand.
    auto* swatch = new CSwatchInfo();
    if (!swatch) {
      result = kResultCreateObject;
      break;
    }
    swatch->colour = colour;
    result = staged.Append(swatch);
    if (result != kResultSuccess) {
      delete swatch;
      break;
    }
  }
  // The colours have just been read, so the stream stands at the marker line again. The first line
  // read here is that marker and is dropped.
  if (result == kResultSuccess && version > 1) {
    gCString line;
    result = ReadUnitLine(stream, end, line);
    for (uint32_t i = 0; i < count && result == kResultSuccess; ++i) {
      result = ReadUnitLine(stream, end, line);
      if (result == kResultReadWrite) {
        // The names end with the data.
        result = kResultSuccess;
        // Entries without a line keep the default "%%" name.
        break;
      }
      if (result == kResultSuccess && static_cast<int32_t>(i) < staged.GetCount()) result = staged[i]->name.Set(line);
    }
    if (result == kResultReadWrite) result = kResultSuccess;
  }
  if (result != kResultSuccess) {
    DeleteSwatches(staged);
    return result;
  }
  // Nothing can fail from here on, so the old entries may be deleted before the staged list takes
  // over.
  DeleteSwatches(list);
  list = std::move(staged);
  return kResultSuccess;
}

gResult ExportSwatchFile(const CSwatchList& list, gCStream* stream) {
  if (!stream || list.GetCount() == 0) return kResultSuccess;
  gResult result = stream->Rewind();
  if (result != kResultSuccess) return result;
  const gCString header = CoreText(kSwatchFileHeaderString);
  // Tested before the first write, so a missing header text does not leave a half-written file.
  if (IsMissingText(header)) return kResultCreateObject;
  return gCChunkWriter(stream)
      .Then([&] { return WriteUnits(stream, header); })
      .PutUShort(u'\r')
      .PutUShort(u'\n')
      .Then([&] { return WriteSwatchListChunk(stream, list); })
      .Result();
}

gResult ImportSwatchFile(gCStream* stream, CSwatchList& list) {
  if (!stream) return kResultSuccess;
  gResult result = stream->Rewind();
  if (result != kResultSuccess) return result;
  const int64_t length = stream->GetLength();
  gCString line;
  result = ReadUnitLine(stream, length, line);
  if (result != kResultSuccess) return result;
  const gCString header = CoreText(kSwatchFileHeaderString);
  // The line must equal the header exactly; the CR LF after it was consumed by ReadUnitLine.
  if (IsMissingText(header) || !(line == header)) return kResultInvalidFile;
  uint32_t tag = 0;
  uint64_t payload = 0;
  result = stream->ReadUInt(tag);
  if (result == kResultSuccess) result = stream->ReadUInt64(payload);
  // A file that stops inside the tag or size is a damaged file, not a read error.
  if (result != kResultSuccess) return result == kResultReadWrite ? kResultInvalidFile : result;
  if (tag != kTagSwatchList) return kResultInvalidFile;
  const int64_t start = stream->GetPosition();
  // A chunk without even its count holds no list.
  if (payload < 4 || payload > static_cast<uint64_t>(length - start)) return kResultInvalidFile;
  // The payload size becomes an absolute end, so bytes after the chunk are ignored. The minimum of
  // 4 checked above also matters because ReadSwatchList answers success for a stream at its end.
  return ReadSwatchList(list, stream, start + static_cast<int64_t>(payload));
}
