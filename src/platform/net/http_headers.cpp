// The header text of CHTTPSession: splitting a received head into its first line and fields,
// applying the fields, and building and joining the fields to send.
#include "platform/net/http_session.h"
#include "platform/net/http_text.h"

namespace {

// Trimmed from field names and values alike; with CR and LF in the set, a stray one at an edge
// goes too.
const char16_t kBlanks[] = u"\t \n\r";

gCString Ascii(const char* text) {
  gCString result;
  result.SetAscii(text);
  return result;
}

// Splits at the first `separator`: without one, everything is the left part.
void SplitAt(const gCString& text, char16_t separator, gCString& left, gCString& right) {
  // The first match counts, so later separators stay in the right part: "Host: a:8080" split at
  // ':' gives "Host" and " a:8080".
  const int32_t at = text.FindChar(separator);
  if (at < 0) {
    left = text;
    right = gCString();
    return;
  }
  left = text.Left(at);
  right = text.Mid(at + 1, text.GetLength());
}

// Keeps the two arrays paired by index: if the value cannot be added, the name just added is taken
// off again. The name brings its own colon, since JoinHeaderLines adds only a space.
gResult AppendField(CHTTPFieldArray& names, CHTTPFieldArray& values, const char* name, const gCString& value) {
  if (names.Append(Ascii(name)) != kResultSuccess) return kResultOutOfMemory;
  if (values.Append(value) != kResultSuccess) {
    names.RemoveAt(names.GetCount() - 1);
    return kResultOutOfMemory;
  }
  return kResultSuccess;
}

}  // namespace

// Walks from line end to line end, with p at the CR that closed the previous line. In
// "A\r\nB:c\r\n\r\n" p starts at 1 and the next line end is at 6, so the field is the 3 characters
// from 3; then the line end at 8 equals p + 2, an empty line, and ends the head. Text that runs
// out before that returns 1, with the fields read so far left in the arrays.
gResult CHTTPSession::ParseHeaderBlock(const gCString& text, gCString& first_line, CHTTPFieldArray& names,
                                       CHTTPFieldArray& values) {
  const gCString line_end(u"\r\n");
  int32_t p = text.Find(line_end);
  if (p < 0) return 1;
  first_line = text.Left(p);
  int32_t fields = 0;
  for (;;) {
    if (p + 1 >= text.GetLength()) return 1;
    const int32_t next = text.Find(line_end, p + 1);
    if (next < 0) return 1;
    if (next == p + 2) return kResultSuccess;
    // Exactly kMaxFields fields pass; one more fails, which bounds what a peer can make the arrays
    // hold.
    if (++fields > kMaxFields) return kResultInvalidFile;
    const gCString line = text.Mid(p + 2, next - p - 2);
    gCString name, value;
    SplitAt(line, u':', name, value);
    name.Trim(kBlanks);
    value.Trim(kBlanks);
    // The field handlers compare with upper-case literals, so a name must be raised here to match
    // in whatever case it came.
    name.MakeUpper();
    if (names.Append(name) != kResultSuccess) return kResultOutOfMemory;
    if (values.Append(value) != kResultSuccess) {
      names.RemoveAt(names.GetCount() - 1);
      return kResultOutOfMemory;
    }
    p = next;
  }
}

gResult CHTTPSession::ParseResponseField(const gCString& name, const gCString& value) {
  if (name.IsEqual(u"CONTENT-TYPE")) return content_type_.Set(value);
  if (name.IsEqual(u"CONTENT-LENGTH")) {
    uint64_t length = 0;
    if (!http_text::ParseDecimal(value, length)) return kResultInvalidFile;
    // The first length wins, and a range read before keeps its total.
    if (!length_known_) {
      expected_ = length;
      length_known_ = true;
    }
    return kResultSuccess;
  }
  if (name.IsEqual(u"CONTENT-RANGE")) {
    // "bytes 0-99/200" splits into unit "bytes", range "0-99" and total "200", giving 0, 99 and
    // 200.
    gCString unit, rest;
    SplitAt(value, u' ', unit, rest);
    unit.MakeUpper();
    // Also takes the form "bytes=0-99/200": with no space the first split leaves it all in unit,
    // so it is split again at '='.
    if (!unit.IsEmpty() && !unit.IsEqual(u"BYTES")) {
      SplitAt(value, u'=', unit, rest);
      unit.MakeUpper();
    }
    if (!unit.IsEqual(u"BYTES")) {
      range_first_ = range_last_ = expected_ = 0;
      length_known_ = false;
      return kResultSuccess;
    }
    gCString range, total, first, last;
    SplitAt(rest, u'/', range, total);
    SplitAt(range, u'-', first, last);
    uint64_t a = 0, b = 0, t = 0;
    // Both ends are zero-based and inclusive, so the last one must lie below the total: 0-200/200
    // is refused.
    if (!http_text::ParseDecimal(first, a) || !http_text::ParseDecimal(last, b) ||
        !http_text::ParseDecimal(total, t) || a > b || b >= t)
      return kResultInvalidFile;
    range_first_ = a;
    range_last_ = b;
    // The total of the whole resource replaces a Content-Length read earlier, so it wins in either
    // order.
    expected_ = t;
    length_known_ = true;
    return kResultSuccess;
  }
  if (name.IsEqual(u"TRANSFER-ENCODING")) {
    gCString coding = value;
    coding.MakeUpper();
    // A coding the session cannot undo would hand its raw bytes over as the body.
    if (!coding.IsEqual(u"CHUNKED")) return kResultInvalidFile;
    chunked_ = 1;
  }
  return kResultSuccess;
}

