#pragma once
// Byte streams: where generated files go and where pictures and fonts are read from.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <folium/export.h>

namespace folium {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class FOLIUM_API TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream();

  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes count bytes; returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position; returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t GetSize();
  // Truncates or extends the stream; the position is kept unless it lies past the new end.
  virtual void SetSize(int64_t size) = 0;

  int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

  // Whole reads and writes: throw "Stream read error" / "Stream write error" when short.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  void WriteString(std::string_view bytes) { WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); }
  // Everything from the current position to the end.
  std::string ReadRest();
  // Copies count bytes (all of the source from its start when count is 0); returns the count copied.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream held in memory; Data() gives its bytes.
class FOLIUM_API TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string data) : FData(std::move(data)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t size) override;

  const std::string& Data() const noexcept { return FData; }
  void Clear() noexcept { FData.clear(); FPosition = 0; }
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

 private:
  std::string FData;
  int64_t FPosition = 0;
};

// An in-memory stream of 8-bit text; DataString() is its content.
class FOLIUM_API TStringStream : public TMemoryStream {
 public:
  TStringStream() = default;
  explicit TStringStream(std::string data) : TMemoryStream(std::move(data)) {}
  const std::string& DataString() const noexcept { return Data(); }
};

enum class TFileMode { fmCreate, fmOpenRead, fmOpenWrite, fmOpenReadWrite };

// A file on disk, buffered. Failures to open throw naming the file and the system's reason.
// A file that is not a regular one (a pipe, a terminal, a character device)
// is written in order: the position can be asked but not moved, and its size
// is what has been written.
class FOLIUM_API TFileStream : public TStream {
 public:
  TFileStream(const std::string& fileName, TFileMode mode);
  ~TFileStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override;
  void SetSize(int64_t size) override;

  // Writes buffered bytes to the file; throws "Stream write error" on failure,
  // followed by the file's name and the system's reason.
  void Flush();
  // Flushes and makes the bytes durable (fsync); throws on failure.
  void Sync();
  const std::string& FileName() const noexcept { return FFileName; }

 private:
  std::string WriteError(int error) const;

  std::string FFileName;
  int FHandle = -1;
  std::string FBuffer;  // pending writes, not yet in the file
  int64_t FPosition = 0;  // logical position, buffered bytes included
  bool FSequential = false;  // not a regular file: no seeking, no size to set
};

}  // namespace folium
