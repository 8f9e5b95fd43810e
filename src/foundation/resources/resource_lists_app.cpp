/*
 * Reaches the application's pools and string table for the resource loaders, and still gives an
 * answer when there is no application.
 */
#include "foundation/resources/resource_lists_app.h"

#include "foundation/application_services.h"
#include "foundation/resources/string_table.h"

CResourcePool* GetAppResourcePool(int32_t pool) {
  CApplicationServices* app = GetApplicationServices();
  if (!app || pool < 0 || pool >= CApplicationServices::kPoolCount) return nullptr;
  return &app->GetResourcePool(pool);
}

gCString GetAppString(uint32_t id, int32_t variant) {
  CApplicationServices* app = GetApplicationServices();
  return app ? app->GetStringTable().GetText(id, variant) : gCString(kStringTableError);
}

// The header repeats these pool numbers as plain constants; if the two sets drift apart, the build
// stops here.
static_assert(kTextListPool == CApplicationServices::kPoolTextLists &&
              kImagePool == CApplicationServices::kPoolImages);
