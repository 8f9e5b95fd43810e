// Loading widgets from their data blocks, and the factory that builds them by type code.

#include <bit>
#include <cmath>
#include <memory>

#include "foundation/error_report.h"
#include "foundation/files/mem_file.h"
#include "foundation/resources/resource_file.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"
#include "widgets/frame_widget.h"
#include "widgets/image_widget.h"
#include "widgets/mask_widget.h"
#include "widgets/rounded_rect_widget.h"
#include "widgets/shade_widget.h"
#include "widgets/text_edit_widget.h"
#include "widgets/text_widget.h"
#include "widgets/widget.h"
#include "widgets/widget_data.h"

namespace {

// Reads an int32 chunk value, reporting `message` when it cannot be had.
gResult ReadValue(gCStream& block, int32_t& value, const char* message) {
  // The report carries kResultResourceRead, but the caller gets the stream's own result back.
  const gResult result = block.ReadInt(value);
  if (result != kResultSuccess) ReportError(kResultResourceRead, message);
  return result;
}

gResult ReadValue(gCStream& block, float& value, const char* message) {
  const gResult result = block.ReadFloat(value);
  if (result != kResultSuccess) ReportError(kResultResourceRead, message);
  return result;
}

// A flag chunk counts only the value 1.
int32_t Flag(int32_t value) { return value == 1 ? 1 : 0; }

// One row per flag chunk: the pointer to member says which layout field receives the value, so
// ParseChunk handles the whole table with one loop. The message is reported when the value cannot
// be read.
struct CFlagChunk {
  int32_t tag;
  int32_t CWidgetLayout::*field;
  const char* message;
};

// Each value passes through Flag, so 1 sets the field and anything else clears it. The fields
// steer PlaceAxis by way of ComputeFrame.
const CFlagChunk kLayoutFlags[] = {
    {ResourceTag("xpsr"), &CWidgetLayout::xpsr, "Widget xpsr."}, {ResourceTag("ypsr"), &CWidgetLayout::ypsr, "Widget ypsr."},
    {ResourceTag("xpsd"), &CWidgetLayout::xpsd, "Widget xpsd."}, {ResourceTag("ypsd"), &CWidgetLayout::ypsd, "Widget ypsd."},
    {ResourceTag("xcnt"), &CWidgetLayout::xcnt, "Widget xcnt."}, {ResourceTag("ycnt"), &CWidgetLayout::ycnt, "Widget ycnt."},
    {ResourceTag("xgrd"), &CWidgetLayout::xgrd, "Widget xgrd."}, {ResourceTag("ygrd"), &CWidgetLayout::ygrd, "Widget ygrd."},
};

struct CFloatChunk {
  int32_t tag;
  float CWidgetLayout::*field;
  const char* message;
};

// Largest magnitude accepted for the four float chunks below, the bound itself included. It
// applies before it is known whether the value is pixels or a fraction.
constexpr float kMaxLayoutReach = 8192.0f;
const CFloatChunk kLayoutFloats[] = {
    {ResourceTag("xpos"), &CWidgetLayout::xpos, "Widget xpsp."},
    {ResourceTag("ypos"), &CWidgetLayout::ypos, "Widget ypsp."},
    {ResourceTag("xsiz"), &CWidgetLayout::xsiz, "Widget xszp."},
    {ResourceTag("ysiz"), &CWidgetLayout::ysiz, "Widget yszp."},
};

// Ties a chunk to an event bit. Unlike the flag rows it names no field, as the value is passed on
// through EnableEvents or DisableEvents.
struct CEventChunk {
  int32_t tag;
  uint32_t bit;
  const char* message;
};

// The down and up tags of a key or button share one bit, so their chunks are not independent: with
// kydn 1 followed by kyup 0, the later chunk switches off the shared bit.
const CEventChunk kEventChunks[] = {
    {ResourceTag("kydn"), eKeyEvent, "Widget kydn."},         {ResourceTag("kyup"), eKeyEvent, "Widget kyup."},
    {ResourceTag("timr"), eTimerEvent, "Widget timr."},       {ResourceTag("hrtb"), eHeartbeatEvent, "Widget hrtb."},
    {ResourceTag("msmv"), eMouseMoveEvent, "Widget msmv."},   {ResourceTag("lbdn"), eLButtonEvent, "Widget lbdn."},
    {ResourceTag("lbup"), eLButtonEvent, "Widget lbup."},     {ResourceTag("mbdn"), eMButtonEvent, "Widget mbdn."},
    {ResourceTag("mbup"), eMButtonEvent, "Widget mbup."},     {ResourceTag("rbdn"), eRButtonEvent, "Widget rbdn."},
    {ResourceTag("rbup"), eRButtonEvent, "Widget rbup."},     {ResourceTag("mswh"), eMouseWheelEvent, "Widget mswh."},
};

// Width or height mode: 0 clears the relative flag, 1 sets it, 2 sets parent-minus (each leaving
// the other flag), any other value clears both.
void ApplySizeMode(int32_t mode, int32_t& relative, int32_t& parent_minus) {
  // Because modes 1 and 2 leave the other flag alone, repeated chunks can leave both set;
  // PlaceAxis then follows parent_minus.
  if (mode == 0) {
    relative = 0;
  } else if (mode == 1) {
    relative = 1;
  } else if (mode == 2) {
    parent_minus = 1;
  } else {
    relative = parent_minus = 0;
  }
}

// Expects text of the form index|type|value. For example, 3|int|250 puts 250 in slot 3. A missing
// bar, a bad slot or another type name is reported and fails the load.
gResult ParseUserData(CWidget& widget, gCStream& block) {
  gCString text;
  gResult result = ReadWidgetChunkString(block, text);
  if (result != kResultSuccess) {
    ReportError(kResultResourceRead, "Widget usrd.");
    return result;
  }
  const gCString bar(u"|");
  gCString index_part, rest, type_part, value_part;
  int32_t split = text.SplitFirst(index_part, rest, bar);
  // The second split runs on what followed the first bar, and is skipped if the first one failed,
  // so split holds the first error.
  if (split == kResultSuccess) split = rest.SplitFirst(type_part, value_part, bar);
  if (split != kResultSuccess) {
    ReportError(kResultResourceRead, "Widget usrd.");
    return split;
  }
  const int32_t index = index_part.ToInt();
  // A negative slot is refused as loudly as one past the last.
  if (index < 0 || index >= CWidget::kUserDataSlots) {
    ReportError(kResultResourceRead, "Widget usrd index too high.");
    return kResultBadParameter;
  }
  if (type_part == gCString(u"real")) {
    const float value = static_cast<float>(value_part.ToFloat());
    // Slots hold an int32_t, so a real is stored as its bit pattern: 1.5 is kept as 0x3FC00000.
    // Whoever reads the slot must know its type and cast the bits back.
    widget.SetUserData(index, std::bit_cast<int32_t>(value));
  } else if (type_part == gCString(u"int")) {
    widget.SetUserData(index, value_part.ToInt());
  } else {
    ReportError(kResultResourceRead, "Widget usrd.");
    return kResultBadParameter;
  }
  return kResultSuccess;
}

// Collects the names and type codes of the children without creating them; BuildHierarchy does
// that once the whole block is parsed. A count of zero or less adds nothing.
gResult ParseHierarchy(gCStream& block, CWidgetDataHolder& holder) {
  int32_t count = 0;
  gResult result = ReadValue(block, count, "Widget hierarchy entries.");
  for (int32_t i = 0; result == kResultSuccess && i < count; ++i) {
    gCString name;
    result = ReadWidgetChunkString(block, name);
    if (result != kResultSuccess) {
      ReportError(kResultResourceRead, "Widget hierarchy names.");
      break;
    }
    // Names and types are parallel lists matched by index, so an entry must be appended to both.
    if (holder.hierarchy_names.Append(name) != kResultSuccess) return kResultOutOfMemory;
    int32_t type = 0;
    result = ReadValue(block, type, "Widget hierarchy type.");
    if (result == kResultSuccess && holder.hierarchy_types.Append(type) != kResultSuccess) return kResultOutOfMemory;
  }
  return result;
}

// ---- The factory.

CWidget* NewPlainWidget(const gCString& name, gCStream* file) { return CWidget::NewFromResName(name, file, nullptr); }

// Loads the new object itself and deletes it on failure, so the factory gets either a fully loaded
// backdrop or null, as from the other creators.
CWidget* NewBackdrop(const gCString& name, gCStream* file) {
  auto* backdrop = new CBackdrop;
  if (!backdrop) return nullptr;
  if (backdrop->LoadFromResName(name, file, nullptr) != kResultSuccess) {
    delete backdrop;
    return nullptr;
  }
  return backdrop;
}

// This wrapper and those below give the class loaders one common signature, so that kFactory can
// hold them as plain function pointers. They pass no resource index.
CWidget* NewColourWidget(const gCString& name, gCStream* file) { return CCoWidget::NewFromResName(name, file, nullptr); }

CWidget* NewImageWidget(const gCString& name, gCStream* file) { return CImWidget::NewFromResName(name, file, nullptr); }

CWidget* NewRoRectWidget(const gCString& name, gCStream* file) {
  return CRoRectWidget::NewFromResName(name, file, nullptr);
}

CWidget* NewShadWidget(const gCString& name, gCStream* file) { return CShadWidget::NewFromResName(name, file, nullptr); }

CWidget* NewFrameWidget(const gCString& name, gCStream* file) { return CFrameWidget::NewFromResName(name, file, nullptr); }

CWidget* NewMaskWidget(const gCString& name, gCStream* file) { return CMaskWidget::NewFromResName(name, file, nullptr); }

CWidget* NewTextWidget(const gCString& name, gCStream* file) { return CTxWidget::NewFromResName(name, file, nullptr); }

CWidget* NewTextEditWidget(const gCString& name, gCStream* file) {
  return CTxEdWidget::NewFromResName(name, file, nullptr);
}

// Maps a type code to its creator and to the message reported when that returns null. A new widget
// class needs a wrapper above and a row here, with a code no other row uses.
const CWidgetFactoryRow kFactory[] = {
    {CBackdrop::kTypeBackdrop, NewBackdrop, "Widget Constructor backdrop create failed."},
    {CCoWidget::kTypeColourWidget, NewColourWidget, "Widget Constructor cowidget create failed."},
    {CImWidget::kTypeImageWidget, NewImageWidget, "Widget Constructor imwidget create failed."},
    {CRoRectWidget::kTypeRoRectWidget, NewRoRectWidget, "Widget Constructor rorectwidget create failed."},
    {CShadWidget::kTypeShadWidget, NewShadWidget, "Widget Constructor shadwidget create failed."},
    {CFrameWidget::kTypeFrameWidget, NewFrameWidget, "Widget Constructor framewidget create failed."},
    {CMaskWidget::kTypeMaskWidget, NewMaskWidget, "Widget Constructor maskwidget create failed."},
    {CTxWidget::kTypeTextWidget, NewTextWidget, "Widget Constructor txwidget create failed."},
    {CTxEdWidget::kTypeTextEditWidget, NewTextEditWidget, "Widget Constructor txedwidget create failed."},
    {CWidget::kTypeWidget, NewPlainWidget, "Widget Constructor widget create failed."},
};

}  // namespace

