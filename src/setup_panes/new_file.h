#pragma once
// CNewFile: the new-canvas dialog (2000). Modal over the whole window, on a frosted copy of it: the
// canvas size in pixels, inches, millimetres or centimetres with the resolution, size presets, a
// picture to trace and the paper of the first layer. Return or the confirm bar's right half sends
// one MsgNewCanvas and closes; Escape or its left half closes and restores the changed flag.
// new_file.cpp holds the pane, showing, the keys, Create and the picture; new_file_size.cpp the
// size fields and their units; new_file_size_presets.cpp the size menu.

#include <cstdint>
#include <memory>

#include "foundation/array.h"
#include "foundation/files/file_ref.h"
#include "panes/pane.h"
#include "setup_panes/dialog_panels.h"

class CCanvasInfo;
class CLM2TextEdit;
class CLM3SizePreset;
class CPaperPanel;
class CTextList;
class CTxEdWidget;

class CNewFile : public CLM2Pane {
 public:
  static constexpr int32_t kPaneId = 2000;
  static constexpr int32_t kSizePanelId = 2100;
  static constexpr int32_t kPicturePanelId = 2200;
  static constexpr int32_t kPictureButtonId = 2205;
  static constexpr int32_t kPictureLabelId = 2206;
  static constexpr int32_t kWidthId = 51501;
  static constexpr int32_t kHeightId = 51502;
  static constexpr int32_t kResolutionId = 51503;
  static constexpr int32_t kScreenSizeId = 51506;
  static constexpr int32_t kPictureSizeId = 51507;
  static constexpr int32_t kSizePresetsId = 51508;
  static constexpr int32_t kUnitButtonId = 51520;
  static constexpr int32_t kUnitListId = 51500;
  static constexpr int32_t kBuiltInSizesId = 51511;
  static constexpr int32_t kSizeMenuId = 51512;
  // The preset panel shows only in windows at least this high.
  static constexpr int32_t kPresetPanelMinHeight = 700;
  static constexpr int32_t kPresetPanelHeight = 367;
  static constexpr int32_t kPanelGap = 10;
  static constexpr int32_t kMinSide = 50;
  static constexpr int32_t kMaxSide = 32000;
  static constexpr int32_t kMinResolution = 10;
  static constexpr int32_t kMaxResolution = 6000;

  CNewFile();
  ~CNewFile() override;

  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  gResult PrepareHide(int32_t fade, int32_t refresh, int64_t result) override;

  // Confirms: one MsgNewCanvas from the three fields and the paper; a failure is shown and keeps
  // the dialog open. Always 0.
  gResult Create();
  // Closes without a new painting, the changed flag as it was at the opening.
  gResult Cancel();

  // --- Size fields (new_file_size.cpp).
  gResult UpdateSizeFields(int32_t refresh);
  gResult CommitSizeField(int32_t id);
  gResult CommitResolutionField();
  gResult SetUnit(int32_t unit);
  gResult UseScreenSize();
  gResult UsePictureSize();
  // The focus to the field after the given one (width, height, resolution, round), or before it,
  // with its whole text selected.
  void FocusNextField(int32_t from_id, bool backwards);

  // --- Size presets (new_file_size_presets.cpp).
  gResult FillSizeMenu();
  gResult ApplyBuiltInSize(int32_t value);
  gResult ApplySizePreset(int32_t index);
  gResult SaveSizePreset();

  int32_t GetUnit() const { return unit_; }
  float GetResolution() const { return resolution_; }
  float GetWidthPixels() const { return width_pixels_; }
  float GetHeightPixels() const { return height_pixels_; }
  CTxEdWidget* Field(int32_t id) const;
  // The leading decimal number of a field's text (0 without one), kept within what a length can
  // be so that a long run of digits stays a large length.
  static float ParseLength(const gCString& text);
  CCanvasInfo* GetPaper() const;
  CPaperPanel* GetPaperPanel() const { return paper_panel_.get(); }
  bool HasPicture() const { return picture_file_ != nullptr; }
  int32_t GetSizePresetCount() const { return size_presets_.GetCount(); }

 private:
  gResult BuildSizeFields();
  gResult BuildPictureControls();
  gResult LayOut();
  gResult ChoosePicture();
  gResult UpdatePictureControls();
  gResult OnControlClick(CLM2Control* control);
  gResult OnMenuItem(int32_t value, gCCmdTarget* menu);
  gResult OpenUnitMenu();
  gResult OpenSizeMenu();
  void FreeSizePresets();
  // The field's text in the unit, as the fields show a length of `pixels`.
  gCString LengthText(float pixels) const;
  void ShowResolution();
  void SetFieldText(int32_t id, const gCString& text);
  void ShowUnitLabel(int32_t label_id, float pixels);
  gResult AddFreeButton(CWidget* in, int32_t id, CLM2Control** made);
  void Remember(gResult code, uint32_t text) const;

  static gResult KeyDown(void* dialog, CWidget* widget, intptr_t* taken, int32_t key);
  static gResult MessageCallback(void* dialog, CWidget* widget, uint32_t id, gCCmdTarget* sender, int64_t data);
  static gResult ConfirmBarPress(void* dialog, CWidget* widget, intptr_t* taken, CPoint* point);
  static gResult FieldKeyDown(void* dialog, CWidget* widget, intptr_t* taken, int32_t key);
  static gResult FieldClick(void* dialog, CWidget* widget, intptr_t* taken, CPoint* point);

  CConfirmBar confirm_bar_;
  CWidget* size_panel_ = nullptr;
  CWidget* picture_panel_ = nullptr;
  std::unique_ptr<gCFRef> picture_file_;
  int32_t picture_width_ = -1;
  int32_t picture_height_ = -1;
  std::unique_ptr<CPaperPanel> paper_panel_;
  CLM2TextEdit* edits_[3] = {};
  CLM2Control* picture_button_ = nullptr;
  CLM2Control* picture_size_button_ = nullptr;
  int32_t unit_ = 0;
  float resolution_ = 72.0f;
  float width_pixels_ = -1.0f;
  float height_pixels_ = -1.0f;
  int32_t saved_changed_ = 0;
  std::unique_ptr<CTextList> built_in_sizes_;
  CArrayT<CLM3SizePreset*> size_presets_;
};
