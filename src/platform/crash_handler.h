#pragma once
// The last resort on a fatal signal (a fault, an abort): the application's emergency save runs
// once, as a best effort on an alternate stack, and the signal is raised again so the process
// ends the way it would have (core file, exit status). A fault inside the save ends at once.

// Installs the handlers; later calls do nothing.
void InstallCrashHandler();

// The handler itself: emergency save (at most once per process), then the signal's default action.
void TopLevelCrashFilter(int signal_number);
