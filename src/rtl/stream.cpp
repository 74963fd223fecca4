/*
 * Implements seekable byte streams over growable memory, borrowed memory and a POSIX file
 * descriptor, plus the helpers they inherit. Helpers such as CopyFrom and ReadRemaining reach the
 * data through the virtual Read, Write, Seek and Size, so they work on whichever stream they are
 * given. Memory and pointer streams keep their own position, which may lie past the end, while the
 * file stream leaves its position to the kernel. Read and Write may return short counts;
 * ReadBuffer and WriteBuffer turn those into exceptions.
 */
#include "rtl/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "rtl/exceptions.h"
#include "rtl/files.h"

namespace rtl {

namespace {

// No memory stream grows beyond this; a larger size can only come from a corrupt offset or
// length, and asking the allocator for it would end the process instead of raising.
constexpr int64_t kMaxMemoryStreamSize = int64_t(1) << 40;
constexpr int64_t kCopyChunk = 64 * 1024;

// The position a seek asks for, or EStreamError when it lies before the start or overflows.
int64_t SeekTarget(int64_t offset, TSeekOrigin origin, int64_t pos, int64_t size) {
  int64_t base = 0;
  switch (origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = pos; break;
    case soEnd: base = size; break;
    default: throw EStreamError("Invalid seek origin");
  }
  int64_t target;
  // Checked addition, since signed overflow would be undefined behaviour. There is no upper limit
  // here: with position 100, an offset of -150 from soCurrent gives -50 and raises, while +5000 is
  // accepted whatever the size.
  if (__builtin_add_overflow(base, offset, &target)) throw EStreamError("Invalid stream position");
  if (target < 0) throw EStreamError("Invalid stream position");
  return target;
}

String SysErrorText(int err) { return UTF8ToUTF16(std::strerror(err)); }

}  // namespace

// ---------------------------------------------------------------------------------------
// TStream

int64_t TStream::Size() {
  // Measures by moving to the end, so the old position is noted first and restored last.
  int64_t pos = Seek(0, soCurrent);
  int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(int64_t newSize) { throw EStreamError("Stream does not support changing its size"); }

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count < 0) throw EReadError("Stream read error");
  if (count == 0) return;
  // On a short read the bytes obtained are already in the buffer and the position has moved past
  // them.
  if (Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0) throw EWriteError("Stream write error");
  if (count == 0) return;
  if (Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of zero or less means the whole source from its start; otherwise copying begins at the
  // source's current position.
  if (count <= 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  int64_t result = count;
  // Small copies get a buffer of just their size. 150,000 bytes go as 65,536, 65,536 and 18,928;
  // if the source runs out early, ReadBuffer raises and the chunks already written stay in this
  // stream.
  TBytes buf(size_t(std::min(count, kCopyChunk)));
  while (count > 0) {
    int64_t n = std::min(count, kCopyChunk);
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    count -= n;
  }
  return result;
}

TBytes TStream::ReadRemaining() {
  int64_t pos = Position();
  int64_t size = Size();
  TBytes out;
  if (size <= pos) return out;
  int64_t left = size - pos;
  // Read in chunks so a size that overstates the data never sizes one huge allocation.
  while (left > 0) {
    size_t old = out.size();
    int64_t want = std::min(left, int64_t(16) << 20);
    out.resize(old + size_t(want));
    int64_t got = Read(out.data() + old, want);
    if (got < 0) got = 0;
    // Drops the part of the chunk that Read did not fill, so the result holds only bytes really
    // read; a short chunk then ends the loop.
    out.resize(old + size_t(got));
    if (got < want) break;
    left -= got;
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// TMemoryStream

namespace {

// The vector's size serves as the capacity here, so it may exceed the stream's logical size, which
// the caller updates itself.
void GrowCapacity(TBytes& data, int64_t needed) {
  if (needed > kMaxMemoryStreamSize) throw EOutOfMemory("Out of memory while expanding memory stream");
  if (int64_t(data.size()) >= needed) return;
  int64_t cap = int64_t(data.size());
  // Growing by half keeps repeated small writes cheap. From 1000 bytes, needing 1001 gives 1500
  // and needing 5000 gives 5000; an empty vector starts with at least 256. Capping at the limit
  // cannot go below needed, which was checked above.
  int64_t next = std::max<int64_t>({needed, cap + cap / 2, 256});
  next = std::min(next, kMaxMemoryStreamSize);
  try {
    data.resize(size_t(next));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory while expanding memory stream");
  } catch (const std::length_error&) {
    throw EOutOfMemory("Out of memory while expanding memory stream");
  }
}

}  // namespace

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPos >= FSize) return 0;
  int64_t n = std::min(count, FSize - FPos);
  std::memcpy(buffer, FData.data() + FPos, size_t(n));
  FPos += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  int64_t end;
  // A seek may have put FPos anywhere up to the largest int64_t, so the end is computed with an
  // overflow check.
  if (__builtin_add_overflow(FPos, count, &end)) throw EOutOfMemory("Out of memory while expanding memory stream");
  // Overwriting inside the data leaves the size alone. With FSize 10 and FPos 15, writing 4 bytes
  // zeroes bytes 10 to 14 and makes the size 19.
  if (end > FSize) {
    GrowCapacity(FData, end);
    // Bytes between the old end and a position sought past it read as zero, even when the
    // capacity still holds data from before a shrink.
    if (FPos > FSize) std::memset(FData.data() + FSize, 0, size_t(FPos - FSize));
    FSize = end;
  }
  std::memcpy(FData.data() + FPos, buffer, size_t(count));
  FPos = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  FPos = SeekTarget(offset, origin, FPos, FSize);
  return FPos;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  if (newSize > FSize) {
    GrowCapacity(FData, newSize);
    std::memset(FData.data() + FSize, 0, size_t(newSize - FSize));
  }
  // Shrinking keeps the memory for reuse; only the logical size drops, and a position beyond it is
  // pulled back to the new end.
  FSize = newSize;
  if (FPos > FSize) FPos = FSize;
}

void TMemoryStream::Clear() {
  // Swapping with an empty temporary releases the memory, which clear() on the vector would keep.
  TBytes().swap(FData);
  FSize = 0;
  FPos = 0;
}

void TMemoryStream::LoadFromStream(TStream& s) {
  s.SetPosition(0);
  int64_t count = s.Size();
  // Sizing comes first so that FData has room for the direct read below.
  SetSize(count);
  FPos = 0;
  if (count > 0) s.ReadBuffer(FData.data(), count);
}

void TMemoryStream::LoadFromFile(const String& fileName) {
  const TBytes bytes = ReadAllBytes(fileName);
  SetSize(int64_t(bytes.size()));
  FPos = 0;
  if (!bytes.empty()) std::memcpy(FData.data(), bytes.data(), bytes.size());
}

void TMemoryStream::SaveToStream(TStream& s) {
  // Writes the whole contents whatever FPos is, and leaves FPos unchanged.
  if (FSize > 0) s.WriteBuffer(FData.data(), FSize);
}

void TMemoryStream::SaveToFile(const String& fileName) {
  TFileStream f(fileName, fmCreate);
  SaveToStream(f);
}

// ---------------------------------------------------------------------------------------
// TBytesStream

TBytesStream::TBytesStream(TBytes bytes) {
  // The size must be taken before the move empties the argument.
  FSize = int64_t(bytes.size());
  FData = std::move(bytes);
}

// FData can be longer than the contents, so only the first FSize bytes are copied.
TBytes TBytesStream::Bytes() const { return TBytes(FData.begin(), FData.begin() + FSize); }

// ---------------------------------------------------------------------------------------
// TPointerStream

int64_t TPointerStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FData == nullptr || FPos >= FSize) return 0;
  int64_t n = std::min(count, FSize - FPos);
  std::memcpy(buffer, FData + FPos, size_t(n));
  FPos += n;
  return n;
}

