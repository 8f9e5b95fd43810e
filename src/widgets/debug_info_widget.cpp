// The inspector panel: its children, its scroll bar, its drags and its closing.

#include "widgets/debug_info_widget.h"

#include <algorithm>

#include "foundation/command_messages.h"
#include "foundation/modal_guards.h"
#include "foundation/resources/resource_file.h"
#include "platform/app_base.h"
#include "platform/window_base.h"
#include "widgets/backdrop.h"
#include "widgets/colour_widget.h"
#include "widgets/effects/widget_effect_border.h"
#include "widgets/effects/widget_effect_cutout.h"
#include "widgets/effects/widget_effect_shadow.h"
#include "widgets/table_widget.h"
#include "widgets/text_edit_widget.h"
#include "widgets/text_widget.h"

const char16_t CDebugInfoWidget::kName[] = u"CBackdrop Info Widget for Debugging.";

namespace {

// The panel keeps no pointers to these children. They are looked up by id each time they are
// needed, so each id must stay unique among its siblings.
constexpr int32_t kSearchField = ResourceTag("txed");
constexpr int32_t kTrack = ResourceTag("scrl");
// The thumb is a child of the track, not of the panel, so it is found in two steps: the track by
// its id, then the thumb inside it.
constexpr int32_t kThumb = ResourceTag("grip");
constexpr int32_t kTable = ResourceTag("tabl");
constexpr int32_t kNotes = ResourceTag("note");
constexpr uint32_t kEscape = 27;
// The labels, values and search text: our sans face is taller and wider than the rows and columns
// were laid out for at 12, which cut descenders in the 15-pixel fields and ran labels into values.
constexpr float kFieldTextSize = 11.0f;
// The face's tall bounding box sets the baseline 14 pixels down; raised, a 15-pixel field holds
// the descenders.
constexpr float kFieldTextRaise = 3.0f;

// Each colour channel c moved towards white (c + (256 - c) x 80 / 256) or darkened
// (c + (1 - c) x 80 / 256, shifted arithmetically); alpha kept.
uint32_t ShiftChannels(uint32_t colour, int32_t towards) {
  uint32_t out = colour & 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const int32_t c = static_cast<int32_t>((colour >> shift) & 0xFF);
    // With c at 64, towards 256 gives 64 + (192 x 80 >> 8) = 124, and towards 1 gives 64 + (-63 x
    // 80 >> 8) = 64 - 20 = 44, since the shift rounds down. At the ends, 255 stays 255 and 0 stays
    // 0, so a channel never spills into its neighbour.
    out |= static_cast<uint32_t>((c + (((towards - c) * 80) >> 8)) & 0xFF) << shift;
  }
  return out;
}

CWidgetEffectCutout* NewCutout(float radius) {
  auto* cutout = new CWidgetEffectCutout;
  if (!cutout) return nullptr;
  cutout->SetRadius(radius, 0);
  cutout->SetOpacity(180, 0);
  return cutout;
}

// A shown text of 12 points at the place.
CTxWidget* NewLabel(const char16_t* text, int32_t x, int32_t y) {
  auto* label = new CTxWidget;
  if (!label) return nullptr;
  label->SetPointSize(kFieldTextSize, 0, 0);
  label->GetTextRenderer()->offset_y = -kFieldTextRaise;
  label->SetVisible(1, 0);
  // A null text leaves the label empty, as for the value fields and the notes, whose words come
  // later.
  if (text) label->SetTextString(gCString(text), 1, 0);
  label->SetPosition(x, y, 0);
  return label;
}

// Adds the child; a child the list would not take is deleted.
gResult Adopt(CWidget* parent, CWidget* child) {
  if (!child) return kResultOutOfMemory;
  const gResult result = parent->AddChild(child, 0);
  // AddChild can report a failure although the child is already in the list. Deleting it then
  // would leave the parent with a dead pointer, so only an unlisted child is freed. After a
  // failure the caller must not use the child again.
  if (result != kResultSuccess && parent->IndexOfChild(child) < 0) delete child;
  return result;
}

// Sets the effect as the front effect of slot 0; one that cannot be made is a failure.
gResult AddFrontEffect(CWidget* widget, CWidgetEffectBase* effect) {
  if (!effect) return kResultOutOfMemory;
  const gResult result = widget->SetFrontEffect(effect, 0, 0);
  // Ownership passes to the widget only on success, so a refused effect is freed here and the
  // caller has nothing to clean up.
  if (result != kResultSuccess) delete effect;
  return result;
}

