// The desktop loop: our own message loop around g_main_context_iteration. A get first lets GLib
// dispatch whatever is pending (GTK signals only post to our queue); while the queue is still
// empty it blocks in one GLib iteration at a time, which polls the X connection and GLib's
// wake-up descriptor together and dispatches what is ready. Other threads end that wait with
// g_main_context_wakeup after they post.

#include <glib-unix.h>

#include <clocale>
#include <memory>

#include "host/deferred_audio.h"
#include "host/desktop.h"
#include "host/font_locator.h"
#include "host/gtk/gtk_dialogs.h"
#include "host/gtk/gtk_file_dialogs.h"
#include "host/gtk/gtk_print.h"
#include "host/gtk/gtk_window_system.h"
#include "host/messages.h"
#include "host/sdl/sdl_audio.h"
#include "host/services.h"
#include "host/session_end.h"
#include "host/startup_timeline.h"

namespace host {
namespace {

// One pump dispatches at most this many GLib sources, so that a flood of input cannot keep the
// program from running; the rest comes with the next pump.
constexpr int kMaxDispatchesPerPump = 256;

std::unique_ptr<GtkWindowSystem> gDesktop;
GtkDialogBackend gDialogs;
GtkFileDialogs gFileDialogs;
GtkPrinter gPrinter;
PenTablet gPenTablet;
// The sound output: the device once it opens, silent otherwise.
std::unique_ptr<DeferredAudio> gAudio;

std::unique_ptr<AudioOutput> OpenSoundDevice() {
  auto device = std::make_unique<SdlAudio>();
  const bool opened = device->Open();
  SdlAudio::ForgetThreadState();
  NoteStartupStage("sound device opened");
  return opened ? std::move(device) : nullptr;
}

gboolean OnSessionEndFd(gint, GIOCondition, gpointer) {
  DrainSessionEndFd();  // the queue's next pump sees the request
  return G_SOURCE_CONTINUE;
}

void OnMonitorsChanged(GdkScreen*, gpointer system) { static_cast<GtkWindowSystem*>(system)->PostDisplayChange(); }

// GTK's start, without OpenGL unless the user's environment asks for it: windows show cairo image
// surfaces only, and GDK's probe of GLX when it opens the display took 100-600 ms of the start
// under Xvfb (Mesa's software driver loads), against 20-50 ms without. GDK reads the setting once,
// as it starts, so it leaves the environment again before any program the user starts from here.
bool StartGtk() {
  const bool own_setting = g_getenv("GDK_GL") == nullptr;
  if (own_setting) g_setenv("GDK_GL", "disable", FALSE);
  const bool started = gtk_init_check(nullptr, nullptr);
  if (own_setting) g_unsetenv("GDK_GL");
  return started;
}

}  // namespace

GtkWindowSystem::GtkWindowSystem() : context_(g_main_context_default()), settings_(SettingsStore::ForCurrentUser()) {
  if (SessionEndFd() >= 0) session_watch_ = g_unix_fd_add(SessionEndFd(), G_IO_IN, OnSessionEndFd, nullptr);
  if (GdkScreen* screen = gdk_screen_get_default()) {
    monitors_changed_ = g_signal_connect(screen, "monitors-changed", G_CALLBACK(OnMonitorsChanged), this);
    screen_size_changed_ = g_signal_connect(screen, "size-changed", G_CALLBACK(OnMonitorsChanged), this);
  }
}

GtkWindowSystem::~GtkWindowSystem() {
  DestroyAllWindows();
  if (session_watch_) g_source_remove(session_watch_);
  if (GdkScreen* screen = gdk_screen_get_default()) {
    if (monitors_changed_) g_signal_handler_disconnect(screen, monitors_changed_);
    if (screen_size_changed_) g_signal_handler_disconnect(screen, screen_size_changed_);
  }
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
}

void GtkWindowSystem::Pump() {
  for (int i = 0; i < kMaxDispatchesPerPump && g_main_context_iteration(context_, FALSE); ++i) {
  }
}

bool GtkWindowSystem::Wait() {
  g_main_context_iteration(context_, TRUE);
  return true;
}

bool GtkWindowSystem::Wake() {
  g_main_context_wakeup(context_);
  return true;
}

void GtkWindowSystem::PostDisplayChange() {
  for (const auto& window : windows())
    if (window->alive()) queue().Post(window.get(), kWmDisplayChange, 0, 0);
}

bool InstallDesktopBackend() {
  if (gDesktop) return true;
  // GTK would set every locale category from the environment; numbers must stay in the C locale,
  // so only the character type and the messages (for GTK's own dialogs) follow the user.
  gtk_disable_setlocale();
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  // The desktop matches windows to the installed desktop entry by this name: the Wayland app id
  // and both parts of the X11 window class (the entry's StartupWMClass). Where the icon theme has
  // the installed icon, GTK's own dialogs show it too.
  g_set_prgname(LM_APP_ID);
  // The sound system answers while GTK starts and the first window is made.
  auto audio = std::make_unique<DeferredAudio>(OpenSoundDevice, *DefaultServices().audio);
  if (!StartGtk()) return false;
  NoteStartupStage("GTK started");
  gdk_set_program_class(LM_APP_ID);  // after the start, which sets it from the name, capitalised
  gtk_window_set_default_icon_name(LM_APP_ID);
  InstallSessionEndHandlers();
  gDesktop = std::make_unique<GtkWindowSystem>();
  Services services = DefaultServices();
  services.windows = gDesktop.get();
  services.dialogs = &gDialogs;
  services.file_dialogs = &gFileDialogs;
  services.printer = &gPrinter;
  // Without a sound device the headless output stays: the program is silent, with no error box.
  gAudio = std::move(audio);
  services.audio = gAudio.get();
  // GDK delivers any tablet's events, whenever one is plugged in.
  gPenTablet.Reset();
  gPenTablet.SetAvailable(true);
  services.pen = &gPenTablet;
  services.fonts = &GetFontconfigLocator();
  InstallServices(services);
  return true;
}

void ShutdownDesktopBackend() {
  if (!gDesktop) return;
  gDesktop->StoreClipboard();
  InstallServices(DefaultServices());
  gDesktop.reset();
  // Joins SDL's audio thread.
  gAudio.reset();
}

}  // namespace host
