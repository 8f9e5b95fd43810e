#pragma once
// The references that name files and folders: gCFRef a file by its full path, gCFRelative a file
// below the program's folder written with ':' between folder names ("Resources:system.vsf"), and
// gCFolderRef a folder, whose text always ends with a separator.

#include "foundation/files/path.h"

class gCFRef : public gCFPath {
 public:
  gCFRef() : gCFPath(gCString(), kKindFRef) {}
  explicit gCFRef(const gCString& text) : gCFPath(text, kKindFRef) {}
  // Takes the source's kind word, full (resolved) path and codes.
  gCFRef(const gCFPath& other) : gCFPath(other) {}  // NOLINT(google-explicit-constructor)
  gCFRef& operator=(const gCFPath& other) {
    gCFPath::operator=(other);
    return *this;
  }

  int32_t Exists() const override;
  gResult SetPath(gCString text) override { return SetFullPath(text); }
};

class gCFRelative : public gCFPath {
 public:
  gCFRelative() : gCFPath(gCString(), kKindFRelative) {}
  // Every ':' becomes a separator; folder flag 0 selects the working folder, any other the
  // support folder.
  gCFRelative(const gCString& text, int32_t folder_flag);

  void Clear() override;
  int32_t Exists() const override;
  gResult SetPath(gCString text) override;
  // The application folder followed by the stored text; empty when not set.
  gCString GetPath() const override;
  // Copies the stored relative text as it is, with the codes and the folder flag.
  void Assign(const gCFRelative& other);
  int32_t GetFolderFlag() const { return folder_flag_; }

 private:
  int32_t folder_flag_ = 0;
};

class gCFolderRef : public gCBasePath {
 public:
  gCFolderRef() : gCBasePath(gCString(), kKindFolderRef) {}
  explicit gCFolderRef(const gCString& text) : gCFolderRef() { SetPath(text); }

  int32_t Exists() const override;
  // Creates the folder and every missing parent: 0, kResultCreateObject when it cannot be made,
  // kResultHandled when there is no parent to start from.
  gResult Create() override;
  // Ensures the trailing separator (an empty text becomes the root "/").
  gResult SetPath(gCString text) override;

  // An application folder followed by a relative folder text.
  gResult SetRelative(gCString text, int32_t folder_flag);
  // Goes down one or more levels (':' separates them; outer ':' are dropped).
  gResult AppendFolder(gCString name);
  // The folder's own name, the last component.
  gCString GetName() const;
  // Sets `file` to this folder's text followed directly by `name`.
  gResult MakeFilePath(const gCString& name, gCFPath& file) const;
};