gResult AddBehindShadow(CWidget* widget, float radius, CPoint offset, int32_t opacity) {
  auto* shadow = new CWidgetEffectShadow;
  if (!shadow) return kResultOutOfMemory;
  // A radius of 0 leaves the effect at its own default, which is what the panel's shadow uses; the
  // buttons pass 2.
  if (radius > 0.0f) shadow->SetRadius(radius, 0);
  shadow->SetOffset(offset, 0);
  shadow->SetOpacity(opacity, 0);
  const gResult result = widget->SetBehindEffect(shadow, 0, 0);
  if (result != kResultSuccess) delete shadow;
  return result;
}

}  // namespace

CDebugInfoWidget::CDebugInfoWidget() {
  SetId(kId);
  SetName(gCString(kName));
  event_mask_ = 0xFFFFFFFFu;
  SetRadius(0.0f, 0, 0);
  SetBorderColour(0xFF000000u, 0, 0);
  SetBorderWidth(2.5f, 0, 0);
  SetTitleBarHeight(25.0f, 0, 0);
  if (CTxWidget* title = NewLabel(u"Debugging Information for CWidgets", 0, 1)) {
    // NewLabel has set the small size and the raise meant for 15-pixel rows. Both are replaced
    // here, because the title stands in the taller title bar.
    title->GetTextRenderer()->offset_y = 0.0f;
    title->SetPointSize(18.0f, 1, 0);
    title->SetColour(0xFFE0E0FFu, 0);
    title->GetLayout()->xcnt = 1;
    title->GetLayout()->ypos = 1.0f;
    // The result is dropped because a constructor cannot return it; a panel whose title was
    // refused simply has none.
    Adopt(this, title);
  }
  AddBehindShadow(this, 0.0f, CPoint(5, 5), 100);
}

CDebugInfoWidget::~CDebugInfoWidget() {
  // This runs before the base class's destructor, so the table can still be found among the
  // children.
  if (CTableWidget* table = GetTable()) table->SetOwner(nullptr);
}

// Searches the direct children only, and gives null until Setup has added the table. Callers rely
// on that null to do nothing while the panel is half built.
CTableWidget* CDebugInfoWidget::GetTable() const {
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (GetChild(i)->GetId() == kTable) return dynamic_cast<CTableWidget*>(GetChild(i));
  }
  return nullptr;
}

// Adds two children on one row: a label without an id, and an empty value field that carries the
// id by which its text can be set. If the value fails, the label already added stays with the
// panel.
gResult CDebugInfoWidget::AddInfoField(int32_t id, const char16_t* label, int32_t label_x, int32_t value_x, int32_t y,
                                       int32_t right) {
  gResult result = Adopt(this, NewLabel(label, label_x, y));
  if (result != kResultSuccess) return result;
  CTxWidget* value = NewLabel(nullptr, value_x, y);
  if (!value) return kResultOutOfMemory;
  value->SetAutoSize(0);
  // The width comes from the two edges: a value from 306 to 380 is 74 pixels wide.
  value->SetSize(right - value_x, 15, 0);
  value->SetId(id);
  result = Adopt(this, value);
  if (result != kResultSuccess) return result;
  // The cutout follows the frame while the value blits opaquely, then its text shows through.
  value->SetOpaqueBlit(1);
  result = AddFrontEffect(value, NewCutout(1.7f));
  value->SetOpaqueBlit(0);
  return result;
}

gResult CDebugInfoWidget::AddButton(int32_t id, const char16_t* text, int32_t x, int32_t y, int32_t width,
                                    int32_t height) {
  auto* button = new CCoWidget;
  if (!button) return kResultOutOfMemory;
  button->SetOpaqueBlit(1);
  button->SetVisible(1, 0);
  button->SetPosition(x, y, 0);
  button->SetSize(width, height, 0);
  button->EnableEvents(eLButtonEvent, 0);
  // One callback serves all the buttons: it gets the panel as user data and the pressed button as
  // an argument.
  button->SetLButtonDownCallback(&CDebugInfoWidget::OnFindButton, this);
  button->SetColour(ShiftChannels(colour_, 1), 0);
  button->SetId(id);
  gResult result = Adopt(this, button);
  if (result != kResultSuccess) return result;
  CTxWidget* label = NewLabel(text, 0, 0);
  if (!label) return kResultOutOfMemory;
  label->SetColour(0xFFFFFFFFu, 0);
  // The label lies over the button, so it is made inactive to leave the clicks to the button below
  // it.
  label->SetActive(0);
  label->GetLayout()->xcnt = 1;
  result = Adopt(button, label);
  if (result == kResultSuccess) result = AddFrontEffect(button, new CWidgetEffectBorder);
  if (result == kResultSuccess) result = AddBehindShadow(button, 2.0f, CPoint(2, 2), 160);
  return result;
}

