#pragma once
// The session ending: SIGTERM and SIGHUP become one kWmEndSession thread message, posted by the
// queue's next pump. The handler only sets a flag and writes to a pipe that wakes the loop; it
// resets itself, so a second signal ends the process the usual way if the first was not heeded.

namespace host {

// Installs the handlers; later calls do nothing.
void InstallSessionEndHandlers();
// True when a signal arrived since the last call.
bool TakeSessionEndRequest();
// Readable after a signal until drained; -1 before the handlers are installed.
int SessionEndFd();
void DrainSessionEndFd();

}  // namespace host
