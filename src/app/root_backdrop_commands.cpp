// The root backdrop's message table and its document commands: save, open, new, import, export,
// the save prompt with its follow-up actions, the window title and the shell links.
#include <algorithm>
#include <cmath>

#include "app/app_strings.h"
#include "app/project_info.h"
#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/error_report.h"
#include "foundation/files/file_dialogs.h"
#include "foundation/files/file_system.h"
#include "foundation/files/file_type_list.h"
#include "foundation/guards.h"
#include "foundation/modal_guards.h"
#include "foundation/progress.h"
#include "foundation/resources/resource_lists_app.h"
#include "host/host.h"
#include "imaging/image.h"
#include "imaging/codecs/codecs.h"
#include "paint/layers/layer_base.h"
#include "platform/app_base.h"
#include "platform/win_window.h"

namespace {

// An import never makes a canvas side shorter than this: a picture of 30 by 400 pixels gets a
// canvas of 50 by 400.
constexpr int32_t kMinImportSide = 50;

// Without an application object the message is dropped silently, so callers must not rely on the
// user having seen it.
void ShowAppMessage(gResult code, uint32_t text_id) {
  if (CAppBase* app = CAppBase::GetApp()) app->ShowMessageBox(code, GetAppString(text_id, 0));
}

// A picture that could not be read: the box's title names the decoder's reason (an unknown format,
// kResultBadParameter, says no more than that it was not read), its text the decoder's own
// refusal where it gave one.
void ShowPictureRefusal(gResult loaded) {
  // A picture can load with kResultSuccess and still hold no pixels. The decoder then has no
  // refusal to give, so the box falls back to the read error title and the general text.
  const uint32_t refusal = loaded != kResultSuccess ? GetPictureRefusalText() : 0;
  const bool told = loaded != kResultSuccess && loaded != kResultBadParameter;
  ShowAppMessage(told ? loaded : kResultReadWrite, refusal ? refusal : kPictureReadFailedText);
}

// Goes through ReportError instead of the message box. SaveDocument uses it for failures whose
// code it also hands back to its caller.
void ReportWithText(gResult code, uint32_t text_id) { ReportError(code, GetAppString(text_id, 0).GetAscii()); }

// Open and save dialogs over the picture types that read and write, then PSD, and the entry for
// every picture.
void AddPictureTypes(gCFTypeList& list, bool all_images) {
  // Import and the tracing image pass all_images as true. Export passes false, because a file has
  // to be written in one definite format.
  list.AddGroup(kFileTypeBothWays);
  if (all_images) {
    gCFTypeEntry entry;
    if (GetFileTypeEntry(kFileTypeAllImages, entry) == kResultSuccess) list.AppendEntry(entry);
    list.SetDefaultType(kFileTypeAllImages);
  }
}

}  // namespace

// The core writes its answer through the pointer carried in the message data. The value is zeroed
// first, so a query that leaves it alone reads as unchanged. On a failed result the callers stop
// before they replace the painting.
gResult CGSBBackdrop::AskChanged(int32_t* changed) {
  *changed = 0;
  return QueryCore(MsgModifiedFlag, this, PointerToMessageData(changed));
}

void CGSBBackdrop::QuitApplication() {
  if (CAppBase* app = CAppBase::GetApp()) app->Quit();
}

// The list is built anew on each call, so panes created since the last message are included and
// absent ones are skipped. Results are ignored and no receiver stops the round. All of them get
// the same data, so where it points at an answer, a later receiver sees what an earlier one wrote,
// and the order of the list counts.
void CGSBBackdrop::OfferToPanes(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  gCCmdTarget* const receivers[] = {
      GetPane(CStartPane::kBrushClean),    GetPane(CStartPane::kLayerStack),
      GetPane(CStartPane::kToolbox),       &stencils_,
      GetLaterPane(CLaterPane::kStencilPicker), GetLaterPane(CLaterPane::kViewTransform),
      GetPane(CStartPane::kColourPicker),  GetPane(CStartPane::kPopupManager),
      GetPane(CStartPane::kMenuBar),       GetPane(CStartPane::kTracingControls),
      GetPane(CStartPane::kToolPicker),    GetPane(CStartPane::kToolSettings),
      GetPane(CStartPane::kNewCanvas),     GetLaterPane(CLaterPane::kLayerInfo),
      GetLaterPane(CLaterPane::kLayerInfoAlt), GetLaterPane(CLaterPane::kUpdate),
      GetLaterPane(CLaterPane::kDownload), &cursor_,
  };
  for (gCCmdTarget* receiver : receivers) {
    if (receiver) receiver->HandleMessage(id, sender, data, set);
  }
}

