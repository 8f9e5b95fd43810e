// The update protocol: the values every request carries, the two requests, and the check reply.
//
// The check reply is 8-bit text (UTF-8 here) of at most kMaxReplyBytes:
//   Results:[KEY:value,KEY:value,...%%]  with UPTODATE (required), LATESTVER and UPDATEURL, then
//   News:[item item ...]                 each item UTF-8 ending in "%%", or a byte-order mark and
//                                        UTF-16 ending in the unit of two '%' bytes; "]" ends.
// Every offset is checked against the bytes that are there.

#include <algorithm>
#include <string>
#include <vector>

#include "app/update_strings.h"
#include "app/update_transfers.h"
#include "foundation/command_messages.h"
#include "foundation/files/file_system.h"
#include "foundation/resources/resource_lists_app.h"
#include "foundation/stream.h"
#include "foundation/resources/string_table.h"
#include "platform/app_base.h"

namespace {

// Builds the two update requests and turns the check's reply into messages for the core. Both
// builders take their values from GetVersionStrings, let a stored setting override the built-in
// host and path, and append a percent-encoded query; the check comes back as one "host|target"
// text, while the download goes straight to StartDownload. ParseUpdateReply copies the whole
// reply, reads the results block, then the news, and sends both as one list. The manager's kind
// becomes done only after the core has accepted that list, so a reply rejected earlier leaves the
// kind alone.
constexpr int64_t kMaxReplyBytes = 0x100000;
constexpr char16_t kPlatform[] = u"LINUX";
constexpr char16_t kDefaultDownloadPath[] = u"/LMU/getupdate_v5.php";

// Unreserved characters stay; every other byte of the UTF-8 text is written %XX.
gCString PercentEncode(const gCString& value) {
  // The buffer has one byte more than the text for the terminator; the resize below drops it
  // again, or it would be encoded as %00.
  const int32_t bytes = value.GetUtf8Length();
  std::string utf8(static_cast<size_t>(bytes) + 1, '\0');
  value.CopyUtf8To(utf8.data(), bytes + 1);
  utf8.resize(static_cast<size_t>(bytes));
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char byte : utf8) {
    // Plain char may be signed, and a negative value would index outside kHex. As unsigned, byte
    // 0xC3 gives digits 12 and 3, written %C3.
    const auto c = static_cast<unsigned char>(byte);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  gCString result;
  result.SetAsciiN(out.data(), static_cast<int32_t>(out.size()));
  return result;
}

// "key=value" pairs joined by '&', the values encoded.
gCString BuildQuery(const std::vector<std::pair<const char16_t*, gCString>>& pairs) {
  gCString query;
  for (const auto& [key, value] : pairs) {
    // Keys are appended unencoded, so they must already be fit for a query; an empty value still
    // yields "key=".
    if (!query.IsEmpty()) query.AppendChar(u'&');
    query.Append(gCString(key));
    query.AppendChar(u'=');
    query.Append(PercentEncode(value));
  }
  return query;
}

// The user's setting, else the machine's, else `fallback`.
gCString UpdateSetting(const char16_t* name, const gCString& fallback) {
  CAppBase* app = CAppBase::GetApp();
  const gCString key(u"Update"), value_name(name);
  gCString value;
  // A setting that is present but empty counts as unset, so the search moves on.
  if (app && app->GetUserString(key, value_name, value) == kResultSuccess && !value.IsEmpty()) return value;
  if (app && app->GetMachineString(key, value_name, value) == kResultSuccess && !value.IsEmpty()) return value;
  return fallback;
}

// A failed lookup can show up as the error text instead of an empty string, so both are tested.
bool IsMissing(const gCString& text) { return text.IsEmpty() || text == gCString(kStringTableError); }

// A match must lie wholly before `end`: with end 10, "%%]" can start no later than 7. A `from` too
// close to the end gives -1.
int64_t FindBytes(const std::vector<uint8_t>& bytes, int64_t end, const char* what, int64_t from) {
  const auto length = static_cast<int64_t>(std::char_traits<char>::length(what));
  for (int64_t i = from; i + length <= end; ++i) {
    if (std::equal(what, what + length, bytes.begin() + i)) return i;
  }
  return -1;
}

gCString Utf8Text(const std::vector<uint8_t>& bytes, int64_t from, int64_t to) {
  gCString text;
  if (to > from) text.SetAsciiN(reinterpret_cast<const char*>(bytes.data() + from), static_cast<int32_t>(to - from));
  return text;
}

// The results block's entries into the three values; the later of two entries counts.
void ReadResults(const gCString& block, gCString& up_to_date, gCString& latest, gCString& url) {
  CArrayT<gCString> entries;
  block.Split(entries, u',');
  for (int32_t i = 0; i < entries.GetCount(); ++i) {
    gCString key, value;
    if (entries[i].SplitFirst(key, value, gCString(u":")) != 0) continue;
    key.MakeUpper();
    if (key == gCString(u"UPTODATE")) up_to_date = value;
    if (key == gCString(u"LATESTVER")) latest = value;
    if (key == gCString(u"UPDATEURL")) url = value;
  }
}

// One news item from `at`; `at` ends past its marker (or at the end). 16 when not even a unit is
// there.
gResult ReadNewsItem(const std::vector<uint8_t>& bytes, int64_t& at, gCString& item) {
  const auto size = static_cast<int64_t>(bytes.size());
  if (at + 2 > size) return kResultReadWrite;
  // The mark is read low byte first: bytes FF FE give 0xFEFF and need no swap, FE FF give 0xFFFE
  // and do.
  const uint16_t mark = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
  if (mark == 0xFEFF || mark == 0xFFFE) {
    const bool swap = mark == 0xFFFE;
    std::u16string units;
    for (at += 2; at + 2 <= size;) {
      const uint8_t a = bytes[at], b = bytes[at + 1];
      at += 2;
      // The marker is tested on the raw bytes, so it works in either byte order; an item therefore
      // cannot carry U+2525, whose two bytes are the same.
      if (a == '%' && b == '%') break;
      units += static_cast<char16_t>(swap ? (a << 8 | b) : (b << 8 | a));
    }
    return item.SetTextN(units.data(), static_cast<int32_t>(units.size()));
  }
  const int64_t start = at;
  const int64_t marker = FindBytes(bytes, size, "%%", start);
  // With no marker the item takes the rest and `at` becomes the size, which the caller rejects as
  // a news list without its "]".
  at = marker < 0 ? size : marker + 2;
  item = Utf8Text(bytes, start, marker < 0 ? size : marker);
  return kResultSuccess;
}

}  // namespace

