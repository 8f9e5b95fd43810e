#pragma once
// Command-message ids: commands and queries to the core and the backdrop (0xFF00xxxx), pane and
// control notifications (0xFF0010xx). One list for the whole program, so that ids never clash;
// the records that travel with a message are declared by the subsystem that defines them.

#include <cstdint>

// Recompose the whole canvas and redraw it.
inline constexpr uint32_t MsgRedrawCanvas = 0xFF001001;
// A layer's paper: the CCanvasInfo record travels in the sender argument, the layer index in the
// data; set flag 1 gives the layer the record, 0 fills the record from the layer.
inline constexpr uint32_t MsgLayerPaperSettings = 0xFF001006;
// A layer took a grain texture of its own (layer as sender, the CImage8 as data).
inline constexpr uint32_t MsgPaperTextureAdded = 0xFF001024;

// Core commands and queries.
// Something in the document changed: the core raises its modified flag.
inline constexpr uint32_t MsgSetModified = 0xFF00000D;

// The layer stack (records in paint/layers/layer_messages.h).
inline constexpr uint32_t MsgGetLayerCount = 0xFF001002;
inline constexpr uint32_t MsgCountGroupLayers = 0xFF001003;
inline constexpr uint32_t MsgCurrentLayer = 0xFF001004;
// To the backdrop after the current layer changed; data = the new index.
inline constexpr uint32_t MsgCurrentLayerChanged = 0xFF001005;
inline constexpr uint32_t MsgDryLayer = 0xFF001008;
inline constexpr uint32_t MsgWetLayer = 0xFF001009;
inline constexpr uint32_t MsgGetLayerPaper = 0xFF00100A;
inline constexpr uint32_t MsgGetLayerInfo = 0xFF00100B;
inline constexpr uint32_t MsgLayerOpacity = 0xFF00100C;
inline constexpr uint32_t MsgLayerVisible = 0xFF00100D;
inline constexpr uint32_t MsgAddLayer = 0xFF00100E;
inline constexpr uint32_t MsgDeleteLayer = 0xFF00100F;
inline constexpr uint32_t MsgClearLayer = 0xFF001010;
inline constexpr uint32_t MsgMergeLayers = 0xFF001011;
inline constexpr uint32_t MsgMoveLayer = 0xFF001012;
inline constexpr uint32_t MsgDuplicateLayer = 0xFF001013;
inline constexpr uint32_t MsgFlattenLayers = 0xFF001014;
inline constexpr uint32_t MsgMergeGroup = 0xFF001015;
inline constexpr uint32_t MsgLayerBlendModeName = 0xFF001019;
inline constexpr uint32_t MsgLayerHeightModeName = 0xFF00101A;
inline constexpr uint32_t MsgLayerName = 0xFF00101B;
inline constexpr uint32_t MsgGroupOpen = 0xFF001020;
inline constexpr uint32_t MsgClipboardHasLayer = 0xFF001021;
inline constexpr uint32_t MsgCanDeleteLayer = 0xFF001022;
inline constexpr uint32_t MsgRevealLayer = 0xFF001023;
inline constexpr uint32_t MsgIsKnownTexture = 0xFF001025;
inline constexpr uint32_t MsgThumbnailSize = 0xFF001033;
inline constexpr uint32_t MsgDrawLayerThumbnail = 0xFF001034;
inline constexpr uint32_t MsgGetLayerThumbnail = 0xFF001035;
// To the backdrop: the layer stack is about to show (1) or hide (0).
inline constexpr uint32_t MsgLayerStackShown = 0xFF00103C;
// A layer's paper changed (data: its index; negative: every layer).
inline constexpr uint32_t MsgLayerPaperChanged = 0xFF001046;
// To the backdrop before every change of the layer stack.
inline constexpr uint32_t MsgLayersChanged = 0xFF001089;