// A case that breaks also passes the message on to the panes and answers kResultSuccess; a case
// that returns keeps it from them and gives its own result. Choose between the two with care when
// adding a case.
gResult CGSBBackdrop::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
  switch (id) {
    case MsgShowAbout:
      ShowAbout();
      break;
    case MsgAskSave: {
      // The data of this message is the follow-up action, such as kActionOpen. It goes to the
      // prompt and comes back as the data of the Yes or No message, which is how RunFollowUp
      // learns what was interrupted.
      gResult result = AskChanged(&remembered_changed_);
      if (result != kResultSuccess) return result;
      // The prompt answers later with the follow-up; without it nothing may be discarded.
      CBackdropPane* prompt = GetPane(CStartPane::kSavePrompt);
      return prompt ? prompt->ShowPopup(1, 1, data, nullptr) : kResultCreateObject;
    }
    case MsgSavePromptYes: {
      // A cancelled save dialog keeps the painting and drops the action, as Cancel would.
      const gResult result = SaveDocument(0);
      if (result == kResultHandled) return kResultSuccess;
      if (result != kResultSuccess) return result;
      // Force stays 0 after a save, so open, new and import ask for the modified flag again. If
      // the painting still counts as changed, the prompt returns and nothing is lost.
      return RunFollowUp(static_cast<int32_t>(data), 0);
    }
    case MsgSavePromptNo:
      // Force is 1 because the user has agreed to lose the changes; without it the follow-up would
      // find the painting changed and show the same prompt again.
      return RunFollowUp(static_cast<int32_t>(data), 1);
    case MsgSavePromptCancel:
      return kResultSuccess;
    case MsgOpenLinkedFile:
      OpenHelpDocument();
      return kResultSuccess;
    case MsgPlaySound:
      return sound_.HandleMessage(id, sender, data, set);
    case MsgOpenWebLink:
      OpenWebLink();
      return kResultSuccess;
    case MsgOpenLinkedFile2:
      OpenLinkedDocument();
      return kResultSuccess;
    case MsgUpdateTitle:
      SetWindowTitle();
      break;
    case MsgGetDocumentCount:
      if (int32_t* count = MessageDataToPointer<int32_t>(data)) *count = aux_documents_.GetCount();
      break;
    case MsgAuxDocumentItem:
      if (auto* record = MessageDataToPointer<CAuxDocumentRecord>(data)) {
        // An index outside the list leaves the record's item as the sender set it, so the sender
        // should preset it to tell the two cases apart.
        if (record->index >= 0 && record->index < aux_documents_.GetCount())
          record->item = aux_documents_[record->index];
      }
      break;
    case MsgShowTimedOverlay:
      ShowTimedOverlay();
      break;
    case MsgHidePanesAtPoint:
      if (const auto* sample = MessageDataToPointer<CPenSample>(data))
        HidePanesAtPoint(CPoint(static_cast<int32_t>(std::lround(sample->x)), static_cast<int32_t>(std::lround(sample->y))));
      break;
    case MsgCollectPaneRects:
      CollectPaneRects();
      break;
    case MsgStrokeDone:
      ShowStrokeHiddenPanes();
      break;
    case MsgTogglePanes:
      ToggleAllPanes();
      break;
    case MsgHideAllPanes:
      HideAllPanes();
      break;
    case MsgShowAllPanes:
      ShowAllPanes();
      break;
    case MsgPanesShown: {
      int64_t* shown = MessageDataToPointer<int64_t>(data);
      // The pointer serves both directions. With set non-zero the value is read, reduced to 0 or 1
      // and applied, and the panes are not offered the message. With set 0 the answer is 1 as soon
      // as one pane is in panes_shown_, and the message then goes on to the panes.
      if (!shown) return kResultBadParameter;
      if (set) return SetPanesShown(*shown != 0 ? 1 : 0, 1);
      *shown = panes_shown_.GetCount() > 0 ? 1 : 0;
      break;
    }
    default:
      break;
  }
  OfferToPanes(id, sender, data, set);
  return kResultSuccess;
}

