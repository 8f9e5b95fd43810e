#include "setup_panes/paper_panel.h"

#include <cmath>
#include <cstdlib>

#include "app/project_info.h"
#include "app/root_backdrop.h"
#include "foundation/command_messages.h"
#include "foundation/files/file.h"
#include "foundation/files/file_dialogs.h"
#include "foundation/files/file_system.h"
#include "foundation/files/file_type_list.h"
#include "foundation/files/user_data_folder.h"
#include "foundation/resources/resource_lists_app.h"
#include "imaging/image.h"
#include "imaging/image_copy.h"
#include "imaging/image_nav.h"
#include "imaging/tile.h"
#include "paint/canvas/canvas_info.h"
#include "paint/canvas/proxy_canvas.h"
#include "paint/layers/layer.h"
#include "panes/button.h"
#include "panes/free_button.h"
#include "panes/pane.h"
#include "panes/popup_manager.h"
#include "panes/popup_menu.h"
#include "panes/radial_control.h"
#include "platform/app_base.h"
#include "setup_panes/dialog_panels.h"
#include "widgets/colour_widget.h"
#include "widgets/image_widget.h"
#include "widgets/text_widget.h"

namespace {

constexpr int32_t kInvertGap = 8;
constexpr int32_t kInvertSkins[2] = {50001, 50002};
constexpr int32_t kPreviewKindPaper = 2;
constexpr float kSampleOffset = 20.0f;
constexpr uint32_t kDeleteItem = 0xB2D05EF2u;
constexpr uint32_t kSaveFailedText = 0xB2D05E21u;
constexpr uint32_t kLoadFailedText = 0xB2D05F30u;
constexpr uint32_t kDefaultNameText = 0xB2D05E34u;
constexpr uint32_t kTypeNameText = 0xB2D05E37u;
constexpr uint32_t kDeleteFailedText = 0xB2D05E46u;
constexpr uint32_t kExtensionText = 0xB2D05E36u;
constexpr uint32_t kAnyTypeCode = 0x3F3F3F3Fu;  // '????'

bool Missing(const gCString& text) { return text.IsEmpty() || text.GetChar(0) == u'%'; }

CPoint TopLeftInBackdrop(CWidget* widget) {
  CRect frame = widget->GetFrame();
  if (CWidget* parent = widget->GetParent()) parent->LocalToRootRect(frame);
  return CPoint(frame.left, frame.top);
}

// The per-user paper folder, made when missing.
gResult UserPaperFolder(gCFolderRef& folder) {
  gResult result = GetUserDataFolder(folder);
  if (result == kResultSuccess) result = folder.AppendFolder(GetAppString(kPaperFolderString, 0));
  if (result == kResultSuccess && !FolderExists(folder)) result = CreateFolderPath(folder);
  return result;
}

// Every swatch pixel a grey of the texture's pixel there, its own alpha kept.
void GreySwatch(CImage* swatch, CImage* tiled) {
  CImNav to(swatch);
  CImNav from(tiled);
  if (!to.IsLocked() || !from.IsLocked()) return;
  for (int32_t y = 0; y < swatch->GetHeight(); ++y) {
    uint32_t* out = reinterpret_cast<uint32_t*>(to.Row(y));
    const uint32_t* in = reinterpret_cast<const uint32_t*>(from.Row(y));
    for (int32_t x = 0; x < swatch->GetWidth(); ++x) {
      const uint32_t p = in[x];
      const uint32_t grey = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
      out[x] = (out[x] & 0xFF000000u) | (grey * 0x010101u);
    }
  }
}

}  // namespace

CPaperPanel::CPaperPanel(CLM2Pane* owner, CSettings settings)
    : owner_(owner), settings_(settings), paper_(std::make_unique<CCanvasInfo>()) {
  paper_->texturePath = gCString(CCanvasInfo::kDefaultTexture);
}

CPaperPanel::~CPaperPanel() {
  FreePaperPresets();
  for (int32_t i = 0; i < cell_buttons_.GetCount(); ++i) delete cell_buttons_[i];
  cell_buttons_.Free();
  for (int32_t i = 0; i < controls_.GetCount(); ++i) delete controls_[i];
  controls_.Free();
}

