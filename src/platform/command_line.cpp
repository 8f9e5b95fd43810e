/*
 * Each argument is appended as a blank, a quote, its trimmed text and a quote, so the line grows
 * in place and a failed append can leave half an argument, which BuildCommandLine then clears
 * away.
 */
#include "platform/command_line.h"

#include "foundation/wide_string.h"

namespace {

const char16_t kBlanks[] = u"\t \n\r";

gResult AppendQuoted(gCString& line, const char* arg) {
  gCString text;
  gResult result = text.SetAscii(arg);
  if (result != kResultSuccess) return result;
  text.Trim(gCString(kBlanks));
  if ((result = line.AppendChar(u' ')) != kResultSuccess) return result;
  if ((result = line.AppendChar(u'"')) != kResultSuccess) return result;
  if ((result = line.Append(text)) != kResultSuccess) return result;
  return line.AppendChar(u'"');
}

}  // namespace

gResult BuildCommandLine(const char* const* args, int count, gCString& line) {
  gResult result = line.SetText(u"");
  // A null entry counts as an empty argument and still adds a pair of quotes.
  for (int i = 0; i < count && result == kResultSuccess; ++i) result = AppendQuoted(line, args[i] ? args[i] : "");
  if (result != kResultSuccess) {
    line.SetText(u"");
    return result;
  }
  // Drops the blank AppendQuoted put before the first argument.
  line.Trim(gCString(kBlanks));
  return kResultSuccess;
}
