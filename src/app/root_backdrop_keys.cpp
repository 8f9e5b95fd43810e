// The root backdrop's document keys (save, open, new, import, export, print and quit) and those
// of the update and About panes (Ctrl+U, Ctrl+1). The other keys of the main window are claimed
// here as their commands are built.
#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "platform/app_base.h"
#include "platform/key_codes.h"

namespace {

constexpr int32_t kTabKey = 9;
constexpr int32_t Ctrl(char letter) { return letter - 'A' + 1; }

bool IsLetter(int32_t key, char upper) { return key == upper || key == upper - 'A' + 'a'; }

}  // namespace

gResult CGSBBackdrop::OnKeyDown(intptr_t* taken, int32_t key) {
  CAppBase* app = CAppBase::GetApp();
  const bool ctrl = app && app->IsControlDown();
  const bool alt = app && app->IsAltDown();
  const auto claim = [&] { *taken = reinterpret_cast<intptr_t>(this); };
  // A letter with Ctrl arrives as its control code, or as the letter while Ctrl is held.
  const auto command = [&](char letter) { return key == Ctrl(letter) || (ctrl && IsLetter(key, letter)); };

  if (key == Ctrl('Q')) {
    if (!ctrl || alt) return kResultSuccess;
    claim();
    QuitApplication();
    return kResultSuccess;
  }
  if (key == kKeyCodeF4) {
    if (!alt) return kResultSuccess;
    claim();
    QuitApplication();
    return kResultSuccess;
  }
  if (key == kTabKey || IsLetter(key, 'I')) {
    if (!ctrl) return kResultSuccess;
    claim();
    ImportImage(0);
    return kResultSuccess;
  }
  if (command('S')) {
    claim();
    return SaveDocument(0);
  }
  if (command('O')) {
    claim();
    return OpenDocument(nullptr, 0);
  }
  if (command('N')) {
    claim();
    return NewDocument(0);
  }
  if (command('E')) {
    claim();
    ExportImage();
    return kResultSuccess;
  }
  if (command('U')) {
    claim();
    return ShowUpdatePane();
  }
  if (key == '1' && ctrl) {
    claim();
    return ShowAbout();
  }
  if (IsLetter(key, 'F') && !ctrl) {
    claim();
    return ToggleStencilPicker();
  }
  if (command('T')) {
    claim();
    return LoadTracingImage();
  }
  if (IsLetter(key, 'T')) {
    claim();
    SendToCore(MsgTracingVisible, this, 2);
    return kResultSuccess;
  }
  if (command('P')) {
    claim();
    // The head overlay would otherwise stay drawn where the pointer was while the dialog is up.
    cursor_.UpdateCursor(nullptr);
    SendToCore(MsgPrint, this, 0);
    return kResultSuccess;
  }
  return kResultSuccess;
}