CLM2Control* CPaperPanel::FindControl(int32_t id) const {
  for (int32_t i = 0; i < controls_.GetCount(); ++i)
    if (controls_[i]->GetControlId() == id) return controls_[i];
  return nullptr;
}

const CCanvasInfo* CPaperPanel::GetPreset(int32_t index) const {
  return index >= 0 && index < presets_.GetCount() ? presets_[index] : nullptr;
}

gResult CPaperPanel::AddControl(CLM2Control* control, CWidget* widget, const void* argument) {
  const gResult attached = control->Attach(widget, owner_, widget->GetId(), argument);
  if (attached != kResultSuccess) {
    delete control;
    return attached;
  }
  controls_.Append(control);
  return kResultSuccess;
}

gResult CPaperPanel::Build(CWidget* pane) {
  pane_ = pane;
  paper_panel_ = pane->FindChildById(kPaperPanelId);
  preset_panel_ = pane->FindChildById(kPresetPanelId);
  if (!paper_panel_ || !preset_panel_) return kResultResourceNotFound;
  for (CWidget* panel : {paper_panel_, preset_panel_}) {
    const gResult skinned = SkinPanel(panel);
    if (skinned != kResultSuccess) return skinned;
  }
  preview_ = preset_panel_->FindChildById(kPreviewId);
  const gResult built = BuildPaperControls();
  if (built != kResultSuccess) return built;
  return BuildPresetButtons();
}

gResult CPaperPanel::BuildPaperControls() {
  const struct {
    int32_t button;
    int32_t label;
  } buttons[] = {{kColourButtonId, kColourLabelId}, {kGrainButtonId, kGrainLabelId}};
  for (const auto& pair : buttons) {
    CWidget* button = paper_panel_->FindChildById(pair.button);
    if (!button) return kResultResourceNotFound;
    const gResult added = AddControl(new CLM2Button(), button, nullptr);
    if (added != kResultSuccess) return added;
    if (CWidget* label = paper_panel_->FindChildById(pair.label))
      label->SetX(button->GetFrame().left + button->GetWidth() / 2 - label->GetWidth() / 2, 0);
  }
  for (int32_t id : {kDepthDialId, kScaleDialId, kOpacityDialId, kShineDialId}) {
    CWidget* dial = paper_panel_->FindChildById(id);
    if (!dial) return kResultResourceNotFound;
    if (AddControl(new CLM2RadialControl(), dial, &id) != kResultSuccess) return kResultCreateObject;
  }
  CWidget* invert = paper_panel_->FindChildById(kInvertButtonId);
  if (!invert) return kResultCreateObject;
  invert->SetX(paper_panel_->FindChildById(kDepthDialId)->GetFrame().left - kInvertGap, 0);
  if (AddControl(new CLM2FreeButton(), invert, kInvertSkins) != kResultSuccess) return kResultCreateObject;
  return kResultSuccess;
}

gResult CPaperPanel::BuildPresetButtons() {
  for (int32_t id : {kPreviousPageId, kNextPageId, kSavePresetId})
    if (CWidget* button = preset_panel_->FindChildById(id)) AddControl(new CLM2FreeButton(), button, nullptr);
  return kResultSuccess;
}

gResult CPaperPanel::MakeCanvas(std::unique_ptr<CProxyCanvas>& canvas, int32_t width, int32_t height) {
  canvas = std::make_unique<CProxyCanvas>();
  canvas->SetPreviewKind(kPreviewKindPaper);
  gResult result = canvas->CreateFlatGrain();
  if (result != kResultSuccess) return result;
  CProjectInfo project(width, height, gCString(), gCString(), nullptr);
  result = canvas->HandleMessage(MsgNewCanvas, nullptr, PointerToMessageData(&project), 1);
  if (result != kResultSuccess) canvas.reset();
  return result;
}

