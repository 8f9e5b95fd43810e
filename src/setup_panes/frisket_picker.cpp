#include "setup_panes/frisket_picker.h"

#include "foundation/resources/resource_lists_app.h"

namespace {

template <class T>
void DeleteAll(CArrayT<T*>& items) {
  for (int32_t i = 0; i < items.GetCount(); ++i) delete items[i];
  items.Free();
}

}  // namespace

CLM3FrisketPicker::CLM3FrisketPicker() : CLM2Pane(kPaneId, kTabId, kKindImage, 0) {
  program_folder_.SetRelative(GetAppString(kFolderText, 0), 0);
}

CLM3FrisketPicker::~CLM3FrisketPicker() {
  ReleaseCollections();
  DeleteAll(recent_stencils_);
}

void CLM3FrisketPicker::ShowNewCollection(int32_t) {}
