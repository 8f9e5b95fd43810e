#pragma once
// The program's own folder among the user's per-user application data: "Oriskel", then the
// program's folder name (string 3000000001, "Lumivor Studio"), in the XDG config folder. The
// preferences, the language file and the restart file lie there, and user presets, papers and
// stencils are saved there. Header-only, on the foundation's folder and string services, so that
// lower libraries can save there without linking the application.

#include "foundation/files/file_ref.h"
#include "foundation/files/file_system.h"
#include "foundation/resources/resource_lists_app.h"
#include "foundation/result.h"

// The folder, created when missing. 0, or 24 (kResultCreateObject) when the system cannot tell
// where it lies or it cannot be made. Without the string table the folder name is the English one.
inline gResult GetUserDataFolder(gCFolderRef& folder) {
  gCFolderRef data;
  if (GetAppDataFolderRef(data) != kResultSuccess || !data.IsSet()) return kResultCreateObject;
  gCString name = GetAppString(0xB2D05E01, 0);
  if (name.GetLength() >= 2 && name.GetChar(0) == u'%' && name.GetChar(1) == u'%') name = gCString(u"Lumivor Studio");
  if (data.AppendFolder(gCString(u"Oriskel")) != kResultSuccess) return kResultCreateObject;
  if (data.AppendFolder(name) != kResultSuccess) return kResultCreateObject;
  if (!FolderExists(data) && CreateFolderPath(data) != kResultSuccess) return kResultCreateObject;
  folder = data;
  return kResultSuccess;
}