gResult CPaperPanel::Open(int32_t rows) {
  if (preview_) {
    const gResult made = MakeCanvas(preview_canvas_, preview_->GetWidth(), preview_->GetHeight());
    if (made != kResultSuccess) return made;
  }
  if (settings_.for_layer || !thumbnail_canvas_) {
    const gResult made = MakeCanvas(thumbnail_canvas_, kThumbnailWidth, kThumbnailHeight);
    if (made != kResultSuccess) return made;
  }
  LoadPaperPresets();
  const gResult cells = BuildPresetCells(rows);
  if (cells != kResultSuccess) return cells;
  ShowPresetPage(0);
  ResetLook();
  return UpdatePaperControls(0);
}

void CPaperPanel::Close() {
  FreePaperPresets();
  preview_canvas_.reset();
  // The layer took its own copy of the grain; the record lends none past the dialog.
  paper_->grainImage = nullptr;
}

void CPaperPanel::ResetLook() {
  for (int32_t i = 0; i < controls_.GetCount(); ++i) {
    controls_[i]->StopAnimation();
    controls_[i]->ResetNormal();
  }
}

// --- Messages.

bool CPaperPanel::HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, gResult* answer) {
  *answer = kResultSuccess;
  auto* control = dynamic_cast<CLM2Control*>(sender);
  switch (id) {
    case MsgControlPress:
      if (!control || control->GetControlId() != kColourButtonId) return false;
      if (CGSBBackdrop* root = CGSBBackdrop::GetMain())
        root->ShowFloatingColour(control->GetWidget(), paper_->paperColour, owner_);
      // Not the veto: the button goes on with its click, which does nothing more.
      *answer = kResultCompleted;
      return true;
    case MsgControlClick:
      if (!control) return false;
      if (CellOf(control) >= 0) {
        *answer = ApplyPreset(CellOf(control) + page_ * cells_.GetCount());
        return true;
      }
      switch (control->GetControlId()) {
        case kInvertButtonId:
        case kPreviousPageId:
        case kNextPageId:
        case kSavePresetId:
        case kGrainButtonId:
          *answer = OnControlClick(control);
          return true;
        default:
          return false;
      }
    case MsgControlClick2:
      if (!control || CellOf(control) < 0) return false;
      *answer = OnPresetRightClick(control);
      return true;
    case MsgControlChanged:
      if (!control || !data || !FindControl(control->GetControlId())) return false;
      *answer = OnDialChanged(control->GetControlId(), *MessageDataToPointer<float>(data));
      return true;
    case MsgMenuItem: {
      auto* menu = dynamic_cast<CLM2PopupMenu*>(sender);
      if (!menu || menu->GetListId() != kContextMenuId) return false;
      CGSBBackdrop* root = CGSBBackdrop::GetMain();
      auto* manager = root ? dynamic_cast<CLM2PopupManager*>(root->GetPane(CStartPane::kPopupManager)) : nullptr;
      if (manager && static_cast<uint32_t>(data) == kDeleteItem) DeletePaperPreset(manager->GetTitleId());
      return true;
    }
    case MsgColourPicked:
      SetPaperColour(static_cast<uint32_t>(data));
      UpdatePaperPreview(1);
      return true;
    case MsgGrainPicked: {
      const gCString* name = data ? MessageDataToPointer<gCString>(data) : nullptr;
      *answer = SetPaperGrain(name ? gCString(*name) : gCString());
      UpdatePaperPreview(1);
      return true;
    }
    default:
      return false;
  }
}

gResult CPaperPanel::OnControlClick(CLM2Control* control) {
  switch (control->GetControlId()) {
    case kInvertButtonId:
      return InvertGrain();
    case kPreviousPageId:
      if (page_ > 0) {
        --page_;
        ShowPresetPage(1);
      }
      return kResultSuccess;
    case kNextPageId:
      if (cells_.GetCount() * (page_ + 1) < presets_.GetCount()) {
        ++page_;
        ShowPresetPage(1);
      }
      return kResultSuccess;
    case kSavePresetId:
      return SavePaperPreset();
    case kGrainButtonId: {
      CGSBBackdrop* root = CGSBBackdrop::GetMain();
      CBackdropPane* picker = root ? root->GetPane(CStartPane::kGrainPicker) : nullptr;
      if (!picker) return kResultSuccess;
      CPoint corner = TopLeftInBackdrop(control->GetWidget());
      return picker->ShowPopup(1, 1, PointerToMessageData(&corner), owner_);
    }
    default:
      return kResultSuccess;
  }
}

