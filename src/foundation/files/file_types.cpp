/*
 * Describes file types by id, from a fixed table and from three lists built out of the installed
 * picture codecs. SetCodecTable must come before BuildFileTypeRegistry, which turns the codec
 * table into decoder, encoder and both-ways entries. A codec's id is its list's base plus its
 * position, so a rebuild from another table can give the same id to another codec. Lookups by id
 * go straight to a row or position, while those by name or extension compare normalized texts and
 * take the first match. The table pointer and the lists are shared by the whole program.
 */
#include "foundation/files/file_types.h"

namespace {

// The position of a row is its type id, so the order must follow the enum in the header. A missing
// row would still compile: later ids would shift by one and the last row would hold null texts.
const CStaticFileType kStaticTypes[kFileTypeCount + 1] = {
    {u"", u"", kTypeCodeUnknown},
    {u"All Files (*.*)", u".*", kTypeCodeUnknown},
    {u"", u"", 0},
    {u"All Image Files.", u"", FourCharCode("JPEG")},
    {u"All Image Files.", u"", FourCharCode("JPEG")},
    {u"All Image Files.", u"", FourCharCode("JPEG")},
    {u"", u"", 0},
    {u"Image Files Flag.", u"", 0},
    {u"Photoshop PSD (*.psd)", u".psd", FourCharCode("8BPS")},
    {u"Last Image File Flag.", u"", 0},
    {u"Text Files Flag", u"", 0},
    {u"Text File (*.txt)", u".txt", FourCharCode("TEXT")},
    {u"Header File (*.h)", u".h", FourCharCode("TEXT")},
    {u"Last Text File Flag.", u"", 0},
    {u"Vorlen Files Flag.", u"", 0},
    {u"Vorlen Res File (*.vrf)", u".vrf", FourCharCode("VRES")},
    {u"Vorlen Res Script (*.txt)", u".txt", FourCharCode("TEXT")},
    {u"Last Vorlen File Flag.", u"", 0},
    {u"Audio Files Flag", u"", 0},
    {u"WAV Audio (*.wav)", u".wav", FourCharCode(".WAV")},
    {u"Last Audio File Flag.", u"", 0},
    {u"Unknown File Type.", u"", kTypeCodeUnknown},
    {u"Last Type Index.", u"Last Type Index.", 0},
    {u"Num Types Index.", u"Num Types Index.", 0},
};
// The rows that name real types; lookups by extension and by id stop here.
constexpr int32_t kLastLookupRow = 20;

// The table is borrowed, not copied, so it must outlive its use here. The pointer is null exactly
// when the count is 0.
const CCodecInfo* gCodecs = nullptr;
int32_t gCodecCount = 0;

// The codec lists are never destroyed: the application object frees them in its teardown, which
// runs among the static destructors and may come after this file's.
struct CCodecLists {
  CArrayT<gCFTypeEntry> decoders;
  CArrayT<gCFTypeEntry> encoders;
  CArrayT<gCFTypeEntry> both_ways;
};

// The lists are created on the first call, so they are ready even for a caller that runs during
// static initialization.
CCodecLists& Lists() {
  static CCodecLists* const lists = new CCodecLists;
  return *lists;
}

// Trimmed from names after a cut: "JPEG Image" cut before "Image" leaves "JPEG " with a blank at
// its end.
const gCString kBlanks(u"\t \n\r");

// Everything after the first '.'; the whole text when there is none.
gCString AfterFirstDot(const gCString& text) {
  // "*.jpg" and ".jpg" both give "jpg", and "*.tar.gz" gives "tar.gz".
  const int32_t dot = text.FindChar(u'.');
  return dot < 0 ? text : text.Mid(dot + 1, text.GetLength());
}

gCString Lowered(const gCString& text) {
  gCString lower(text);
  lower.MakeLower();
  return lower;
}

gResult AppendCodecEntry(CArrayT<gCFTypeEntry>& list, int32_t base, const CCodecInfo& codec) {
  gCFTypeEntry entry;
  // The count before the append is the new entry's position, which lets FindCodecEntry get back to
  // it from the low 16 bits. A failed entry is not appended, so the numbering has no gaps.
  entry.id = base + list.GetCount();
  // The added word is what CanonicalTypeName and FindDecoderEntryByName later cut off again.
  if (entry.name.SetText(codec.description) != kResultSuccess || entry.name.Append(u" Image") != kResultSuccess ||
      entry.pattern.SetText(codec.pattern) != kResultSuccess || entry.mime.SetText(codec.mime) != kResultSuccess)
    return kResultOutOfMemory;
  (base == kFileTypeDecoders ? entry.decoder : entry.encoder) = codec.id;
  return list.Append(std::move(entry));
}

// After an encoder entry: the format goes both ways when a decoder has exactly the same name.
gResult AppendBothWays(const gCFTypeEntry& encoder) {
  for (int32_t i = 0; i < Lists().decoders.GetCount(); ++i) {
    if (!(Lists().decoders[i].name == encoder.name)) continue;
    gCFTypeEntry both;
    // Pattern, MIME text and encoder id come from the encoder; the entry's own id and the decoder
    // id are then replaced. `encoder` refers into the encoder list, which this function does not
    // change, so the reference stays good.
    if (both.Set(encoder) != kResultSuccess) return kResultOutOfMemory;
    both.id = kFileTypeBothWays + Lists().both_ways.GetCount();
    both.decoder = Lists().decoders[i].decoder;
    return Lists().both_ways.Append(std::move(both));
  }
  // A format that can only be written is no error; it simply gets no both-ways entry.
  return kResultSuccess;
}

const gCFTypeEntry* FindCodecEntry(int32_t id) {
  const CArrayT<gCFTypeEntry>* list = GetCodecList(id & ~0xFFFF);
  // The mask makes the index non-negative, so only the upper bound needs a test. 0x20001 gives the
  // second encoder; a static id has base 0 and so no list.
  const int32_t index = id & 0xFFFF;
  if (!list || index >= list->GetCount()) return nullptr;
  return &(*list)[index];
}

gResult FillStaticEntry(int32_t id, gCFTypeEntry& entry) {
  const CStaticFileType& row = GetStaticFileType(id);
  // Filled aside and copied at the end, so a failure leaves the caller's entry as it was.
  gCFTypeEntry filled;
  filled.id = id;
  filled.code = row.code;
  if (filled.name.SetText(row.name) != kResultSuccess || filled.pattern.SetText(row.pattern) != kResultSuccess)
    return kResultOutOfMemory;
  return entry.Set(filled);
}

}  // namespace