// Carries out what the save prompt had interrupted. Open, new and import receive force and skip
// their own check with it; the two quitting actions have no such check and clear the modified flag
// instead. An unknown action does nothing and counts as success.
gResult CGSBBackdrop::RunFollowUp(int32_t action, int32_t force) {
  gResult result = kResultSuccess;
  switch (action) {
    case kActionQuit:
      if (force) {
        int32_t cleared = 0;
        // If the flag cannot be cleared, the quit is given up and the application stays open.
        result = SendToCore(MsgModifiedFlag, this, PointerToMessageData(&cleared));
        if (result != kResultSuccess) return result;
      }
      QuitApplication();
      return kResultSuccess;
    case kActionOpen:
      // No file is passed, because OpenDocument kept the requested one in current_document_ before
      // it showed the prompt.
      return OpenDocument(nullptr, force);
    case kActionNew:
      return NewDocument(force);
    case kActionImport:
      return ImportImage(force);
    case kActionInstallUpdate:
      // HandleMessage has no case for this message, so it falls through to OfferToPanes and
      // reaches the update and download panes. It has to go out before the application quits.
      HandleMessage(MsgInstallUpdate, this, 0, 1);
      if (force) {
        int32_t cleared = 0;
        result = SendToCore(MsgModifiedFlag, this, PointerToMessageData(&cleared));
        if (result != kResultSuccess) return result;
      }
      QuitApplication();
      return kResultSuccess;
    default:
      return kResultSuccess;
  }
}

// Answers kResultHandled only when the user cancels the dialog, and kResultSuccess when the
// painting was saved or needed no saving. Other codes are failures. MsgSavePromptYes relies on
// this distinction to decide whether its follow-up may run.
gResult CGSBBackdrop::SaveDocument(int32_t save_as) {
  CProjectInfo* project = nullptr;
  gResult result = QueryCore(MsgGetProjectInfo, this, PointerToMessageData(&project));
  if (result != kResultSuccess && result != kResultHandled) {
    ReportWithText(result, kSaveFailedText);
    return result;
  }
  if (!project) return kResultBadParameter;
  // A painting without a path has no file to write to, so a plain save asks for one just as
  // save-as does.
  const bool dialog = save_as || project->file_ref.GetPath().IsEmpty();
  if (dialog) {
    gCFRef file;
    file.SetFullPath(project->name.Concat(GetAppString(kProjectExtensionText, 0)));
    file.SetType(kProjectTypeCode);
    gCFTypeList list;
    ProjectTypes(list);
    result = AskSaveFileRef(file, &list);
    if (result == kResultHandled) return kResultHandled;
    if (result != kResultSuccess) {
      ReportWithText(result, kSaveFailedText);
      return result;
    }
    CProjectInfo info;
    info.file_ref = file;
    // The name sent with the save is taken from the file chosen in the dialog, not from the name
    // the painting had before.
    info.name = file.GetBaseName();
    result = SendToCore(MsgSaveProject, this, PointerToMessageData(&info));
  } else {
    // Nothing is written when the file is already up to date, and the answer is still success, so
    // a follow-up can proceed. Save-as never gets here and writes even an unchanged painting.
    if (!project->modified) return kResultSuccess;
    CProjectInfo info;
    info.file_ref = project->file_ref;
    info.name = project->name;
    result = SendToCore(MsgSaveProject, this, PointerToMessageData(&info));
  }
  // A failed save is reported and answered, so that no follow-up runs after it.
  if (result != kResultSuccess && result != kResultHandled) {
    ReportWithText(result, kSaveFailedText);
    return result;
  }
  return kResultSuccess;
}

// Shared by the open and save dialogs, so both offer the project type alone, without an entry for
// all files.
void CGSBBackdrop::ProjectTypes(gCFTypeList& list) const {
  list.AppendEntry(project_type_);
  list.SetDefaultType(kProjectTypeId);
  list.SetAllFilesFlag(0);
}

