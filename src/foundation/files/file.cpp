/*
 * Puts the stream calls on a stdio file and makes saving a replacement rather than an overwrite.
 * OpenWithMode either attaches file_ straight to the named file or has OpenReplacement open a
 * temporary one, which Close renames over the target and Discard deletes; a non-empty
 * replace_temp_ marks that second state. Reads and writes pass through Turn, and direction_
 * carries the last kind of transfer between them, the seeks and GetLength. Text reads hand blocks
 * to a scanner, then seek to the end of what it took.
 */
#include "foundation/files/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/error_report.h"
#include "foundation/files/path.h"
#include "foundation/files/path_parts.h"
#include "foundation/text_scan.h"

namespace {

// Null for an unknown access, which OpenWithMode reports before it looks at the new name.
const char* ModeFor(int32_t access) {
  switch (access) {
    case gCFile::kAccessUpdate: return "rb+";
    case gCFile::kAccessRead: return "rb";
    case gCFile::kAccessWrite: return "wb";
    case gCFile::kAccessAppend: return "ab";
    default: return nullptr;
  }
}

bool IsRegularFile(const std::string& name) {
  struct stat info {};
  return stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Opens a file for reading without waiting: a FIFO would block a plain open until a writer came.
FILE* OpenForReading(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return nullptr;
  // The flag was needed for the open alone; left set, a read from a pipe with no data yet would
  // fail instead of waiting.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* file = fdopen(fd, "rb");
  // Until fdopen succeeds the descriptor still belongs to this function, so a failure must close
  // it here.
  if (!file) ::close(fd);
  return file;
}

// Opens with stdio and refuses folders, which fopen accepts for reading on this system.
FILE* OpenNative(const std::string& name, const char* mode) {
  FILE* file = std::strcmp(mode, "rb") == 0 ? OpenForReading(name) : std::fopen(name.c_str(), mode);
  if (!file) return nullptr;
  struct stat info {};
  // Asks the open handle, not the name, so the answer is about the very file that was opened.
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

}  // namespace

gResult gCFile::Open(const gCBasePath* path, int32_t access) { return OpenWithMode(path, access, false); }

gResult gCFile::OpenOrCreate(const gCBasePath* path, int32_t access) { return OpenWithMode(path, access, true); }

gResult gCFile::OpenWithMode(const gCBasePath* path, int32_t access, bool create) {
  if (!path || !path->IsSet()) return kResultBadParameter;
  // A replacement that cannot be completed also makes Close fail, but it leaves file_ null, and
  // the new open goes ahead.
  if (Close() != kResultSuccess && file_) return kResultFileClose;
  const char* mode = ModeFor(access);
  if (!mode) {
    ReportError(kResultBadParameter, "Unknown Access state passed to gCFile.");
    return kResultBadParameter;
  }
  const std::string name = ToNativePath(path->GetPath());
  if (access == kAccessWrite) {
    // A file that may not be written is not replaced either.
    const bool exists = IsRegularFile(name);
    // Renaming needs rights on the folder, not on the file, so without this test a read-only file
    // would be replaced.
    if (exists && ::access(name.c_str(), W_OK) != 0) return kResultFileOpen;
    struct stat info {};
    // Something that exists but is no regular file, such as a device, must not have a file renamed
    // over it; it falls through to a plain "wb" open.
    if (exists || (stat(name.c_str(), &info) != 0 && errno == ENOENT)) {
      return OpenReplacement(name, exists) ? kResultSuccess : kResultFileOpen;
    }
  }
  file_ = OpenNative(name, mode);
  if (!file_ && create && access == kAccessUpdate) file_ = OpenNative(name, "w+b");
  return file_ ? kResultSuccess : kResultFileOpen;
}

// Sets file_ and both names together, or leaves them alone on failure. The temporary name is built
// from the target's folder, its base name, the process id and a counter: for "/a/b.txt" in process
// 123 the first is "/a/.b.txt.123-1.tmp".
bool gCFile::OpenReplacement(const std::string& target, bool exists) {
  // Replace the file a link points to, not the link.
  char resolved[PATH_MAX];
  const std::string real = exists && realpath(target.c_str(), resolved) ? std::string(resolved) : target;
  struct stat info {};
  if (exists && stat(real.c_str(), &info) != 0) return false;
  const size_t slash = real.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : real.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? real : real.substr(slash + 1);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp =
        folder + "." + base + "." + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".tmp";
    // A new file gets the permissions the process gives new files; a replacement the old one's.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0) {
      // O_EXCL refuses a name that is taken, so a leftover temporary file is not overwritten; the
      // next counter value is tried, up to 100 attempts, while another error ends the search.
      if (errno == EEXIST) continue;
      return false;
    }
    // Created as 0600, the file is open to its owner alone until it takes the old mode; the mask
    // drops the file type bits of st_mode.
    if (exists) fchmod(fd, info.st_mode & 07777);
    file_ = fdopen(fd, "wb");
    if (!file_) {
      ::close(fd);
      unlink(temp.c_str());
      return false;
    }
    replace_target_ = real;
    replace_temp_ = temp;
    // WriteData sets this on plain files too, so a mark left by an earlier file must not spoil
    // this one.
    write_failed_ = false;
    return true;
  }
  return false;
}

