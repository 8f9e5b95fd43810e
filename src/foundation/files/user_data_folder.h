#pragma once
// The program's own folder among the user's per-user application data: "Oriskel", then the
// program's folder name (string 3000000001, "Lumivor Studio"), in the XDG config folder. The
// preferences, the language file and the restart file lie there, and user presets, papers and
// stencils are saved there.

#include "foundation/files/file_ref.h"
#include "foundation/result.h"

// The folder, created when missing. 0, or 24 (kResultCreateObject) when the system cannot tell
// where it lies or it cannot be made. Without the string table the folder name is the English one.
gResult GetUserDataFolder(gCFolderRef& folder);