// Places everything from the panel's size at the time of the call, so the panel must be sized
// first, with a height well over 300 to leave room for the table. Nothing removes earlier
// children, so it is meant to run once per panel. The first failure ends it, and the children
// added so far stay.
gResult CDebugInfoWidget::Setup(CWidget* widget) {
  const int32_t w = GetWidth(), h = GetHeight(), t = w / 3, f = w / 2;
  gResult result = Adopt(this, NewLabel(u"Find Widget:", 10, 30));
  if (result != kResultSuccess) return result;

  auto* search = new CTxEdWidget;
  if (!search) return kResultOutOfMemory;
  search->SetVisible(1, 0);
  search->SetPointSize(kFieldTextSize, 0, 0);
  search->SetColour(ShiftChannels(colour_, 256), 0);
  search->SetPosition(100, 30, 0);
  // The field runs from 100 to w - 210, which leaves 10 pixels before the first button at w - 200.
  search->SetSize(w - 310, 15, 0);
  search->SetOpaqueBlit(1);
  search->SetId(kSearchField);
  result = Adopt(this, search);
  if (result == kResultSuccess) result = AddFrontEffect(search, NewCutout(1.7f));
  if (result != kResultSuccess) return result;

  struct CButtonRow {
    int32_t id;
    const char16_t* text;
    int32_t x;
  };
  const CButtonRow buttons[] = {{ResourceTag("byID"), u"By ID", w - 200},
                                {ResourceTag("byNM"), u"Name", w - 140},
                                {ResourceTag("Asst"), u"Assert", w - 60}};
  for (const CButtonRow& b : buttons) {
    result = AddButton(b.id, b.text, b.x, 30, 50, 15);
    if (result != kResultSuccess) return result;
  }

  struct CFieldRow {
    int32_t id;
    const char16_t* label;
    int32_t label_x, value_x, y, right;
  };
  // The event and flag rows use three columns of width t. For w = 600, t is 200: the labels start
  // at 10, 220 and 420, and the values span 106 to 180, 306 to 380 and 516 to 590, each 74 wide.
  const CFieldRow fields[] = {
      {ResourceTag("name"), u"Resource Name:", 10, 130, 55, w - 10},     {ResourceTag("rsid"), u"Resource ID:", 10, 130, 72, f + 60},
      {ResourceTag("wgty"), u"Widget Type:", f + 120, w - 84, 72, w - 10}, {ResourceTag("evky"), u"E Key:", 10, t - 94, 97, t - 20},
      {ResourceTag("evtm"), u"E Timer:", t + 20, 2 * t - 94, 97, 2 * t - 20}, {ResourceTag("evhb"), u"E Heart:", 2 * t + 20, w - 84, 97, w - 10},
      {ResourceTag("evbl"), u"E L Button:", 10, t - 94, 114, t - 20},    {ResourceTag("evbm"), u"E M Button:", t + 20, 2 * t - 94, 114, 2 * t - 20},
      {ResourceTag("evbr"), u"E R Button:", 2 * t + 20, w - 84, 114, w - 10}, {ResourceTag("evmm"), u"E Mouse Move:", 10, t - 94, 131, t - 20},
      {ResourceTag("evms"), u"E Message:", t + 20, 2 * t - 94, 131, 2 * t - 20}, {ResourceTag("rend"), u"RenderProc:", 2 * t + 20, w - 84, 131, w - 10},
      {ResourceTag("flvs"), u"Visible:", 10, t - 94, 156, t - 20},       {ResourceTag("flip"), u"Stay In Parent:", t + 20, 2 * t - 94, 156, 2 * t - 20},
      {ResourceTag("flgf"), u"Can Get Focus:", 2 * t + 20, w - 84, 156, w - 10}, {ResourceTag("flac"), u"Active:", 10, t - 94, 173, t - 20},
      {ResourceTag("flpo"), u"Prop Opacity:", t + 20, 2 * t - 94, 173, 2 * t - 20}, {ResourceTag("flob"), u"Opaque Blit:", 2 * t + 20, w - 84, 173, w - 10},
      {ResourceTag("inop"), u"Opacity:", 10, t - 94, 190, t - 20},       {ResourceTag("inot"), u"Opac Thresh:", t + 20, 2 * t - 94, 190, 2 * t - 20},
      {ResourceTag("fldb"), u"Direct Blit:", 2 * t + 20, w - 84, 190, w - 10}, {ResourceTag("crpr"), u"Client Area:", 10, 90, 215, f - 20},
      {ResourceTag("crbk"), u"Area Backdrop:", f + 10, f + 100, 215, w - 10},
  };
  for (const CFieldRow& row : fields) {
    result = AddInfoField(row.id, row.label, row.label_x, row.value_x,
                          row.y, row.right);
    if (result != kResultSuccess) return result;
  }

  CTxWidget* notes = NewLabel(nullptr, 10, 240);
  if (!notes) return kResultOutOfMemory;
  notes->SetColour(0xFFFF0000u, 0);
  notes->SetMultiLine(1, 0, 0);
  notes->SetAutoSize(0);
  notes->SetSize(w - 20, 45, 0);
  notes->SetOpaqueBlit(1);
  notes->SetId(kNotes);
  result = Adopt(this, notes);
  if (result == kResultSuccess) result = AddFrontEffect(notes, NewCutout(1.7f));
  if (result != kResultSuccess) return result;
  // As for the values: left opaque, the text's own red would fill the box and hide the text.
  notes->SetOpaqueBlit(0);
  Refresh();

  auto* track = new CCoWidget;
  if (!track) return kResultOutOfMemory;
  // The track has the table's top and height. The table ends at w - 28 and the track starts at w -
  // 26, so 2 pixels part them.
  track->SetSize(16, h - 300, 0);
  track->SetPosition(w - 26, 290, 0);
  track->SetVisible(1, 0);
  track->SetColour(0x50606080u, 0);
  track->SetId(kTrack);
  result = AddFrontEffect(track, NewCutout(2.0f));
  if (result == kResultSuccess) result = Adopt(this, track);
  if (result != kResultSuccess) return result;
  track->EnableEvents(eMouseWheelEvent | eRButtonEvent | eMButtonEvent | eLButtonEvent | eMouseMoveEvent, 0);

  auto* thumb = new CCoWidget;
  if (!thumb) return kResultOutOfMemory;
  // The thumb starts as long as the track, as if all rows fitted; the table's MsgTableRowsChanged
  // notice gives it its real length.
  thumb->SetSize(16, track->GetHeight(), 0);
  thumb->SetPosition(0, 0, 0);
  thumb->SetVisible(1, 0);
  thumb->SetColour(0x706090FFu, 0);
  thumb->SetStayInParent(1);
  thumb->SetId(kThumb);
  result = Adopt(track, thumb);
  if (result != kResultSuccess) return result;

  auto* table = new CTableWidget;
  if (!table) return kResultOutOfMemory;
  table->GetRowRenderer().point_size = 12.0f;
  table->GetSelectedRowRenderer().point_size = 12.0f;
  table->SetColumnTextOffset(0, 0.0f, -kFieldTextRaise);
  table->SetColour(0xFF9898B8u, 0);
  table->SetStripeColour(0xFF9898C0u, 0);
  table->SetTextShadow(0);
  table->SetSelectable(1);
  table->SetMultiSelect(0, 0);
  table->EnableEvents(0xFFFFFFFFu, 0);
  table->SetOpaqueBlit(1);
  table->SetId(kTable);
  result = AddFrontEffect(table, NewCutout(2.0f));
  if (result == kResultSuccess) result = Adopt(this, table);
  if (result != kResultSuccess) return result;
  // The owner is set after the track and the thumb exist and before the rows are filled, so
  // HandleNotification can already size and place the thumb for the first rows.
  table->SetOwner(this);
  table->SetSize(w - 38, h - 300, 0);
  table->SetPosition(10, 290, 0);
  table->SetVisible(1, 0);
  // The user data is the table, not the panel; OnThumbDown reaches the panel as the table's
  // parent.
  thumb->SetLButtonDownCallback(&CDebugInfoWidget::OnThumbDown, table);

  result = ShowHierarchy(table, widget);
  if (result != kResultSuccess) return result;
  Refresh();
  return ShowWidgetInfo(widget);
}

