#pragma once
// gCFile: a stream over a file on disk, opened by a path object. Writing a file (write access,
// a new file or one replaced) goes through a temporary file in the same folder that takes the
// file's place only when it has been written whole and closed, so a failed save keeps the
// previous file and leaves no new one; Discard drops the temporary file instead.

#include <cstdio>
#include <string>

#include "foundation/stream.h"

class gCBasePath;

class gCFile : public gCStream {
 public:
  // Access values: "rb+", "rb", "wb", "ab".
  enum : int32_t { kAccessUpdate = 0, kAccessRead = 1, kAccessWrite = 2, kAccessAppend = 3 };

  gCFile() : gCStream(kKindFile) {}
  gCFile(const gCFile&) = delete;
  gCFile& operator=(const gCFile&) = delete;
  ~gCFile() override { Close(); }

  // Closes any open file first. 6 for a null or unset path or an unknown access (reported),
  // kResultFileOpen when the file cannot be opened or names a folder.
  gResult Open(const gCBasePath* path, int32_t access);
  // As Open, but update access creates a missing file.
  gResult OpenOrCreate(const gCBasePath* path, int32_t access);
  // 0, kResultFileClose when the file cannot be closed, kResultReadWrite when a replacement could
  // not be completed (the previous file is then kept).
  gResult Close();
  // Closes without taking the file's place: a write-access file is left as it was before the
  // open (a new one is not made). Other files are simply closed.
  void Discard();
  bool IsOpen() const { return file_ != nullptr; }
  int64_t GetFileLength() { return GetLength(); }
  // Up to `count` bytes; `read` tells how many came. 6 without a file, 16 on a read error;
  // meeting the end is no error.
  gResult ReadBytesCounted(void* buffer, size_t count, size_t& read);

  gResult ReadTextLine(gCString& text) override;
  gResult ReadWideLine(gCString& text) override;
  gResult ReadWideText(gCString& text) override;
  gResult WriteData(const void* buffer, int64_t count) override;
  gResult Rewind() override;
  gResult SeekToEnd() override;
  int64_t GetPosition() override;
  gResult GetPosition64(int64_t& position) override;
  gResult Seek(int64_t position) override;
  int32_t IsAtEnd() override;
  int64_t GetLength() override;

 protected:
  bool IsReady() const override { return file_ != nullptr; }
  gResult ReadExact(void* buffer, size_t count) override;

 private:
  enum class Direction { kNone, kRead, kWrite };

  gResult OpenWithMode(const gCBasePath* path, int32_t access, bool create);
  // Opens a temporary file beside `target` for a replacing write; false when it cannot be made.
  bool OpenReplacement(const std::string& target, bool exists);
  // Switching between reading and writing needs a seek in between.
  void Turn(Direction direction);
  // Feeds the scanner from the position block by block, then stands just after what it took.
  template <class Scanner>
  gResult Scan(Scanner& scanner, size_t block);
  template <class Scanner>
  gResult ScanWide(gCString& text, size_t block);

  FILE* file_ = nullptr;
  Direction direction_ = Direction::kNone;
  // A replacing write: the file to replace and the temporary file being written.
  std::string replace_target_;
  std::string replace_temp_;
  bool write_failed_ = false;
};
