// A reader of zip archives over a stream: the central directory (found from the end of the
// archive, past trailing bytes; ZIP64 records), and the bytes of stored and deflated entries.
// Entry names are keys to look up, never paths on this machine.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace rtl {

// A damaged or unsupported archive; the message names what was wrong.
RTL_DECLARE_EXCEPTION(EZipException, Exception)

struct TZipHeader {
  uint16_t Flag = 0;
  uint16_t CompressionMethod = 0;  // 0 stored, 8 deflated
  uint32_t CRC32 = 0;
  uint64_t CompressedSize = 0;
  uint64_t UncompressedSize = 0;
  uint64_t LocalHeaderOffset = 0;  // in the archive, before any bias of prepended bytes
  String FileName;
};

enum TZipMode : uint8_t { zmClosed, zmRead };

class TZipFile {
 public:
  // The largest entry Read inflates; larger entries raise EZipException. 1 GiB, as the
  // whole-array inflation of the foundation layer allows.
  static constexpr int64_t DefaultMaxEntrySize = int64_t(1) << 30;

  TZipFile() = default;
  TZipFile(const TZipFile&) = delete;
  TZipFile& operator=(const TZipFile&) = delete;

  // Reads the central directory of the archive in Stream, which the caller keeps alive and
  // unchanged until Close. Raises EZipException for what is no readable archive.
  void Open(TStream* Stream, TZipMode Mode = zmRead);
  void Close();
  TZipMode Mode() const { return FMode; }

  int32_t FileCount() const { return int32_t(FEntries.size()); }
  const String& FileName(int32_t Index) const;
  const TZipHeader& FileInfo(int32_t Index) const;
  // The index of the entry named Name (the first in directory order), -1 when none; with
  // IgnoreCase the names compare with ASCII letters folded.
  int32_t IndexOf(const String& Name, bool IgnoreCase = false) const;
  // The entry's bytes, exactly its uncompressed size. Raises EZipException for an index out of
  // range, an unknown method, data outside the archive or corrupt deflate data.
  void Read(int32_t Index, TBytes& Bytes);
  void Read(const String& Name, TBytes& Bytes);

  int64_t MaxEntrySize() const { return FMaxEntrySize; }
  void SetMaxEntrySize(int64_t Value) { FMaxEntrySize = Value; }

 private:
  TStream* FStream = nullptr;
  TZipMode FMode = zmClosed;
  std::vector<TZipHeader> FEntries;
  int64_t FStreamSize = 0;
  int64_t FBias = 0;  // bytes before the archive's own first byte (a prepended stub)
  int64_t FMaxEntrySize = DefaultMaxEntrySize;
};

}  // namespace rtl

namespace qv {
using rtl::EZipException;
using rtl::TZipFile;
}  // namespace qv