// --- The paper's values on the controls.

bool CPaperPanel::IsInverted() const {
  auto* icon = paper_panel_ ? dynamic_cast<CImWidget*>(paper_panel_->FindChildById(kInvertIconId)) : nullptr;
  return icon && icon->GetImageList() && icon->GetImageListIndex() == 1;
}

gResult CPaperPanel::UpdatePaperControls(int32_t refresh) {
  for (int32_t i = 0; i < controls_.GetCount(); ++i) {
    CLM2Control* control = controls_[i];
    float value = 0.0f;
    switch (control->GetControlId()) {
      case kInvertButtonId:
        if (auto* icon = dynamic_cast<CImWidget*>(paper_panel_->FindChildById(kInvertIconId)))
          icon->SetImageListIndex(paper_->grainDepth < 0.0f ? 1 : 0, 0, 0);
        continue;
      case kDepthDialId:
        value = std::fabs(paper_->grainDepth);
        break;
      case kScaleDialId:
        value = paper_->grainScale;
        break;
      case kOpacityDialId:
        value = static_cast<float>(paper_->paperOpacity) / 255.0f;
        break;
      case kShineDialId:
        value = paper_->paperGloss;
        break;
      case kColourButtonId:
        if (auto* swatch = dynamic_cast<CCoWidget*>(control->GetWidget()->GetChild(0)))
          swatch->SetColour(paper_->paperColour, 0);
        continue;
      case kGrainButtonId:
        UpdateGrainSwatch(0);
        continue;
      default:
        continue;
    }
    control->HandleMessage(MsgSetControlValue, nullptr, PointerToMessageData(&value), 1);
  }
  UpdatePaperPreview(0);
  if (refresh && paper_panel_) paper_panel_->Refresh();
  return kResultSuccess;
}

gResult CPaperPanel::OnDialChanged(int32_t id, float value) {
  switch (id) {
    case kDepthDialId:
      paper_->grainDepth = IsInverted() ? -std::fabs(value) : std::fabs(value);
      break;
    case kScaleDialId:
      paper_->grainScale = value;
      break;
    case kOpacityDialId:
      paper_->paperOpacity = static_cast<int32_t>(std::nearbyint(static_cast<float>(value * 255.0f)));
      break;
    case kShineDialId:
      paper_->paperGloss = value;
      break;
    default:
      return kResultSuccess;
  }
  return UpdatePaperPreview(1);
}

gResult CPaperPanel::InvertGrain() {
  auto* icon = dynamic_cast<CImWidget*>(paper_panel_->FindChildById(kInvertIconId));
  if (!icon) return kResultSuccess;
  const int32_t cell = icon->GetImageListIndex() == 1 ? 0 : 1;
  icon->SetImageListIndex(cell, 0, 1);
  if ((cell == 0 && paper_->grainDepth < 0.0f) || (cell == 1 && paper_->grainDepth > 0.0f)) {
    paper_->grainDepth = -paper_->grainDepth;
    UpdatePaperPreview(1);
  }
  return kResultSuccess;
}

gResult CPaperPanel::SetPaperColour(uint32_t colour) {
  paper_->paperColour = colour;
  if (CLM2Control* button = FindControl(kColourButtonId))
    if (auto* swatch = dynamic_cast<CCoWidget*>(button->GetWidget()->GetChild(0))) swatch->SetColour(colour, 0);
  return kResultSuccess;
}

gResult CPaperPanel::SetPaperGrain(const gCString& name) {
  paper_->texturePath = name;
  paper_->grainImage = nullptr;
  return UpdateGrainSwatch(0);
}

