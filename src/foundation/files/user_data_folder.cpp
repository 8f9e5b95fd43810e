/*
 * Builds the folder reference in a local object, creates the folder if it is missing, and assigns
 * the caller's reference last, so a failure leaves that untouched.
 */
#include "foundation/files/user_data_folder.h"

#include "foundation/files/file_system.h"
#include "foundation/resources/resource_lists_app.h"

gResult GetUserDataFolder(gCFolderRef& folder) {
  gCFolderRef data;
  if (GetAppDataFolderRef(data) != kResultSuccess || !data.IsSet()) return kResultCreateObject;
  gCString name = GetAppString(0xB2D05E01, 0);
  // A name starting with two percent signs is replaced, so it never becomes a folder name.
  if (name.GetLength() >= 2 && name.GetChar(0) == u'%' && name.GetChar(1) == u'%') name = gCString(u"Lumivor Studio");
  if (data.AppendFolder(gCString(u"Oriskel")) != kResultSuccess) return kResultCreateObject;
  if (data.AppendFolder(name) != kResultSuccess) return kResultCreateObject;
  if (!FolderExists(data) && CreateFolderPath(data) != kResultSuccess) return kResultCreateObject;
  folder = data;
  return kResultSuccess;
}
