#pragma once
// CLM2PaperControls: the paper of one layer (100500), full-window and modal over a frosted copy of
// the window: the paper panel and as many rows of preset thumbnails as the window holds. It is
// shown with the layer's index as data; Return or the confirm bar's right half hands the paper to
// the layer and tells the owner (MsgLayerPaperChanged); Escape or the left half leaves it as it was.

#include <cstdint>
#include <memory>

#include "panes/pane.h"
#include "setup_panes/dialog_panels.h"

class CCanvasInfo;
class CPaperPanel;

class CLM2PaperControls : public CLM2Pane {
 public:
  static constexpr int32_t kPaneId = 100500;
  static constexpr int32_t kRowHeight = 108;
  // What of the window the panels and margins take besides the rows of thumbnails.
  static constexpr int32_t kFixedHeight = 283;
  // The preset panel's height beside its rows (preview and buttons).
  static constexpr int32_t kPresetPanelExtra = 153;
  static constexpr int32_t kPanelGap = 10;

  CLM2PaperControls();
  ~CLM2PaperControls() override;

  gResult Build() override;
  gResult OnMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  gResult PrepareShow(int32_t fade, int32_t refresh, int64_t data) override;
  gResult PrepareHide(int32_t fade, int32_t refresh, int64_t result) override;

  // The record to the layer; the document marked as changed and the owner told. The layer's
  // failure is the answer, and then nothing else happens.
  gResult ApplyToLayer();
  // Applies (a failure is shown and keeps the dialog open) and closes.
  gResult Confirm();

  // Rows of thumbnails for a window of the height.
  int32_t RowsFor(int32_t height) const;
  int32_t GetLayerIndex() const { return layer_index_; }
  CCanvasInfo* GetPaper() const;
  CPaperPanel* GetPaperPanel() const { return paper_panel_.get(); }

 private:
  gResult LayOut();
  static gResult KeyDown(void* dialog, CWidget* widget, intptr_t* taken, int32_t key);
  static gResult ConfirmBarPress(void* dialog, CWidget* widget, intptr_t* taken, CPoint* point);

  CConfirmBar confirm_bar_;
  std::unique_ptr<CPaperPanel> paper_panel_;
  int32_t layer_index_ = -1;
};