// Reads 16-bit units up to a zero and drops the last unit before it: units a, b, x, 0 give the
// text ab. A lone zero gives an empty text. The caller's text is left untouched when reading
// fails.
gResult ReadWidgetChunkString(gCStream& stream, gCString& text) {
  gCString read;
  for (;;) {
    uint16_t unit = 0;
    const gResult result = stream.ReadUShort(unit);
    // kResultInvalidFile goes through unchanged, and other read errors are folded into
    // kResultReadWrite.
    if (result != kResultSuccess) return result == kResultInvalidFile ? result : kResultReadWrite;
    if (unit == 0) break;
    if (read.AppendChar(static_cast<char16_t>(unit)) != kResultSuccess) return kResultOutOfMemory;
  }
  // The unit before the terminator is not part of the text.
  if (read.GetLength() > 0) read.Erase(read.GetLength() - 1, 1);
  return text.Set(read);
}

// ---- Loading.

gResult CWidget::LoadFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index) {
  // The record is looked up under the class's own type code.
  type_tag_ = GetType();
  // Filled in by the lookup. LoadData reads from the stream recorded here, which need not be the
  // resource_file argument, and expects it to stand at the block's size field.
  CResourceSource used;
  const gResult result = LocateResourceByName(*this, name, resource_file, index, used);
  return result == kResultSuccess ? LoadData(*used.stream) : result;
}

