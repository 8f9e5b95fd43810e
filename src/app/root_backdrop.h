#pragma once
// CGSBBackdrop: the root backdrop of the main window. Loaded from the resource record "Lumivor",
// it builds the panes once the window exists (CreatePanes; the late ones may wait for the first
// frame), answers the messages addressed to the backdrop and offers them to its panes, runs the
// document commands (save, open, new, import, export) with the save prompt before discarding a
// changed painting, turns the document keys into those commands, keeps the canvas in the middle
// as the window resizes and shows two fading notices. It embeds the interface sounds and the
// tools' cursor and stencil managers.

#include <cstdint>

#include "app/app_panes.h"
#include "app/app_sound.h"
#include "foundation/array.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/file_type_list.h"
#include "foundation/files/file_types.h"
#include "foundation/random.h"
#include "paint/canvas/canvas.h"
#include "tools/cursor_manager.h"
#include "tools/stencil_manager.h"
#include "tools/tool_host.h"
#include "widgets/backdrop.h"

class CImage8;
class CProjectInfo;
class CTimeStep;

// MsgAuxDocumentItem's record: the index asked for and the item answered.
struct CAuxDocumentRecord {
  int32_t index = 0;
  void* item = nullptr;
};

class CGSBBackdrop : public CBackdrop, public CToolHost, public CStencilRoot {
 public:
  // Child widgets of the record.
  static constexpr int32_t kHiddenPanesNoticeId = 3;
  static constexpr int32_t kHiddenPanesNoticeTextId = 13;
  static constexpr int32_t kCanvasChildId = 5;
  static constexpr int32_t kStencilParentId = 7;
  static constexpr int32_t kTimedNoticeId = 11;
  // The project file type of the save and open dialogs.
  static constexpr int32_t kProjectTypeId = 23;
  static constexpr uint32_t kProjectTypeCode = 0x4753504A;  // 'GSPJ'
  static constexpr int32_t kStartToolId = 4900;
  // The notices' animated values: a value above 255 keeps the notice opaque, so it shows for the
  // value minus 255 milliseconds and then fades over 255 ms.
  static constexpr float kHiddenNoticeStart = 2255.0f;
  static constexpr float kTimedNoticeStart = 1755.0f;
  // Follow-up actions of the save prompt.
  enum : int32_t { kActionQuit = 0, kActionOpen = 1, kActionNew = 2, kActionImport = 3, kActionInstallUpdate = 4 };

  CGSBBackdrop();
  ~CGSBBackdrop() override;
  CGSBBackdrop(const CGSBBackdrop&) = delete;
  CGSBBackdrop& operator=(const CGSBBackdrop&) = delete;

  // The main window's root backdrop when it is one of these, else null.
  static CGSBBackdrop* GetMain();

  // --- Start-up and the window (root_backdrop.cpp).
  // Once the window exists: the core starts, the canvas child follows the backdrop, the panes are
  // made in table order with the notices and sounds between them, the project type is built and the
  // start tool selected. The first failure is returned (kResultResourceNotFound for a missing child
  // 3, 5 or 11).
  gResult OnAttach() override;
  gResult CreatePanes() { return OnAttach(); }
  // With this set before the attach, the late rows of the table (app/app_panes.h) wait: the
  // heartbeat makes one at a time, in table order, once the first frame is on the screen, and
  // GetPane makes one that is asked for before then (root_backdrop_panes.cpp).
  void SetHiddenPanesLate(int32_t on) { hidden_panes_late_ = on; }
  int32_t HasWaitingPanes() const { return waiting_panes_ != 0 ? 1 : 0; }
  // At least 30 by 30; the edge mask follows, and the canvas keeps the picture's point that was in
  // the middle in the middle. kResultOutOfMemory when the edge mask cannot be made.
  gResult SetSize(int32_t width, int32_t height, int32_t refresh) override;
  gResult OnResize(int32_t width, int32_t height, int32_t refresh) { return SetSize(width, height, refresh); }
  // The heartbeat: the cursor for the widget under the pointer, and a waiting pane.
  gResult OnHeartbeat() override;
  // Pen gestures are off over the canvas.
  int32_t DisablesPenGestures() override;
  int32_t IsOverCanvas() { return DisablesPenGestures(); }
  // The timed notice ("This layer is hidden"): shows for 1.5 s, then fades; nothing while shown.
  void ShowTimedOverlay();
  // The two notices' heartbeat: the widget's opacity follows its animated value.
  static gResult FadeWidgetByTimeStep(void* user, CWidget* widget);

