#pragma once
// host::Services: every service of the host layer, one pointer each, installed together. A backend
// installs its whole set in one call (InstallServices); code reaches a service through its getter
// (GetWindowSystem, GetClock, ...), which reads the installed set. Until a backend installs its
// own, the defaults serve: the headless dialogs, window system, surfaces and audio, the system
// clock and the desktop launcher, a pen tablet without a tablet source, the scripted font
// locator and the headless printer.
//
// A new service: a pointer member here (its class only declared), its default in
// DefaultServices, a getter that reads GetServices(), and, for its headless side, a line in
// ResetHeadlessServices (headless/headless_services.h) so that every test starts it fresh.

namespace host {

class AudioOutput;
class Backend;
class Clock;
class FileDialogs;
class FontLocator;
class Launcher;
class PenTablet;
class Printer;
class SurfaceFactory;
class WindowSystem;

struct Services {
  Backend* dialogs = nullptr;          // message boxes and dialogs
  FileDialogs* file_dialogs = nullptr; // open and save dialogs
  WindowSystem* windows = nullptr;     // windows, input, pointer and cursor, clipboard, settings
  SurfaceFactory* surfaces = nullptr;  // views over images, for presenting and printing
  Clock* clock = nullptr;
  Launcher* launcher = nullptr;        // opening files and addresses in the user's programs
  PenTablet* pen = nullptr;            // the pen tablet's packets
  AudioOutput* audio = nullptr;        // sound: the device's mixer, or the headless one
  FontLocator* fonts = nullptr;        // font files by face name: fontconfig, or a script
  Printer* printer = nullptr;          // the print dialog and the page: the desktop's, or a script
};

// The services in place before any backend installs its own.
Services DefaultServices();
// Installs every member at once (none owned); a null member installs its default. The window
// system becomes the message queue's event source.
void InstallServices(const Services& services);
// The installed set, every member set.
const Services& GetServices();

}  // namespace host
