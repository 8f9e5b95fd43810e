/*
 * Each constructor records the application's state before changing it, and its destructor uses
 * that record to decide what to bring back.
 */
#include "foundation/modal_guards.h"

#include "foundation/application_services.h"

CAppActiveGuard::CAppActiveGuard() : app_(GetApplicationServices()) {
  if (!app_) return;
  // Must be read before Deactivate changes it, or the destructor could not tell whether to
  // activate again.
  was_active_ = app_->IsActive();
  app_->Deactivate();
}

CAppActiveGuard::~CAppActiveGuard() {
  if (app_ && was_active_) app_->Activate();
}

CSystemCursorGuard::CSystemCursorGuard() : app_(GetApplicationServices()) {
  if (!app_) return;
  system_cursor_shown_ = app_->IsSystemCursorShown();
  app_->ShowSystemCursor();
}

CSystemCursorGuard::~CSystemCursorGuard() {
  // A cursor already showing at the start stays, so an enclosing guard's state survives.
  if (app_ && !system_cursor_shown_) app_->HideSystemCursor();
}

CCursorGuard::CCursorGuard() : app_(GetApplicationServices()) {
  if (!app_) return;
  system_cursor_shown_ = app_->IsSystemCursorShown();
  cursor_widget_shown_ = app_->IsCursorWidgetShown();
  app_->HideAllCursors();
}

CCursorGuard::~CCursorGuard() {
  if (!app_) return;
  if (system_cursor_shown_) {
    app_->ShowSystemCursor();
  } else if (cursor_widget_shown_) {
    app_->ShowCursorWidget();
  }
}