void SetCodecTable(const CCodecInfo* codecs, int32_t count) {
  // Keeps pointer and count in step, so loops over the count need no null test. The lists do not
  // change until BuildFileTypeRegistry runs.
  gCodecs = count > 0 ? codecs : nullptr;
  gCodecCount = gCodecs ? count : 0;
}

const CCodecInfo* GetCodecTable() { return gCodecs; }
int32_t GetCodecCount() { return gCodecCount; }

const CStaticFileType& GetStaticFileType(int32_t id) {
  // The table has kFileTypeCount + 1 rows, so kFileTypeCount itself is a legal id.
  return id >= 0 && id <= kFileTypeCount ? kStaticTypes[id] : kStaticTypes[0];
}

gResult gCFTypeEntry::Set(const gCFTypeEntry& other) {
  if (this == &other) return kResultSuccess;
  // The copies are made before a field is touched. A copy constructor cannot return a result, so a
  // length that differs from the source's is the sign that memory ran out.
  gCString new_name(other.name), new_pattern(other.pattern), new_mime(other.mime);
  if (new_name.GetLength() != other.name.GetLength() || new_pattern.GetLength() != other.pattern.GetLength() ||
      new_mime.GetLength() != other.mime.GetLength())
    return kResultOutOfMemory;
  id = other.id;
  name = std::move(new_name);
  pattern = std::move(new_pattern);
  mime = std::move(new_mime);
  code = other.code;
  decoder = other.decoder;
  encoder = other.encoder;
  return kResultSuccess;
}

gResult BuildFileTypeRegistry() {
  // Without this, a second build would append the codecs again under new ids.
  FreeFileTypeRegistry();
  // The decoders need their own pass first: AppendBothWays searches them, and a codec table may
  // name an encoder before its decoder.
  for (int32_t i = 0; i < gCodecCount; ++i) {
    if (gCodecs[i].decodes && AppendCodecEntry(Lists().decoders, kFileTypeDecoders, gCodecs[i]) != kResultSuccess)
      return kResultOutOfMemory;
  }
  for (int32_t i = 0; i < gCodecCount; ++i) {
    if (!gCodecs[i].encodes) continue;
    // AppendBothWays takes the entry just appended, which is the last one in the list.
    if (AppendCodecEntry(Lists().encoders, kFileTypeEncoders, gCodecs[i]) != kResultSuccess ||
        AppendBothWays(Lists().encoders[Lists().encoders.GetCount() - 1]) != kResultSuccess)
      return kResultOutOfMemory;
  }
  return kResultSuccess;
}

void FreeFileTypeRegistry() {
  Lists().decoders.Free();
  Lists().encoders.Free();
  Lists().both_ways.Free();
}

