#pragma once
// The open and save dialogs for file references: the dialog offers the rows of a gCFTypeList as
// its filters (gCFTypeList::BuildFilterString), preselects the list's default type, and writes
// back the chosen path, the type that was used and, when saving, the type code. Modal over the
// program's window, with the cursor guards held so that the system pointer shows.
//
// Results: 0 when a file was chosen; kResultHandled (2) when the user cancelled;
// kResultCreateObject (24) when the dialog could not be shown; kResultBadParameter (6) from the
// reference forms when nothing usable was chosen.

#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/files/file.h"
#include "foundation/files/file_ref.h"
#include "foundation/files/file_type_list.h"
#include "foundation/wide_string.h"

// The open dialog, starting from `path` (a file to preselect, or a folder when it names no file);
// the chosen path replaces it, and with a list the chosen row's type becomes its default type.
// Without a list the dialog offers every file.
gResult AskOpenFile(gCString& path, gCFTypeList* list);
// The open dialog for a reference: 0 with the chosen file stored in it, kResultBadParameter when
// nothing was chosen.
gResult AskOpenFileRef(gCFRef& ref, gCFTypeList* list);

// The save dialog. It keeps nothing between calls.
class gCFileDlg : public gCBaseObject {
 public:
  // Starts from the reference's path; stores the chosen path and, with a list, the chosen row's
  // type code (and makes its type the default). A name without an extension, or one ending in
  // '.', gets the chosen row's extension (row 0's when that row has none).
  gResult AskSave(gCFRef& ref, gCFTypeList* list);
};

// The save dialog for a reference: a dialog error, else 0 when the reference is set,
// kResultBadParameter when not.
gResult AskSaveFileRef(gCFRef& ref, gCFTypeList* list);

// Open `file` on the reference with `access` (gCFile::kAccess...), first asking with the open or
// save dialog when the reference is not set; a dialog error is returned, kResultBadParameter when
// it stays unset, else gCFile::OpenOrCreate's result.
gResult OpenFileWithOpenDialog(gCFile& file, gCFRef& ref, gCFTypeList* list, int32_t access);
gResult OpenFileWithSaveDialog(gCFile& file, gCFRef& ref, gCFTypeList* list, int32_t access);
