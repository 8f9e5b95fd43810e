// The language chosen in the Help menu: its word goes into the language file in the per-user
// folder, which the next start reads, and a notice says so.
#include "app/app_strings.h"
#include "app/root_backdrop.h"
#include "foundation/error_report.h"
#include "foundation/files/file.h"
#include "foundation/files/user_data_folder.h"
#include "foundation/resources/resource_lists_app.h"
#include "host/host.h"
#include "platform/win_window.h"

namespace {

struct LanguageChoice {
  uint32_t entry;
  uint32_t word;
  uint32_t notice;
};

// Any other entry chooses the default language.
constexpr LanguageChoice kChoices[] = {
    {kFrenchEntryText, kFrenchLanguageText, kFrenchNoticeText},
    {kGermanEntryText, kGermanLanguageText, kGermanNoticeText},
};
constexpr LanguageChoice kDefaultChoice{0, kFirstLanguageText, kEnglishNoticeText};

const LanguageChoice& ChoiceFor(uint32_t entry) {
  for (const LanguageChoice& choice : kChoices) {
    if (choice.entry == entry) return choice;
  }
  return kDefaultChoice;
}

gResult WriteLanguageFile(const gCString& word) {
  gCFolderRef folder;
  gResult result = GetUserDataFolder(folder);
  if (result != kResultSuccess) return result;
  gCFRef path;
  result = path.SetFullPath(folder.GetPath().Concat(GetAppString(kLanguageFileText, 0)));
  if (result != kResultSuccess) return result;
  // A replacing write: a failure keeps the previous file whole.
  gCFile file;
  result = file.Open(&path, gCFile::kAccessWrite);
  if (result != kResultSuccess) return result;
  result = file.WriteBOM();
  if (result == kResultSuccess) result = file.WriteWideText(word, 1);
  if (result != kResultSuccess) {
    file.Discard();
    return result;
  }
  return file.Close();
}

}  // namespace

gResult CGSBBackdrop::SetLanguage(uint32_t entry_id) {
  const LanguageChoice& choice = ChoiceFor(entry_id);
  const gResult result = WriteLanguageFile(GetAppString(choice.word, 0));
  if (result != kResultSuccess) {
    ReportError(result, GetAppString(kLanguageFailedText, 0).GetAscii());
    return kResultSuccess;
  }
  const gCString notice = GetAppString(choice.notice, 0);
  host::GetBackend().MessageBox(MainNativeWindow(), std::u16string(notice.GetText(), static_cast<size_t>(notice.GetLength())),
                                u"Message", host::kMbOk);
  return kResultSuccess;
}
