/*
 * Holds a path as one text and works on its components by splitting it anew for each call, so
 * there are no cached parts to keep in step. A setter checks its argument and passes a small edit
 * to EditParts, which splits, edits, joins and stores. Getters split the same way and answer one
 * or two parts. The containment tests compare texts alone and do not ask the file system.
 */
#include "foundation/files/path.h"

#include "foundation/files/file_ref.h"
#include "foundation/files/file_system.h"
#include "foundation/files/path_parts.h"

gCBasePath& gCBasePath::operator=(const gCBasePath& other) {
  if (this != &other) {
    kind_ = other.kind_;
    // GetPath is virtual, so a derived source can supply its resolved text. StorePath then
    // bypasses the target's SetPath, which keeps that text from being converted.
    StorePath(other.GetPath());
  }
  return *this;
}

gResult gCBasePath::StorePath(const gCString& text) {
  gCString copy(text);
  // A copy of another length counts as failed, and the old path is kept. The answer is success
  // either way.
  if (copy.GetLength() == text.GetLength()) path_ = std::move(copy);
  return kResultSuccess;
}

gCFPath& gCFPath::operator=(const gCFPath& other) {
  if (this != &other) {
    gCBasePath::operator=(other);
    type_ = other.type_;
    creator_ = other.creator_;
  }
  return *this;
}

void gCFPath::Clear() {
  gCBasePath::Clear();
  type_ = kTypeCodeUnknown;
  creator_ = kTypeCodeUnknown;
}

// True means only that the text was split: when a part is too long, SplitPath succeeds with empty
// parts.
bool gCFPath::GetParts(Parts& parts) const {
  if (!IsSet()) return false;
  return SplitPath(GetPath(), &parts.drive, &parts.folder, &parts.name, &parts.extension) == kResultSuccess;
}

// The text is stored in the last step, so an earlier failure leaves the old path. MakePath reports
// an overlong join as an empty text. For example, C:/art/a.png with the name edited to b becomes
// C:/art/b.png.
template <class Edit>
gResult gCFPath::EditParts(Edit edit) {
  if (!IsSet()) return kResultInvalidObject;
  Parts parts;
  if (!GetParts(parts)) return kResultBadParameter;
  edit(parts);
  const gCString joined = MakePath(parts.drive, parts.folder, parts.name, parts.extension);
  if (joined.IsEmpty()) return kResultBadParameter;
  return SetFullPath(joined);
}

// The extension stays and the name is not split: b.jpg set on a.png gives b.jpg.png.
gResult gCFPath::SetName(gCString name) {
  if (!IsSet()) return kResultInvalidObject;
  if (name.IsEmpty()) return kResultBadParameter;
  return EditParts([&](Parts& parts) { parts.name = name; });
}

gResult gCFPath::SetDirectory(gCString folder) {
  if (!IsSet()) return kResultInvalidObject;
  if (folder.IsEmpty()) return kResultBadParameter;
  gCString drive, folder_part;
  // Only the text up to the last separator counts as the folder, so /art/new/ is taken whole while
  // /art/new gives /art/.
  SplitPath(folder, &drive, &folder_part, nullptr, nullptr);
  return EditParts([&](Parts& parts) {
    parts.folder = folder_part;
    if (!drive.IsEmpty()) parts.drive = drive;
  });
}

gResult gCFPath::SetDrive(gCString drive) {
  if (!IsSet()) return kResultInvalidObject;
  if (drive.IsEmpty()) return kResultBadParameter;
  // One letter is enough because MakePath adds the colon; D and D: give the same path.
  return EditParts([&](Parts& parts) { parts.drive = drive.Left(1); });
}

gResult gCFPath::SetExtension(gCString extension, int32_t add_if_missing, uint32_t type_code) {
  if (!IsSet()) return kResultInvalidObject;
  if (extension.IsEmpty()) return kResultBadParameter;
  // The code changes even when the join then fails.
  type_ = type_code != kTypeCodeUnknown ? type_code : TypeCodeForExtension(extension);
  // The leading dot is optional, since MakePath adds a missing one. A path left without an
  // extension still succeeds.
  return EditParts([&](Parts& parts) {
    if (!parts.extension.IsEmpty() || add_if_missing) parts.extension = extension;
  });
}

gResult gCFPath::SetFileType(int32_t type_index, int32_t add_if_missing, gCString extension, uint32_t type_code) {
  if (!IsSet()) return kResultInvalidObject;
  if (type_index < 0 || type_index > kFileTypeUnknownFile) type_index = 0;
  const CStaticFileType& row = GetStaticFileType(type_index);
  // Here 0 asks for the table's code, whereas SetExtension uses kTypeCodeUnknown to ask for a
  // lookup. The code is set before the join and stays if that fails.
  type_ = type_code != 0 ? type_code : row.code;
  return EditParts([&](Parts& parts) {
    if (parts.extension.IsEmpty() && !add_if_missing) return;
    parts.extension = extension.IsEmpty() ? gCString(row.pattern) : extension;
  });
}

gCString gCFPath::GetFolderPath() const {
  Parts parts;
  return GetParts(parts) ? parts.drive.Concat(parts.folder) : gCString();
}

gCString gCFPath::GetDrive() const {
  Parts parts;
  return GetParts(parts) ? parts.drive : gCString();
}

gCString gCFPath::GetBaseName() const {
  Parts parts;
  return GetParts(parts) ? parts.name : gCString();
}

gCString gCFPath::GetExtension() const {
  Parts parts;
  return GetParts(parts) ? parts.extension : gCString();
}

gCString gCFPath::GetFileName() const {
  Parts parts;
  return GetParts(parts) ? parts.name.Concat(parts.extension) : gCString();
}

int32_t gCFPath::IsInside(const gCBasePath& other) const {
  const gCString self = GetPath();
  const gCString outer = other.GetPath();
  // An equal length is refused too, which is why a path is not inside itself and why the character
  // after the common part exists.
  if (outer.IsEmpty() || outer.GetLength() >= self.GetLength()) return 0;
  if (self.Left(outer.GetLength()).CompareNoCase(outer) != 0) return 0;
  // The common part must end at a folder boundary: /Paintings/x is not inside /Paint.
  const bool boundary = IsPathSeparator(outer.GetChar(outer.GetLength() - 1)) || IsPathSeparator(self.GetChar(outer.GetLength()));
  return boundary ? 1 : 0;
}

// Only the tail of a path that lies inside `other`, by IsInside's comparison (letter case ignored,
// at a folder boundary): cutting the other path's length off an unrelated path would name a file
// that is not there.
gCString gCFPath::GetRelativeTo(const gCBasePath& other) const {
  if (!IsInside(other)) return gCString();
  const gCString self = GetPath();
  // The tail keeps its separator when the other path lacks one: /Paint/x relative to /Paint is /x,
  // but relative to /Paint/ it is x.
  return self.Right(self.GetLength() - other.GetPath().GetLength());
}

int32_t gCFPath::GetTypeByExtension() const {
  if (!IsSet()) return kFileTypeNone;
  gCString extension;
  // Only the extension is wanted; SplitPath skips null outputs.
  if (SplitPath(GetPath(), nullptr, nullptr, nullptr, &extension) != kResultSuccess) return kFileTypeNone;
  return FindImageTypeByExtension(extension);
}

gResult gCFPath::GetFolderRef(gCFolderRef& folder) const { return folder.SetPath(GetFolderPath()); }

// GetFullPath is virtual, so a derived class can decide which text is opened.
gResult gCFPath::ShellOpen() const { return ShellOpenFile(GetFullPath()); }
