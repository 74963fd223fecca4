// Streams of the runtime layer: the abstract TStream and its memory, byte and file forms.
#pragma once

#include <cstdint>
#include <cstdio>

#include "rtl/strings.h"

namespace rtl {

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to count bytes into buffer and returns how many were read (short at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes count bytes and returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position and returns the new one. Seeking past the end is allowed (a later
  // write fills the gap with zero bytes); a position before the start raises EStreamError.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t newSize);

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
  // Read/Write exactly count bytes, or raise EReadError / EWriteError.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source (all of it from its start when count is 0); returns the count.
  int64_t CopyFrom(TStream& source, int64_t count = 0);
  // The bytes from the current position to the end.
  TBytes ReadRemaining();
};

// A growable stream over its own memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }
  void SetSize(int64_t newSize) override;
  void Clear();
  // Direct access to the data (Size() bytes are valid).
  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }
  void LoadFromStream(TStream& s);
  void LoadFromFile(const String& fileName);
  void SaveToStream(TStream& s);
  void SaveToFile(const String& fileName);

 protected:
  TBytes FData;  // capacity grows geometrically; FSize is the logical size
  int64_t FSize = 0;
  int64_t FPos = 0;
};

// A memory stream whose contents are a byte array the caller can take (TBytesStream).
class TBytesStream : public TMemoryStream {
 public:
  TBytesStream() = default;
  explicit TBytesStream(TBytes bytes);
  // The bytes, exactly Size() long.
  TBytes Bytes() const;
};

// A read-only stream over memory owned by someone else.
class TPointerStream : public TStream {
 public:
  TPointerStream(const void* data, int64_t size) : FData(static_cast<const uint8_t*>(data)), FSize(size) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;  // raises EWriteError
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }
  const uint8_t* Memory() const { return FData; }

 private:
  const uint8_t* FData;
  int64_t FSize;
  int64_t FPos = 0;
};

enum TFileMode : uint8_t { fmOpenRead, fmOpenReadWrite, fmCreate };

// A stream over a file. fmOpenRead opens read-only, fmCreate creates or replaces.
// A failed open raises EFOpenError (EFCreateError for fmCreate) naming the file.
class TFileStream : public TStream {
 public:
  TFileStream(const String& fileName, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;
  const String& FileName() const { return FFileName; }

 private:
  String FFileName;
  int FHandle = -1;
};

}  // namespace rtl

namespace qv {
using rtl::TBytesStream;
using rtl::TFileStream;
using rtl::TMemoryStream;
using rtl::TPointerStream;
using rtl::TSeekOrigin;
using rtl::TStream;
}  // namespace qv