// The canvas: new painting, view, tracing image and tools (records in paint/canvas/canvas.h; the new
// painting's description in app/project_info.h).
inline constexpr uint32_t MsgNewCanvas = 0xFF000002;
inline constexpr uint32_t MsgPenEvent = 0xFF000017;
inline constexpr uint32_t MsgZoomOut = 0xFF000023;
inline constexpr uint32_t MsgZoomIn = 0xFF000024;
inline constexpr uint32_t MsgLoadTracingImage = 0xFF000029;
inline constexpr uint32_t MsgSetTracingImage = 0xFF00002A;
inline constexpr uint32_t MsgTracingVisible = 0xFF00002B;
inline constexpr uint32_t MsgTracingSetting = 0xFF00002C;
inline constexpr uint32_t MsgGetTracingImage = 0xFF00002D;
inline constexpr uint32_t MsgRemoveTracingImage = 0xFF00002E;
inline constexpr uint32_t MsgTracingMode = 0xFF00002F;
inline constexpr uint32_t MsgTracingValue1 = 0xFF000030;
inline constexpr uint32_t MsgTracingValue2 = 0xFF000031;
inline constexpr uint32_t MsgTracingValue3 = 0xFF000032;
inline constexpr uint32_t MsgTracingOffset = 0xFF000033;
inline constexpr uint32_t MsgSelectTool = 0xFF000034;
inline constexpr uint32_t MsgDropTool = 0xFF000035;
inline constexpr uint32_t MsgTracingToLayer = 0xFF000038;
inline constexpr uint32_t MsgRenderLayerImage = 0xFF001016;
inline constexpr uint32_t MsgTransformLayer = 0xFF001018;
inline constexpr uint32_t MsgDrawCanvasInto = 0xFF001037;
inline constexpr uint32_t MsgRefreshCursor = 0xFF001047;
inline constexpr uint32_t MsgCanvasZoom = 0xFF001048;
inline constexpr uint32_t MsgCanvasRotation = 0xFF001049;
inline constexpr uint32_t MsgViewToCanvas = 0xFF00104A;
inline constexpr uint32_t MsgFlipHorizontal = 0xFF00104B;
inline constexpr uint32_t MsgFlipVertical = 0xFF00104C;
inline constexpr uint32_t MsgRotateHalfTurn = 0xFF00104D;
inline constexpr uint32_t MsgFitView = 0xFF00104E;
// To the core around a change of the view: data 0 before, 1 after.
inline constexpr uint32_t MsgViewChanging = 0xFF001079;
// To the backdrop before a canvas resize (data: the resize record), so the stencils follow.
inline constexpr uint32_t MsgStencilsCanvasResized = 0xFF00107D;
inline constexpr uint32_t MsgCanvasOffset = 0xFF003023;
// A paint colour for the current tool (data: the ARGB colour).
inline constexpr uint32_t MsgColourChanged = 0xF1000002;

// Notices of the widget toolkit, sent to a widget's owner, the application or the modal widget.
inline constexpr uint32_t MsgFocusGained = 0xF0000000;
inline constexpr uint32_t MsgFocusLost = 0xF0000001;
// A text field's notices to its owner, and the clipboard edits it takes by message.
inline constexpr uint32_t MsgEditEnter = 0xF0000003;
inline constexpr uint32_t MsgEditEscape = 0xF0000004;
inline constexpr uint32_t MsgEditCut = 0xF000000A;
inline constexpr uint32_t MsgEditCopy = 0xF000000B;
inline constexpr uint32_t MsgEditPaste = 0xF000000C;
inline constexpr uint32_t MsgModalClickOutside = 0xF0000005;
inline constexpr uint32_t MsgModalMClickOutside = 0xF0000006;
inline constexpr uint32_t MsgModalRClickOutside = 0xF0000007;
// A table's notices to its owner: data is the refresh flag (0 for the selection, a pointer to
// the clicked column and row for the click notices). A before-click answer of 2 ignores the click.
inline constexpr uint32_t MsgTableRowsChanged = 0xF0100001;
inline constexpr uint32_t MsgTableColumnsChanged = 0xF0100002;
inline constexpr uint32_t MsgTableScrolled = 0xF0100003;
inline constexpr uint32_t MsgTableSelectionChanged = 0xF0100005;
inline constexpr uint32_t MsgTableBeforeClick = 0xF0100006;
inline constexpr uint32_t MsgTableCellClicked = 0xF0100007;

// To a canvas: the CImage given as data becomes the paint of its current layer.
inline constexpr uint32_t MsgImportImage = 0xFF000037;