  // --- Messages and document commands (root_backdrop_commands.cpp).
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override;
  // Saves to the painting's file, or asks where first (always when `save_as`); 2 (handled) when
  // the person cancelled the dialog.
  gResult SaveDocument(int32_t save_as);
  // `file` null asks (or takes the file kept while the save prompt was up).
  gResult OpenDocument(const gCFRef* file, int32_t force);
  gResult NewDocument(int32_t force);
  gResult ImportImage(int32_t force);
  gResult ExportImage();
  // Asks for a picture and makes it the tracing image at half scale, centred and shown; failures
  // are shown to the user. Answers 0.
  gResult LoadTracingImage();
  gResult SetWindowTitle();
  gResult OpenHelpDocument();
  gResult OpenLinkedDocument();
  gResult OpenWebLink();

  // --- Keys (root_backdrop_keys.cpp): one table of tools, view, document and pane commands. A
  // key while the trail runs only stops it.
  gResult OnKeyDown(intptr_t* taken, int32_t key) override;

  // --- Pane visibility (root_backdrop_visibility.cpp).
  // The registered panes' rectangles in canvas-child coordinates, taken as a stroke begins.
  gResult CollectPaneRects();
  // Hides, for the stroke, every pane whose rectangle holds the point (edges included).
  gResult HidePanesAtPoint(CPoint point);
  gResult HidePaneForStroke(int32_t index);
  gResult ShowStrokeHiddenPanes();
  // Hide-all (with its notice) and show-all; neither acts while the panes are faded out.
  gResult HideAllPanes();
  gResult ShowAllPanes();
  gResult ToggleAllPanes();
  // Tab: the sliding panes in the Tab open state slide to the other one, then the state flips.
  void SlidePanesForTab();
  int32_t GetTabOpenState() const { return tab_open_state_; }
  const CArrayT<CRect>& GetPaneRects() const { return pane_rects_; }

  // --- Preferences (root_backdrop_preferences.cpp): "Lumivor.prs" in the per-user folder.
  // Written by a replacing write: a failure keeps the previous file. The first failure is answered.
  gResult SavePreferences();
  gResult WritePreferences(gCStream* stream);
  // 2 without a file; otherwise 0, the records before any damage applied.
  virtual gResult LoadPreferences();
  gResult ReadPreferences(gCStream* stream);
  static gResult GetPreferencesFile(gCFRef* file);
  // The window's full-screen and maximised flags as the preferences keep them, taken before the
  // closing window is restored.
  void NoteWindowState();
  // The pressure-curve bias, clamped to 0..1 (not finite: 0.5).
  void SetPressureCurveBias(float bias);
  // Stencil files the stencil picker reads when it first fills itself.
  CArrayT<gCString>& GetStoredStencilPaths() { return stored_stencil_paths_; }

  // --- The language file (root_backdrop_language.cpp): the chosen menu entry's language from the
  // next start, with a notice; 0.
  gResult SetLanguage(uint32_t entry_id);

  // --- The trail (root_backdrop_trail.cpp).
  void StartTrailAnimation();
  void StopTrailAnimation();
  void StepTrailAnimation();
  int32_t GetTrailState() const { return animation_mode_; }

  // --- Panes made on first use (root_backdrop_panes.cpp). Without a factory they do nothing.
  gResult ShowFloatingColour(CWidget* centre_on, int64_t data, gCCmdTarget* owner);
  gResult ShowAbout();
  gResult CreateUpdatePanes();
  gResult ShowUpdatePane();
  // The download pane, shown without data (made with the update pane when it is not there yet).
  gResult ShowDownloadPane();
  gResult ToggleStencilPicker();
  gResult ShowViewTransformPanel(int64_t data);
  // The canvas asks for the panel for its current layer.
  void ShowViewTransformPanel(int32_t layer) override { ShowViewTransformPanel(int64_t{layer}); }
  gResult ShowLayerInfo(int64_t data, gCCmdTarget* layer_stack, CPoint point);
  gResult ShowLayerInfoAlt(int64_t data, gCCmdTarget* layer_stack, CPoint point);
  gResult ToggleMaximised();
  // The stencil commands' picture: opens `file` (null: asks) and makes an image stencil of it at
  // (x, y) of the stencil place (-1 random, -2 the mouse): the film is where the picture is dark
  // and opaque. Null after reporting when it cannot be read.
  CFrisketWidget* VerifyImageFile(gCFRef* file, int32_t x, int32_t y);
  // Shows or hides every stencil, recorded for undo as one change.
  void ShowAllStencils(int32_t shown);

