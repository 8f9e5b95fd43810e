/*
 * Answers resource pool and string lookups through the current application object, with a fallback
 * when there is none.
 */
#include "foundation/resource_lists_app.h"

#include "foundation/string_table.h"
#include "platform/app_base.h"

CResourcePool* GetAppResourcePool(int32_t pool) {
  CAppBase* app = CAppBase::GetApp();
  if (!app || pool < 0 || pool >= CAppBase::kPoolCount) return nullptr;
  return &app->GetResourcePool(pool);
}

gCString GetAppString(uint32_t id, int32_t variant) {
  CAppBase* app = CAppBase::GetApp();
  return app ? app->GetStringTable().GetText(id, variant) : gCString(kStringTableError);
}

// GetAppResourcePool uses its number unconverted, so both sets of constants must agree.
static_assert(kTextListPool == CAppBase::kPoolTextLists && kImagePool == CAppBase::kPoolImages);
