// The size menu of the new-canvas dialog: the built-in rows of list 51511, then one row per size
// preset file of the program's and the user's size preset folders (the program's folder is only
// read), read again at every opening of the menu.
#include <cmath>

#include "app/project_info.h"
#include "app/root_backdrop.h"
#include "foundation/error_report.h"
#include "foundation/files/file_system.h"
#include "foundation/files/user_data_folder.h"
#include "foundation/resources/resource_lists.h"
#include "foundation/resources/resource_lists_app.h"
#include "paint/canvas/canvas_units.h"
#include "paint/size_preset.h"
#include "panes/popup_manager.h"
#include "setup_panes/new_file.h"
#include "widgets/text_edit_widget.h"
#include "widgets/backdrop.h"

namespace {

constexpr uint32_t kSeparator = 0xB2D05E4Du;
constexpr uint32_t kReadFailedText = 0xB2D05F7Cu;
// The screen row has no fixed size, so it is missing from kBuiltInSizes and ApplyBuiltInSize
// handles it separately.
constexpr int32_t kScreenRow = static_cast<int32_t>(0xB2D05F74u);

struct CBuiltInSize {
  int32_t value;
  int32_t width;
  int32_t height;
};
constexpr CBuiltInSize kBuiltInSizes[] = {
    {static_cast<int32_t>(0xB2D05F75u), 640, 480},
    {static_cast<int32_t>(0xB2D05F76u), 800, 600},
    {static_cast<int32_t>(0xB2D05F77u), 1024, 768},
};

// The files of the program's preset folder, then of the user's (made when missing).
void ListPresetFiles(const gCString& folder_name, CArrayT<gCFRef*>& files) {
  // A missing program folder is skipped and never created. Trouble with the user's folder ends the
  // listing but keeps the program's files already found. The caller owns the file references and
  // deletes them.
  gCFolderRef program;
  if (program.SetRelative(folder_name, 0) == kResultSuccess && FolderExists(program))
    ListFolder(program, &files, nullptr);
  gCFolderRef user;
  if (GetUserDataFolder(user) != kResultSuccess || user.AppendFolder(folder_name) != kResultSuccess) return;
  if (!FolderExists(user) && CreateFolderPath(user) != kResultSuccess) return;
  ListFolder(user, &files, nullptr);
}

CPoint TopRightInBackdrop(CWidget* widget) {
  CRect frame = widget->GetFrame();
  if (CWidget* parent = widget->GetParent()) parent->LocalToRootRect(frame);
  return CPoint(frame.right, frame.top);
}

}  // namespace

// The array is emptied along with its objects, so a second call finds nothing to delete.
void CNewFile::FreeSizePresets() {
  for (int32_t i = 0; i < size_presets_.GetCount(); ++i) delete size_presets_[i];
  size_presets_.Free();
}

// The menu's text list is looked up by id and reused, so it is emptied first. The built-in rows
// are loaded once and kept, while the presets are freed and read anew at each call.
gResult CNewFile::FillSizeMenu() {
  CTextList* menu = GetTextListById(kSizeMenuId, nullptr, nullptr);
  if (!menu) return kResultCreateObject;
  menu->RemoveAllRows();
  if (!built_in_sizes_) built_in_sizes_.reset(CTextList::NewFromId(kBuiltInSizesId, nullptr, nullptr));
  if (!built_in_sizes_) return kResultCreateObject;
  FreeSizePresets();
  for (int32_t row = 0; row < built_in_sizes_->GetRowCount(); ++row)
    menu->AddRow(built_in_sizes_->GetRowText(row), built_in_sizes_->GetRowValue(row));
  const gCString folder = GetAppString(kSizePresetFolderString, 0);
  // An empty name, or one that starts with a percent sign, is not used as a folder; the menu then
  // holds just the built-in rows.
  if (!folder.IsEmpty() && folder.GetChar(0) != u'%') {
    CArrayT<gCFRef*> files;
    ListPresetFiles(folder, files);
    for (int32_t i = 0; i < files.GetCount(); ++i) {
      auto* preset = new CLM3SizePreset();
      // A file that can't be loaded is left out without a message. Row values therefore count
      // loaded presets, not files: if the second of three files fails, the third one gets index 1.
      if (CLM3SizePreset::Load(files[i], preset) == kResultSuccess) {
        size_presets_.Append(preset);
      } else {
        delete preset;
      }
    }
    for (int32_t i = 0; i < files.GetCount(); ++i) delete files[i];
  }
  // The separator is added only when at least one preset follows it. Each preset's row value is
  // its index in size_presets_, which ApplySizePreset expects back.
  if (size_presets_.GetCount() > 0) {
    menu->AddRow(GetAppString(kSeparator, 0), static_cast<int32_t>(kSeparator));
    for (int32_t i = 0; i < size_presets_.GetCount(); ++i) menu->AddRow(size_presets_[i]->name, i);
  }
  return kResultSuccess;
}