  // --- Fading the panes out and in (root_backdrop_pane_fades.cpp).
  // Shown 0: every registered visible pane hides itself (HideDefault) and is remembered; shown 1:
  // the remembered panes show themselves again (ShowDefault). Answers 0.
  gResult SetPanesShown(int32_t shown, int32_t fade);
  // While all panes are hidden: the pane reappears with the others (once in the list).
  void AddHiddenPane(CBackdropPane* pane);
  int32_t GetHideAll() const { return hide_all_; }
  // Set by hide-all and show-all.
  void SetHideAll(int32_t flag) { hide_all_ = flag; }
  const CArrayT<CBackdropPane*>& GetHiddenPanes() const { return hidden_panes_; }
  const CArrayT<CBackdropPane*>& GetPanesShownList() const { return panes_shown_; }

  // --- The tools' view of the root.
  CStencilConstraint* GetStencilConstraint() override { return &stencils_; }
  CLM3FrisketManager* GetStencilManager() override { return &stencils_; }
  CLM2CursorManager* GetCursorManager() override { return &cursor_; }
  // The canvas's questions: the animation mode (a press on the canvas ends it) and the cursor.
  int32_t IsAnimationMode() override { return animation_mode_; }
  void SetAnimationMode(int32_t on) { animation_mode_ = on; }
  // Clears the mode and redraws the whole window.
  void EndAnimationMode() override {
    animation_mode_ = 0;
    InvalidateFrame(1);
  }
  int32_t UsesAltPaintCursor() override { return cursor_.GetAltCursorOption(); }
  CToolHeadOverlay* GetToolHeadOverlay() override { return &cursor_; }
  void UpdateCursorFor(CWidget* widget) override { cursor_.UpdateCursor(widget); }

  // --- State.
  CWidget* GetCanvasChild() const { return canvas_child_; }
  // A waiting pane is made here first (null when it cannot be).
  CBackdropPane* GetPane(CStartPane pane) const;
  CBackdropPane* GetLaterPane(CLaterPane pane) const { return later_panes_[static_cast<int32_t>(pane)]; }
  const CArrayT<CBackdropPane*>& GetPaneList() const { return pane_list_; }
  const CArrayT<CWidget*>& GetPaneWidgetList() const { return pane_widgets_; }
  const gCFTypeEntry& GetProjectType() const { return project_type_; }
  CImage8* GetEdgeMask() const override { return edge_mask_; }
  // The stencils' context menu (the pop-up manager) and angle prompt (the text prompt); 22 while
  // the pane is missing.
  gResult OpenMenu(int32_t list, CPoint point, gCCmdTarget* owner, const int32_t* disabled,
                   const int32_t* checked) override;
  gResult OpenStringPrompt(CPoint point, uint32_t title, const gCString& text, gCCmdTarget* owner) override;
  CGSBSound& GetSound() { return sound_; }
  const gCFRef& GetCurrentDocument() const { return current_document_; }
  int32_t GetRememberedChanged() const { return remembered_changed_; }
  void SetRememberedChanged(int32_t flag) { remembered_changed_ = flag; }
  int32_t GetSoundsOn() const { return sounds_on_; }
  void SetSoundsOn(int32_t flag) { sounds_on_ = flag; }
  int32_t GetPaneFadesOn() const { return pane_fades_on_; }
  void SetPaneFadesOn(int32_t flag) { pane_fades_on_ = flag; }
  int32_t GetStartTool() const { return start_tool_; }
  void SetStartTool(int32_t id) { start_tool_ = id; }
  int32_t GetNewCanvasUnit() const { return new_canvas_unit_; }
  void SetNewCanvasUnit(int32_t unit) { new_canvas_unit_ = unit; }

