// The root backdrop's stencil services: the context menu and the angle prompt the stencils open,
// the picture of the stencil commands and showing or hiding every stencil.

#include <memory>

#include "app/app_strings.h"
#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/error_report.h"
#include "foundation/files/file.h"
#include "foundation/files/file_dialogs.h"
#include "foundation/resources/resource_lists_app.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "panes/string_prompt_setup.h"
#include "tools/frisket_widget.h"
#include "tools/stencil_film.h"

namespace {

// "The picture could not be read or written."
constexpr uint32_t kPictureFailedText = 0xB2D05F2Eu;

}  // namespace

// GetPane makes the menu pane if it is still waiting. A null pane, or one that is no
// CPopupMenuOpener, turns the cast null and is answered with kResultResourceNotFound.
gResult CGSBBackdrop::OpenMenu(int32_t list, CPoint point, gCCmdTarget* owner, const int32_t* disabled,
                               const int32_t* checked) {
  auto* menus = dynamic_cast<CPopupMenuOpener*>(GetPane(CStartPane::kPopupManager));
  if (!menus) return kResultResourceNotFound;
  return menus->OpenListMenu(list, point.x, point.y, disabled, checked, owner);
}

gResult CGSBBackdrop::OpenStringPrompt(CPoint point, uint32_t title, const gCString& text, gCCmdTarget* owner) {
  CBackdropPane* prompt = GetPane(CStartPane::kTextPrompt);
  if (!prompt) return kResultResourceNotFound;
  // The setup is a local, so the address handed over is good only until ShowPopup returns.
  CStringPromptSetup setup(static_cast<int32_t>(title), point.x, point.y, text, 1, gCString());
  return prompt->ShowPopup(1, 1, PointerToMessageData(&setup), owner);
}

// Makes a stencil from the given file, or from one picked in a dialog when file is null. Each step
// runs only while result is success, so one report covers failures to open, decode or make the
// film; null means no stencil.
CFrisketWidget* CGSBBackdrop::VerifyImageFile(gCFRef* file, int32_t x, int32_t y) {
  gCFRef chosen;
  if (file) chosen = *file;
  gCFTypeList list;
  list.AddGroup(kFileTypeBothWays);
  list.SelectTypeByName(gCString(u"PNG"));
  gCFile in;
  gResult result = file ? in.OpenOrCreate(&chosen, gCFile::kAccessRead)
                        : OpenFileWithOpenDialog(in, chosen, &list, gCFile::kAccessRead);
  // A handled or cancelled answer is no failure, so it leaves before the report.
  if (result == kResultHandled || result == kResultCancelled) return nullptr;
  CImage picture;
  if (result == kResultSuccess) result = LoadImageFromStream(&in, &picture);
  std::unique_ptr<CImage8> film;
  if (result == kResultSuccess) {
    film = StencilFilmOf(&picture);
    if (!film) result = kResultOutOfMemory;
  }
  if (result != kResultSuccess) {
    ReportError(result, GetAppString(kPictureFailedText, 0).GetAscii());
    return nullptr;
  }
  // release hands the film over with the call; after it nothing here owns or frees it.
  CFrisketWidget* stencil = stencils_.CreateImageStencil(film.release(), 0, x, y);
  if (!stencil) ReportError(kResultCreateObject, GetAppString(kPictureFailedText, 0).GetAscii());
  return stencil;
}

void CGSBBackdrop::ShowAllStencils(int32_t shown) {
  // Sent before the loop, while the stencils still have their old state.
  SendToCore(MsgUndoRecordStencil, this, 0);
  int32_t count = 0;
  QueryBackdrop(MsgGetStencilCount, this, PointerToMessageData(&count));
  // The earlier state is put back rather than cleared, so a caller that had already suspended
  // refreshing keeps it suspended.
  const int32_t suspended = IsRefreshSuspended();
  SetRefreshSuspended(1);
  for (int32_t i = 0; i < count; ++i) {
    CStencilQueryRecord record;
    record.index = i;
    if (QueryBackdrop(MsgGetStencil, this, PointerToMessageData(&record)) != kResultSuccess || !record.stencil) break;
    record.stencil->SetShown(shown, 1, 0);
  }
  SetRefreshSuspended(suspended);
  Refresh();
}