gResult CLMUTransferManager::GetVersionStrings(gCString& version, gCString& language, gCString& app_name,
                                               gCString& build, gCString& platform) {
  gCStringTable table;
  table.SetKeepKeys(1);
  const gCString version_file(u"Resources:version.vsf"), build_file(u"Resources:build.vsf");
  if (!RelativeFileExists(version_file, 0)) return kResultGenericFailure;
  gResult result = table.LoadFile(version_file, 1);
  if (result == kResultSuccess) result = table.LoadFile(build_file, 1);
  if (result != kResultSuccess) return result;
  language = GetAppString(0xB2D05E25, 0);
  if (IsMissing(language)) return kResultGenericFailure;
  build = table.GetWholeTextByKey(gCString(u"BuildString"));
  version = table.GetWholeTextByKey(gCString(u"VersionText"));
  app_name = table.GetWholeTextByKey(gCString(u"AppName"));
  if (IsMissing(version) || IsMissing(app_name)) return kResultGenericFailure;
  platform = gCString(kPlatform);
  return kResultSuccess;
}

gResult CLMUTransferManager::BuildCheckRequest(gCString& spec) {
  gCString version, language, app_name, build, platform;
  const gResult result = GetVersionStrings(version, language, app_name, build, platform);
  if (result != kResultSuccess) return result;
  const gCString host = UpdateSetting(u"CheckAddress", GetAppString(kUpdateCheckText, 0));
  gCString target = UpdateSetting(u"CheckTarget", GetAppString(kUpdateCheckText, 1));
  // BuildQuery adds no '?', so the target from the setting or the string table has to bring its
  // own.
  target.Append(BuildQuery({{u"lang", language},
                            {u"version", version},
                            {u"buildtype", platform},
                            {u"buildstring", build},
                            {u"platform", platform}}));
  // StartQuery splits this at the first '|', so the host must not contain one.
  spec = host;
  spec.AppendChar(u'|');
  spec.Append(target);
  return kResultSuccess;
}