gResult CHTTPSession::ParseRequestField(const gCString& name, const gCString& value) {
  if (name.IsEqual(u"USER-AGENT")) return agent_.Set(value);
  if (!name.IsEqual(u"RANGE")) return kResultSuccess;
  gCString unit, spec, first, last;
  SplitAt(value, u'=', unit, spec);
  unit.Trim(kBlanks);
  unit.MakeUpper();
  SplitAt(spec, u'-', first, last);
  uint64_t a = 0, b = 0;
  // One range "first-" or "first-last"; anything else is ignored and the whole body is sent.
  range_first_ = range_last_ = 0;
  // Cleared first, so a Range field that is then ignored also cancels one accepted before it.
  range_asked_ = false;
  if (!unit.IsEqual(u"BYTES") || !http_text::ParseDecimal(first, a)) return kResultSuccess;
  if (!last.Trimmed(kBlanks).IsEmpty() && (!http_text::ParseDecimal(last, b) || b < a)) return kResultSuccess;
  range_first_ = a;
  // An open end is stored as the largest value; BuildResponse cuts it to the last byte, so
  // "bytes=500-" on 2000 bytes becomes 500 to 1999.
  range_last_ = last.Trimmed(kBlanks).IsEmpty() ? UINT64_MAX : b;
  range_asked_ = true;
  return kResultSuccess;
}

gResult CHTTPSession::BuildRequestHeaders(CHTTPFieldArray& names, CHTTPFieldArray& values, uint64_t range_start) {
  gResult result = kResultSuccess;
  const gCString version = ConcatAscii("HTTP/", version_);
  // The version goes in as a name with an empty value, which JoinHeaderLines writes bare, directly
  // after the text it was given.
  if (names.Append(version) != kResultSuccess || values.Append(gCString()) != kResultSuccess)
    return kResultOutOfMemory;
  if ((result = AppendField(names, values, "Host:", host_)) != kResultSuccess) return result;
  if ((result = AppendField(names, values, "User-Agent:", agent_)) != kResultSuccess) return result;
  if ((result = AppendField(names, values, "Connection:", Ascii("close"))) != kResultSuccess) return result;
  // An empty value asks for a body without content coding.
  if ((result = AppendField(names, values, "Accept-Encoding:", gCString())) != kResultSuccess) return result;
  // Zero means the whole resource and sends no Range; 1000 sends "bytes=1000-".
  if (range_start != 0) {
    gCString range = ConcatAscii("bytes=", http_text::Decimal(range_start));
    range.AppendChar(u'-');
    if ((result = AppendField(names, values, "Range:", range)) != kResultSuccess) return result;
  }
  if (!callbacks.request_headers.function) return kResultSuccess;
  return callbacks.request_headers.function(names, values, callbacks.request_headers.user);
}

gResult CHTTPSession::JoinHeaderLines(const CHTTPFieldArray& names, const CHTTPFieldArray& values, gCString& text) {
  if (names.GetCount() != values.GetCount()) return 1;
  // No text may end a line of its own: that would add header lines, or a second request.
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    if (http_text::HasLineEnd(names[i]) || http_text::HasLineEnd(values[i])) return kResultBadParameter;
  }
  // Built in a copy, so text keeps its old content until the whole head is joined.
  gCString joined = text;
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    joined.Append(names[i]);
    if (!values[i].IsEmpty()) {
      joined.AppendChar(u' ');
      joined.Append(values[i]);
    }
    joined.Append(u"\r\n");
  }
  if (joined.Append(u"\r\n") != kResultSuccess) return kResultOutOfMemory;
  return text.Set(joined);
}
