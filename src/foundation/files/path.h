#pragma once
// Path objects: every file and folder name travels in one. gCBasePath holds a path text and the
// kind word of its class; gCFPath adds a file's type and creator codes and reads or replaces one
// component of the text at a time (drive, folder, name, extension), re-splitting the text each time.

#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/files/file_types.h"
#include "foundation/wide_string.h"

class gCFolderRef;

class gCBasePath : public gCBaseObject {
 public:
  enum : int32_t { kKindFPath = 1, kKindFRef = 2, kKindFRelative = 3, kKindFolderRef = 4 };

  explicit gCBasePath(const gCString& text = gCString(), int32_t kind = 0) : kind_(kind), path_(text) {}
  // Copies take the kind word and the source's full path (a relative reference's resolved one).
  gCBasePath(const gCBasePath& other) : gCBaseObject(), kind_(other.kind_), path_(other.GetPath()) {}
  gCBasePath& operator=(const gCBasePath& other);
  ~gCBasePath() override = default;

  // 1 when the path text is not empty.
  virtual int32_t IsSet() const { return path_.IsEmpty() ? 0 : 1; }
  virtual void Clear() { path_.SetText(u""); }
  virtual int32_t Exists() const { return 0; }
  // 10: only folders can be created.
  virtual gResult Create() { return kResultNotWritten; }
  // Stores the text unchanged; 0 (the old text stays when the copy cannot be made).
  virtual gResult SetPath(gCString text) { return StorePath(text); }
  virtual gCString GetPath() const { return path_; }

  // Stores through the class's own SetPath, so its conversion applies.
  gResult SetPathString(gCString text) { return SetPath(text); }
  int32_t GetKind() const { return kind_; }

 protected:
  gResult StorePath(const gCString& text);
  const gCString& StoredPath() const { return path_; }

 private:
  int32_t kind_;
  gCString path_;
};

class gCFPath : public gCBasePath {
 public:
  explicit gCFPath(const gCString& text = gCString(), int32_t kind = kKindFPath, uint32_t type = kTypeCodeUnknown,
                   uint32_t creator = kTypeCodeUnknown)
      : gCBasePath(text, kind), type_(type), creator_(creator) {}
  gCFPath(const gCFPath& other) : gCBasePath(other), type_(other.type_), creator_(other.creator_) {}
  gCFPath& operator=(const gCFPath& other);

  void Clear() override;

  // Store the text unchanged, never through a class's own SetPath conversion. 0.
  virtual gResult SetFullPath(gCString text) { return StorePath(text); }
  virtual gResult ReplacePath(gCString text) { return StorePath(text); }
  // Component setters: kResultInvalidObject when the path is not set, kResultBadParameter for an
  // empty argument or a join that would be too long (the text is then unchanged).
  virtual gResult SetName(gCString name);
  // The argument's folder part (and drive, when it has one) replaces the path's.
  virtual gResult SetDirectory(gCString folder);
  virtual gResult SetDrive(gCString drive);
  // Table index 0 to 21 (others count as 0): its extension and code, unless given.
  virtual gResult SetFileType(int32_t type_index, int32_t add_if_missing, gCString extension, uint32_t type_code);
  // Sets the type code (looked up from the extension when '????'), then replaces the extension
  // when the path has one or `add_if_missing` is set.
  virtual gResult SetExtension(gCString extension, int32_t add_if_missing, uint32_t type_code);
  // Getters answer the empty text for a path that is not set.
  virtual gCString GetFolderPath() const;  // drive and folder
  virtual gCString GetDrive() const;
  virtual gCString GetBaseName() const;    // name without extension
  virtual gCString GetExtension() const;   // with its leading '.'
  virtual gCString GetFileName() const;    // name and extension
  virtual gCString GetFullPath() const { return GetPath(); }
  // Whether this path lies below `other` (ignoring case); a path is not inside itself.
  virtual int32_t IsInside(const gCBasePath& other) const;
  // The part of this path after `other` when the path is inside it (IsInside: letter case
  // ignored); else the empty text, never the tail of an unrelated path.
  virtual gCString GetRelativeTo(const gCBasePath& other) const;

  // The file-type id of the extension; 0 when there is none.
  int32_t GetTypeByExtension() const;
  // Sets the folder reference to this path's folder part.
  gResult GetFolderRef(gCFolderRef& folder) const;
  // Opens the file in the user's default application; 0 when it opened.
  gResult ShellOpen() const;

  uint32_t GetType() const { return type_; }
  uint32_t GetCreator() const { return creator_; }
  void SetType(uint32_t type) { type_ = type; }
  void SetCreator(uint32_t creator) { creator_ = creator; }

 private:
  struct Parts {
    gCString drive, folder, name, extension;
  };
  // The setter frame: split the current text, let `edit` change the parts, join and store.
  template <class Edit>
  gResult EditParts(Edit edit);
  // The current text's parts; false when the path is not set or does not split.
  bool GetParts(Parts& parts) const;

  uint32_t type_;
  uint32_t creator_;
};