// ---- Events.

gResult CDebugInfoWidget::DispatchMessageEvent(uint32_t id, gCCmdTarget* sender, int64_t data) {
  if (id == MsgModalClickOutside) {
    // Close may delete the panel, so nothing after it may touch a member.
    Close();
    return kResultSuccess;
  }
  return CRoRectWidget::DispatchMessageEvent(id, sender, data);
}

gResult CDebugInfoWidget::DispatchKeyDown(intptr_t* taken, int32_t key) {
  if (key != static_cast<int32_t>(kEscape)) return CRoRectWidget::DispatchKeyDown(taken, key);
  *taken = reinterpret_cast<intptr_t>(this);
  // The taken pointer is stored before this call because the panel may be gone when it returns.
  Close();
  return kResultSuccess;
}

gResult CDebugInfoWidget::OnKeyDown(intptr_t* taken, int32_t) {
  *taken = reinterpret_cast<intptr_t>(this);
  return kResultSuccess;
}

// Runs its own loop until the button is released, with TickOnce keeping the application going. A
// tick can bring an Escape or a click outside, and deleting the panel then would pull it from
// under this loop. Close therefore only sets close_pending_ while dragging_ is above 0, and the
// loop ends and closes the panel itself.
gResult CDebugInfoWidget::OnLButtonDown(intptr_t* taken, CPoint*) {
  *taken = reinterpret_cast<intptr_t>(this);
  CAppBase* app = CAppBase::GetApp();
  if (!app) return kResultSuccess;
  mouse_point_ = app->GetMousePosition();
  // A count rather than a flag, because a tick may start another drag inside this one; only the
  // outermost loop may close the panel.
  ++dragging_;
  while (!close_pending_ && app->IsPrimaryButtonHeld()) {
    const CPoint mouse = app->GetMousePosition();
    MoveByPoint(mouse.Subtract(mouse_point_), 1);
    app->TickOnce();
    // Stores the position read before the tick, so movement during the tick is part of the next
    // step. If the move was made for x = 130 and the mouse is at 135 after the tick, the next step
    // is 5.
    mouse_point_ = mouse;
  }
  --dragging_;
  if (close_pending_ && dragging_ == 0) Close();
  return kResultSuccess;
}

