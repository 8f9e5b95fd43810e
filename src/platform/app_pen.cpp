// The application's pen-input manager: made when pen input is set up, gone with the application.

#include <new>

#include "platform/app_win.h"
#include "platform/pen_input.h"

gResult CAppWin::InitPenInput() {
  if (GetPenInput()) return kResultSuccess;
  auto* pen_input = new (std::nothrow) CPenInput;
  if (!pen_input) return kResultOutOfMemory;
  SetPenInput(pen_input);
  return pen_input->Init();
}

void CAppWin::DeletePenInput() {
  CPenInput* pen_input = GetPenInput();
  if (!pen_input) return;
  SetPenInput(nullptr);
  delete pen_input;
}