gResult CPaperPanel::UpdateGrainSwatch(int32_t refresh) {
  CLM2Control* button = FindControl(kGrainButtonId);
  auto* swatch = button ? dynamic_cast<CImWidget*>(button->GetWidget()->GetChild(0)) : nullptr;
  CImage* image = swatch ? swatch->GetImage() : nullptr;
  if (!image) return kResultSuccess;
  swatch->DecompressImage();
  std::unique_ptr<CImage> texture(CCanvasInfo::LoadPaperTexture(paper_.get()));
  if (!texture && settings_.for_layer) {
    // The layer's own grain stands in for a texture the record cannot name.
    CImage8* grain = nullptr;
    if (owner_->QueryCore(MsgGetLayerPaper, reinterpret_cast<gCCmdTarget*>(&grain), layer_index_) ==
            kResultSuccess &&
        grain) {
      texture = std::make_unique<CImage>(grain->GetWidth(), grain->GetHeight());
      if (texture->HasPixels()) {
        CImNav to(texture.get());
        CImNav8 from(grain);
        if (!to.IsLocked() || !from.IsLocked() || CopyGrey8ToARGB(&to, &from) != kResultSuccess) {
          CImNav fill(texture.get());
          if (fill.IsLocked()) fill.Fill(0xFFFFFFFFu);
        }
      } else {
        return kResultSuccess;
      }
    }
  }
  if (!texture || !texture->HasPixels()) {
    CImNav nav(image);
    if (nav.IsLocked()) {
      for (int32_t y = 0; y < image->GetHeight(); ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(nav.Row(y));
        for (int32_t x = 0; x < image->GetWidth(); ++x) row[x] |= 0x00FFFFFFu;
      }
    }
  } else {
    CImage tiled(image->GetWidth(), image->GetHeight());
    const gResult result = tiled.HasPixels() ? TileImage(&tiled, texture.get(), 0) : kResultOutOfMemory;
    if (result != kResultSuccess) return result;
    GreySwatch(image, &tiled);
  }
  swatch->InvalidateFrame(refresh);
  return kResultSuccess;
}

void CPaperPanel::PaintSample(CProxyCanvas* canvas, CCanvasInfo* info, CWidget* into) {
  auto* target = dynamic_cast<CImWidget*>(into);
  auto* layer = canvas ? dynamic_cast<CLayer*>(canvas->GetLayer(0)) : nullptr;
  if (!target || !layer || !target->GetImage()) return;
  info->applyQuietly = 1;
  layer->ApplyCanvasInfo(info);
  target->DecompressImage();
  canvas->PaintCrayonSample(static_cast<float>(into->GetWidth() / 2) + kSampleOffset, 0.0f, target->GetImage(),
                            kSampleColour);
  into->InvalidateFrame(0);
}

gResult CPaperPanel::UpdatePaperPreview(int32_t refresh) {
  if (!preview_ || !preview_canvas_ || preview_canvas_->GetLayerManager().GetCount() == 0) return kResultSuccess;
  PaintSample(preview_canvas_.get(), paper_.get(), preview_);
  if (refresh && pane_) pane_->Refresh();
  return kResultSuccess;
}

// --- Presets.

gResult CPaperPanel::ShowMessage(gResult code, uint32_t text, const gCString& detail) const {
  if (CAppBase* app = CAppBase::GetApp()) app->ShowMessageBox(code, GetAppString(text, 0).Concat(detail));
  return kResultSuccess;
}

void CPaperPanel::FreePaperPresets() {
  for (int32_t i = 0; i < presets_.GetCount(); ++i) delete presets_[i];
  for (int32_t i = 0; i < preset_files_.GetCount(); ++i) delete preset_files_[i];
  presets_.Free();
  preset_files_.Free();
}

