#pragma once
// The program's own folder among the user's per-user application data ("Lumivor Studio" in the
// XDG config folder), where user presets, papers and stencils are saved. Header-only, on the
// foundation's folder services, so that lower libraries can save there without linking the
// application.

#include "foundation/file_ref.h"
#include "foundation/file_system.h"
#include "foundation/result.h"

// The folder, created when missing. 0, or 24 (kResultCreateObject) when the system cannot tell
// where it lies or it cannot be made.
inline gResult GetUserDataFolder(gCFolderRef& folder) {
  gCFolderRef data;
  if (GetAppDataFolder(data) != kResultSuccess || !data.IsSet()) return kResultCreateObject;
  if (data.AppendFolder(gCString(u"Lumivor Studio")) != kResultSuccess) return kResultCreateObject;
  if (!FolderExists(data) && CreateFolderPath(data) != kResultSuccess) return kResultCreateObject;
  folder = data;
  return kResultSuccess;
}
