#pragma once
// ReportError: shows a result code's text and a message in a modal "Error." box, with the
// heartbeat paused and the system cursor shown. A report that arrives while one is on screen
// is dropped.

#include "foundation/result.h"

// `message` is UTF-8 text or null; null adds nothing to the code's text, "" adds a line feed.
void ReportError(gResult code, const char* message);
