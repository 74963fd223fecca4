/*
 * Reads and writes share one buffer, which holds either bytes read ahead or bytes waiting to be
 * written; FDirty tells which. Seek moves only the logical position FPos, and the file itself is
 * repositioned when the buffer is next filled or flushed, if FFilePos differs. Changing between
 * reading and writing empties the buffer first.
 */
#include "rtl/buffered_file_stream.h"

#include <algorithm>
#include <cstring>

#include "rtl/exceptions.h"

namespace rtl {

namespace {

TFileMode FileModeOf(uint16_t mode) {
  // Tested first, since 0xFF01 also has a low bit set and would otherwise open as read-write.
  if ((mode & 0xFF00) == 0xFF00) return fmCreate;
  return (mode & 3) != 0 ? fmOpenReadWrite : fmOpenRead;
}

}  // namespace

// The minimum of 16 keeps a zero or negative size from producing a buffer in which Write could
// make no progress.
TBufferedFileStream::TBufferedFileStream(const String& fileName, uint16_t mode, int32_t bufferSize)
    : FFile(fileName, FileModeOf(mode)), FBuffer(size_t(std::max<int32_t>(bufferSize, 16))) {}

TBufferedFileStream::~TBufferedFileStream() {
  try {
    FlushBuffer();
  } catch (...) {
  }
}

void TBufferedFileStream::FlushBuffer() {
  if (!FDirty) return;
  // Cleared before writing, so bytes that fail to be written are dropped and not tried again by
  // the destructor.
  FDirty = false;
  const int64_t len = FBufLen;
  FBufLen = 0;
  if (FFilePos != FBufStart) FFile.Seek(FBufStart, soBeginning);
  // Stays unknown if the write throws or falls short, which forces a seek next time.
  FFilePos = -1;
  if (FFile.Write(FBuffer.data(), len) != len) throw EWriteError("Stream write error");
  FFilePos = FBufStart + len;
}

void TBufferedFileStream::DropBuffer() {
  FlushBuffer();
  FBufLen = 0;
}

int64_t TBufferedFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (FDirty) DropBuffer();
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    if (FPos >= FBufStart && FPos < FBufStart + FBufLen) {
      const int64_t n = std::min(count - done, FBufStart + FBufLen - FPos);
      std::memcpy(out + done, FBuffer.data() + (FPos - FBufStart), size_t(n));
      done += n;
      FPos += n;
      continue;
    }
    if (FFilePos != FPos) FFile.Seek(FPos, soBeginning);
    FFilePos = -1;
    const int64_t rest = count - done;
    if (rest >= int64_t(FBuffer.size())) {
      // A large read goes straight into the caller's memory.
      FBufLen = 0;
      // Read once only, so a short count goes back to the caller.
      const int64_t n = FFile.Read(out + done, rest);
      FFilePos = FPos + n;
      done += n;
      FPos += n;
      break;
    }
    const int64_t n = FFile.Read(FBuffer.data(), int64_t(FBuffer.size()));
    FBufStart = FPos;
    FBufLen = n;
    FFilePos = FPos + n;
    if (n <= 0) break;
  }
  return done;
}

int64_t TBufferedFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Only a write that continues the pending bytes joins them; after a seek elsewhere the old run
  // is flushed and a new one starts at FPos.
  if (!FDirty || FPos != FBufStart + FBufLen) {
    DropBuffer();
    FBufStart = FPos;
    FDirty = true;
  }
  const auto* in = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const int64_t room = int64_t(FBuffer.size()) - FBufLen;
    const int64_t n = std::min(room, count - done);
    std::memcpy(FBuffer.data() + FBufLen, in + done, size_t(n));
    FBufLen += n;
    done += n;
    FPos += n;
    if (FBufLen == int64_t(FBuffer.size())) {
      // A full buffer is flushed at once and an empty run begins. With 32768 bytes of buffer, a
      // fresh write of 40000 leaves 7232 pending.
      FlushBuffer();
      FBufStart = FPos;
      FDirty = true;
    }
  }
  return done;
}

int64_t TBufferedFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t target = offset;
  if (origin == soCurrent) target = FPos + offset;
  if (origin == soEnd) target = Size() + offset;
  if (target < 0) throw EStreamError("Invalid stream position");
  // There is no upper limit: a position past the end is accepted.
  FPos = target;
  return FPos;
}

int64_t TBufferedFileStream::Size() {
  // Pending bytes may extend the file, so they must be written before its size is asked; seeking
  // from the end relies on this too.
  FlushBuffer();
  return FFile.Size();
}

void TBufferedFileStream::SetSize(int64_t newSize) {
  // Buffered bytes could lie beyond the new end, so none are kept.
  DropBuffer();
  FFile.SetSize(newSize);
  FFilePos = -1;
  if (FPos > newSize) FPos = newSize;
}

}  // namespace rtl
