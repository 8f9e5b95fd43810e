#pragma once
// CPaperPanel: the paper panel (100750) and the paper preset panel (100720) that the new-canvas
// dialog and the paper controls share. It edits one CCanvasInfo record: colour, grain and its
// depth, inversion and scale, opacity and shine, with a crayon stroke over the paper as preview,
// and pages of preset thumbnails to apply, save and delete (presets are files in the program's
// and the user's paper folders). The pane that holds it passes on its control messages.

#include <cstdint>
#include <memory>

#include "foundation/array.h"
#include "foundation/files/file_ref.h"
#include "foundation/result.h"

class CCanvasInfo;
class CLM2Control;
class CLM2Pane;
class CProxyCanvas;
class CWidget;
class gCCmdTarget;
class gCFolderRef;
class gCString;

class CPaperPanel {
 public:
  static constexpr int32_t kPaperPanelId = 100750;
  static constexpr int32_t kPresetPanelId = 100720;
  static constexpr int32_t kDepthDialId = 100751;
  static constexpr int32_t kScaleDialId = 100752;
  static constexpr int32_t kOpacityDialId = 100753;
  static constexpr int32_t kShineDialId = 100754;
  static constexpr int32_t kColourButtonId = 100755;
  static constexpr int32_t kColourLabelId = 100756;
  static constexpr int32_t kGrainButtonId = 100757;
  static constexpr int32_t kGrainLabelId = 100758;
  static constexpr int32_t kInvertButtonId = 50000;
  static constexpr int32_t kInvertIconId = 50003;
  static constexpr int32_t kPreviousPageId = 100730;
  static constexpr int32_t kNextPageId = 100731;
  static constexpr int32_t kSavePresetId = 100732;
  static constexpr int32_t kPreviewId = 100743;
  static constexpr int32_t kCellId = 100740;
  static constexpr int32_t kCellNameId = 100744;
  static constexpr int32_t kCellButtonId = 100746;
  static constexpr int32_t kContextMenuId = 100747;
  static constexpr int32_t kColumns = 3;
  static constexpr int32_t kCellPitchX = 130;
  static constexpr int32_t kCellPitchY = 108;
  static constexpr int32_t kCellTop = 18;
  static constexpr int32_t kThumbnailWidth = 120;
  static constexpr int32_t kThumbnailHeight = 82;
  static constexpr uint32_t kSampleColour = 0xFF6060FFu;

  // What differs between the two dialogs.
  struct CSettings {
    // The layer's paper edits (paper controls): the grain swatch falls back on the layer's own
    // texture and the thumbnail canvas is made anew at each opening.
    bool for_layer = false;
  };

  CPaperPanel(CLM2Pane* owner, CSettings settings);
  ~CPaperPanel();
  CPaperPanel(const CPaperPanel&) = delete;
  CPaperPanel& operator=(const CPaperPanel&) = delete;

  // Both panels found in the pane and skinned, the paper controls and page buttons made. 22
  // without a required widget, 24 when an object cannot be made.
  gResult Build(CWidget* pane);
  // The opening: canvases for the preview and thumbnails, the presets read, `rows` rows of cells,
  // the shown page and the paper's values on the controls.
  gResult Open(int32_t rows);
  // The closing: presets freed, the preview canvas dropped.
  void Close();
  // Every control back to its normal look.
  void ResetLook();

  // The pane's control and pick messages; true when the message was the panel's, its answer in
  // `answer`.
  bool HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, gResult* answer);

  gResult UpdatePaperControls(int32_t refresh);
  gResult UpdateGrainSwatch(int32_t refresh);
  gResult UpdatePaperPreview(int32_t refresh);
  gResult SetPaperColour(uint32_t colour);
  gResult SetPaperGrain(const gCString& name);
  gResult OnDialChanged(int32_t id, float value);
  gResult InvertGrain();
  gResult ShowPresetPage(int32_t refresh);
  gResult ApplyPreset(int32_t index);
  gResult SavePaperPreset();
  gResult DeletePaperPreset(int32_t index);
  gResult LoadPaperPresets();
  void FreePaperPresets();
  gResult BuildPresetCells(int32_t rows);

  CCanvasInfo* GetPaper() const { return paper_.get(); }
  CWidget* GetPaperPanel() const { return paper_panel_; }
  CWidget* GetPresetPanel() const { return preset_panel_; }
  CWidget* GetPreview() const { return preview_; }
  int32_t GetPresetCount() const { return presets_.GetCount(); }
  const CCanvasInfo* GetPreset(int32_t index) const;
  int32_t GetPage() const { return page_; }
  int32_t GetCellCount() const { return cells_.GetCount(); }
  CWidget* GetCell(int32_t index) const { return index >= 0 && index < cells_.GetCount() ? cells_[index] : nullptr; }
  CLM2Control* FindControl(int32_t id) const;
  void SetLayerIndex(int32_t index) { layer_index_ = index; }

 private:
  gResult BuildPaperControls();
  gResult BuildPresetButtons();
  gResult AddControl(CLM2Control* control, CWidget* widget, const void* argument);
  gResult MakeCanvas(std::unique_ptr<CProxyCanvas>& canvas, int32_t width, int32_t height);
  gResult OnControlClick(CLM2Control* control);
  gResult OnPresetRightClick(CLM2Control* control);
  int32_t CellOf(const gCCmdTarget* control) const;
  void DeleteLastCell();
  void UpdatePageButtons(int32_t refresh);
  bool IsInverted() const;
  void PaintSample(CProxyCanvas* canvas, CCanvasInfo* info, CWidget* into);
  gResult ShowMessage(gResult code, uint32_t text, const gCString& detail = gCString()) const;

  CLM2Pane* owner_;
  CSettings settings_;
  std::unique_ptr<CCanvasInfo> paper_;
  CWidget* pane_ = nullptr;
  CWidget* paper_panel_ = nullptr;
  CWidget* preset_panel_ = nullptr;
  CWidget* preview_ = nullptr;
  CArrayT<CLM2Control*> controls_;
  CArrayT<CCanvasInfo*> presets_;
  // The file each preset was read from, at the same index.
  CArrayT<gCFRef*> preset_files_;
  CArrayT<CWidget*> cells_;
  // Each cell's thumbnail button, at the cell's index.
  CArrayT<CLM2Control*> cell_buttons_;
  int32_t page_ = 0;
  int32_t layer_index_ = -1;
  std::unique_ptr<CProxyCanvas> preview_canvas_;
  std::unique_ptr<CProxyCanvas> thumbnail_canvas_;
};