// The file comes from the argument, else from current_document_, else from the dialog. Suppose a
// file is passed while the painting is changed: it is stored, the prompt appears, and after Yes or
// No this method runs again with a null file and picks up the stored one. Failures of the dialog
// or of the opening are shown here and answered with kResultSuccess.
gResult CGSBBackdrop::OpenDocument(const gCFRef* file, int32_t force) {
  int32_t changed = 0;
  gResult result = AskChanged(&changed);
  if (result != kResultSuccess) return result;
  if (changed && !force) {
    // Without a file an empty reference is stored, so the follow-up shows the dialog instead of
    // taking a file kept from an earlier prompt.
    current_document_ = file ? *file : gCFRef();
    return HandleMessage(MsgAskSave, this, kActionOpen, 1);
  }
  gCFRef chosen;
  if (file) {
    chosen = *file;
  } else if (!current_document_.GetPath().IsEmpty()) {
    chosen = current_document_;
    // The stored file is used once; left in place, the next open without a file would load it
    // again and never show the dialog.
    current_document_.Clear();
  } else {
    gCFTypeList list;
    ProjectTypes(list);
    result = AskOpenFileRef(chosen, &list);
    if (result == kResultHandled) return kResultSuccess;
    if (result != kResultSuccess) {
      ShowAppMessage(result, kOpenFailedText);
      return kResultSuccess;
    }
  }
  CProjectInfo info;
  info.file_ref = chosen;
  info.name = chosen.GetBaseName();
  {
    // The inner block ends the cursor guard before any of the message boxes below can appear.
    CCursorGuard cursors;
    result = SendToCore(MsgOpenProject, this, PointerToMessageData(&info));
  }
  switch (result) {
    case kResultSuccess:
      Refresh();
      // Reset only after a successful open; a failed one leaves the flag as it was.
      gLayersChanged = 0;
      break;
    case kResultHandled:
      break;
    case kResultBadParameter:
      ShowAppMessage(kResultReadWrite, kPictureReadFailedText);
      break;
    case kResultNotWritten:
      ShowAppMessage(kResultNotWritten, kFileNotFoundText);
      break;
    case kResultInvalidFile:
      ShowAppMessage(kResultInvalidFile, kNotAProjectText);
      break;
    default:
      ShowAppMessage(result, kOpenFailedText);
      break;
  }
  return kResultSuccess;
}

gResult CGSBBackdrop::NewDocument(int32_t force) {
  int32_t changed = 0;
  const gResult result = AskChanged(&changed);
  if (result != kResultSuccess) return result;
  if (changed && !force) return HandleMessage(MsgAskSave, this, kActionNew, 1);
  // Showing the dialog is all that happens here: the present painting stays until the dialog
  // itself acts.
  if (CBackdropPane* dialog = GetPane(CStartPane::kNewCanvas)) return dialog->ShowPopup(1, 1, 0, nullptr);
  // Without the new-canvas dialog: a painting of the window's size, as at start-up.
  CProjectInfo info;
  info.width = GetWidth();
  info.height = GetHeight();
  info.name = GetAppString(kDefaultDocumentNameText, 0);
  info.unit = new_canvas_unit_;
  return SendToCore(MsgNewCanvas, this, PointerToMessageData(&info));
}

// The picture is read completely before the stencils and the canvas are touched, so a cancelled
// dialog or an unreadable file leaves the painting as it was.
gResult CGSBBackdrop::ImportImage(int32_t force) {
  int32_t changed = 0;
  gResult result = AskChanged(&changed);
  if (result != kResultSuccess) return result;
  if (changed && !force) return HandleMessage(MsgAskSave, this, kActionImport, 1);
  gCFRef file;
  gCFTypeList list;
  AddPictureTypes(list, true);
  result = AskOpenFileRef(file, &list);
  if (result == kResultHandled) return kResultSuccess;
  if (result != kResultSuccess) {
    ShowAppMessage(kResultReadWrite, kPictureReadFailedText);
    return kResultSuccess;
  }
  gCProgress progress(100, GetAppString(kImportProgressText, 0), gCProgress::kDisplayProgressPane);
  auto* picture = new CImage();
  // The guard holds the address of the pointer and frees the image on every way out. The pointer
  // sent to the core below is therefore good only until this method returns.
  gCDeleteGuard<CImage> owned(&picture);
  const gResult loaded = picture ? LoadImageFromFileRef(&file, picture) : kResultOutOfMemory;
  // The order of this test matters: a null picture always comes with kResultOutOfMemory, so
  // HasPixels is not reached for it.
  if (loaded != kResultSuccess || !picture->HasPixels()) {
    ShowPictureRefusal(loaded);
    return kResultSuccess;
  }
  progress.SetFraction(0.2f);
  CProjectInfo info;
  info.width = std::max(picture->GetWidth(), kMinImportSide);
  info.height = std::max(picture->GetHeight(), kMinImportSide);
  info.name = file.GetBaseName();
  SendToBackdrop(MsgClearStencils, nullptr, 0);
  // The new canvas must exist, in the picture's size, before MsgImportImage puts the picture on
  // it. From here on failures go back to the caller without a message box.
  result = SendToCore(MsgNewCanvas, this, PointerToMessageData(&info));
  if (result != kResultSuccess) return result;
  progress.SetFraction(0.4f);
  result = SendToCore(MsgImportImage, this, PointerToMessageData(picture));
  if (result != kResultSuccess) return result;
  progress.SetFraction(0.75f);
  result = SendToCore(MsgRedrawCanvas, this, 1);
  if (result != kResultSuccess) return result;
  progress.SetFraction(1.0f);
  return kResultSuccess;
}