 protected:
 private:
  // Hold-to-flip: the axis mirrored while its key is held, then the flag as it was.
  gResult HoldToFlip(uint32_t message, uint32_t virtual_key);
  // Steps the tool size (MsgToolSize) or pressure level (the setting) by `step`.
  gResult StepToolSize(float step);
  gResult StepPressureLevel(float step);
  // Applies one known preferences record; false when its payload does not read.
  bool ApplyPreference(uint32_t tag, gCStream* stream, int64_t end);
  void SetPaneOpenFromPreference(CStartPane which, int32_t open);
  // Makes, creates and (for registered rows) registers the row's pane; 0 when it has no factory.
  gResult CreatePane(const CPaneRow& row);
  // The notice child with its animated value resting at `value`; kResultResourceNotFound when the
  // child is missing.
  void AddNoticeText(CWidget* notice, int32_t record, uint32_t text);
  gResult SetUpNotice(int32_t id, float value, CWidget** notice);
  // The waiting pane made now; null when it cannot be made (it waits no more).
  CBackdropPane* MakeWaitingPane(CStartPane pane);
  // One waiting pane per heartbeat once no paint has been queued for a while: the frame painted
  // before reaches the screen first.
  void MakeWaitingPaneOnHeartbeat();
  // Makes and creates a first-use pane, or answers it when it exists. Null without a factory or
  // when it cannot be made (`result` then holds 24 or the create's error, 0 without a factory).
  CBackdropPane* LaterPane(CLaterPane pane, gCCmdTarget* owner, gResult* result);
  // Either layer information pane, made on first use, placed at the point and shown.
  gResult ShowLayerInfoPane(CLaterPane kind, int64_t data, gCCmdTarget* layer_stack, CPoint point);
  gResult ShowUpdateServicePane(CLaterPane which);
  // The file types the save and open dialogs offer: the project type alone.
  void ProjectTypes(gCFTypeList& list) const;
  // Whether the core has a tool of the id; true when it does not answer with its list.
  bool CoreHasTool(int32_t id);
  // Offers the message to the panes and managers in the fixed order; their answers are ignored.
  void OfferToPanes(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set);
  // The save prompt's follow-up, with or without saving first.
  gResult RunFollowUp(int32_t action, int32_t force);
  // The core's changed flag into `changed`; the query's error.
  gResult AskChanged(int32_t* changed);
  // Asks the application to quit (its quit request, which raises the save prompt when needed).
  void QuitApplication();

  CWidget* canvas_child_ = nullptr;
  CWidget* hidden_notice_ = nullptr;
  CWidget* timed_notice_ = nullptr;
  int32_t tab_open_state_ = 0;
  CArrayT<CRect> pane_rects_;
  CArrayT<CWidget*> stroke_hidden_;
  CArrayT<gCString> stored_stencil_paths_;
  float pressure_bias_ = 0.5f;
  int32_t pen_cursor_option_ = 1;
  int32_t noted_window_[2] = {-1, -1};
  // The trail: start and step times (ms), the path, progress along it (2 asks for a new path),
  // the colour field, the random state.
  uint32_t trail_start_ms_ = 0;
  uint32_t trail_step_ms_ = 0;
  CPointF trail_from_;
  CPointF trail_to_;
  float trail_progress_ = 2.0f;
  int32_t trail_variant_ = 0;
  CRandom trail_random_;
  CLM2CursorManager cursor_;
  CLM3FrisketManager stencils_;
  gCFTypeEntry project_type_;
  CBackdropPane* panes_[static_cast<int32_t>(CStartPane::kCount)] = {};
  // The late rows not made yet, one bit per CStartPane.
  uint32_t waiting_panes_ = 0;
  int32_t hidden_panes_late_ = 0;
  // Since when no paint has been queued (while `quiet_`).
  bool quiet_ = false;
  uint32_t quiet_since_ms_ = 0;
  CBackdropPane* later_panes_[static_cast<int32_t>(CLaterPane::kCount)] = {};
  gCFRef current_document_;
  CArrayT<CWidget*> pane_widgets_;
  CArrayT<CBackdropPane*> pane_list_;
  int32_t hide_all_ = 0;
  CArrayT<CBackdropPane*> hidden_panes_;
  CArrayT<CBackdropPane*> panes_shown_;
  int32_t remembered_changed_ = 0;
  CGSBSound sound_;
  int32_t sounds_on_ = 1;
  int32_t pane_fades_on_ = 1;
  int32_t start_tool_ = kStartToolId;
  int32_t new_canvas_unit_ = 0;
  int32_t flip_guard_ = 0;
  int32_t animation_mode_ = 0;
  CImage8* edge_mask_ = nullptr;
  CArrayT<void*> aux_documents_;
};