gResult CLMUTransferManager::RequestUpdateInfo() {
  gCString version, language, app_name, build, platform;
  const gResult result = GetVersionStrings(version, language, app_name, build, platform);
  if (result != kResultSuccess) return result;
  const gCString host = UpdateSetting(u"DownloadHost", GetAppString(kUpdateCheckText, 0));
  // The target is an absolute address that repeats the host, and the path setting must start with
  // its own slash.
  gCString target(u"http://");
  target.Append(host);
  target.Append(UpdateSetting(u"DownloadPath", gCString(kDefaultDownloadPath)));
  target.AppendChar(u'?');
  target.Append(BuildQuery({{u"lang", language}, {u"version", version}, {u"buildstring", build}, {u"platform", platform}}));
  // What the start itself reports is all there is to say about it.
  StartDownload(host, target);
  return kResultSuccess;
}

gResult ParseUpdateReply(CLMUTransferManager* manager, gCStream* body) {
  if (!manager || !body) return kResultBadParameter;
  gResult result = body->Rewind();
  if (result != kResultSuccess) return result;
  const int64_t size = body->GetLength();
  // The limit is tested before the buffer is allocated; a reply of exactly kMaxReplyBytes still
  // passes.
  if (size < 0 || size > kMaxReplyBytes) return kResultReadWrite;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && (result = body->ReadData(bytes.data(), size)) != kResultSuccess) return result;

  // The text ends at the first NUL; the news may hold NULs (UTF-16) and is read from the bytes.
  int64_t text_end = 0;
  while (text_end < size && bytes[text_end] != 0) ++text_end;
  const int64_t results = FindBytes(bytes, text_end, "Results:[", 0);
  if (results < 0) return kResultReadWrite;
  // 9 is the length of "Results:[". If that starts at 0, "Results:[UPTODATE:x%%]" has its block
  // from 9 up to 19, without the marker.
  const int64_t block_start = results + 9;
  const int64_t block_end = FindBytes(bytes, text_end, "%%]", block_start);
  if (block_end < 0) return kResultReadWrite;
  gCString up_to_date, latest, url;
  ReadResults(Utf8Text(bytes, block_start, block_end), up_to_date, latest, url);
  if (up_to_date.IsEmpty()) return kResultReadWrite;
  // The search starts at 0, so the news may stand before or after the results, but its opening
  // must be there even when no item is read.
  const int64_t news = FindBytes(bytes, text_end, "News:[", 0);
  if (news < 0) return kResultReadWrite;

  CArrayT<gCString> list;
  // The list's order is what receivers rely on: "latest, up_to_date" first, the address second,
  // news from index 2. A missing LATESTVER or UPDATEURL leaves its text empty.
  gCString headline = latest;
  headline.Append(gCString(u", "));
  headline.Append(up_to_date);
  if (list.Append(headline) != kResultSuccess || list.Append(url) != kResultSuccess) return kResultOutOfMemory;
  // A reply of one line carries no news.
  const int64_t line_end = FindBytes(bytes, size, "\n", 0);
  // A newline that is the last byte still makes a one-line reply.
  if (line_end >= 0 && line_end + 1 < size) {
    for (int64_t at = news + 6;;) {
      gCString item;
      if ((result = ReadNewsItem(bytes, at, item)) != kResultSuccess) return result;
      if (list.Append(item) != kResultSuccess) return kResultOutOfMemory;
      // The list is sent only after a "]" directly behind a marker, so a truncated news part
      // rejects the whole reply.
      if (at >= size) return kResultReadWrite;
      if (bytes[at] == ']') break;
    }
  }
  // The message carries a pointer to a local list, so a receiver must copy what it wants to keep
  // before it returns.
  if ((result = manager->SendToCore(MsgUpdateResult, manager, PointerToMessageData(&list))) != kResultSuccess)
    return result;
  manager->SetKind(CLMUTransferManager::kKindDone);
  if (CLMUHTTPSession* session = manager->GetSession()) {
    // The name is replaced even by an empty one, which clears an earlier offer's name and sends no
    // second message.
    manager->SetDownloadName(session->GetFileHeader());
    if (!manager->GetDownloadName().IsEmpty())
      return manager->SendToCore(MsgUpdateFileOffered, manager, PointerToMessageData(&list));
  }
  return kResultSuccess;
}
