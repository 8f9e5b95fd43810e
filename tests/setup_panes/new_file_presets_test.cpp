// The new-canvas dialog's size menu (built-in rows and size preset files in the user's folder)
// and its picture to trace, through the pane harness.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/user_data_folder.h"
#include "foundation/resources/resource_lists.h"
#include "host/headless/headless_file_dialogs.h"
#include "imaging/codecs/codecs.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "new_file_fixture.h"
#include "paint/size_preset.h"
#include "panes/control.h"

namespace lmtest {
namespace {

namespace fs = std::filesystem;

// Turns each byte into one UTF-16 unit, which is right for ASCII only; a path with other
// characters would come out wrong.
gCString Wide(const std::string& text) { return gCString(std::u16string(text.begin(), text.end()).c_str()); }

// The subfolder is appended without a slash, so the folder's path has to end in one. The check is
// an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
std::string UserSizes() {
  gCFolderRef folder;
  EXPECT_EQ(GetUserDataFolder(folder), kResultSuccess);
  return std::string(folder.GetPath().GetAscii()) + "Size Presets/";
}

// Saves through the preset's own writer, so the files have the format the menu reads. The file's
// name, less its extension, is what the menu shows as the row's label.
void WriteSize(const std::string& name, float width, float height, float resolution, int32_t unit) {
  fs::create_directories(UserSizes());
  CLM3SizePreset preset;
  preset.width = width;
  preset.height = height;
  preset.resolution = resolution;
  preset.unit = unit;
  gCFile file;
  gCFRef ref;
  ref.SetFullPath(Wide(UserSizes() + name + ".lmsize"));
  ASSERT_EQ(file.OpenOrCreate(&ref, gCFile::kAccessWrite), kResultSuccess);
  ASSERT_EQ(CLM3SizePreset::Write(&preset, &file), kResultSuccess);
}

class SizePresetsTest : public NewFileHarness {
 protected:
  // The size menu opened from its button; its rows as shown.
  std::vector<MenuRowView> OpenSizeMenu() {
    Click(Centre(CNewFile::kSizePresetsId));
    Run();
    EXPECT_FALSE(popups()->calls.empty());
    // EXPECT_FALSE does not stop the function, and calls.back() on an empty list would be
    // undefined, so it returns no rows instead.
    if (popups()->calls.empty()) return {};
    EXPECT_EQ(popups()->calls.back().list_id, CNewFile::kSizeMenuId);
    return OpenMenuRows(0);
  }
  // Rows are numbered as OpenSizeMenu returns them, with separators left out: after five built-in
  // rows, 5 is the first preset. The menu has to be open, so each choice needs an OpenSizeMenu
  // before it.
  void Choose(int32_t row) {
    Click(RowFrame(0, row).Centre());
    Run();
  }
};

TEST_F(SizePresetsTest, WithoutFilesTheMenuIsTheBuiltInRows) {
  StartDialog();
  Open();
  const std::vector<MenuRowView> rows = OpenSizeMenu();
  std::unique_ptr<CTextList> built_in(CTextList::NewFromId(CNewFile::kBuiltInSizesId, nullptr, nullptr));
  ASSERT_NE(built_in, nullptr);
  ASSERT_EQ(static_cast<int32_t>(rows.size()), built_in->GetRowCount());
  // Compared with the shipped list by value and in order, so a row added to that list needs no
  // change here.
  for (int32_t i = 0; i < built_in->GetRowCount(); ++i) EXPECT_EQ(rows[i].value, built_in->GetRowValue(i)) << i;
  Choose(2);  // 800 x 600
  EXPECT_EQ(FieldText(CNewFile::kWidthId), u"800");
  EXPECT_EQ(FieldText(CNewFile::kHeightId), u"600");
  EXPECT_EQ(FieldText(CNewFile::kResolutionId), u"72");
  EXPECT_EQ(dialog_->GetUnit(), 0);
  OpenSizeMenu();
  Choose(0);  // the screen
  EXPECT_EQ(dialog_->GetWidthPixels(), static_cast<float>(backdrop()->GetWidth()));
}

TEST_F(SizePresetsTest, PresetFilesFollowASeparatorAndSetSizeResolutionAndUnit) {
  StartDialog();
  // The files are not written in name order, yet the menu lists A4, Huge, Odd resolution and
  // Unfinished as rows 5 to 8.
  WriteSize("A4", 210.0f, 297.0f, 300.0f, 2);
  WriteSize("Odd resolution", 100.0f, 100.0f, 72.5f, 0);
  WriteSize("Huge", 40000.0f, 100.0f, 72.0f, 0);
  WriteSize("Unfinished", 100.0f, 100.0f, 72.0f, -1);
  {
    // A fifth file that does not hold a preset: it must be left out of the menu without spoiling
    // the other four.
    std::ofstream damaged(UserSizes() + "Damaged.lmsize", std::ios::binary);
    damaged << "no preset";
  }
  Open();
  const std::vector<MenuRowView> rows = OpenSizeMenu();
  // Five built-in rows, (a separator,) the four readable presets by name in file order.
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[5].label, u"A4");
  EXPECT_EQ(rows[5].value, 0);
  EXPECT_EQ(rows[8].label, u"Unfinished");
  // A preset row's value is its index among the presets, not in the menu: row 8 less the five
  // built-in rows is 3.
  EXPECT_EQ(rows[8].value, 3);
  Choose(5);
  // The size is rounded to whole pixels and the fields are worked back from those. 210 mm at 300
  // dpi is 210 / 25.4 x 300 = 2480.3, so 2480 pixels, which is 209.97 mm; 297 mm gives 3507.9, so
  // 3508 pixels and 297.01 mm.
  EXPECT_EQ(dialog_->GetWidthPixels(), 2480.0f);
  EXPECT_EQ(dialog_->GetHeightPixels(), 3508.0f);
  EXPECT_EQ(FieldText(CNewFile::kWidthId), u"209.97");
  EXPECT_EQ(FieldText(CNewFile::kHeightId), u"297.01");
  EXPECT_EQ(FieldText(CNewFile::kResolutionId), u"300");
  EXPECT_EQ(dialog_->GetUnit(), 2);
  // The loaded presets are held only for the menu; after a choice none are left.
  EXPECT_EQ(dialog_->GetSizePresetCount(), 0);
  // Beyond the largest canvas it shows as it is; Create clamps.
  OpenSizeMenu();
  Choose(6);  // Huge
  EXPECT_EQ(FieldText(CNewFile::kWidthId), u"40000");
  // An unfinished preset does nothing.
  OpenSizeMenu();
  Choose(8);
  // Still the width from Huge, where the unfinished preset's own 100 would show had it been
  // applied.
  EXPECT_EQ(FieldText(CNewFile::kWidthId), u"40000");
  // 72.5 dpi shows as 72, and the painting is made at 72.
  OpenSizeMenu();
  // Chosen last, so that Create below works from this preset and not from the oversized one.
  Choose(7);
  EXPECT_EQ(FieldText(CNewFile::kResolutionId), u"72");
  dialog_->Create();
  ASSERT_EQ(core().new_canvases.size(), 1u);
  EXPECT_FLOAT_EQ(core().new_canvases[0].resolution, 72.0f);
}

TEST_F(SizePresetsTest, ASavedSizeIsListedTheNextTime) {
  StartDialog();
  Open();
  dialog_->SetUnit(3);
  SetField(CNewFile::kWidthId, u"12.5");
  // The answer has to be queued before the row is clicked, since the file dialog takes it when it
  // opens.
  host::GetHeadlessFileDialogs().QueueChoice(UserSizes() + "Postcard.lmsize", 0);
  fs::create_directories(UserSizes());
  const std::vector<MenuRowView> first = OpenSizeMenu();
  // Without preset files the save row is the last one. Presets are listed after it, which is why
  // Postcard is at the back once it is saved.
  Choose(static_cast<int32_t>(first.size()) - 1);  // save the current size
  ASSERT_TRUE(fs::exists(UserSizes() + "Postcard.lmsize"));
  const std::vector<MenuRowView> rows = OpenSizeMenu();
  ASSERT_EQ(rows.size(), first.size() + 1);
  EXPECT_EQ(rows.back().label, u"Postcard");
  CLM3SizePreset saved;
  gCFRef ref;
  ref.SetFullPath(Wide(UserSizes() + "Postcard.lmsize"));
  ASSERT_EQ(CLM3SizePreset::Load(&ref, &saved), kResultSuccess);
  EXPECT_EQ(saved.unit, 3);
  // The length as the field shows it once committed: 12.5 cm at 72 dpi is 354 pixels, 12.49 cm.
  EXPECT_FLOAT_EQ(saved.width, 12.49f);
}

class PictureTest : public NewFileHarness {
 protected:
  // Finds the button among the dialog's controls by control id, to read its enabled state. It
  // gives null when there is none, so the test asserts it once before using it.
  CLM2Control* PictureSizeButton() const {
    for (int32_t i = 0; i < dialog_->GetControls().GetCount(); ++i)
      if (dialog_->GetControls()[i]->GetControlId() == CNewFile::kPictureSizeId) return dialog_->GetControls()[i];
    return nullptr;
  }
  // The click opens a file dialog, so a choice or a cancel has to be queued beforehand.
  void ClickPicture() {
    Click(Centre(CNewFile::kPictureButtonId));
    Run();
  }
};

TEST_F(PictureTest, APictureGivesItsSizeAndItsPathAndIsForgottenAtTheNextOpening) {
  StartDialog();
  const std::string path = testing::TempDir() + "trace_me.bmp";
  {
    // The block ends the image, its pixel access and the file object before the dialog is asked to
    // read the picture.
    CImage picture(320, 200);
    CImNav nav(&picture);
    ASSERT_TRUE(nav.IsLocked());
    nav.Fill(0xFF808080u);
    gCFile file;
    gCFRef ref;
    ref.SetFullPath(Wide(path));
    ASSERT_EQ(file.OpenOrCreate(&ref, gCFile::kAccessWrite), kResultSuccess);
    ASSERT_EQ(SaveImageByTypeName(&file, &picture, gCString(u"BMP")), kResultSuccess);
  }
  Open();
  ASSERT_NE(PictureSizeButton(), nullptr);
  EXPECT_FALSE(PictureSizeButton()->IsEnabled());
  EXPECT_EQ(LabelText(CNewFile::kPictureLabelId), u"No picture to trace");
  // A cancelled choice says nothing.
  host::GetHeadlessFileDialogs().QueueCancel();
  // Boxes are counted before the click, so that one shown earlier does not matter.
  const size_t boxes = MessageBoxTexts().size();
  ClickPicture();
  EXPECT_EQ(MessageBoxTexts().size(), boxes);
  EXPECT_FALSE(dialog_->HasPicture());
  host::GetHeadlessFileDialogs().QueueChoice(path, 0);
  ClickPicture();
  ASSERT_TRUE(dialog_->HasPicture());
  EXPECT_TRUE(PictureSizeButton()->IsEnabled());
  EXPECT_EQ(LabelText(CNewFile::kPictureLabelId), u"trace_me.bmp");
  EXPECT_LT(Frame(CNewFile::kPictureButtonId).right, Frame(CNewFile::kPictureLabelId).left);
  dialog_->UsePictureSize();
  EXPECT_EQ(FieldText(CNewFile::kWidthId), u"320");
  EXPECT_EQ(FieldText(CNewFile::kHeightId), u"200");
  dialog_->Create();
  ASSERT_EQ(core().new_canvases.size(), 1u);
  EXPECT_EQ(std::string(core().new_canvases[0].tracing_path.GetAscii()), path);
  // Create has finished with the dialog, so this is a fresh opening: the picture is gone and its
  // size button is off again.
  Open();
  EXPECT_FALSE(dialog_->HasPicture());
  EXPECT_FALSE(PictureSizeButton()->IsEnabled());
}

TEST_F(PictureTest, AFileThatIsNoPictureIsReported) {
  StartDialog();
  const std::string path = testing::TempDir() + "not_a_picture.png";
  // The name ends in .png but the content is text, so the refusal has to come from reading the
  // file. The temporary stream closes at the end of the statement, so the text is on disk before
  // the dialog looks.
  std::ofstream(path) << "plain text";
  Open();
  host::GetHeadlessFileDialogs().QueueChoice(path, 0);
  ClickPicture();
  EXPECT_FALSE(dialog_->HasPicture());
  ASSERT_FALSE(MessageBoxTexts().empty());
  EXPECT_EQ(MessageBoxTexts().back(), u"The tracing image could not be loaded.");
  EXPECT_TRUE(dialog_->IsShown());
}

}  // namespace
}  // namespace lmtest
