// A file stream that reads and writes through a buffer of its own, so that readers taking a few
// bytes at a time (record headers, sector numbers) make one system call per buffer, not per read.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/stream.h"
#include "rtl/strings.h"

namespace rtl {

// Open modes as the document readers pass them: read-only with sharing (0x30) and create with
// write access (0xFF01). Any mode whose high byte is 0xFF creates or replaces the file; any other
// opens it read-only, or for reading and writing when its low bits are 1 or 2.
inline constexpr uint16_t fmOpenReadShared = 0x30;
inline constexpr uint16_t fmCreateWrite = 0xFF01;

class TBufferedFileStream : public TStream {
 public:
  static constexpr int32_t DefaultBufferSize = 32768;

  TBufferedFileStream(const String& fileName, uint16_t mode, int32_t bufferSize = DefaultBufferSize);
  // Writes what is still buffered; a failure there is lost, as a destructor cannot report it
  // (call FlushBuffer first to see it).
  ~TBufferedFileStream() override;
  TBufferedFileStream(const TBufferedFileStream&) = delete;
  TBufferedFileStream& operator=(const TBufferedFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;
  // Writes the buffered bytes to the file; raises EWriteError when they cannot all be written.
  void FlushBuffer();
  const String& FileName() const { return FFile.FileName(); }

 private:
  void DropBuffer();

  TFileStream FFile;
  std::vector<uint8_t> FBuffer;
  int64_t FBufStart = 0;   // file position of FBuffer[0]
  int64_t FBufLen = 0;     // valid (read) or pending (written) bytes
  bool FDirty = false;     // the buffer holds bytes to write
  int64_t FPos = 0;        // the stream's position
  int64_t FFilePos = -1;   // where the file's own position stands, -1 unknown
};

}  // namespace rtl

namespace qv {
using rtl::TBufferedFileStream;
}  // namespace qv
