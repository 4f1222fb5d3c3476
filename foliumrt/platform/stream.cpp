/*
 * Gives byte streams common read, write, copy and size operations, built on the Read, Write and
 * Seek of each stream kind. The memory stream works on a string, the file stream on a POSIX
 * descriptor with a write buffer in front of it. The file stream's FPosition already counts bytes
 * still waiting in FBuffer, so its reads, real seeks and size queries flush first. A short count
 * from Read is not an error by itself; ReadBuffer turns it into an exception.
 */
#include <folium/platform/stream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <folium/core/exception.h>

namespace folium {

namespace {
constexpr size_t kFileBuffer = 64 * 1024;
}

TStream::~TStream() = default;

int64_t TStream::GetSize() {
  // The offset of the end is the size; the saved position is then restored, so the caller sees no
  // move.
  const int64_t pos = GetPosition();
  const int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EFolium(TErrorCode::kFileError, "Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EFolium(TErrorCode::kFileError, "Stream write error");
}

std::string TStream::ReadRest() {
  std::string out;
  char buf[65536];
  for (;;) {
    const int64_t n = Read(buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // Zero means the whole source from its start, not nothing: the source is rewound and count, also
  // the return value, becomes its size.
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
  }
  char buf[65536];
  int64_t left = count;
  while (left > 0) {
    const int64_t n = std::min<int64_t>(left, sizeof buf);
    source.ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    left -= n;
  }
  return count;
}

// --- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPosition >= GetSize()) return 0;
  // Less than count may remain: with 10 bytes and position 7, a request for 5 returns 3.
  const int64_t n = std::min(count, GetSize() - FPosition);
  std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const auto pos = static_cast<size_t>(FPosition);
  const auto n = static_cast<size_t>(count);
  if (pos == FData.size()) {
    FData.append(static_cast<const char*>(buffer), n);
  } else {
    // A position past the end leaves a gap that resize fills with zeros: 3 bytes written at
    // position 10 of a 4-byte stream make it 13 long, with bytes 4 to 9 zero.
    if (pos + n > FData.size()) FData.resize(pos + n);
    std::memcpy(FData.data() + pos, buffer, n);
  }
  FPosition += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = FPosition;
  if (origin == TSeekOrigin::soEnd) base = GetSize();
  // Only the lower bound is held. A position past the end is kept; Read returns 0 there and Write
  // fills the gap.
  FPosition = std::max<int64_t>(0, base + offset);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t size) {
  FData.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
  FPosition = std::min(FPosition, GetSize());
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  FData = file.ReadRest();
  FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, TFileMode::fmCreate);
  file.WriteString(FData);
  // Flushed here because the destructor swallows write errors, and a full disk would then pass
  // unnoticed.
  file.Flush();
}

// --- TFileStream

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : FFileName(fileName) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case TFileMode::fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case TFileMode::fmOpenRead: flags |= O_RDONLY; break;
    case TFileMode::fmOpenWrite: flags |= O_WRONLY; break;
    case TFileMode::fmOpenReadWrite: flags |= O_RDWR; break;
  }
  FHandle = ::open(fileName.c_str(), flags, 0666);
  if (FHandle < 0) {
    const char* what = mode == TFileMode::fmCreate ? "Cannot create file \"" : "Cannot open file \"";
    throw EFolium(TErrorCode::kFileError, what + fileName + "\". " + std::strerror(errno));
  }
  // A pipe, a terminal or a device takes bytes in order and has no size to set.
  struct stat st {};
  FSequential = ::fstat(FHandle, &st) == 0 && !S_ISREG(st.st_mode);
}

TFileStream::~TFileStream() {
  try {
    Flush();
  } catch (...) {
    // A destructor cannot report; callers that care call Flush() themselves.
  }
  ::close(FHandle);
}

std::string TFileStream::WriteError(int error) const {
  return "Stream write error: cannot write \"" + FFileName + "\". " + std::strerror(error);
}

void TFileStream::Flush() {
  size_t done = 0;
  while (done < FBuffer.size()) {
    const ssize_t n = ::write(FHandle, FBuffer.data() + done, FBuffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;  // a write of nothing means the device is full
      // Drops only what was written, so that a later Flush resumes at the first unwritten byte and
      // repeats nothing.
      FBuffer.erase(0, done);
      throw EFolium(TErrorCode::kFileError, WriteError(error));
    }
    done += static_cast<size_t>(n);
  }
  FBuffer.clear();
}

void TFileStream::Sync() {
  // fsync knows nothing of FBuffer, so its bytes must reach the system first.
  Flush();
  if (::fsync(FHandle) != 0) throw EFolium(TErrorCode::kFileError, WriteError(errno));
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  // Buffered writes have advanced FPosition but not the descriptor's own offset; without this the
  // read would start too early.
  Flush();
  if (count <= 0) return 0;
  int64_t total = 0;
  // A pipe or terminal may hand over less than asked before its end, so one call is not enough.
  while (total < count) {
    const ssize_t n = ::read(FHandle, static_cast<char*>(buffer) + total, static_cast<size_t>(count - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
  }
  FPosition += total;
  return total;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const auto n = static_cast<size_t>(count);
  // Keeps the bytes in order: 60000 buffered plus 10000 new exceed 65536, so the old ones go out
  // first. A block of kFileBuffer or more thus finds the buffer empty, and assign below discards
  // nothing.
  if (FBuffer.size() + n > kFileBuffer) Flush();
  if (n >= kFileBuffer) {
    FBuffer.assign(static_cast<const char*>(buffer), n);
    Flush();
  } else {
    FBuffer.append(static_cast<const char*>(buffer), n);
  }
  FPosition += count;
  return count;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Asking for the position needs no flush or system call, and works on a pipe too.
  if (origin == TSeekOrigin::soCurrent && offset == 0) return FPosition;
  if (FSequential) {
    // Only "where it is" can be asked of a stream that cannot move; its end
    // is where it is.
    if (origin == TSeekOrigin::soBeginning ? offset == FPosition : offset == 0) return FPosition;
    throw EFolium(TErrorCode::kFileError, "Stream seek error");
  }
  // Buffered bytes belong at the old offset and must be written before lseek moves it.
  Flush();
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  const off_t pos = ::lseek(FHandle, static_cast<off_t>(offset), whence);
  if (pos < 0) throw EFolium(TErrorCode::kFileError, "Stream seek error");
  FPosition = pos;
  return FPosition;
}

int64_t TFileStream::GetSize() {
  // fstat counts only bytes already handed to the system.
  Flush();
  if (FSequential) return FPosition;
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) throw EFolium(TErrorCode::kFileError, "Stream read error");
  return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t size) {
  // Bytes still buffered would otherwise be written after the cut and could lengthen the file
  // again.
  Flush();
  if (FSequential) {
    if (size == FPosition) return;  // nothing to cut: an empty pipe stays empty
    throw EFolium(TErrorCode::kFileError, WriteError(ESPIPE));
  }
  if (::ftruncate(FHandle, static_cast<off_t>(size)) != 0) throw EFolium(TErrorCode::kFileError, WriteError(errno));
  // ftruncate leaves the offset alone: a position of 100 in a file cut to 40 moves to 40, so the
  // next write leaves no gap.
  if (FPosition > size) Seek(size, TSeekOrigin::soBeginning);
}

}  // namespace folium
