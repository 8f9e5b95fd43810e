/*
 * Runs the open and save dialogs and carries their answers back into paths, references and type
 * lists. BuildFilterString writes a list's rows as one text with NUL separators, FillRequest has
 * ParseFilters cut that into the host's filters, and RunDialog shows the result. The row index the
 * host returns is then looked up in the same list, so the order of rows must agree throughout. The
 * last two functions put a dialog, where one is needed, in front of gCFile::OpenOrCreate.
 */
#include "foundation/files/file_dialogs.h"

#include <string>
#include <vector>

#include "foundation/files/file_system.h"
#include "foundation/modal_guards.h"
#include "host/host.h"
#include "host/file_dialogs.h"
#include "host/text_convert.h"

namespace {

// The single filter offered by an open dialog that has no type list.
const gCString kAllFilesName(u"All Files (*.*)");
const gCString kAllFilesPattern(u"*.*");

// The upper 16 bits of an id pick the codec list and the lower 16 the entry: 0x20003 asks for
// entry 3 of list 0x20000 and passes when that list has at least 4 entries.
bool IsCodecId(int32_t id) {
  const CArrayT<gCFTypeEntry>* codecs = GetCodecList(id & ~0xFFFF);
  return codecs && (id & 0xFFFF) < codecs->GetCount();
}

// Appends a text and its NUL.
gResult AppendPart(gCString& text, const gCString& part) {
  const gResult result = text.Append(part);
  return result != kResultSuccess ? result : text.AppendChar(u'\0');
}

// Writes name, NUL, pattern, NUL, the form ParseFilters reads back.
gResult AppendPair(gCString& text, const gCString& name, const gCString& pattern) {
  const gResult result = AppendPart(text, name);
  return result != kResultSuccess ? result : AppendPart(text, pattern);
}

// ".a,.b" becomes "*.a;*.b". Empty pieces (",," or a final ',') are left out: a lone "*" would
// offer every file under the type's name.
gCString ExpandPattern(const gCString& pattern) {
  CArrayT<gCString> pieces;
  pattern.Split(pieces, u',');
  gCString expanded;
  for (int32_t i = 0; i < pieces.GetCount(); ++i) {
    if (pieces[i].IsEmpty()) continue;
    // Tests the output, not the index, so a skipped first piece leaves no leading ';': ",.a" gives
    // "*.a".
    if (!expanded.IsEmpty()) expanded.AppendChar(u';');
    expanded.AppendChar(u'*');
    expanded.Append(pieces[i]);
  }
  return expanded;
}

// Every pattern of the codec list joined with ';', then the Photoshop pattern; lower case.
gCString CombinedPattern(int32_t listed) {
  // An id that is neither the decoder nor the encoder one takes the list of codecs that work both
  // ways.
  const int32_t base = listed == kFileTypeAllDecoderImages   ? kFileTypeDecoders
                       : listed == kFileTypeAllEncoderImages ? kFileTypeEncoders
                                                             : kFileTypeBothWays;
  gCString combined;
  if (const CArrayT<gCFTypeEntry>* codecs = GetCodecList(base)) {
    for (int32_t i = 0; i < codecs->GetCount(); ++i) {
      if (i > 0) combined.AppendChar(u';');
      // Codec patterns go in as they stand, while the static one gets its '*' here: "*.a", "*.b"
      // and a static ".C" give "*.a;*.b;*.c".
      combined.Append((*codecs)[i].pattern);
    }
  }
  combined.Append(gCString(u";*"));
  combined.Append(gCString(GetStaticFileType(kFileTypePsd).pattern));
  combined.MakeLower();
  return combined;
}

// "name (pattern)".
gCString Bracketed(const gCString& name, const gCString& pattern) {
  gCString text(name);
  text.Append(gCString(u" ("));
  text.Append(pattern);
  text.AppendChar(u')');
  return text;
}

std::u16string Wide(const gCString& text) {
  // The length is passed on because filter texts hold NULs, at which a plain pointer conversion
  // would stop.
  return std::u16string(text.GetText(), static_cast<size_t>(text.GetLength()));
}
std::string Utf8(const gCString& text) { return host::ToUtf8(Wide(text)); }

// The filter text's pairs as the host's filters.
std::vector<host::FileFilter> ParseFilters(const gCString& text) {
  std::vector<host::FileFilter> filters;
  const std::u16string all = Wide(text);
  size_t at = 0;
  // The extra NUL that closes the filter text reads as an empty name and ends the loop.
  while (at < all.size() && all[at] != u'\0') {
    const size_t name_end = all.find(u'\0', at);
    // A name or pattern without its closing NUL is dropped rather than half read.
    if (name_end == std::u16string::npos) break;
    const size_t pattern_end = all.find(u'\0', name_end + 1);
    if (pattern_end == std::u16string::npos) break;
    host::FileFilter filter;
    filter.name = all.substr(at, name_end - at);
    const std::u16string patterns = all.substr(name_end + 1, pattern_end - name_end - 1);
    // For "*.a;*.b" the first turn takes 0 to 3, the second 4 to 7, and start 8 lies past the size
    // of 7 and ends the loop.
    for (size_t start = 0; start <= patterns.size();) {
      size_t end = patterns.find(u';', start);
      if (end == std::u16string::npos) end = patterns.size();
      // Empty pieces are skipped, so the leading ';' that CombinedPattern writes for an empty
      // codec list adds no pattern.
      if (end > start) filter.patterns.push_back(patterns.substr(start, end - start));
      start = end + 1;
    }
    filters.push_back(std::move(filter));
    at = pattern_end + 1;
  }
  return filters;
}

// Filters, first filter and starting point of a dialog; false when the filter text could not be
// built.
bool FillRequest(host::FileDialogRequest& request, const gCString& start, gCFTypeList* list, bool all_without_list) {
  if (list) {
    gCString text;
    // Both callers report this failure as kResultOutOfMemory and show no dialog.
    if (list->BuildFilterString(text) != kResultSuccess) return false;
    request.filters = ParseFilters(text);
    const int32_t row = list->FindRow(list->GetDefaultType());
    // A default type that has no row preselects the first one.
    request.filter_index = row < 0 ? 0 : row;
  } else if (all_without_list) {
    // A save dialog without a list gets no filters at all.
    request.filters.push_back({Wide(kAllFilesName), {Wide(kAllFilesPattern)}});
  }
  if (!start.IsEmpty()) {
    const gCFRef ref(start);
    // A start that names a file is split into folder and preselected name; other texts go to the
    // host whole as the folder.
    if (ref.IsSet() && !ref.GetBaseName().IsEmpty()) {
      request.folder = Utf8(ref.GetFolderPath());
      request.file_name = Utf8(ref.GetFileName());
    } else {
      request.folder = Utf8(start);
    }
  }
  return true;
}

gResult DialogResult(host::FileDialogStatus status) {
  switch (status) {
    case host::FileDialogStatus::kChosen: return kResultSuccess;
    case host::FileDialogStatus::kCancelled: return kResultHandled;
    case host::FileDialogStatus::kFailed: break;
  }
  // Reached by kFailed and by a status outside the enumeration alike.
  return kResultCreateObject;
}

// The dialog itself, with the cursor guards held while it is up.
host::FileDialogAnswer RunDialog(const host::FileDialogRequest& request) {
  // The guards live until the return, so they are undone after the dialog has closed.
  CCursorGuard cursor;
  CSystemCursorGuard system_cursor;
  return host::GetFileDialogs().Run(request);
}

gResult ToText(const std::string& utf8, gCString& text) {
  return text.SetAsciiN(utf8.data(), static_cast<int32_t>(utf8.size()));
}

// Where the name's extension stands: none (no '.' past its first character), an empty one (it
// ends in '.'), or one of its own.
enum class Extension { kNone, kEmpty, kPresent };
// Looks at the last part of the path, so the dot in "/a.b/name" does not count and gives kNone.
// ".name" gives kNone too, since the search starts one past the first character; "name." gives
// kEmpty and "name.x" kPresent.
Extension ExtensionOf(const gCString& path) {
  int32_t start = 0;
  for (int32_t i = 0; i < path.GetLength(); ++i)
    if (path.GetChar(i) == u'/' || path.GetChar(i) == u'\\') start = i + 1;
  int32_t dot = -1;
  for (int32_t i = start + 1; i < path.GetLength(); ++i)
    if (path.GetChar(i) == u'.') dot = i;
  if (dot < 0) return Extension::kNone;
  return dot == path.GetLength() - 1 ? Extension::kEmpty : Extension::kPresent;
}

// Asks before a save replaces an existing file; true when it may.
bool ConfirmReplace(const gCString& path) {
  // With no file of that name there is nothing to lose, and no box appears.
  if (!FileExists(gCFRef(path))) return true;
  const gCFRef ref(path);
  gCString text(ref.GetFileName());
  text.Append(gCString(u" already exists.\nDo you want to replace it?"));
  CCursorGuard cursor;
  CSystemCursorGuard system_cursor;
  return host::GetBackend().MessageBox(nullptr, Wide(text), u"Confirm Save As", host::kMbYesNo) == host::kIdYes;
}

}  // namespace

