// The stencil picker's model: where the stencil pictures lie, the collections they form, the
// entries of a view, the recently used stencils and new collections.
#include <memory>

#include "foundation/error_report.h"
#include "foundation/files/file.h"
#include "foundation/files/file_system.h"
#include "foundation/files/user_data_folder.h"
#include "foundation/resources/resource_lists_app.h"
#include "imaging/codecs/codecs.h"
#include "setup_panes/frisket_picker.h"

namespace {

void Report(gResult code, uint32_t text_id) { ReportError(code, GetAppString(text_id, 0).GetAscii()); }

// Deletes the pointed-to objects before emptying the array, because the array holds bare pointers
// and does not own them. Null elements, as user_folders_ has, are harmless to delete.
template <class T>
void DeleteAll(CArrayT<T*>& items) {
  for (int32_t i = 0; i < items.GetCount(); ++i) delete items[i];
  items.Free();
}

gCString Upper(gCString text) {
  text.MakeUpper();
  return text;
}

// A level of a new collection's name: not empty after trimming, not "." or "..", no separator
// and no control character, so that a name never leaves the user's stencil folder.
bool IsPlainName(const gCString& level) {
  // The trimmed copy serves only the empty, "." and ".." tests. The loop below walks the untrimmed
  // level, so a space at either end passes while a tab anywhere is refused as a control character.
  const gCString trimmed = level.Trimmed(u" \t");
  if (trimmed.IsEmpty() || trimmed == gCString(u".") || trimmed == gCString(u"..")) return false;
  for (int32_t i = 0; i < level.GetLength(); ++i) {
    const char16_t c = level.GetText()[i];
    if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Checks each level between colons: "Birds:Small" tests "Birds", then "Small". An empty name, a
// doubled colon or a trailing colon yields an empty level, which refuses the whole name.
bool IsPlainCollectionName(const gCString& name) {
  int32_t start = 0;
  for (;;) {
    const int32_t colon = name.FindChar(u':', start);
    const int32_t end = colon < 0 ? name.GetLength() : colon;
    if (!IsPlainName(name.Mid(start, end - start))) return false;
    if (colon < 0) return true;
    start = colon + 1;
  }
}

gCFolderRef* CopyFolder(const gCBasePath& folder) {
  auto* copy = new gCFolderRef();
  copy->SetPath(folder.GetPath());
  return copy;
}

}  // namespace

gCString CLM3FrisketPicker::BuiltInName() { return GetAppString(kBuiltInText, 0); }

bool CLM3FrisketPicker::IsBuiltIn(const gCBasePath& entry) { return entry.GetPath() == BuiltInName(); }

gResult CLM3FrisketPicker::UserStencilFolder(gCFolderRef& folder) const {
  const gResult found = GetUserDataFolder(folder);
  if (found != kResultSuccess) {
    folder.Clear();
    return found;
  }
  // The outcome of Create is not looked at, so success means only that the user data folder was
  // found. Callers that need the stencil folder itself test FolderExists afterwards.
  folder.AppendFolder(GetAppString(kFolderText, 0));
  if (!FolderExists(folder)) folder.Create();
  return kResultSuccess;
}

void CLM3FrisketPicker::ReleaseCollections() {
  DeleteAll(collection_folders_);
  DeleteAll(user_folders_);
  DeleteAll(stencil_files_);
}

gResult CLM3FrisketPicker::ScanCollections() {
  // collection_folders_ and user_folders_ run in parallel: slot i of the second holds the user's
  // folder paired with collection i, or null. Whatever adds to or reorders one must keep the other
  // in step.
  DeleteAll(collection_folders_);
  DeleteAll(user_folders_);
  gCFolderRef user_root;
  const gResult user_found = UserStencilFolder(user_root);
  const bool shipped = program_folder_.IsSet() && FolderExists(program_folder_);
  const bool user_usable = user_root.IsSet() && FolderExists(user_root);
  if (!shipped && !user_usable) {
    Report(user_found, kFoldersUnusableText);
    return kResultSuccess;
  }
  if (shipped) {
    collection_folders_.Append(CopyFolder(program_folder_));
    const gResult listed = ListFolder(program_folder_, nullptr, &collection_folders_);
    if (listed != kResultSuccess) {
      Report(listed, kFoldersUnusableText);
      // Even on this early return the pair array gets its full length, since ListViewEntries
      // indexes it with any valid collection index.
      user_folders_.SetCount(collection_folders_.GetCount());
      return kResultSuccess;
    }
  }
  // Has to run before the pairs are sized and filled, because it moves or inserts entries in
  // collection_folders_ alone and would shift them against their pairs.
  PutDefaultCollectionFirst(user_root);
  user_folders_.SetCount(collection_folders_.GetCount());
  if (user_usable) PairUserFolders(user_root);
  return kResultSuccess;
}

void CLM3FrisketPicker::PutDefaultCollectionFirst(const gCFolderRef& user_root) {
  const gCString name = GetAppString(kDefaultCollectionText, 0);
  for (int32_t k = 0; k < collection_folders_.GetCount(); ++k) {
    if (!(collection_folders_[k]->GetName() == name)) continue;
    if (k > 0) {
      gCFolderRef* found = collection_folders_[k];
      // Only the pointer moves; the other collections keep their order. With the default at index
      // 2, A, B, Default becomes Default, A, B.
      collection_folders_.RemoveAt(k);
      collection_folders_.InsertAt(0, found);
    }
    return;
  }
  // Without a shipped default collection the user's folder of its name stands in, made here.
  if (!user_root.IsSet()) return;
  // The unique_ptr frees the copy if the folder can't be made or the insertion fails; it lets go
  // only once the array has taken the pointer.
  std::unique_ptr<gCFolderRef> folder(CopyFolder(user_root));
  folder->AppendFolder(name);
  if (CreateFolderPath(*folder) != kResultSuccess) return;
  if (collection_folders_.InsertAt(0, folder.get()) == kResultSuccess) folder.release();
}

void CLM3FrisketPicker::PairUserFolders(const gCFolderRef& user_root) {
  // The user's stencil folder itself pairs with the shipped stencil folder of its name.
  const int32_t root = FindCollectionByName(user_root.GetName());
  if (root >= 0 && !(collection_folders_[root]->GetPath() == user_root.GetPath()))
    user_folders_[root] = CopyFolder(user_root);
  // Each listed folder ends in exactly one place: as a pair, as a new collection, or deleted. That
  // is why the array is merely freed at the end, while the failure path deletes its contents.
  CArrayT<gCFolderRef*> listed;
  if (ListFolder(user_root, nullptr, &listed) != kResultSuccess) {
    DeleteAll(listed);
    return;
  }
  for (int32_t i = 0; i < listed.GetCount(); ++i) {
    gCFolderRef* folder = listed[i];
    const int32_t index = FindCollectionByName(folder->GetName());
    // The default collection made in the user's folder is that folder: never its own pair.
    if (index >= 0 && collection_folders_[index]->GetPath() == folder->GetPath()) {
      delete folder;
    } else if (index >= 0 && !user_folders_[index]) {
      // The first match takes the free slot. Collections appended earlier in this loop count too,
      // so where the disk tells case apart, "birds" pairs with an already added "Birds" and a
      // third spelling is dropped.
      user_folders_[index] = folder;
    } else if (index >= 0 || collection_folders_.Append(folder) != kResultSuccess) {
      delete folder;
    } else {
      user_folders_.Append(nullptr);
    }
  }
  listed.Free();
}

int32_t CLM3FrisketPicker::FindCollectionByName(const gCString& name) const {
  const gCString wanted = Upper(name);
  for (int32_t i = 0; i < collection_folders_.GetCount(); ++i) {
    if (collection_folders_[i] && Upper(collection_folders_[i]->GetName()) == wanted) return i;
  }
  return -1;
}

int32_t CLM3FrisketPicker::ResolveDefaultView() {
  if (recent_stencils_.GetCount() > 0) return kViewRecent;
  const int32_t found = FindCollectionByName(GetAppString(kDefaultCollectionText, 0));
  return found >= 0 ? found : kViewRecent;
}

gResult CLM3FrisketPicker::ListViewEntries(int32_t view) {
  // Entries of the previous view die here, so pointers into stencil_files_ don't outlive a call.
  DeleteAll(stencil_files_);
  if (view == kViewRecent) {
    // The entries are copies, so deleting the view's list leaves the recent stencils intact.
    for (int32_t i = 0; i < recent_stencils_.GetCount(); ++i)
      stencil_files_.Append(new gCFRef(recent_stencils_[i]->GetFullPath()));
    return kResultSuccess;
  }
  // The canvas view ends here with no entries. So does kViewDefault, which must go through
  // ResolveDefaultView first.
  if (view < 0 || view >= collection_folders_.GetCount()) return kResultSuccess;
  ListFolder(*collection_folders_[view], &stencil_files_, nullptr);
  if (user_folders_[view]) ListFolder(*user_folders_[view], &stencil_files_, nullptr);
  // Filter before the built-in stencil goes in: its path is a bare name, not a picture file that
  // could be opened and tested.
  KeepOnlyPictures();
  if (collection_folders_[view]->GetName() == GetAppString(kDefaultCollectionText, 0)) {
    auto* built_in = new gCFRef(BuiltInName());
    if (stencil_files_.InsertAt(0, built_in) != kResultSuccess) delete built_in;
  }
  return kResultSuccess;
}

void CLM3FrisketPicker::KeepOnlyPictures() {
  // Runs backwards because RemoveAt shifts later entries down: removing index 2 of five moves 3
  // and 4 to 2 and 3, both already checked.
  for (int32_t i = stencil_files_.GetCount() - 1; i >= 0; --i) {
    gCFile file;
    // The content decides, not the file name's extension. A file that can't be opened is dropped
    // as well.
    const bool picture = file.OpenOrCreate(stencil_files_[i], 1) == kResultSuccess && IsImageStream(&file);
    file.Close();
    if (picture) continue;
    delete stencil_files_[i];
    stencil_files_.RemoveAt(i);
  }
}

// A stencil already listed keeps its place; using it again does not make it the newest. An
// eleventh distinct one pushes out index 0, the oldest.
gResult CLM3FrisketPicker::AddRecentStencil(const gCFRef* entry) {
  if (!entry) return kResultSuccess;
  for (int32_t i = 0; i < recent_stencils_.GetCount(); ++i) {
    if (recent_stencils_[i]->GetPath() == entry->GetPath()) return kResultSuccess;
  }
  auto* copy = new gCFRef(entry->GetFullPath());
  if (recent_stencils_.Append(copy) != kResultSuccess) {
    delete copy;
    return kResultSuccess;
  }
  while (recent_stencils_.GetCount() > kMaxRecent) {
    delete recent_stencils_[0];
    recent_stencils_.RemoveAt(0);
  }
  return kResultSuccess;
}

void CLM3FrisketPicker::RestoreRecentStencils(const CArrayT<gCString>& stored) {
  for (int32_t i = 0; i < stored.GetCount(); ++i) {
    gCFRef entry;
    entry.SetFullPath(stored[i]);
    // Going through AddRecentStencil applies the same duplicate test and limit: of twelve distinct
    // usable paths, the last ten remain.
    if (IsBuiltIn(entry) || FileExists(entry)) AddRecentStencil(&entry);
  }
}

gResult CLM3FrisketPicker::GetStencilPaths(CArrayT<gCString>* paths) {
  if (!paths) return kResultSuccess;
  // Appends oldest first, the order in which RestoreRecentStencils expects them, so a round trip
  // keeps the sequence.
  for (int32_t i = 0; i < recent_stencils_.GetCount(); ++i) {
    if (recent_stencils_[i]) paths->Append(recent_stencils_[i]->GetFullPath());
  }
  return kResultSuccess;
}

// Failures are reported here and the result is still success, so a caller can't tell from it
// whether a collection was made.
gResult CLM3FrisketPicker::NewCollection(gCString name) {
  if (!IsPlainCollectionName(name)) {
    Report(kResultBadParameter, kNewCollectionFailedText);
    return kResultSuccess;
  }
  gCFolderRef folder;
  const gResult found = GetUserDataFolder(folder);
  if (found != kResultSuccess) {
    Report(found, kNewCollectionFailedText);
    return kResultSuccess;
  }
  // Joins the stencil folder and the name into one colon-separated path, so CreateFolderPath also
  // makes the stencil folder when it is missing.
  gCString levels = GetAppString(kFolderText, 0);
  levels.AppendChar(u':');
  levels.Append(name);
  folder.AppendFolder(levels);
  const gResult made = CreateFolderPath(folder);
  if (made != kResultSuccess) {
    Report(made, kNewCollectionFailedText);
    return kResultSuccess;
  }
  if (collection_folders_.Append(CopyFolder(folder)) != kResultSuccess) return kResultSuccess;
  // Must precede ShowNewCollection, as listing the new view reads its pair slot.
  user_folders_.Append(nullptr);
  ShowNewCollection(collection_folders_.GetCount() - 1);
  return kResultSuccess;
}

gResult CLM3FrisketPicker::OpenUserStencilFolder() {
  gCFolderRef folder;
  if (UserStencilFolder(folder) != kResultSuccess || !FolderExists(folder) ||
      gCFPath(folder.GetPath()).ShellOpen() != kResultSuccess) {
    Report(kResultCreateObject, kOpenFolderFailedText);
  }
  return kResultSuccess;
}