// The tools' messages.
inline constexpr uint32_t MsgGetToolMinSize = 0xFF000015;
inline constexpr uint32_t MsgGetToolMaxSize = 0xFF000016;
inline constexpr uint32_t MsgToolValue2 = 0xFF000026;
inline constexpr uint32_t MsgToolSize = 0xFF000027;
inline constexpr uint32_t MsgGetToolControls = 0xFF001050;
inline constexpr uint32_t MsgToolSetting = 0xFF001051;
inline constexpr uint32_t MsgResetTool = 0xFF001052;
inline constexpr uint32_t MsgPaintValue = 0xFF001055;
// A tool setting changed through the settings pane (no sender, data 0): previews repaint.
inline constexpr uint32_t MsgToolSettingsChanged = 0xFF001038;

// The core: start-up, documents, undo, tools, swatches and recent files (records in
// app/backbone.h, app/project_info.h and app/swatches.h).
inline constexpr uint32_t MsgCoreStart = 0xFF000001;
inline constexpr uint32_t MsgSaveProject = 0xFF000003;
inline constexpr uint32_t MsgOpenProject = 0xFF000004;
inline constexpr uint32_t MsgGetProjectInfo = 0xFF000005;
inline constexpr uint32_t MsgExportPicture = 0xFF000006;
inline constexpr uint32_t MsgUndo = 0xFF000007;
inline constexpr uint32_t MsgRedo = 0xFF000008;
inline constexpr uint32_t MsgPrint = 0xFF000009;
inline constexpr uint32_t MsgModifiedFlag = 0xFF00000E;
inline constexpr uint32_t MsgStrokeDone = 0xFF000011;
inline constexpr uint32_t MsgToolAutoClean = 0xFF000012;
inline constexpr uint32_t MsgCleanBrush = 0xFF000013;
inline constexpr uint32_t MsgGetColour = 0xFF000014;
inline constexpr uint32_t MsgPressureBias = 0xFF000025;
inline constexpr uint32_t MsgGetToolId = 0xFF000036;
// To the core as the canvas is replaced: data the new canvas, 0 before the old one goes.
inline constexpr uint32_t MsgSetCanvas = 0xFF001007;
inline constexpr uint32_t MsgGetToolList = 0xFF00104F;
// To the backdrop: fade the panes out (the int64 that data points to is 0) or back in (1); asked,
// the int64 becomes 1 while panes are faded out.
inline constexpr uint32_t MsgPanesShown = 0xFF00103D;
inline constexpr uint32_t MsgTabletCursorMode = 0xFF001054;
inline constexpr uint32_t MsgToolCanClean = 0xFF001053;
inline constexpr uint32_t MsgSaveSwatches = 0xFF001056;
inline constexpr uint32_t MsgLoadSwatches = 0xFF001057;
inline constexpr uint32_t MsgSwatch = 0xFF001058;
inline constexpr uint32_t MsgGetSwatchCount = 0xFF001059;
inline constexpr uint32_t MsgGetUsedSwatchCount = 0xFF00105A;
inline constexpr uint32_t MsgRemoveSwatch = 0xFF00105B;
inline constexpr uint32_t MsgResizeCanvas = 0xFF00105D;
inline constexpr uint32_t MsgResolution = 0xFF00105E;
inline constexpr uint32_t MsgUnit = 0xFF00105F;
inline constexpr uint32_t MsgCanUndo = 0xFF001060;
inline constexpr uint32_t MsgCanRedo = 0xFF001061;
inline constexpr uint32_t MsgUndoRecordStencil = 0xFF001065;
inline constexpr uint32_t MsgUndoRecordStencilDelete = 0xFF001066;
inline constexpr uint32_t MsgUndoRecordStencilAdd = 0xFF001067;
inline constexpr uint32_t MsgUndoRecordStencilId = 0xFF001068;
inline constexpr uint32_t MsgUpdateTitle = 0xFF001075;
inline constexpr uint32_t MsgClearStencils = 0xFF00107C;
inline constexpr uint32_t MsgStencilListChanged = 0xFF00107E;
inline constexpr uint32_t MsgGetStencilCount = 0xFF001083;
inline constexpr uint32_t MsgGetStencil = 0xFF001084;
inline constexpr uint32_t MsgFindStencil = 0xFF001085;
inline constexpr uint32_t MsgRefreshStencils = 0xFF001086;
inline constexpr uint32_t MsgReadStencils = 0xFF001088;
inline constexpr uint32_t MsgStencilsCommit = 0xFF001064;
inline constexpr uint32_t MsgStencilAdded = 0xFF001077;
inline constexpr uint32_t MsgEnsureStencil = 0xFF001078;
inline constexpr uint32_t MsgStencilMode = 0xFF00107A;
inline constexpr uint32_t MsgDeleteStencil = 0xFF00107B;
inline constexpr uint32_t MsgStencilToggle1 = 0xFF00107F;
inline constexpr uint32_t MsgStencilToggle2 = 0xFF001080;
inline constexpr uint32_t MsgStencilToggle3 = 0xFF001081;
inline constexpr uint32_t MsgStencilLayoutChanged = 0xFF001082;
inline constexpr uint32_t MsgStencilShown = 0xFF001087;
inline constexpr uint32_t MsgResetStencilPivot = 0xFF00108A;
inline constexpr uint32_t MsgStencilChanged = 0xFF00108B;
inline constexpr uint32_t MsgGetDocumentCount = 0xFF00108C;
inline constexpr uint32_t MsgReadAuxiliary = 0xFF00108F;
inline constexpr uint32_t MsgAddRecentFile = 0xFF001092;
inline constexpr uint32_t MsgRemoveRecentFile = 0xFF001093;
inline constexpr uint32_t MsgGetRecentCount = 0xFF001094;
inline constexpr uint32_t MsgGetRecentFile = 0xFF001095;
inline constexpr uint32_t MsgRecentLimit = 0xFF001096;
inline constexpr uint32_t MsgClearRecentFiles = 0xFF001097;

