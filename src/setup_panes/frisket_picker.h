#pragma once
// CLM3FrisketPicker: the floating stencil picker. Its left side lists the views (the stencils on
// the canvas, the recently used stencils, one row per collection of stencil pictures); its right
// side shows the chosen view's stencils as thumbnails. A press on a stencil puts it on the canvas:
// a click at the stencil manager's default place, a drag with the pointer. The stencils belong
// to the stencil manager; the picker asks it and is told of every change.
//
// frisket_picker_collections.cpp: the folders and collections, the entries of a view, the
// recently used stencils and new collections.

#include <cstdint>

#include "app/app_panes.h"
#include "foundation/array.h"
#include "foundation/files/file_ref.h"
#include "foundation/wide_string.h"
#include "panes/pane.h"

class CLM3FrisketPicker : public CLM2Pane, public CStencilPathSource {
 public:
  static constexpr int32_t kPaneId = 52000;
  static constexpr int32_t kTabId = 52001;
  // At most this many recently used stencils, oldest first.
  static constexpr int32_t kMaxRecent = 10;
  // The views that are not collections.
  enum : int32_t { kViewDefault = -4, kViewCanvas = -2, kViewRecent = -1 };
  // Texts: the stencil folder (a relative-folder text), the default collection's name, the
  // built-in stencil (variant 0 its stored name, 1 its label), the reports.
  static constexpr uint32_t kFolderText = 0xB2D05F19u;
  static constexpr uint32_t kDefaultCollectionText = 0xB2D05F1Au;
  static constexpr uint32_t kBuiltInText = 0xB2D05F49u;
  static constexpr uint32_t kFoldersUnusableText = 0xB2D05F40u;
  static constexpr uint32_t kNewCollectionFailedText = 0xB2D05F46u;
  static constexpr uint32_t kOpenFolderFailedText = 0xB2D05FAAu;

  CLM3FrisketPicker();
  ~CLM3FrisketPicker() override;

  // --- Collections and files (frisket_picker_collections.cpp).
  // Rebuilds the collections from the disk: the default collection first (the shipped one, else
  // the user's folder of its name, made when missing), then the shipped stencil folder and its
  // sub-folders, each paired with the user's folder of the same name (letter case aside), then
  // the user's other folders. Nothing is made in the program folder. 0.
  gResult ScanCollections();
  // Fills the entries for the view: -1 the recent stencils, -2 none, a collection's pictures
  // (shipped files first; the default collection's built-in stencil before them).
  gResult ListViewEntries(int32_t view);
  // -4 resolved: the recent view when it has entries, else the default collection (or -1).
  int32_t ResolveDefaultView();
  // The first collection of the name, letter case aside; -1.
  int32_t FindCollectionByName(const gCString& name) const;
  // A copy of the entry joins the recent stencils unless its path is there already. 0.
  gResult AddRecentStencil(const gCFRef* entry);
  // The stored paths of an earlier run: the built-in stencil and files that still exist.
  void RestoreRecentStencils(const CArrayT<gCString>& stored);
  gResult GetStencilPaths(CArrayT<gCString>* paths) override;
  // A user collection of the name (':' nests folders); a level that is no plain name is refused
  // (reported, nothing made). 0.
  gResult NewCollection(gCString name);
  // Opens the user's stencil folder in the system shell, making it when missing. 0.
  gResult OpenUserStencilFolder();
  // Releases the collections and the entries (the recent stencils stay).
  void ReleaseCollections();

  // 1 when the entry is the built-in stencil (its path is the built-in name exactly).
  static bool IsBuiltIn(const gCBasePath& entry);
  static gCString BuiltInName();

  // The shipped stencil folder; the program folder's by default (tests point it elsewhere).
  void SetProgramStencilFolder(const gCFolderRef& folder) { program_folder_ = folder; }
  const CArrayT<gCFolderRef*>& GetCollectionFolders() const { return collection_folders_; }
  const CArrayT<gCFolderRef*>& GetUserFolders() const { return user_folders_; }
  const CArrayT<gCFRef*>& GetStencilFiles() const { return stencil_files_; }
  const CArrayT<gCFRef*>& GetRecentStencils() const { return recent_stencils_; }

 protected:
  // The collection rows again after a new collection, and the new one shown; the pane's part.
  virtual void ShowNewCollection(int32_t index);

 private:
  // The user's stencil folder, made when missing; the lookup's code (0 when found).
  gResult UserStencilFolder(gCFolderRef& folder) const;
  void PairUserFolders(const gCFolderRef& user_root);
  void PutDefaultCollectionFirst(const gCFolderRef& user_root);
  void KeepOnlyPictures();

  gCFolderRef program_folder_;
  CArrayT<gCFolderRef*> collection_folders_;
  CArrayT<gCFolderRef*> user_folders_;
  CArrayT<gCFRef*> stencil_files_;
  gCString current_collection_name_;
  CArrayT<gCFRef*> recent_stencils_;
};
