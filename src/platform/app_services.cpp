// The platform services of the application object: the main window's state, keys, buttons and
// pointer, the system cursor, the clipboard, the settings that stand for the registry and the
// user's language.

#include <string>

#include "foundation/wide_string.h"
#include "imaging/image.h"
#include "platform/app_win.h"
#include "platform/host_image.h"
#include "host/keys.h"
#include "host/message_queue.h"
#include "host/messages.h"
#include "host/settings_store.h"
#include "host/window_system.h"
#include "platform/user_language_code.h"
#include "platform/win_window.h"

namespace {

host::WindowSystem& Windows() { return host::GetWindowSystem(); }

// The view copies nothing, so it holds only while the string lives and stays unchanged. Its length
// comes from the string, not from a search for a terminator.
std::u16string_view View(const gCString& text) {
  return {text.GetText(), static_cast<size_t>(text.GetLength())};
}

// Every status but kOk becomes the same code, so callers cannot tell a missing value from one that
// could not be read or written.
gResult FromSettings(host::SettingsStatus status) {
  return status == host::SettingsStatus::kOk ? kResultSuccess : kResultPreference;
}

host::SettingsRoot Machine() { return host::SettingsRoot::kMachine; }
host::SettingsRoot User() { return host::SettingsRoot::kUser; }

// Reads into a local string first, which leaves `value` untouched when the lookup fails. A text
// that was found but cannot be stored also counts as kResultPreference.
gResult ReadString(host::SettingsRoot root, const gCString& key, const gCString& name, gCString& value) {
  std::u16string text;
  const gResult result = FromSettings(Windows().Settings().GetString(root, View(key), View(name), text));
  if (result != kResultSuccess) return result;
  return value.SetTextN(text.data(), static_cast<int32_t>(text.size())) == kResultSuccess ? kResultSuccess
                                                                                          : kResultPreference;
}

// A null `value` is allowed but answers kResultPreference, even when the setting exists. On a
// failed lookup `*value` keeps what it had, so a caller may preset a default.
gResult ReadDword(host::SettingsRoot root, const gCString& key, const gCString& name, uint32_t* value) {
  uint32_t read = 0;
  const gResult result = FromSettings(Windows().Settings().GetDword(root, View(key), View(name), read));
  if (result == kResultSuccess && value) *value = read;
  return value ? result : kResultPreference;
}

gResult WriteString(host::SettingsRoot root, const gCString& key, const gCString& name, const gCString& value) {
  return FromSettings(Windows().Settings().SetString(root, View(key), View(name), View(value)));
}

gResult WriteDword(host::SettingsRoot root, const gCString& key, const gCString& name, uint32_t value) {
  return FromSettings(Windows().Settings().SetDword(root, View(key), View(name), value));
}

// An empty clipboard is kResultHandled, not an error. The switch has no default; kFailed and any
// value outside the listed ones reach the return at the end.
gResult FromClipboard(host::ClipboardStatus status) {
  switch (status) {
    case host::ClipboardStatus::kOk: return kResultSuccess;
    case host::ClipboardStatus::kEmpty: return kResultHandled;
    case host::ClipboardStatus::kFailed: break;
  }
  return kResultCreateObject;
}

}  // namespace

// --- Main window.

gResult CAppWin::MinimizeMainWindow() {
  // The answer is success in every case, as nothing comes back from the window system call to
  // judge it by.
  Windows().Minimize(MainNativeWindow());
  return kResultSuccess;
}

gResult CAppWin::RestoreMainWindow() {
  Windows().Restore(MainNativeWindow());
  return kResultSuccess;
}

// --- Keys and buttons.

int32_t CAppWin::IsKeyDown(uint32_t vk) { return Windows().IsKeyDown(vk) ? 1 : 0; }
int32_t CAppWin::IsShiftDown() { return IsKeyDown(host::kVkShift); }
int32_t CAppWin::IsControlDown() { return IsKeyDown(host::kVkControl); }
int32_t CAppWin::IsAltDown() { return IsKeyDown(host::kVkMenu); }
int32_t CAppWin::IsAppsKeyDown() { return IsKeyDown(host::kVkApps); }

// The key state goes by left and right, while callers ask for primary and secondary. With swapped
// buttons the primary one is therefore read from kVkRButton, and IsSecondaryButtonDown mirrors
// this with kVkLButton.
int32_t CAppWin::IsPrimaryButtonDown() {
  return IsKeyDown(Windows().AreButtonsSwapped() ? host::kVkRButton : host::kVkLButton);
}

int32_t CAppWin::IsSecondaryButtonDown() {
  return IsKeyDown(Windows().AreButtonsSwapped() ? host::kVkLButton : host::kVkRButton);
}

