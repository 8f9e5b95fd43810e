/*
 * Cuts a path text at three positions into four adjoining parts, and joins parts back into a text.
 * SplitPath keeps the colon, separators and dot inside the parts, while MakePath adds those that
 * are missing. ToNativePath makes the form handed to the operating system.
 */
#include "foundation/files/path_parts.h"

#include "host/text_convert.h"

namespace {

void SetIfWanted(gCString* out, const gCString& value) {
  if (out) *out = value;
}

}  // namespace

gResult SplitPath(const gCString& path, gCString* drive, gCString* folder, gCString* name, gCString* extension) {
  const int32_t length = path.GetLength();
  if (length == 0) return kResultBadParameter;
  // Emptied first so that the early return for an overlong part leaves no old text. The path must
  // not be one of the outputs, as it is read afterwards.
  for (gCString* out : {drive, folder, name, extension}) SetIfWanted(out, gCString(u""));

  const int32_t rest = path.GetChar(1) == u':' ? 2 : 0;
  int32_t folder_end = rest;  // one past the folder's last separator
  for (int32_t i = rest; i < length; ++i) {
    if (IsPathSeparator(path.GetChar(i))) folder_end = i + 1;
  }
  int32_t dot = -1;
  for (int32_t i = length - 1; i >= 0 && dot < 0; --i) {
    if (path.GetChar(i) == u'.') dot = i;
  }
  // A dot inside the folder does not start an extension: /a.b/c has its dot at 2 but its folder
  // end at 5, so the name is c. A name such as .profile is all extension.
  const int32_t name_end = dot >= folder_end ? dot : length;
  if (folder_end - rest >= kMaxPathLength || name_end - folder_end > kMaxNamePart || length - name_end > kMaxNamePart)
    return kResultSuccess;

  SetIfWanted(drive, path.Left(rest));
  SetIfWanted(folder, path.Mid(rest, folder_end - rest));
  SetIfWanted(name, path.Mid(folder_end, name_end - folder_end));
  SetIfWanted(extension, path.Mid(name_end, length - name_end));
  return kResultSuccess;
}

gCString MakePath(const gCString& drive, const gCString& folder, const gCString& name, const gCString& extension) {
  gCString joined(u"");
  if (!drive.IsEmpty()) {
    joined.AppendChar(drive.GetChar(0));
    joined.AppendChar(u':');
  }
  joined.Append(folder);
  if (!folder.IsEmpty() && !IsPathSeparator(folder.GetChar(folder.GetLength() - 1))) joined.AppendChar(kPathSeparator);
  joined.Append(name);
  if (!extension.IsEmpty()) {
    if (extension.GetChar(0) != u'.') joined.AppendChar(u'.');
    joined.Append(extension);
  }
  // A lower bound that leaves out added separators and dots; a shorter result means an append
  // failed. C:, /art, a and png expect 10 and give 12 characters.
  const int32_t expected = (drive.IsEmpty() ? 0 : 2) + folder.GetLength() + name.GetLength() + extension.GetLength();
  if (joined.GetLength() < expected || joined.GetLength() >= kMaxPathLength) return gCString(u"");
  return joined;
}

std::string ToNativePath(const gCString& path) {
  std::string native = host::ToUtf8(std::u16string_view(path.GetText(), static_cast<size_t>(path.GetLength())));
  // Replacing single bytes works because UTF-8 never uses the backslash byte inside a longer
  // character.
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}