// The same as loading by name, except that the record is found by its number.
gResult CWidget::LoadFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index) {
  type_tag_ = GetType();
  CResourceSource used;
  const gResult result = LocateResourceById(*this, id, resource_file, index, used);
  return result == kResultSuccess ? LoadData(*used.stream) : result;
}

// The holder lasts for one load: ParseChunk fills it with the children to create and
// BuildHierarchy uses it up before it goes out of scope.
gResult CWidget::LoadData(gCStream& stream) {
  CWidgetDataHolder holder;
  return LoadBlock(stream, holder);
}

// The strings are matched to the fields of CBlockMessages by position, so their order has to
// follow the struct.
const CWidget::CBlockMessages CWidget::kWidgetBlockMessages = {
    "Error reading widget data block size.", "Error setting widget memfile size", "Error reading widget data block.",
    "Error rewinding widget data block.",    "Error reading widget data chunk type.", "Error parsing widget data chunk type.",
    "Error constructing widget hierarchy.",
};

// Copies the block into memory, feeds its chunks to ParseChunk one by one, then creates the
// children. Parsing a copy keeps a bad chunk from reading on into the next record. On an error the
// widget keeps the values parsed so far, and the caller has to discard it.
gResult CWidget::LoadBlock(gCStream& stream, CWidgetDataHolder& holder, const CBlockMessages& messages) {
  int32_t size = 0;
  gResult result = stream.ReadInt(size);
  if (result != kResultSuccess) {
    ReportError(kResultResourceRead, messages.size);
    return result;
  }
  // The block must lie in the file: a damaged size never decides an allocation.
  const int64_t position = stream.GetPosition();
  const int64_t length = stream.GetLength();
  // At position 100 in a file of 500, a size of 400 is accepted and 401 is refused. Taking the
  // difference in 64 bits, after checking length against position, keeps it from wrapping or going
  // negative.
  if (size < 0 || position < 0 || length < position || size > length - position) {
    ReportError(kResultResourceRead, messages.size);
    return kResultResourceRead;
  }
  gCMemFile block;
  result = block.GrowBy(size);
  if (result != kResultSuccess) {
    ReportError(kResultResourceRead, messages.memfile);
    return result;
  }
  // An empty block has nothing to read; the test below then decides whether there is data to parse
  // at all.
  if (size > 0 && block.GetData()) {
    result = stream.ReadData(block.GetBlock()->GetData(), size);
    if (result != kResultSuccess) {
      ReportError(kResultResourceRead, messages.block);
      return result;
    }
  }
  if (!block.GetData()) {
    ReportError(kResultResourceRead, messages.rewind);
    return kResultInvalidFile;
  }
  block.Rewind();
  // A block is a run of tags, each followed by its value, with no length stored per chunk.
  // ParseChunk must therefore consume exactly the value of its tag, or the next tag is read from
  // the wrong place. The body runs at least once, so a block without a tag fails.
  do {
    int32_t tag = 0;
    result = block.ReadInt(tag);
    if (result != kResultSuccess) {
      ReportError(kResultResourceRead, messages.chunk_type);
      return result;
    }
    // A tag that ends the block exactly has nothing to parse.
    if (block.IsAtEnd()) break;
    result = ParseChunk(tag, block, holder);
    if (result != kResultSuccess) {
      ReportError(kResultResourceRead, messages.chunk);
      return result;
    }
  } while (!block.IsAtEnd());
  // Runs after the last chunk, so the children are laid out against this widget's final flags and
  // layout values. They are loaded from the file stream, not from the block in memory.
  result = BuildHierarchy(holder, &stream);
  if (result != kResultSuccess) ReportError(kResultCreateObject, messages.hierarchy);
  return result;
}

