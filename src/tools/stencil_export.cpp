// The context menu's export: the image stencil's source picture, saved through the save dialog into
// the per-user "Stencils" folder, in the type of the chosen name's extension.

#include "foundation/files/file.h"
#include "foundation/files/file_dialogs.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/file_type_list.h"
#include "foundation/files/file_types.h"
#include "foundation/files/user_data_folder.h"
#include "foundation/resources/resource_lists_app.h"
#include "imaging/codecs/codecs.h"
#include "tools/frisket_widget.h"

namespace {

constexpr uint32_t kStencilsFolderText = 3000000281u;
constexpr uint32_t kStencilFileNameText = 3000000325u;

}  // namespace

// Prepares the folder, asks for a name, then opens and writes the file. A failing step returns its
// own result at once, so nothing is opened unless the save dialog succeeds.
gResult CFrisketWidget::ExportSource() {
  gCFolderRef folder;
  gResult result = GetUserDataFolder(folder);
  if (result != kResultSuccess) return result;
  gCString folder_name = GetAppString(kStencilsFolderText, 0);
  // Falls back to a fixed name when the application's text is empty, as is done for the file name
  // below.
  if (folder_name.IsEmpty()) folder_name = gCString(u"Stencils");
  if ((result = folder.AppendFolder(folder_name)) != kResultSuccess) return result;
  if (!folder.Exists() && (result = folder.Create()) != kResultSuccess) return result;
  gCString name = GetAppString(kStencilFileNameText, 0);
  if (name.IsEmpty()) name = gCString(u"Stencil");
  gCFRef file(folder.GetPath().Concat(name));
  gCFTypeList list;
  list.AddGroup(kFileTypeBothWays);
  list.SelectTypeByName(gCString(u"PNG"));
  if ((result = AskSaveFileRef(file, &list)) != kResultSuccess) return result;
  gCString type = file.GetExtension();
  // Drops the extension's first character, the dot, so ".jpg" becomes "jpg"; a name without an
  // extension is written as PNG.
  type = type.IsEmpty() ? gCString(u"PNG") : type.Mid(1, type.GetLength() - 1);
  gCFile out;
  if ((result = out.OpenOrCreate(&file, gCFile::kAccessWrite)) != kResultSuccess) return result;
  // The write result is held until the file is closed, so a failed write closes it too.
  result = WriteImageByTypeName(&out, source_.get(), type);
  out.Close();
  return result;
}