// Rows come out as the list's own entries, then the listed ids, then the row for all files; the
// dialog's filter index counts in this order. The first failure stops the building, and the text
// is then incomplete and must not be used.
gResult gCFTypeList::BuildFilterString(gCString& text) const {
  text = gCString();
  gResult result = kResultSuccess;
  for (int32_t i = 0; i < entries_.GetCount() && result == kResultSuccess; ++i)
    result = AppendPair(text, entries_[i].name, ExpandPattern(entries_[i].pattern));
  for (int32_t i = 0; i < listed_.GetCount() && result == kResultSuccess; ++i) {
    const int32_t id = listed_[i];
    if (id == kFileTypeAllDecoderImages || id == kFileTypeAllEncoderImages || id == kFileTypeAllImages) {
      const gCString pattern = CombinedPattern(id);
      result = AppendPair(text, Bracketed(gCString(GetStaticFileType(id).name), pattern), pattern);
    } else if (IsCodecId(id)) {
      gCFTypeEntry entry;
      result = GetFileTypeEntry(id, entry);
      gCString pattern(entry.pattern);
      pattern.MakeLower();
      // The entry counts only if its lookup succeeded; a failed lookup ends the loop and becomes
      // the result.
      if (result == kResultSuccess) result = AppendPair(text, Bracketed(entry.name, pattern), pattern);
    } else {
      // An id the table does not know gives its empty row, which keeps the numbering of the rows.
      const CStaticFileType& type = GetStaticFileType(id);
      result = AppendPair(text, gCString(type.name), ExpandPattern(gCString(type.pattern)));
    }
  }
  if (result == kResultSuccess && all_files_) {
    gCString pattern(u"*");
    pattern.Append(gCString(GetStaticFileType(kFileTypeAllFiles).pattern));
    result = AppendPair(text, gCString(GetStaticFileType(kFileTypeAllFiles).name), pattern);
  }
  // One more NUL ends the list: a single row "A" with "*.a" is stored as A, NUL, *.a, NUL, NUL.
  if (result == kResultSuccess) result = text.AppendChar(u'\0');
  return result;
}