// Tries the tables first, then the chunks that need special handling. When a tag matches, its
// value is read here and the function returns at once; if that read fails, the field keeps its old
// value.
gResult CWidget::ParseChunk(int32_t tag, gCStream& block, CWidgetDataHolder& holder) {
  // Same idea as CFlagChunk, but the pointer leads to a member of the widget itself instead of
  // layout_.
  struct COwnFlag {
    int32_t tag;
    int32_t CWidget::*field;
    const char* message;
  };
  static const COwnFlag kFlags[] = {
      {ResourceTag("actv"), &CWidget::active_, "Widget actv."},
      {ResourceTag("focs"), &CWidget::can_get_focus_, "Widget focs."},
      {ResourceTag("vsbl"), &CWidget::visible_, "Widget vsbl."},
      {ResourceTag("sipr"), &CWidget::stay_in_parent_, "Widget sipr."},
      {ResourceTag("prop"), &CWidget::prop_opacity_, "Widget prop."},
      {ResourceTag("oblt"), &CWidget::opaque_blit_, "Widget oblt."},
  };
  int32_t value = 0;
  for (const COwnFlag& row : kFlags) {
    if (row.tag != tag) continue;
    const gResult result = ReadValue(block, value, row.message);
    // Flag turns any value but 1 into 0, so a stored 2 clears the field.
    if (result == kResultSuccess) this->*row.field = Flag(value);
    return result;
  }
  for (const CFlagChunk& row : kLayoutFlags) {
    if (row.tag != tag) continue;
    const gResult result = ReadValue(block, value, row.message);
    if (result == kResultSuccess) layout_.*row.field = Flag(value);
    return result;
  }
  for (const CFloatChunk& row : kLayoutFloats) {
    if (row.tag != tag) continue;
    float number = 0.0f;
    const gResult result = ReadValue(block, number, row.message);
    if (result != kResultSuccess) return result;
    // Places and sizes beyond any screen are a damaged record: their pictures would be gigabytes.
    if (!std::isfinite(number) || std::fabs(number) > kMaxLayoutReach) {
      ReportError(kResultBadParameter, row.message);
      return kResultBadParameter;
    }
    layout_.*row.field = number;
    return kResultSuccess;
  }
  for (const CEventChunk& row : kEventChunks) {
    if (row.tag != tag) continue;
    const gResult result = ReadValue(block, value, row.message);
    if (result != kResultSuccess) return result;
    // Any value other than 1 switches the event off, so a chunk can also cancel an event enabled
    // earlier.
    if (value == 1) {
      EnableEvents(row.bit, 0);
    } else {
      DisableEvents(row.bit);
    }
    return kResultSuccess;
  }
  if (tag == ResourceTag("opac") || tag == ResourceTag("opct")) {
    const bool opacity = tag == ResourceTag("opac");
    const gResult result = ReadValue(block, value, opacity ? "Widget opac." : "Widget opct.");
    // The conditional picks which member is assigned. Unlike the flags, the number is stored as
    // read.
    if (result == kResultSuccess) (opacity ? opacity_ : opaque_threshold_) = value;
    return result;
  }
  // These set how xsiz and ysiz are understood: with xszr 2 and xsiz 20, a parent 200 wide gives a
  // width of 180.
  if (tag == ResourceTag("xszr") || tag == ResourceTag("yszr")) {
    const bool x = tag == ResourceTag("xszr");
    const gResult result = ReadValue(block, value, x ? "Widget xszr." : "Widget yszr.");
    if (result != kResultSuccess) return result;
    if (x) {
      ApplySizeMode(value, layout_.relative_width, layout_.parent_minus_width);
    } else {
      ApplySizeMode(value, layout_.relative_height, layout_.parent_minus_height);
    }
    return kResultSuccess;
  }
  if (tag == ResourceTag("autt") || tag == ResourceTag("ttrt") || tag == ResourceTag("tfpt") ||
      tag == ResourceTag("ttrg")) {
    // The value still has to be read to bring the block to the next tag.
    block.ReadInt(value);  // carried by older records, meaning nothing now
    return kResultSuccess;
  }
  if (tag == ResourceTag("usrd")) return ParseUserData(*this, block);
  if (tag == ResourceTag("hier")) return ParseHierarchy(block, holder);
  // With no chunk length to skip by, the position of the next tag is unknown, so an unfamiliar tag
  // ends the load.
  ReportError(kResultResourceRead, "Unrecognised chunk in widget.");
  return kResultBadParameter;
}