gResult CPaperPanel::LoadPaperPresets() {
  FreePaperPresets();
  const gCString folder_name = GetAppString(kPaperFolderString, 0);
  if (Missing(folder_name)) return ShowMessage(kResultCreateObject, kLoadFailedText);
  CArrayT<gCFRef*> files;
  // The program's presets when it ships any (that folder is never made or written), then the user's.
  gCFolderRef program;
  if (program.SetRelative(folder_name, 0) == kResultSuccess && FolderExists(program) &&
      ListFolder(program, &files, nullptr) != kResultSuccess) {
    ShowMessage(kResultCreateObject, kLoadFailedText);
  }
  gCFolderRef user;
  if (GetUserDataFolder(user) == kResultSuccess && user.AppendFolder(folder_name) == kResultSuccess &&
      FolderExists(user))
    ListFolder(user, &files, nullptr);
  const gCString extension = GetAppString(kExtensionText, 0);
  for (int32_t i = 0; i < files.GetCount(); ++i) {
    gCFRef* file = files[i];
    files[i] = nullptr;
    gCFile stream;
    auto preset = std::make_unique<CCanvasInfo>();
    const gCString name = file->GetFileName();
    const bool named = name.GetLength() > extension.GetLength() &&
                       name.Right(extension.GetLength()).CompareNoCase(extension) == 0;
    if (!named || stream.Open(file, gCFile::kAccessRead) != kResultSuccess ||
        CCanvasInfo::Read(&stream, preset.get()) != kResultSuccess) {
      delete file;
      continue;
    }
    presets_.Append(preset.release());
    preset_files_.Append(file);
  }
  files.Free();
  return kResultSuccess;
}

gResult CPaperPanel::BuildPresetCells(int32_t rows) {
  const int32_t wanted = kColumns * std::max(1, rows);
  while (cells_.GetCount() < wanted) {
    const int32_t index = cells_.GetCount();
    CWidget* cell = CWidget::NewFromResId(kCellId, nullptr, nullptr);
    if (!cell) return kResultCreateObject;
    const gResult added = preset_panel_->AddChild(cell, 0);
    if (added != kResultSuccess) {
      delete cell;
      return added;
    }
    cells_.Append(cell);
    if (cell_buttons_.GetCount() < cells_.GetCount()) cell_buttons_.Append(nullptr);
    const int32_t row = index / kColumns;
    const int32_t column = index % kColumns;
    cell->SetUserData(0, row);
    cell->SetUserData(1, column);
    cell->SetPosition((preset_panel_->GetWidth() - kColumns * kCellPitchX) / 2 + column * kCellPitchX,
                      kCellTop + row * kCellPitchY, 0);
    CWidget* button = cell->FindChildById(kCellButtonId);
    if (!button) return kResultResourceNotFound;
    auto* control = new CLM2Button();
    const gResult attached = control->Attach(button, owner_, kCellButtonId, nullptr);
    if (attached != kResultSuccess) {
      delete control;
      return attached;
    }
    cell_buttons_[index] = control;
  }
  while (cells_.GetCount() > wanted) DeleteLastCell();
  return kResultSuccess;
}

void CPaperPanel::DeleteLastCell() {
  const int32_t last = cells_.GetCount() - 1;
  // The control goes before its widget.
  delete cell_buttons_[last];
  cell_buttons_.RemoveAt(last);
  CWidget* cell = cells_[last];
  cells_.RemoveAt(last);
  preset_panel_->DeleteChild(cell, 0);
}

int32_t CPaperPanel::CellOf(const gCCmdTarget* control) const {
  for (int32_t i = 0; i < cells_.GetCount(); ++i)
    if (control && cell_buttons_[i] == control) return i;
  return -1;
}

gResult CPaperPanel::ShowPresetPage(int32_t refresh) {
  const int32_t first = page_ * cells_.GetCount();
  for (int32_t i = 0; i < cells_.GetCount(); ++i) {
    CWidget* cell = cells_[i];
    CWidget* button = cell->FindChildById(kCellButtonId);
    auto* name = dynamic_cast<CTxWidget*>(cell->FindChildById(kCellNameId));
    const int32_t index = first + i;
    const bool shown = index < presets_.GetCount();
    // An empty cell shows nothing, not even a blank paper.
    for (CWidget* part : {button, static_cast<CWidget*>(name), cell->FindChildById(kPreviewId)})
      if (part) part->SetVisible(shown ? 1 : 0, 0);
    if (!shown) continue;
    if (thumbnail_canvas_) PaintSample(thumbnail_canvas_.get(), presets_[index], cell->FindChildById(kPreviewId));
    if (name) name->SetTextString(presets_[index]->name, 1, 0);
  }
  UpdatePageButtons(refresh);
  return kResultSuccess;
}

