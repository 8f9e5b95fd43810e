/*
 * Reads, writes and seeks one descriptor through a position kept in the object, so the
 * descriptor's own file offset plays no part. A transfer loops until its whole count is done and
 * only then advances position_; a failure part way leaves the position alone, although some bytes
 * may already be in the file or buffer. Attach has to supply a descriptor before data can move.
 */
#include "app/undo_segment_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

void CUndoSegmentFile::Attach(int fd) {
  Close();
  fd_ = fd;
  position_ = 0;
}

void CUndoSegmentFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  position_ = 0;
}

gResult CUndoSegmentFile::WriteData(const void* buffer, int64_t count) {
  if (fd_ < 0) return kResultInvalidFile;
  if (count < 0 || (count > 0 && !buffer)) return kResultBadParameter;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    ssize_t wrote = pwrite(fd_, bytes + done, static_cast<size_t>(count - done), position_ + done);
    // A signal that interrupts the call before any byte moved is no failure, so the same range is
    // tried again.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return kResultReadWrite;
    done += wrote;
  }
  position_ += count;
  return kResultSuccess;
}

gResult CUndoSegmentFile::ReadExact(void* buffer, size_t count) {
  if (fd_ < 0) return kResultInvalidFile;
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t got = pread(fd_, bytes + done, count - done, position_ + static_cast<int64_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // pread answers 0 at the end of the file, so a read that runs past the end fails.
    if (got <= 0) return kResultReadWrite;
    done += static_cast<size_t>(got);
  }
  position_ += static_cast<int64_t>(count);
  return kResultSuccess;
}

gResult CUndoSegmentFile::SeekToEnd() {
  int64_t length = GetLength();
  if (length < 0) return kResultInvalidFile;
  position_ = length;
  return kResultSuccess;
}

gResult CUndoSegmentFile::GetPosition64(int64_t& position) {
  if (fd_ < 0) return kResultInvalidFile;
  position = position_;
  return kResultSuccess;
}

gResult CUndoSegmentFile::Seek(int64_t position) {
  if (fd_ < 0) return kResultInvalidFile;
  if (position < 0) return kResultBadParameter;
  position_ = position;
  return kResultSuccess;
}

int32_t CUndoSegmentFile::IsAtEnd() {
  int64_t length = GetLength();
  // A length that cannot be read counts as the end.
  return length < 0 || position_ >= length ? 1 : 0;
}

int64_t CUndoSegmentFile::GetLength() {
  if (fd_ < 0) return -1;
  struct stat info {};
  if (fstat(fd_, &info) != 0) return -1;
  return info.st_size;
}