gResult CDebugInfoWidget::OnThumbDown(void* user, CWidget* thumb, intptr_t* taken, CPoint*) {
  auto* table = static_cast<CTableWidget*>(user);
  *taken = reinterpret_cast<intptr_t>(thumb);
  CAppBase* app = CAppBase::GetApp();
  auto* inspector = dynamic_cast<CDebugInfoWidget*>(table->GetParent());
  if (!app || !inspector || !thumb->GetParent()) return kResultSuccess;
  gResult result = kResultSuccess;
  {
    // The inner block ends the guard's life before Close can delete the panel below.
    CCursorGuard cursors;
    const CPoint press = app->GetMousePosition();
    thumb->SetMousePoint(press);
    const CPoint start = thumb->GetPosition();
    const int32_t track = thumb->GetParent()->GetHeight();
    ++inspector->dragging_;
    while (!inspector->close_pending_ && app->IsPrimaryButtonHeld()) {
      const CPoint mouse = app->GetMousePosition();
      if (mouse.x != thumb->GetMousePoint().x || mouse.y != thumb->GetMousePoint().y) {
        // Measured from the press, not from the last step, so rounding or limits in the scrolling
        // do not add up. With the thumb at y = 20, a press at 300 and the mouse at 330, the place
        // asked for is y = 50. The thumb is not moved here: it follows the table's
        // MsgTableScrolled notice through PlaceThumb.
        const CPoint place = start.Add(mouse.Subtract(press));
        result = table->ScrollToThumb(track, thumb->GetHeight(), place, 1);
        // Leaves by break, not return, so that dragging_ is still counted down; otherwise the
        // panel could never close.
        if (result != kResultSuccess) break;
      }
      app->TickOnce();
      thumb->SetMousePoint(mouse);
    }
    --inspector->dragging_;
  }
  // Closing deletes the table and the thumb along with the panel, so the focus is taken only when
  // no close is waiting.
  if (inspector->close_pending_) {
    if (inspector->dragging_ == 0) inspector->Close();
    return result;
  }
  table->TakeFocus(1);
  return result;
}

