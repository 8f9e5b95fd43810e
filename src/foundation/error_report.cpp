#include "foundation/error_report.h"

#include <cstdint>
#include <string>

#include "foundation/guards.h"
#include "foundation/modal_guards.h"
#include "foundation/wide_string.h"
#include "host/host.h"

namespace {

// Guards against nesting on the user-interface thread (a box's own loop may dispatch a message
// that reports again), not against other threads.
int32_t gReporting = 0;

}  // namespace

void ReportError(gResult code, const char* message) {
  if (gReporting) return;
  gReporting = 1;
  gCValueGuard reporting(&gReporting, 0);
  CCursorGuard cursor;
  CSystemCursorGuard system_cursor;
  CAppActiveGuard active;

  // Out of memory, the strings keep what they held and the box shows that.
  gCString text;
  text.SetAscii(GetResultText(code));
  if (message) {
    gCString line;
    line.SetAscii(message);
    text.AppendChar(u'\n');
    text.Append(line);
  }
  host::GetBackend().MessageBox(nullptr, std::u16string(text.GetText(), static_cast<size_t>(text.GetLength())),
                                u"Error.", host::kMbOk);
}
