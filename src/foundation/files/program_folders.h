#pragma once
// The two application folders that relative references resolve against. Both are the folder of
// the running binary (Resources/ lies beside it); the program never writes there.

#include "foundation/wide_string.h"

// The working folder / the support folder, ending with '/'. 0, or kResultPathName when the system
// cannot tell where the binary lies.
gResult GetAppFolder(gCString& folder);
gResult GetSecondAppFolder(gCString& folder);
// The working folder for folder flag 0, the support folder for any other.
gResult GetAppFolderByFlag(int32_t folder_flag, gCString& folder);