int64_t TPointerStream::Write(const void* buffer, int64_t count) {
  throw EWriteError("Cannot write to a read-only stream");
}

int64_t TPointerStream::Seek(int64_t offset, TSeekOrigin origin) {
  // A negative size counts as zero for seeks from the end.
  FPos = SeekTarget(offset, origin, FPos, std::max<int64_t>(FSize, 0));
  return FPos;
}

// ---------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const String& fileName, TFileMode mode) : FFileName(fileName) {
  std::string path = ToSysPath(fileName);
  int flags = O_CLOEXEC;
  switch (mode) {
    case fmOpenRead: flags |= O_RDONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    case fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  // Always throws. The error number comes in as an argument, so building the message cannot
  // disturb it through errno.
  auto fail = [&](int err) {
    String msg = (mode == fmCreate ? u"Cannot create file \"" : u"Cannot open file \"") + fileName + u"\". " +
                 SysErrorText(err);
    if (mode == fmCreate) throw EFCreateError(msg);
    throw EFOpenError(msg);
  };
  if (path.empty()) fail(ENOENT);
  do {
    FHandle = ::open(path.c_str(), flags, 0666);
  } while (FHandle < 0 && errno == EINTR);
  if (FHandle < 0) fail(errno);
  // A folder opens read-only on this system but is no file to read.
  struct stat st;
  if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(FHandle);
    // The destructor does not run when a constructor throws, so the descriptor has to be closed
    // here.
    FHandle = -1;
    fail(EISDIR);
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  auto* p = static_cast<uint8_t*>(buffer);
  int64_t got = 0;
  while (got < count) {
    // One call asks for at most 1 GiB; the loop gathers larger requests and continues after
    // partial reads.
    size_t want = size_t(std::min<int64_t>(count - got, int64_t(1) << 30));
    ssize_t n = ::read(FHandle, p + got, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      // An error after some bytes is reported as the short count; with none it must not
      // look like the end of the file.
      if (got > 0) break;
      throw EReadError(u"Stream read error: " + SysErrorText(errno));
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  auto* p = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    size_t want = size_t(std::min<int64_t>(count - done, int64_t(1) << 30));
    ssize_t n = ::write(FHandle, p + done, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Unlike Read, an error here never raises, even when nothing was written; WriteBuffer
      // reports the short count.
      break;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  if (origin == soBeginning && offset < 0) throw EStreamError("Invalid stream position");
  off_t r = ::lseek(FHandle, off_t(offset), whence);
  if (r < 0) throw EStreamError(u"Invalid stream position: " + SysErrorText(errno));
  return int64_t(r);
}

int64_t TFileStream::Size() {
  // Asks the system directly, so the position is not moved as in the base version.
  struct stat st;
  if (::fstat(FHandle, &st) != 0) throw EStreamError(u"Cannot get file size: " + SysErrorText(errno));
  return int64_t(st.st_size);
}

void TFileStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  int64_t pos = Position();
  if (::ftruncate(FHandle, off_t(newSize)) != 0) throw EStreamError(u"Cannot set file size: " + SysErrorText(errno));
  // ftruncate leaves the file offset where it was. After cutting to 40 bytes from position 100,
  // the next write would otherwise leave a gap of zeros.
  if (pos > newSize) Seek(newSize, soBeginning);
}

}  // namespace rtl
