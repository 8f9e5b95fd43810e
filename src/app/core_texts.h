#pragma once
// The core's texts from the application's string table, and the texts the file formats carry
// (the same in every language).

#include <cstdint>

#include "foundation/application_services.h"
#include "foundation/resources/string_table.h"
#include "foundation/wide_string.h"

// The program's name: the second line of every project file, the per-user folder, the title.
inline constexpr uint32_t kAppNameString = 3000000001u;

// The variant of the text, or kStringTableError without an application or such a text.
inline gCString CoreText(uint32_t id, int32_t variant = 0) {
  CApplicationServices* services = GetApplicationServices();
  return services ? services->GetStringTable().GetText(id, variant) : gCString(kStringTableError);
}

// A text the string table does not have begins with "%%".
inline bool IsMissingText(const gCString& text) { return text.GetLength() >= 2 && text.GetChar(0) == u'%' && text.GetChar(1) == u'%'; }
