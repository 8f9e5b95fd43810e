/*
 * Answers both application folders from one cached lookup of the running binary's folder, so the
 * folder flag selects a function but not a different result.
 */
#include "foundation/files/program_folders.h"

#include "host/files.h"
#include "host/text_convert.h"

namespace {

// Where the binary lies does not change while it runs.
const gCString& ProgramFolder() {
  // Built on the first call and then kept, so an empty answer also lasts until the program ends.
  static const gCString folder(host::ToUtf16(host::ProgramFolder()).c_str());
  return folder;
}

gResult CopyProgramFolder(gCString& folder) {
  if (ProgramFolder().IsEmpty()) return kResultPathName;
  return folder.Set(ProgramFolder());
}

}  // namespace

gResult GetAppFolder(gCString& folder) { return CopyProgramFolder(folder); }
gResult GetSecondAppFolder(gCString& folder) { return CopyProgramFolder(folder); }

gResult GetAppFolderByFlag(int32_t folder_flag, gCString& folder) {
  return folder_flag == 0 ? GetAppFolder(folder) : GetSecondAppFolder(folder);
}
