// The inspector's texts: the hierarchy rows, the value fields and the warnings.

#include <cstdio>
#include <vector>

#include "foundation/resources/resource_file.h"
#include "platform/window_base.h"
#include "widgets/backdrop.h"
#include "widgets/debug_info_widget.h"
#include "widgets/table_widget.h"
#include "widgets/text_widget.h"

namespace {

constexpr const char16_t* kRecursion = u"*** Possible recursion error: Depth greater than 100 ***";
// Bounds the walks up through parents and down through children, so a tree that loops back on
// itself still comes to an end.
constexpr int32_t kMaxDepth = 100;

gCString Ascii(const char* text) {
  gCString out;
  out.SetAscii(text);
  return out;
}

gCString Joined(std::initializer_list<gCString> parts) {
  gCString out;
  for (const gCString& part : parts) out.Append(part);
  return out;
}

// The ancestors, parent first; false when there are more than the depth limit.
bool CollectAncestors(CWidget* widget, std::vector<CWidget*>& ancestors) {
  for (CWidget* parent = widget->GetParent(); parent; parent = parent->GetParent()) {
    // Tested before the push, so exactly 100 ancestors still succeed and a 101st fails. On failure
    // the list keeps the nearest 100, which the callers go on to use.
    if (static_cast<int32_t>(ancestors.size()) >= kMaxDepth) return false;
    ancestors.push_back(parent);
  }
  return true;
}

gCString Flag(int32_t value) { return gCString(value ? u" True" : u" False"); }

gCString RectText(const CRect& r) {
  char text[96];
  std::snprintf(text, sizeof text, " ( %d, %d ),  ( %d, %d)", r.left, r.top, r.right, r.bottom);
  return Ascii(text);
}

// Shared edges count as inside, so a child that exactly fills its parent is not marked.
bool Inside(const CRect& inner, const CRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// An event field: the bit's state, then "+" or "o" for each of its callbacks.
struct CEventField {
  int32_t id;
  uint32_t bit;
  int32_t callbacks[2];  // -1: none
};

const CEventField kEventFields[] = {
    {ResourceTag("evky"), eKeyEvent, {kCallbackKeyDown, kCallbackKeyUp}},
    {ResourceTag("evtm"), eTimerEvent, {kCallbackTimer, -1}},
    {ResourceTag("evhb"), eHeartbeatEvent, {kCallbackHeartbeat, -1}},
    {ResourceTag("evmm"), eMouseMoveEvent, {kCallbackMouseMove, -1}},
    {ResourceTag("evbl"), eLButtonEvent, {kCallbackLButtonDown, kCallbackLButtonUp}},
    {ResourceTag("evbm"), eMButtonEvent, {kCallbackMButtonDown, kCallbackMButtonUp}},
    {ResourceTag("evbr"), eRButtonEvent, {kCallbackRButtonDown, kCallbackRButtonUp}},
    {ResourceTag("evms"), eMessageEvent, {kCallbackMessage, -1}},
};

// The events an ancestor must pass on, with the words for one it does not.
struct CEventWord {
  uint32_t bit;
  const char16_t* text;
};

const CEventWord kEventWords[] = {
    {eKeyEvent, u"eKeyEvent False.   "},           {eTimerEvent, u"eTimerEvent False.   "},
    {eHeartbeatEvent, u"eHeartbeatEvent False.   "}, {eMouseMoveEvent, u"eMouseMoveEvent False.   "},
    {eLButtonEvent, u"eLButtonEvent False.   "},   {eMButtonEvent, u"eMButtonEvent False.   "},
    {eRButtonEvent, u"eRButtonEvent False.   "},   {eMessageEvent, u"eMessageEvent False.   "},
};

// A widget's own problems, in order; `threshold_of` is whose opaque threshold the last one reads.
void AppendProblems(CWidget* widget, int32_t threshold_of, const char16_t* prefix, const char16_t* end, gCString& out) {
  struct CProblem {
    bool applies;
    const char16_t* text;
  };
  // The conditions are independent and several may apply at once. A hidden widget with opacity 10,
  // otherwise in order, gives "Not visible." and then "Opacity < 40", each wrapped in `prefix` and
  // `end`.
  const CProblem problems[] = {
      {!widget->IsVisible(), u"Not visible."},
      {!widget->IsActive(), u"Not Active."},
      {!widget->CanGetFocus(), u"Can't get focus."},
      {widget->GetOpacity() < 40, u"Opacity < 40"},
      {widget->GetOpaqueThreshold() > 200, u"OpaqueThreshold > 200"},
      {widget->GetType() == CWidget::kTypeWidget && threshold_of == 0, u"CWidget may need OpaqueThreshold > 0"},
  };
  for (const CProblem& p : problems) {
    if (p.applies) out.Append(Joined({gCString(prefix), gCString(p.text), gCString(end)}));
  }
}

}  // namespace

// Shows the id in decimal and hexadecimal: 255 becomes " 255,  (0x0FF)". The cast shows a negative
// id as its 32-bit pattern, so -1 ends in FFFFFFFF.
gCString CDebugInfoWidget::IdText(int32_t id) {
  char text[48];
  std::snprintf(text, sizeof text, " %d,  (0x0%X)", id, static_cast<unsigned>(id));
  return Ascii(text);
}

gCString CDebugInfoWidget::RowText(const gCString& indent, CWidget* widget) {
  return Joined({indent, gCString(u"\""), widget->GetName(), gCString(u"\"  - ID = "), IdText(widget->GetId())});
}

// ---- Hierarchy.

namespace {

// Appends a row with the text; its id is the index of `widget` (null for a recursion row) in the list.
gResult AddRow(CTableWidget* table, CArrayT<CWidget*>& widgets, const gCString& text, CWidget* widget) {
  gResult result = table->AddRow(0);
  if (result != kResultSuccess) return result;
  const int32_t row = table->GetRowCount() - 1;
  // A null widget is stored too, so that the list's last index, used as the row id just below,
  // belongs to this row.
  if (widgets.Append(widget) != kResultSuccess) return kResultOutOfMemory;
  table->SetRowId(row, widgets.GetCount() - 1);
  return table->SetCellText(row, 0, text, 0);
}

}  // namespace

// Rebuilds the table around one widget: its ancestors from the root down, the widget itself as the
// selected row, then everything beneath it. The first failing row stops the building and its
// result is returned.
gResult CDebugInfoWidget::ShowHierarchy(CTableWidget* table, CWidget* widget) {
  if (!widget || !table) return kResultSuccess;
  table->DeleteAllRows(0);
  // Cleared together with the rows, because row ids are indices into this list.
  row_widgets_.Free();
  std::vector<CWidget*> ancestors;
  gResult result = kResultSuccess;
  // With too many ancestors the recursion row comes first, followed by the nearest ones that were
  // collected.
  if (!CollectAncestors(widget, ancestors)) result = AddRow(table, row_widgets_, gCString(kRecursion), nullptr);
  gCString indent;
  // CollectAncestors puts the parent first, so the list is walked backwards to start at the top,
  // with three more spaces of indent for each level.
  for (auto it = ancestors.rbegin(); it != ancestors.rend() && result == kResultSuccess; ++it) {
    result = AddRow(table, row_widgets_, RowText(indent, *it), *it);
    indent.Append(gCString(u"   "));
  }
  if (result == kResultSuccess) result = AddRow(table, row_widgets_, RowText(indent, widget), widget);
  // Must run before the children are added, while the widget's row is still the last one.
  if (result == kResultSuccess) result = table->SelectRow(table->GetRowCount() - 1, 0);
  indent.Append(gCString(u" : "));
  for (int32_t i = 0; i < widget->GetChildCount() && result == kResultSuccess; ++i) {
    // Keeps the inspector's own panel and its contents out of the list when it is a child of this
    // widget.
    if (widget->GetChild(i) != this) result = AddSubtreeRows(widget->GetChild(i), table, indent, 1);
  }
  shown_ = widget;
  return result;
}

gResult CDebugInfoWidget::AddSubtreeRows(CWidget* widget, CTableWidget* table, const gCString& indent, int32_t depth) {
  // The first call passes depth 1, so levels 1 to 100 get ordinary rows. A widget at level 101
  // gets a single recursion row and its children are not visited.
  if (depth > kMaxDepth) return AddRow(table, row_widgets_, gCString(kRecursion), nullptr);
  gResult result = AddRow(table, row_widgets_, RowText(indent, widget), widget);
  const gCString deeper = Joined({indent, gCString(u" : ")});
  for (int32_t i = 0; i < widget->GetChildCount() && result == kResultSuccess; ++i) {
    result = AddSubtreeRows(widget->GetChild(i), table, deeper, depth + 1);
  }
  return result;
}

// ---- Fields.

gResult CDebugInfoWidget::ShowWidgetInfo(CWidget* widget) {
  if (!widget) return kResultSuccess;
  shown_ = widget;
  // The array type takes exactly four letters and the terminator, so a tag of another length does
  // not compile. A field that is missing or is not a text widget is skipped.
  auto set = [this](const char (&id)[5], const gCString& text) {
    if (auto* field = dynamic_cast<CTxWidget*>(FindChildById(ResourceTag(id)))) field->SetTextString(text, 0, 0);
  };
  // For the event fields, whose ids are already numbers in kEventFields.
  auto set_id = [this](int32_t id, const gCString& text) {
    if (auto* field = dynamic_cast<CTxWidget*>(FindChildById(id))) field->SetTextString(text, 0, 0);
  };
  set("name", Joined({gCString(u" "), widget->GetName()}));
  set("rsid", IdText(widget->GetId()));
  const uint32_t type = static_cast<uint32_t>(widget->GetType());
  // Spells the type's four bytes as letters, highest byte first: 0x636F7767 shows as " cowg".
  const char type_text[] = {' ', static_cast<char>(type >> 24), static_cast<char>(type >> 16), static_cast<char>(type >> 8),
                            static_cast<char>(type), 0};
  set("wgty", Ascii(type_text));
  for (const CEventField& field : kEventFields) {
    // A widget that takes key events but has only a key-down callback shows " True +o".
    gCString text(widget->GetEventMask() & field.bit ? u" True " : u" False ");
    for (int32_t callback : field.callbacks) {
      if (callback >= 0) text.Append(gCString(widget->GetCallback(callback) ? u"+" : u"o"));
    }
    set_id(field.id, text);
  }
  set("rend", gCString(widget->GetCallback(kCallbackRender) ? u"   +" : u"   o"));
  set("flvs", Flag(widget->IsVisible()));
  set("flip", Flag(widget->GetStayInParent()));
  set("flgf", Flag(widget->CanGetFocus()));
  set("flac", Flag(widget->IsActive()));
  set("flpo", Flag(widget->GetPropOpacity()));
  set("flob", Flag(widget->GetOpaqueBlit()));
  char number[24];
  std::snprintf(number, sizeof number, " %d", widget->GetOpacity());
  set("inop", Ascii(number));
  std::snprintf(number, sizeof number, " %d", widget->GetOpaqueThreshold());
  set("inot", Ascii(number));

  gCString direct = Flag(widget->GetDirectBlit());
  if (widget->GetDirectBlit()) {
    // A direct blit copies pixels that an ancestor's front effects draw over.
    for (CWidget* a = widget->GetParent(); a; a = a->GetParent()) {
      int32_t effects = 0;
      for (int32_t i = 0; i < kEffectSlots; ++i) effects += a->GetFrontEffect(i) ? 1 : 0;
      // Passes over ancestors without front effects and stops at the nearest one that has some.
      // Each of its effects adds one mark, so two effects show "***" twice.
      if (effects == 0) continue;
      for (int32_t i = 0; i < kEffectSlots; ++i) {
        if (a->GetFrontEffect(i)) direct.Append(gCString(u"  ***"));
      }
      break;
    }
  }
  set("fldb", direct);

  CWidget* parent = widget->GetParent();
  gCString in_parent = RectText(widget->GetFrame());
  // The frame is in the parent's coordinates, so it is compared with a parent area that starts at
  // 0, 0. The mark means that part of the widget lies outside.
  if (parent && !Inside(widget->GetFrame(), CRect(0, 0, parent->GetWidth(), parent->GetHeight()))) {
    in_parent.Append(gCString(u"   ***"));
  }
  set("crpr", in_parent);
  // Starts as the widget's own area and is converted in place to root coordinates. The root,
  // having no parent, is never marked.
  CRect in_root(0, 0, widget->GetWidth(), widget->GetHeight());
  widget->LocalToRootRect(in_root);
  gCString root_text = RectText(in_root);
  CWidget* root = TreeRoot();
  if (parent && root && !Inside(in_root, root->GetFrame())) root_text.Append(gCString(u"   ***"));
  set("crbk", root_text);

  // The result is held back so that the fields already filled are refreshed even if the warnings
  // fail.
  const gResult result = ShowWarnings(widget);
  Refresh();
  return result;
}

// ---- Warnings.

gResult CDebugInfoWidget::ShowWarnings(CWidget* widget) {
  gCString text;
  std::vector<CWidget*> ancestors;
  if (!CollectAncestors(widget, ancestors)) text = Joined({gCString(kRecursion), gCString(u"   ")});
  // A widget that takes no events gets no warnings of its own, but its ancestors are still
  // examined below.
  if (widget->GetEventMask() != 0) {
    AppendProblems(widget, widget->GetOpaqueThreshold(), u"Warning: ", u"   ", text);
  }
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    const gResult result = AppendAncestorWarnings(widget, *it, text);
    if (result != kResultSuccess) return result;
  }
  auto* notes = dynamic_cast<CTxWidget*>(FindChildById(ResourceTag("note")));
  // A panel without the notes field counts as success, and the text is dropped.
  return notes ? notes->SetTextString(text, 0, 0) : kResultSuccess;
}

gResult CDebugInfoWidget::AppendAncestorWarnings(CWidget* selected, CWidget* ancestor, gCString& text) {
  gCString problems;
  // Passes the selected widget's threshold, so a plain CWidget ancestor is flagged when the
  // selected widget's threshold is 0, whatever its own may be.
  AppendProblems(ancestor, selected->GetOpaqueThreshold(), u"", u"  ", problems);
  for (const CEventWord& word : kEventWords) {
    // Reports an event only if the selected widget wants it and this ancestor does not take it. If
    // the selected widget has key and timer events and the ancestor only timer, the key text alone
    // is added.
    if ((selected->GetEventMask() & word.bit) && !(ancestor->GetEventMask() & word.bit)) {
      problems.Append(gCString(word.text));
    }
  }
  // An ancestor without problems adds nothing, so the notes name only those that have some.
  if (problems.IsEmpty()) return kResultSuccess;
  return text.Append(Joined({gCString(u"Warning: \""), ancestor->GetName(), gCString(u"\"  - ID = "),
                             IdText(ancestor->GetId()), gCString(u" : "), problems, gCString(u"   ")}));
}
