#pragma once
// The headless services for tests: the set a test suite runs under, and the one reset that puts
// every headless service back to its start before and after each test.

#include "host/services.h"

namespace host {

class Clock;

// The defaults with `clock` (not owned) and the headless launcher, so that no test ever starts
// a program on the desktop.
Services HeadlessTestServices(Clock* clock);
// Forgets what every headless service recorded or was scripted with: message boxes, file dialogs,
// windows and their queued messages, input state, clipboard, settings, launches, the pen tablet,
// the audio (a device again, nothing playing), the scripted font locator and the printer.
void ResetHeadlessServices();

}  // namespace host