const CArrayT<gCFTypeEntry>* GetCodecList(int32_t base) {
  // Only the bare base is accepted, so callers holding a codec id mask off its low 16 bits first.
  switch (base) {
    case kFileTypeDecoders: return &Lists().decoders;
    case kFileTypeEncoders: return &Lists().encoders;
    case kFileTypeBothWays: return &Lists().both_ways;
    default: return nullptr;
  }
}

gResult GetFileTypeEntry(int32_t id, gCFTypeEntry& entry) {
  // Ids 0 and 21 to 23 go on to the codec search, find no list there and end as
  // kResultBadParameter.
  if (id >= 1 && id <= kLastLookupRow) return FillStaticEntry(id, entry);
  const gCFTypeEntry* codec = FindCodecEntry(id);
  return codec ? entry.Set(*codec) : kResultBadParameter;
}

void CanonicalTypeName(gCString& text) {
  // Lowered first because the searches below are for lower-case words.
  text.MakeLower();
  const int32_t image = text.Find(u"image");
  // The test for "image" comes first, so "Photoshop Image" gives "photoshop", while "Photoshop PSD
  // (*.psd)" gives "psd".
  if (image >= 0) {
    text = text.Left(image);
    text.Trim(kBlanks);
  } else if (text.Find(u"photoshop") >= 0) {
    text.SetText(u"psd");
  }
  // Runs after the cut, so "JPG Image" also ends as "jpeg".
  if (text == gCString(u"jpg")) text.SetText(u"jpeg");
}

gResult FindEncoderEntryByName(const gCString& name, gCFTypeEntry& entry) {
  gCString key(name);
  CanonicalTypeName(key);
  for (int32_t i = 0; i < Lists().encoders.GetCount(); ++i) {
    gCString candidate(Lists().encoders[i].name);
    CanonicalTypeName(candidate);
    if (candidate == key) return entry.Set(Lists().encoders[i]);
  }
  // Reached when no encoder matches. Row 8 has the key "psd"; the name of row 7 starts with
  // "Image", so its key is what is left after cutting everything.
  for (int32_t id : {kFileTypeImageGroup, kFileTypePsd}) {
    gCString candidate(GetStaticFileType(id).name);
    CanonicalTypeName(candidate);
    if (candidate == key) return FillStaticEntry(id, entry);
  }
  return kResultBadParameter;
}

gResult FindDecoderEntryByName(const gCString& name, gCFTypeEntry& entry) {
  // The word decides how candidates are compared: "jpeg" meets "JPEG Image" cut to "JPEG", while
  // "JPEG Image" meets the full name. The search for the word is case-sensitive, and "jpg" is not
  // turned into "jpeg" here.
  const bool whole = name.Find(u"Image") >= 0;
  for (int32_t i = 0; i < Lists().decoders.GetCount(); ++i) {
    gCString candidate(Lists().decoders[i].name);
    if (!whole) {
      const int32_t image = candidate.Find(u"Image");
      if (image >= 0) candidate = candidate.Left(image);
      candidate.Trim(kBlanks);
    }
    if (candidate.CompareNoCase(name) == 0) return entry.Set(Lists().decoders[i]);
  }
  return kResultBadParameter;
}

int32_t FindImageTypeByExtension(const gCString& extension) {
  const gCString wanted = AfterFirstDot(Lowered(extension));
  for (int32_t i = 0; i < Lists().encoders.GetCount(); ++i) {
    CArrayT<gCString> pieces;
    // A codec pattern may hold several extensions: "*.jpg;*.jpeg" is split and compared as "jpg"
    // and "jpeg".
    Lowered(Lists().encoders[i].pattern).SplitAny(pieces, u";,");
    for (int32_t p = 0; p < pieces.GetCount(); ++p) {
      gCString piece = AfterFirstDot(pieces[p]);
      piece.Trim(kBlanks);
      if (piece == wanted) return Lists().encoders[i].id;
    }
  }
  for (int32_t id = 0; id <= kLastLookupRow; ++id) {
    // The pattern is compared as a whole, and the lowest row wins: ".txt" stands in rows 11 and 16
    // and gives 11.
    if (AfterFirstDot(Lowered(GetStaticFileType(id).pattern)) == wanted) return id;
  }
  return kFileTypeNone;
}

uint32_t TypeCodeForExtension(const gCString& extension) {
  gCString wanted(extension);
  // Static patterns carry their dot, so "txt" becomes ".txt", then ".TXT", and matches row 11 with
  // the code 'TEXT'. Codec entries are not searched.
  if (wanted.GetChar(0) != u'.') wanted = ConcatWide(u".", wanted);
  wanted.MakeUpper();
  for (int32_t id = 0; id <= kLastLookupRow; ++id) {
    gCString pattern(GetStaticFileType(id).pattern);
    pattern.MakeUpper();
    if (pattern == wanted) return GetStaticFileType(id).code;
  }
  return kTypeCodeUnknown;
}