gResult gCFile::Close() {
  if (!file_) return kResultSuccess;
  if (replace_temp_.empty()) {
    if (std::fclose(file_) != 0) return kResultFileClose;
    file_ = nullptr;
    direction_ = Direction::kNone;
    return kResultSuccess;
  }
  // The replacement takes the old file's place only when every byte reached the disk.
  bool complete = !write_failed_ && std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
  // fclose stands first in the test so that the handle is released even when the flush has already
  // failed.
  complete = std::fclose(file_) == 0 && complete;
  file_ = nullptr;
  direction_ = Direction::kNone;
  // Both names lie in one folder, so the rename swaps the file in one step, with no moment at
  // which the target is half written.
  if (complete) complete = std::rename(replace_temp_.c_str(), replace_target_.c_str()) == 0;
  if (!complete) unlink(replace_temp_.c_str());
  replace_temp_.clear();
  replace_target_.clear();
  return complete ? kResultSuccess : kResultReadWrite;
}

void gCFile::Discard() {
  if (!file_) return;
  if (replace_temp_.empty()) {
    Close();
    return;
  }
  // This may still flush buffered bytes, but into the temporary file, which is deleted next; the
  // target stays untouched.
  std::fclose(file_);
  file_ = nullptr;
  direction_ = Direction::kNone;
  unlink(replace_temp_.c_str());
  replace_temp_.clear();
  replace_target_.clear();
}

void gCFile::Turn(Direction direction) {
  // kNone means freshly opened or positioned, where either direction may start. The seek by 0
  // keeps the position.
  if (direction_ != Direction::kNone && direction_ != direction) fseeko(file_, 0, SEEK_CUR);
  direction_ = direction;
}

gResult gCFile::ReadBytesCounted(void* buffer, size_t count, size_t& read) {
  read = 0;
  if (!file_) return kResultBadParameter;
  Turn(Direction::kRead);
  read = std::fread(buffer, 1, count, file_);
  // A short count alone may just be the end of the file; ferror tells the two apart, and clearing
  // it keeps this error from being blamed on a later read.
  if (read < count && std::ferror(file_)) {
    std::clearerr(file_);
    return kResultReadWrite;
  }
  return kResultSuccess;
}

// All or nothing. With 8 bytes asked and 3 left, ReadBytesCounted succeeds with read 3, the seek
// goes back 3 and the result is kResultReadWrite.
gResult gCFile::ReadExact(void* buffer, size_t count) {
  if (!file_) return kResultInvalidFile;
  if (count == 0) return kResultSuccess;
  size_t read = 0;
  const gResult result = ReadBytesCounted(buffer, count, read);
  if (result == kResultSuccess && read == count) return kResultSuccess;
  // A value cut short by the end is no value: stand where it began.
  std::clearerr(file_);
  fseeko(file_, -static_cast<off_t>(read), SEEK_CUR);
  return kResultReadWrite;
}

