/*
 * Checks a link's characters, scheme and host, and passes it to the launcher as UTF-8 only if all
 * three hold.
 */
#include "app/update_links.h"

#include <string>

#include "host/launch.h"
#include "host/text_convert.h"

namespace {

// A launcher's refusal as a result code.
gResult LaunchResult(host::LaunchStatus status) {
  return status == host::LaunchStatus::kLaunched ? kResultSuccess : kResultFileNotFound;
}

}  // namespace

bool IsWebLink(const gCString& link) {
  for (int32_t i = 0; i < link.GetLength(); ++i) {
    const char16_t c = link.GetChar(i);
    // Also refuses the control characters 0x80 to 0x9F and the Unicode line and paragraph
    // separators.
    if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) return false;
  }
  gCString lower = link;
  lower.MakeLower();
  for (const char16_t* scheme : {u"http://", u"https://"}) {
    const gCString prefix(scheme);
    if (!lower.Left(prefix.GetLength()).IsEqual(prefix)) continue;
    const gCString rest = link.Mid(prefix.GetLength(), link.GetLength());
    const int32_t host_end = rest.FindAnyOf(gCString(u"/?#"));
    return (host_end < 0 ? rest.GetLength() : host_end) > 0;
  }
  return false;
}

gResult OpenWebLinkChecked(const gCString& link) {
  if (!IsWebLink(link)) return kResultBadParameter;
  const std::u16string text(link.GetText(), static_cast<size_t>(link.GetLength()));
  return LaunchResult(host::GetLauncher().Open(host::ToUtf8(text), std::string()));
}