int32_t CAppWin::IsMiddleButtonDown() { return IsKeyDown(host::kVkMButton); }

// In the Windows message numbering this range takes in press, release and double click of the
// left, right and middle buttons. Mouse moves lie below it and the wheel above, so neither counts.
int32_t CAppWin::IsButtonMessagePending() {
  host::Message message;
  return host::GetMessageQueue().Peek(message, MainNativeWindow(), host::kWmLButtonDown, host::kWmMButtonDblClk,
                                      false)
             ? 1
             : 0;
}

// Held means down with no button message still waiting in the main window's queue. A waiting
// message of any of the three buttons makes the answer 0, so a loop that polls this ends and lets
// the message be handled.
int32_t CAppWin::IsPrimaryButtonHeld() { return IsPrimaryButtonDown() && !IsButtonMessagePending() ? 1 : 0; }
int32_t CAppWin::IsSecondaryButtonHeld() { return IsSecondaryButtonDown() && !IsButtonMessagePending() ? 1 : 0; }
int32_t CAppWin::IsMiddleButtonHeld() { return IsMiddleButtonDown() && !IsButtonMessagePending() ? 1 : 0; }

int32_t CAppWin::IsAnyButtonDown() {
  return IsPrimaryButtonDown() || IsSecondaryButtonDown() || IsMiddleButtonDown() ? 1 : 0;
}

// Tests the queue once for all three buttons instead of combining the three Held answers.
int32_t CAppWin::IsAnyButtonHeld() { return IsAnyButtonDown() && !IsButtonMessagePending() ? 1 : 0; }

// --- Pointer.

gResult CAppWin::SetMousePosition(int32_t x, int32_t y) {
  Windows().SetPointerPosition({x, y});
  return kResultSuccess;
}

// --- Clipboard.

gResult CAppWin::PutClipboardText(const gCString& text) {
  // The window system is given a string of its own, built from the view.
  return FromClipboard(Windows().SetClipboardText(std::u16string(View(text))));
}

// `text` changes only after a successful read; a failure to store it is passed on as SetTextN
// reports it.
gResult CAppWin::GetClipboardText(gCString& text) {
  std::u16string read;
  const gResult result = FromClipboard(Windows().GetClipboardText(read));
  if (result != kResultSuccess) return result;
  return text.SetTextN(read.data(), static_cast<int32_t>(read.size()));
}

gResult CAppWin::PutClipboardImage(CImage* image) {
  host::Image32 copy;
  // An image that cannot be copied ends here with kResultHandled, and the clipboard keeps its
  // contents. kResultCreateObject is left for a failed clipboard write.
  if (!CopyImageToHost(image, copy)) return kResultHandled;
  return FromClipboard(Windows().SetClipboardImage(copy));
}

gResult CAppWin::GetClipboardImage(CImage* image) {
  // Tested before the clipboard is read, so a null target gives the same answer as a clipboard
  // without an image.
  if (!image) return kResultHandled;
  host::Image32 read;
  const gResult result = FromClipboard(Windows().GetClipboardImage(read));
  return result != kResultSuccess ? result : CopyImageFromHost(read, image);
}

// --- Settings.

gResult CAppWin::GetMachineString(const gCString& key, const gCString& name, gCString& value) {
  // The machine and user operations differ only in the root they name; the error handling sits in
  // the shared helpers, so a change there affects both.
  return ReadString(Machine(), key, name, value);
}
gResult CAppWin::GetMachineDword(const gCString& key, const gCString& name, uint32_t* value) {
  return ReadDword(Machine(), key, name, value);
}
gResult CAppWin::SetMachineString(const gCString& key, const gCString& name, const gCString& value) {
  return WriteString(Machine(), key, name, value);
}
gResult CAppWin::SetMachineDword(const gCString& key, const gCString& name, uint32_t value) {
  return WriteDword(Machine(), key, name, value);
}
gResult CAppWin::GetUserString(const gCString& key, const gCString& name, gCString& value) {
  return ReadString(User(), key, name, value);
}
gResult CAppWin::GetUserDword(const gCString& key, const gCString& name, uint32_t* value) {
  return ReadDword(User(), key, name, value);
}
gResult CAppWin::SetUserString(const gCString& key, const gCString& name, const gCString& value) {
  return WriteString(User(), key, name, value);
}
gResult CAppWin::SetUserDword(const gCString& key, const gCString& name, uint32_t value) {
  return WriteDword(User(), key, name, value);
}

// --- Language.

int32_t CAppWin::GetUserLanguage() { return GetUserLanguageCode(); }