// Creates the listed children in record order, and CreateWidgetByType adds each to this widget. A
// child with its own hier chunk builds its children the same way while it loads, so one call can
// create a whole tree.
gResult CWidget::BuildHierarchy(CWidgetDataHolder& holder, gCStream* resource_file) {
  for (int32_t i = 0; i < holder.hierarchy_names.GetCount() && i < holder.hierarchy_types.GetCount(); ++i) {
    const gCString& name = holder.hierarchy_names[i];
    if (!CreateWidgetByType(name, holder.hierarchy_types[i], this, resource_file)) {
      // One byte more than the text, for the terminator. The report names the child that failed;
      // children added before it stay with this widget.
      const int32_t bytes = name.GetUtf8Length() + 1;
      std::unique_ptr<char[]> text(new char[static_cast<size_t>(bytes)]);
      name.CopyUtf8To(text.get(), bytes);
      ReportError(kResultCreateObject, text.get());
      return kResultResourceRead;
    }
  }
  return kResultSuccess;
}

// Returns a loaded widget that the caller owns, or null. A widget whose load failed is deleted
// here, along with whatever it had parsed.
CWidget* CWidget::NewFromResName(const gCString& name, gCStream* resource_file, CResourceIndex* index) {
  auto* widget = new CWidget;
  if (widget && widget->LoadFromResName(name, resource_file, index) != kResultSuccess) {
    delete widget;
    return nullptr;
  }
  return widget;
}