gResult AskOpenFile(gCString& path, gCFTypeList* list) {
  host::FileDialogRequest request;
  if (!FillRequest(request, path, list, true)) return kResultOutOfMemory;
  const host::FileDialogAnswer answer = RunDialog(request);
  if (answer.status != host::FileDialogStatus::kChosen) return DialogResult(answer.status);
  gCString chosen;
  const gResult result = ToText(answer.path, chosen);
  if (result != kResultSuccess) return result;
  // Replaced only now, so a cancelled or failed dialog leaves the caller's path as it was.
  path = std::move(chosen);
  if (list) list->SetDefaultType(list->GetRowType(answer.filter_index));
  return kResultSuccess;
}

// Works on a copy of the path, so the reference is not touched unless the dialog succeeds.
gResult AskOpenFileRef(gCFRef& ref, gCFTypeList* list) {
  gCString path = ref.GetFullPath();
  const gResult result = AskOpenFile(path, list);
  if (result != kResultSuccess) return result;
  if (!path.IsEmpty() && ref.SetFullPath(path) == kResultSuccess && ref.IsSet()) return kResultSuccess;
  return kResultBadParameter;
}

// The list and the reference are changed only after the last question has been answered; a cancel,
// or a refusal to replace a file, returns kResultHandled with both as they were.
gResult gCFileDlg::AskSave(gCFRef& ref, gCFTypeList* list) {
  host::FileDialogRequest request;
  request.save = true;
  request.overwrite_prompt = true;
  if (!FillRequest(request, ref.GetFullPath(), list, false)) return kResultOutOfMemory;
  // Read before the dialog runs, from the row it will preselect, and kept as the fallback for a
  // name without an extension.
  const gCString default_extension = list ? list->GetRowPattern(request.filter_index, 1) : gCString();
  const host::FileDialogAnswer answer = RunDialog(request);
  if (answer.status != host::FileDialogStatus::kChosen) return DialogResult(answer.status);
  gCString path;
  gResult result = ToText(answer.path, path);
  if (result != kResultSuccess) return result;
  if (list) {
    const int32_t row = answer.filter_index;
    // The row for all files, and an index outside the list, have no type of their own to offer.
    const bool in_rows = row >= 0 && row < list->GetAllFilesRow();
    const Extension extension = ExtensionOf(path);
    // A name ending in '.' gets the chosen row's extension, else row 0's. A name without any
    // gets the chosen row's, else the default one, as the system's own save dialog would add it.
    gCString bare = in_rows ? list->GetRowPattern(row, 1) : gCString();
    if (bare.IsEmpty()) bare = extension == Extension::kEmpty ? list->GetRowPattern(0, 1) : default_extension;
    bare.MakeLower();
    // The dot is added separately from the extension. With "png", both "pic" and "pic." become
    // "pic.png", while "pic.jpg" stays as typed.
    if (extension != Extension::kPresent && !bare.IsEmpty()) {
      if (extension == Extension::kNone) path.AppendChar(u'.');
      path.Append(bare);
      // The dialog asked about replacing the name without the extension.
      if (!ConfirmReplace(path)) return kResultHandled;
    }
    // Choosing the row for all files leaves the list's default type alone.
    if (in_rows) list->SetDefaultType(list->GetRowType(row));
    ref.SetType(list->GetRowTypeCode(row));
  }
  return ref.SetFullPath(path);
}