// Around a stroke on the canvas, to the backdrop: hide the panes under a point (data: the
// CPenSample in canvas-widget coordinates), note where the panes are before the stroke, show the
// notice that the target layer is hidden, hide or show every pane. MsgStrokeDone (data -1) tells
// the core that the stroke ended, so the hidden panes come back and the document is changed.
inline constexpr uint32_t MsgHidePanesAtPoint = 0xFF00000F;
inline constexpr uint32_t MsgCollectPaneRects = 0xFF000010;
inline constexpr uint32_t MsgTogglePanes = 0xFF000018;
inline constexpr uint32_t MsgHideAllPanes = 0xFF000019;
inline constexpr uint32_t MsgShowAllPanes = 0xFF00001A;
// To the core: the layer clipboard's copy (data the current layer) and paste (data 0).
inline constexpr uint32_t MsgLayerAction1 = 0xFF00101C;
inline constexpr uint32_t MsgLayerAction2 = 0xFF00101D;
inline constexpr uint32_t MsgShowTimedOverlay = 0xFF001098;
// Options of the cursor manager, through the backdrop (data int32_t*; null does nothing): draw the
// tool head over the canvas, paint with the alternative cursor.
inline constexpr uint32_t MsgToolHeadOption = 0xFF001040;
inline constexpr uint32_t MsgAltCursorOption = 0xFF001041;