void CPaperPanel::UpdatePageButtons(int32_t refresh) {
  if (CLM2Control* previous = FindControl(kPreviousPageId)) previous->Enable(page_ > 0 ? 1 : 0, 1, 1);
  if (CLM2Control* next = FindControl(kNextPageId))
    next->Enable((page_ + 1) * cells_.GetCount() < presets_.GetCount() ? 1 : 0, 1, 1);
  if (refresh && pane_) pane_->Refresh();
}

gResult CPaperPanel::ApplyPreset(int32_t index) {
  if (index < 0 || index >= presets_.GetCount()) return kResultSuccess;
  CCanvasInfo::CopyFrom(paper_.get(), presets_[index]);
  paper_->grainImage = nullptr;
  UpdatePaperControls(0);
  if (pane_) pane_->Refresh();
  return kResultSuccess;
}

gResult CPaperPanel::OnPresetRightClick(CLM2Control* control) {
  const int32_t cell = CellOf(control);
  CGSBBackdrop* root = CGSBBackdrop::GetMain();
  auto* manager = root ? dynamic_cast<CLM2PopupManager*>(root->GetPane(CStartPane::kPopupManager)) : nullptr;
  CAppBase* app = CAppBase::GetApp();
  if (cell < 0 || !manager || !app) return kResultSuccess;
  CPoint at = app->GetMousePosition();
  at = root->ScreenToLocal(at);
  return manager->OpenMenu(kContextMenuId, cell + page_ * cells_.GetCount(), CLM2PopupManager::kTopLeft, nullptr,
                           nullptr, at.x, at.y, owner_);
}

gResult CPaperPanel::DeletePaperPreset(int32_t index) {
  if (index < 0 || index >= presets_.GetCount()) return kResultSuccess;
  gCFolderRef user;
  const gResult folder = UserPaperFolder(user);
  if (folder != kResultSuccess) return ShowMessage(folder, kSaveFailedText);
  // The file the preset came from, never a path made from its stored name; only the user's own
  // presets can go.
  gCFRef* file = preset_files_[index];
  const gCString path = file->GetFullPath();
  const gCString user_path = user.GetPath();
  const bool in_user_folder = path.GetLength() > user_path.GetLength() &&
                              path.Left(user_path.GetLength()).Compare(user_path) == 0 &&
                              path.FindChar(u'/', user_path.GetLength()) < 0;
  if (!in_user_folder) return ShowMessage(kResultReadWrite, kDeleteFailedText, path);
  const gResult deleted = DeleteRefFile(*file);
  if (deleted != kResultSuccess) return ShowMessage(deleted, kDeleteFailedText, path);
  delete presets_[index];
  delete file;
  presets_.RemoveAt(index);
  preset_files_.RemoveAt(index);
  return ShowPresetPage(1);
}

gResult CPaperPanel::SavePaperPreset() {
  gCFolderRef folder;
  const gResult made = UserPaperFolder(folder);
  if (made != kResultSuccess) return ShowMessage(made, kSaveFailedText);
  gCString name = GetAppString(kDefaultNameText, 0);
  if (Missing(name)) name = gCString(u"Canvas");
  const gCString extension = GetAppString(kExtensionText, 0);
  name.Append(extension);
  gCFRef file;
  gCFPath path;
  folder.MakeFilePath(name, path);
  file.SetFullPath(path.GetPath());
  gCFTypeList types;
  types.AddCustomType(0, GetAppString(kTypeNameText, 0), extension, kAnyTypeCode);
  const gResult asked = AskSaveFileRef(file, &types);
  if (asked == kResultHandled) return kResultSuccess;
  if (asked != kResultSuccess) return ShowMessage(asked, kSaveFailedText);
  paper_->name = file.GetBaseName();
  paper_->grainImage = nullptr;
  const gResult saved = CCanvasInfo::SaveToFile(paper_.get(), &file);
  if (saved != kResultSuccess) return ShowMessage(saved, kSaveFailedText);
  LoadPaperPresets();
  const gResult cells = BuildPresetCells(cells_.GetCount() / kColumns);
  if (cells != kResultSuccess) return cells;
  return ShowPresetPage(1);
}