// The counterpart for a record number, with the same ownership and the same null on failure.
CWidget* CWidget::NewFromResId(int32_t id, gCStream* resource_file, CResourceIndex* index) {
  auto* widget = new CWidget;
  if (widget && widget->LoadFromResId(id, resource_file, index) != kResultSuccess) {
    delete widget;
    return nullptr;
  }
  return widget;
}

// ---- The factory.

CWidget* CreateWidgetByType(const gCString& name, int32_t type, CWidget* parent, gCStream* resource_file) {
  // Callers may pass no stream, which means the system resource file.
  if (!resource_file) resource_file = GetSystemResourceSource().stream;
  if (name.IsEmpty()) {
    ReportError(kResultBadParameter, "No res name in widget constructor.");
    return nullptr;
  }
  const CWidgetFactoryRow* row = nullptr;
  // The loop does not stop at a match, so the last row with the type would win if two shared it.
  for (const CWidgetFactoryRow& candidate : kFactory) {
    if (candidate.type == type) row = &candidate;
  }
  if (!row) {
    ReportError(kResultCreateObject, "Unrecognised type in widget constructor.");
    return nullptr;
  }
  CWidget* widget = row->create(name, resource_file);
  if (!widget) {
    ReportError(kResultCreateObject, row->failure);
    return nullptr;
  }
  // Without a parent the caller owns the result. With one, the widget is added to it and the
  // returned pointer is just a reference.
  if (parent) {
    const gResult result = parent->AddChild(widget, 0);
    if (result != kResultSuccess) {
      ReportError(result, "Widget Constructor parent add failed.");
      // A child whose layout failed is already the parent's; one the list could not take is not.
      if (parent->IndexOfChild(widget) < 0) delete widget;
      // Null reports failure, but the child may still be in the parent's list, so the caller must
      // not assume that the parent is unchanged.
      return nullptr;
    }
  }
  return widget;
}

// Creates a parentless widget when just its name is known. It scans the system resource file from
// the start, takes the tag of the first record with that name as the type code, and leaves the
// loading to CreateWidgetByType.
CWidget* CreateWidgetFromEntry(const gCString& name) {
  if (name.IsEmpty()) {
    ReportError(kResultBadParameter, "No res name in widget constructor.");
    return nullptr;
  }
  gCStream* file = GetSystemResourceSource().stream;
  if (!file || file->Rewind() != kResultSuccess) return nullptr;
  CResourceRecordReader reader(*file);
  while (!file->IsAtEnd()) {
    CResourceRecordHeader header;
    gResult result = reader.ReadHeader(header);
    int32_t id = 0;
    gCString record_name;
    // For a version record neither id nor name is read; it is passed over with just its header.
    if (result == kResultSuccess && header.tag != kResourceTagVersion) {
      result = reader.ReadId(id);
      if (result == kResultSuccess) result = reader.ReadName(header, record_name);
    }
    if (result != kResultSuccess) {
      ReportError(result, "Widget construct input error");
      return nullptr;
    }
    // The first record with the name decides. If its tag is no widget type, creation fails instead
    // of the search going on.
    if (header.tag != kResourceTagVersion && record_name == name) {
      // The scan has moved the stream into the middle of the file, while creation looks the record
      // up again by name, so the stream goes back to the start first.
      file->Rewind();
      return CreateWidgetByType(name, header.tag, nullptr, file);
    }
    // Moves past the record's contents so that the next pass begins at a header.
    if (reader.Skip(header) != kResultSuccess) return nullptr;
  }
  // No record has the name. Unlike the failures while reading, this is not reported, so the caller
  // has to test for null.
  return nullptr;
}