void CDebugInfoWidget::Close() {
  if (dragging_ > 0) {
    close_pending_ = 1;
    return;
  }
  auto* backdrop = dynamic_cast<CBackdrop*>(GetParent());
  if (!backdrop) return;
  // Popped only when the panel is the top modal, so that another modal opened above it is not
  // popped by mistake.
  if (backdrop->GetModalTop() == this) backdrop->PopModal();
  backdrop->DeleteChild(this, 1);
}

void CDebugInfoWidget::PlaceThumb(int32_t refresh) {
  CWidget* track = FindChildById(kTrack);
  CWidget* thumb = track ? track->FindChildById(kThumb) : nullptr;
  CTableWidget* table = GetTable();
  if (!thumb || !table) return;
  thumb->SetY(table->GetThumbPosition(track->GetHeight(), thumb->GetHeight()), refresh);
}

gResult CDebugInfoWidget::HandleNotification(uint32_t id, gCCmdTarget* sender, int64_t data) {
  CTableWidget* table = GetTable();
  // Notices from anything but the panel's own table are ignored and count as success.
  if (!table || sender != table) return kResultSuccess;
  if (id == MsgTableRowsChanged) {
    CWidget* track = FindChildById(kTrack);
    CWidget* thumb = track ? track->FindChildById(kThumb) : nullptr;
    if (!thumb) return kResultSuccess;
    const int32_t track_height = track->GetHeight();
    // At least 10 pixels, so that the thumb can still be grabbed in a very long list. When it
    // fills the whole track there is nothing to scroll, and the track is dimmed to 80.
    const int32_t length = std::max(table->GetThumbLength(track_height), 10);
    thumb->SetHeight(length, 0);
    track->SetOpacity(length < track_height ? 255 : 80, 0);
    // The length is set first because the thumb's position depends on it. The notice's data is
    // passed on as the refresh flag.
    PlaceThumb(static_cast<int32_t>(data));
    return kResultSuccess;
  }
  if (id == MsgTableScrolled) {
    PlaceThumb(static_cast<int32_t>(data));
    return kResultSuccess;
  }
  if (id != MsgTableSelectionChanged) return kResultSuccess;
  gResult result = kResultSuccess;
  // The table allows a single selection, so the first selected row is the clicked one. A negative
  // row means that none is selected, and only the timer restarts.
  const int32_t row = table->NextSelectedRow(0);
  if (row >= 0) {
    CWidget* widget = RowWidget(row);
    if (!widget) {
      // The widget has gone meanwhile: the hierarchy starts again from the tree's root.
      widget = TreeRoot();
      result = ShowHierarchy(table, widget);
    } else if (widget == last_clicked_ && click_timer_.GetElapsedMilliseconds() < 500) {
      result = ShowHierarchy(table, widget);
    }
    if (result == kResultSuccess) result = ShowWidgetInfo(widget);
    last_clicked_ = widget;
  }
  // Restarted after the list and the fields are rebuilt, so the time that takes does not count
  // towards the 500 milliseconds.
  click_timer_.Restart();
  return result;
}

CWidget* CDebugInfoWidget::TreeRoot() const {
  CWindowBase* window = GetMainWindow();
  if (auto* backdrop = window ? dynamic_cast<CBackdrop*>(window->GetBackdrop()) : nullptr) return backdrop;
  return const_cast<CDebugInfoWidget*>(this)->GetRoot();
}

namespace {

bool Holds(const CWidget* tree, const CWidget* widget, int32_t depth) {
  if (tree == widget) return true;
  // Stops the recursion in a tree that is too deep or loops back on itself. The test comes after
  // the comparison, so a widget 101 levels below the root is still found, but nothing below it.
  if (depth > 100) return false;
  for (int32_t i = 0; i < tree->GetChildCount(); ++i) {
    if (Holds(tree->GetChild(i), widget, depth + 1)) return true;
  }
  return false;
}

}  // namespace

bool CDebugInfoWidget::IsInTree(const CWidget* widget) const { return widget && Holds(TreeRoot(), widget, 0); }

// Checks the table, the row, the row's id against the array and then the whole tree, because a
// stored pointer may outlive its widget. Callers may use the result at once, but should ask again
// after anything that can delete widgets.
CWidget* CDebugInfoWidget::RowWidget(int32_t row) const {
  CTableWidget* table = GetTable();
  if (!table || !table->GetRow(row)) return nullptr;
  const int32_t index = table->GetRowId(row);
  if (index < 0 || index >= row_widgets_.GetCount()) return nullptr;
  CWidget* widget = row_widgets_[index];
  return IsInTree(widget) ? widget : nullptr;
}