gResult gCFile::WriteData(const void* buffer, int64_t count) {
  if (!file_) return kResultInvalidFile;
  // A negative count would turn into a huge size_t below.
  if (count < 0 || (count > 0 && !buffer)) return kResultBadParameter;
  if (count == 0) return kResultSuccess;
  Turn(Direction::kWrite);
  if (std::fwrite(buffer, 1, static_cast<size_t>(count), file_) != static_cast<size_t>(count)) {
    write_failed_ = true;
    return kResultReadWrite;
  }
  return kResultSuccess;
}

gResult gCFile::Rewind() {
  if (!file_) return kResultInvalidFile;
  std::rewind(file_);
  direction_ = Direction::kNone;
  return kResultSuccess;
}

gResult gCFile::SeekToEnd() {
  if (!file_) return kResultInvalidFile;
  return Seek(GetLength());
}

int64_t gCFile::GetPosition() {
  if (!file_) return -1;
  return ftello(file_);
}

gResult gCFile::GetPosition64(int64_t& position) {
  if (!file_) return kResultInvalidFile;
  const off_t at = ftello(file_);
  if (at < 0) return kResultReadWrite;
  position = at;
  return kResultSuccess;
}

gResult gCFile::Seek(int64_t position) {
  if (!file_) return kResultInvalidFile;
  if (position < 0 || fseeko(file_, position, SEEK_SET) != 0) return kResultReadWrite;
  direction_ = Direction::kNone;
  return kResultSuccess;
}

// Compares position with length because stdio's own end flag is set only after a read has run into
// the end. No file or a failed query counts as the end, so reading loops stop.
int32_t gCFile::IsAtEnd() {
  if (!file_) return 1;
  const int64_t length = GetLength();
  const int64_t position = ftello(file_);
  return position < 0 || length < 0 || position >= length ? 1 : 0;
}

int64_t gCFile::GetLength() {
  if (!file_) return -1;
  // Bytes still in the stdio buffer belong to the file too.
  if (direction_ == Direction::kWrite) std::fflush(file_);
  struct stat info {};
  if (fstat(fileno(file_), &info) != 0) return -1;
  return info.st_size;
}

// The block must fit the 4096-byte buffer. If the scan starts at 100, reads 1024 bytes and the
// scanner finishes after 12, the final seek goes to 112 and the other 1012 bytes are read again by
// the next call.
template <class Scanner>
gResult gCFile::Scan(Scanner& scanner, size_t block) {
  int64_t start = 0;
  gResult result = GetPosition64(start);
  if (result != kResultSuccess) return result;
  uint8_t bytes[4096];
  int64_t consumed = 0;
  for (;;) {
    size_t read = 0;
    result = ReadBytesCounted(bytes, block, read);
    if (result != kResultSuccess) return result;
    const size_t used = scanner.Feed(bytes, read);
    // At the end of the data everything counts as consumed, a lone byte of a cut unit too.
    consumed += static_cast<int64_t>(scanner.IsDone() ? used : read);
    if (scanner.IsDone() || read < block) break;
  }
  return Seek(start + consumed);
}

gResult gCFile::ReadTextLine(gCString& text) {
  if (!file_) return kResultInvalidFile;
  // Failing here lets a caller tell the end of the file from an empty line.
  if (IsAtEnd()) return kResultReadWrite;
  CByteCollector bytes;
  CByteLineScanner scanner(bytes);
  const gResult result = Scan(scanner, 1024);
  return result != kResultSuccess ? result : bytes.Finish(text);
}

template <class Scanner>
gResult gCFile::ScanWide(gCString& text, size_t block) {
  if (!file_) return kResultInvalidFile;
  if (IsAtEnd()) return kResultReadWrite;
  CWideCollector units(text);
  int32_t swap = IsByteSwapped();
  Scanner scanner(units, swap);
  const gResult result = Scan(scanner, block);
  // The byte order the scanner was given is stored back on the stream even when the scan failed.
  SetByteSwap(swap);
  return result != kResultSuccess ? result : units.Finish();
}

gResult gCFile::ReadWideLine(gCString& text) {
  if (IsAsciiMode()) return ReadTextLine(text);
  return ScanWide<CWideLineScanner>(text, 2048);
}

gResult gCFile::ReadWideText(gCString& text) {
  if (IsAsciiMode()) return ReadTextLine(text);
  return ScanWide<CWideTextScanner>(text, 4096);
}
