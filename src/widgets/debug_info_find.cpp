// The inspector's search: by resource id or by part of the resource name, each press moving on
// from the last hit in depth-first, front-to-back order and wrapping round at the end of the tree.

#include "foundation/resources/resource_file.h"
#include "host/host.h"
#include "widgets/debug_info_widget.h"
#include "widgets/table_widget.h"
#include "widgets/text_edit_widget.h"

namespace {

constexpr int32_t kMaxDepth = 100;

// Whether the upper-cased name holds the (upper-cased) pattern; never for an empty one.
bool NameMatches(const CWidget* widget, const gCString& pattern) {
  if (pattern.IsEmpty() || widget->GetName().IsEmpty()) return false;
  gCString name(widget->GetName());
  name.MakeUpper();
  return name.Find(pattern) >= 0;
}

// The id a search text names: a '-' anywhere negates the digits around it, so "5-" is -5 as "-5"
// is (gCString::ToInt would stop at a '-' after the digits).
int32_t SearchId(const gCString& text) {
  gCString digits(text);
  const int32_t minus = digits.FindChar(u'-');
  if (minus < 0) return digits.ToInt();
  digits.Erase(minus, 1);
  return static_cast<int32_t>(0u - static_cast<uint32_t>(digits.ToInt()));
}

}  // namespace

gResult CDebugInfoWidget::OnFindButton(void* user, CWidget* button, intptr_t* taken, CPoint*) {
  auto* inspector = static_cast<CDebugInfoWidget*>(user);
  if (button->GetId() == ResourceTag("Asst")) {
    *taken = reinterpret_cast<intptr_t>(button);
    return kResultSuccess;
  }
  auto* field = dynamic_cast<CTxEdWidget*>(inspector->FindChildById(ResourceTag("txed")));
  if (!field) return kResultSuccess;
  gCString text;
  field->GetTextString(text);
  const gResult result = button->GetId() == ResourceTag("byID") ? inspector->FindById(text) : inspector->FindByName(text);
  if (result != kResultSuccess) return result;
  *taken = reinterpret_cast<intptr_t>(button);
  return kResultSuccess;
}

gResult CDebugInfoWidget::FindById(const gCString& text) {
  search_state_ = kWalking;
  const int32_t id = SearchId(text);
  CWidget* root = TreeRoot();
  FindNextById(root, id, 0);
  if (search_state_ == kWalking) search_state_ = kPassed;
  if (search_state_ == kPassed) FindNextById(root, id, 0);
  return ShowSearchResult(text);
}

gResult CDebugInfoWidget::FindByName(const gCString& text) {
  search_state_ = kWalking;
  gCString pattern(text);
  pattern.MakeUpper();
  CWidget* root = TreeRoot();
  FindNextByName(root, pattern, 0);
  if (search_state_ == kWalking) search_state_ = kPassed;
  if (search_state_ == kPassed) FindNextByName(root, pattern, 0);
  return ShowSearchResult(pattern);
}

gResult CDebugInfoWidget::ShowSearchResult(const gCString& text) {
  if (search_state_ == kFound) {
    const gResult result = ShowHierarchy(GetTable(), found_);
    if (result != kResultSuccess) return result;
    Refresh();
    return ShowWidgetInfo(found_);
  }
  gCString message(text);
  message.Append(gCString(u" : Cant find that widget in the hierarchy."));
  host::GetBackend().MessageBox(nullptr, message.GetText(), u"Message", 0);
  return kResultSuccess;
}

bool CDebugInfoWidget::CMatch::Matches(const CWidget* widget) const {
  return pattern ? NameMatches(widget, *pattern) : widget->GetId() == id;
}

void CDebugInfoWidget::FindNextById(CWidget* widget, int32_t id, int32_t depth) { FindNext(widget, {id, nullptr}, depth); }

void CDebugInfoWidget::FindNextByName(CWidget* widget, const gCString& pattern, int32_t depth) {
  FindNext(widget, {0, &pattern}, depth);
}

void CDebugInfoWidget::FindNext(CWidget* widget, const CMatch& match, int32_t depth) {
  if (widget == this || search_state_ == kFound || search_state_ == kGivenUp) return;
  if (widget == found_) {
    // Coming round to the last hit again: it is the only one there is, or there is none.
    if (search_state_ == kWalking) {
      search_state_ = kPassed;
    } else {
      search_state_ = match.Matches(widget) ? kFound : kGivenUp;
    }
  } else if (search_state_ == kPassed && match.Matches(widget)) {
    found_ = widget;
    search_state_ = kFound;
  }
  if (search_state_ == kFound || search_state_ == kGivenUp) return;
  if (depth > kMaxDepth) {
    search_state_ = kGivenUp;
    return;
  }
  for (int32_t i = 0; i < widget->GetChildCount() && search_state_ != kFound && search_state_ != kGivenUp; ++i) {
    FindNext(widget->GetChild(i), match, depth + 1);
  }
}