gResult CNewFile::OpenSizeMenu() {
  // The list has to be filled before OpenMenu, which is given only its id. A failure ends in
  // success for the caller, after a message if an object could not be created.
  const gResult filled = FillSizeMenu();
  if (filled != kResultSuccess) {
    if (filled == kResultCreateObject) ReportError(kResultOutOfMemory, GetAppString(kReadFailedText, 0).GetAscii());
    return kResultSuccess;
  }
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  auto* manager = root ? dynamic_cast<CLM2PopupManager*>(root->GetPane(CStartPane::kPopupManager)) : nullptr;
  CWidget* button = widget_->FindChildById(kSizePresetsId);
  if (!manager || !button) return kResultSuccess;
  const CPoint at = TopRightInBackdrop(button);
  return manager->OpenMenu(kSizeMenuId, 0, CLM2PopupManager::kTopLeft, nullptr, nullptr, at.x, at.y, this);
}

gResult CNewFile::ApplyBuiltInSize(int32_t value) {
  // A fresh CProjectInfo supplies the unit and resolution for every built-in size, whatever the
  // fields held before.
  const CProjectInfo defaults;
  if (value == kScreenRow) {
    CWidget* root = widget_->GetRoot();
    width_pixels_ = static_cast<float>(root->GetWidth());
    height_pixels_ = static_cast<float>(root->GetHeight());
  } else {
    const CBuiltInSize* size = nullptr;
    for (const CBuiltInSize& row : kBuiltInSizes)
      if (row.value == value) size = &row;
    // An unknown value returns before any member is changed.
    if (!size) return kResultSuccess;
    width_pixels_ = static_cast<float>(size->width);
    height_pixels_ = static_cast<float>(size->height);
  }
  unit_ = defaults.unit;
  resolution_ = defaults.resolution;
  // UpdateSizeFields writes the two lengths only, so the resolution needs its own call.
  ShowResolution();
  return UpdateSizeFields(1);
}

gResult CNewFile::ApplySizePreset(int32_t index) {
  // This also turns away the negative string ids that OnMenuItem passes on, such as the
  // separator's.
  if (index < 0 || index >= size_presets_.GetCount()) return kResultSuccess;
  const CLM3SizePreset* preset = size_presets_[index];
  if (!CLM3SizePreset::IsComplete(preset)) return kResultSuccess;
  // Resolution and unit are set first because the conversions below use them: 8 by 10 inches at
  // 300 become 2400 by 3000 pixels.
  resolution_ = preset->resolution;
  unit_ = preset->unit;
  width_pixels_ = static_cast<float>(UnitsToPixels(unit_, preset->width, resolution_));
  height_pixels_ = static_cast<float>(UnitsToPixels(unit_, preset->height, resolution_));
  ShowResolution();
  return UpdateSizeFields(1);
}

gResult CNewFile::SaveSizePreset() {
  CLM3SizePreset preset;
  if (unit_ == kUnitPixels) {
    preset.width = width_pixels_;
    preset.height = height_pixels_;
  } else {
    // The lengths as the fields show them, not re-derived from the pixels.
    gCString texts[2];
    for (int32_t i = 0; i < 2; ++i)
      if (CTxEdWidget* field = Field(kWidthId + i)) field->GetTextString(texts[i]);
    // With 600 pixels at 72 the field reads 8.33 inches, and 8.33 is what gets stored, not 8.3333.
    // The preset thus holds the number the user saw.
    preset.width = ParseLength(texts[0]);
    preset.height = ParseLength(texts[1]);
  }
  preset.unit = unit_;
  preset.resolution = resolution_;
  CLM3SizePreset::SaveAs(&preset);
  return kResultSuccess;
}