// Does not ask about unsaved changes, since it sends no message that opens or creates a painting.
gResult CGSBBackdrop::LoadTracingImage() {
  gCFRef file;
  gCFTypeList list;
  AddPictureTypes(list, true);
  const gResult chosen = AskOpenFileRef(file, &list);
  // Taken only after the dialog has closed, so that the window can still refresh while the dialog
  // is up.
  CRefreshLock lock(this);
  if (chosen == kResultHandled) return kResultSuccess;
  if (chosen != kResultSuccess) {
    ShowAppMessage(chosen, kTracingDialogFailedText);
    return kResultSuccess;
  }
  gCProgress progress(100, gCString(), gCProgress::kDisplayProgressPane);
  const gResult loaded = SendToCore(MsgLoadTracingImage, this, PointerToMessageData(&file));
  if (loaded != kResultSuccess) {
    ShowAppMessage(loaded, kTracingFailedText);
    return kResultSuccess;
  }
  progress.SetFraction(0.5f);
  // A newly loaded tracing image starts at scale 0.5 with no offset and visible, whatever was set
  // for the one before. These messages follow the load, so they apply to the new image.
  float scale = 0.5f;
  int32_t offset[2] = {0, 0};
  SendToCore(MsgTracingValue2, this, PointerToMessageData(&scale));
  SendToCore(MsgTracingOffset, this, PointerToMessageData(offset));
  SendToCore(MsgTracingVisible, this, 1);
  return kResultSuccess;
}

// A failing dialog is shown here and answered with success, while a failing export returns the
// core's code without a message.
gResult CGSBBackdrop::ExportImage() {
  gCFRef file;
  gCFTypeList list;
  AddPictureTypes(list, false);
  list.SelectTypeByName(gCString(u"JPEG"));
  const gResult result = AskSaveFileRef(file, &list);
  if (result == kResultSuccess) {
    const gResult exported = SendToCore(MsgExportPicture, this, PointerToMessageData(&file));
    if (exported != kResultSuccess) return exported;
  } else if (result != kResultHandled) {
    ShowAppMessage(kResultReadWrite, kExportFailedText);
  }
  return kResultSuccess;
}

gResult CGSBBackdrop::SetWindowTitle() {
  CProjectInfo* project = nullptr;
  const gCString app_name = GetAppString(kAppFolderNameText, 0);
  gCString title;
  // Only plain success counts here, unlike in SaveDocument, which also accepts kResultHandled. A
  // painting named Sketch gives "Sketch - " followed by the application's name.
  if (QueryCore(MsgGetProjectInfo, this, PointerToMessageData(&project)) == kResultSuccess && project) {
    title = project->name.Concat(gCString(u" - ")).Concat(app_name);
  } else {
    // The literal steps in when the string table has no application name, so the title bar does
    // not show the marker for a missing text.
    title = IsMissingText(app_name.GetText()) ? gCString(u"Lumivor") : app_name;
  }
  if (CWindowBase* window = GetWindow()) window->SetTitle(title);
  return kResultSuccess;
}

gResult CGSBBackdrop::OpenHelpDocument() {
  gCFRelative document(GetAppString(kHelpDocumentText, 0), 0);
  const gResult result = document.ShellOpen();
  if (result != kResultSuccess) ShowAppMessage(result, kHelpFailedText);
  return kResultSuccess;
}

gResult CGSBBackdrop::OpenLinkedDocument() {
  gCFRelative document(GetAppString(kLinkedDocumentText, 0), 0);
  const gResult result = document.ShellOpen();
  if (result != kResultSuccess) ShowAppMessage(result, kHelpFailedText);
  return kResultSuccess;
}

gResult CGSBBackdrop::OpenWebLink() {
  const gCString address = GetAppString(kWebAddressText, 0);
  // Preset to a failure, so a missing address skips the shell and still ends in the message below.
  gResult result = kResultResourceNotFound;
  if (!IsMissingText(address.GetText())) result = ShellOpenFile(address);
  if (result != kResultSuccess) ShowAppMessage(result, kWebLinkFailedText);
  return kResultSuccess;
}