// The root backdrop's own commands.
// The save prompt, with the follow-up action as data (0 quit, 1 open, 2 new, 3 import, 4 install
// the update and quit), and its three answers, which carry the action on.
inline constexpr uint32_t MsgAskSave = 0xFF00001C;
inline constexpr uint32_t MsgSavePromptYes = 0xFF00001D;
inline constexpr uint32_t MsgSavePromptNo = 0xFF00001E;
inline constexpr uint32_t MsgSavePromptCancel = 0xFF00001F;
inline constexpr uint32_t MsgOpenLinkedFile = 0xFF000020;
// Data: the number of the interface sound (0 click, 1 tick, 2 prompt open, 3 prompt answer, 4
// brush clean).
inline constexpr uint32_t MsgPlaySound = 0xFF000021;
inline constexpr uint32_t MsgInstallUpdate = 0xFF001071;
inline constexpr uint32_t MsgOpenWebLink = 0xFF001072;
inline constexpr uint32_t MsgOpenLinkedFile2 = 0xFF001073;
inline constexpr uint32_t MsgAuxDocumentItem = 0xFF00108E;
// To every registered pane after the backdrop's size changed; data points to the old size, two
// int32_t (width, height).
inline constexpr uint32_t MsgBackdropResized = 0xFF00103E;
// Query to the stencil manager: the cursor id (an int32_t at the data) for the sender widget.
inline constexpr uint32_t MsgQueryCursor = 0xFF00103F;
inline constexpr uint32_t MsgShowAbout = 0xFF00001B;
// The update service. Commands to the core: the update check, stopping it, the download request,
// and opening what was downloaded (data: the quit flag, which nothing acts on).
inline constexpr uint32_t MsgCheckNews = 0xFF001069;
inline constexpr uint32_t MsgStopTransfer = 0xFF00106D;
inline constexpr uint32_t MsgCheckDownloads = 0xFF00106F;
inline constexpr uint32_t MsgRunUpdateCommand = 0xFF001070;
// What the transfer manager reports. Status and message lines carry their gCString* as the sender
// and the ARGB colour as the data; the result list (CArrayT<gCString>*) goes as the data.
inline constexpr uint32_t MsgUpdateResult = 0xFF0F0000;
inline constexpr uint32_t MsgUpdateFailed = 0xFF0F0001;
inline constexpr uint32_t MsgDownloadStatus = 0xFF0F0004;
inline constexpr uint32_t MsgDownloadPercent = 0xFF0F0005;
inline constexpr uint32_t MsgDownloadMessage = 0xFF0F0006;
inline constexpr uint32_t MsgDownloadListReady = 0xFF0F0007;
// The two reports above whose sender is a gCString*, not a command target.
inline constexpr bool CarriesTextAsSender(uint32_t id) { return id == MsgDownloadStatus || id == MsgDownloadMessage; }
inline constexpr uint32_t MsgDownloadDone = 0xFF0F000A;
inline constexpr uint32_t MsgDownloadDone2 = 0xFF0F000B;
inline constexpr uint32_t MsgSupplySession = 0xFF0F000E;
inline constexpr uint32_t MsgDownloadReceived = 0xFF0F000F;
inline constexpr uint32_t MsgDownloadProblem = 0xFF0F0010;
inline constexpr uint32_t MsgDownloadRefresh = 0xFF0F0013;
inline constexpr uint32_t MsgCancelDownload = 0xFF0F0014;
inline constexpr uint32_t MsgUpdateFileOffered = 0xFF0F0015;

// Controls to their owner pane (the control is the sender): a check box clicked (data: the state
// asked for), a left or right press (data: the point in the control's widget; an answer of 2
// vetoes it) and click, the pointer coming over and leaving a button.
inline constexpr uint32_t MsgCheckboxChanged = 0xFF001026;
inline constexpr uint32_t MsgControlPress = 0xFF001027;
inline constexpr uint32_t MsgControlClick = 0xFF001028;
inline constexpr uint32_t MsgControlPress2 = 0xFF001029;
inline constexpr uint32_t MsgControlClick2 = 0xFF00102A;
inline constexpr uint32_t MsgControlHover = 0xFF00102B;
inline constexpr uint32_t MsgControlLeave = 0xFF00102C;
// A value control's new value (data: float*), and a value set (set 1) or asked for (set 0)
// through the float that data points to.
inline constexpr uint32_t MsgControlChanged = 0xFF00102D;
inline constexpr uint32_t MsgSetControlValue = 0xFF00102E;
// A menu activation's end, to its owner: the chosen row's value from its menu, or -1 from null.
inline constexpr uint32_t MsgMenuItem = 0xFF00102F;
// Within a menu activation: close the sub-menus above the sender menu (data: its row control).
inline constexpr uint32_t MsgCloseSubmenus = 0xFF001030;
// The string prompt's text (data: gCString*) and the numeric entry's value (data: float*), to the
// prompt's owner.
inline constexpr uint32_t MsgStringEntered = 0xFF001042;
inline constexpr uint32_t MsgNumberEntered = 0xFF001043;
// The setup panes to their owner: a colour picked (data: the ARGB word), a paper grain picked
// (data: the grain image's resource name).
inline constexpr uint32_t MsgColourPicked = 0xFF001044;
inline constexpr uint32_t MsgGrainPicked = 0xFF001045;
// A menu command run without its menu: the sender word carries the list id, data the row value.
inline constexpr uint32_t MsgRunMenuCommand = 0xFF001031;