gResult AskSaveFileRef(gCFRef& ref, gCFTypeList* list) {
  gCFileDlg dialog;
  const gResult result = dialog.AskSave(ref, list);
  if (result != kResultSuccess) return result;
  return ref.IsSet() ? kResultSuccess : kResultBadParameter;
}

namespace {

// A reference that is already set skips the dialog, so asking again means clearing it first.
gResult OpenWithDialog(gCFile& file, gCFRef& ref, int32_t access, gResult (*ask)(gCFRef&, gCFTypeList*),
                       gCFTypeList* list) {
  if (!ref.IsSet()) {
    const gResult result = ask(ref, list);
    // kResultBadParameter passes on to the test below, which gives the same result if the
    // reference is still unset; a cancel or dialog error returns here with `file` untouched.
    if (result != kResultSuccess && result != kResultBadParameter) return result;
  }
  if (!ref.IsSet()) return kResultBadParameter;
  // Creating is allowed because a name from the save dialog may not exist yet, and update access
  // would otherwise fail on it.
  return file.OpenOrCreate(&ref, access);
}

}  // namespace

gResult OpenFileWithOpenDialog(gCFile& file, gCFRef& ref, gCFTypeList* list, int32_t access) {
  return OpenWithDialog(file, ref, access, &AskOpenFileRef, list);
}

gResult OpenFileWithSaveDialog(gCFile& file, gCFRef& ref, gCFTypeList* list, int32_t access) {
  return OpenWithDialog(file, ref, access, &AskSaveFileRef, list);
}
