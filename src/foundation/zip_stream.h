// Whole-array zlib compression and inflation through one replaceable implementation, and a
// read-only stream that inflates from a source stream.
#pragma once

#include <cstdint>

#include <zlib.h>

#include "foundation/foundation_unit.h"
#include "rtl/refcount.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

// What THtZIP forwards to. Dest is written, Src only read.
class IHtZipImplementation : public TRefCounted {
 public:
  // Dest becomes the zlib stream of Src.
  virtual void Compress(const TBytes& Src, TBytes& Dest, bool BestSpeed) = 0;
  // Inflates the zlib stream Src into Dest, whose length the caller has set to the
  // inflated size; Dest keeps that length. Returns the zlib result code.
  virtual int32_t Decompress(const TBytes& Src, TBytes& Dest) = 0;
  // Dest becomes the zlib stream of Src at level 1 (BestSpeed) or 9.
  virtual void ZCompress(const TBytes& Src, TBytes& Dest, bool BestSpeed) = 0;
  // Inflates Src without knowing the inflated size; Dest becomes the inflated bytes.
  virtual void ZDecompress(const TBytes& Src, TBytes& Dest) = 0;
};

// Class procedures forwarding to the one registered implementation.
class THtZIP {
 public:
  THtZIP() = delete;
  static void Compress(const TBytes& Src, TBytes& Dest, bool BestSpeed);
  static int32_t Decompress(const TBytes& Src, TBytes& Dest);
  static void ZCompress(const TBytes& Src, TBytes& Dest, bool BestSpeed);
  static void ZDecompress(const TBytes& Src, TBytes& Dest);
  // Makes AImplementation the one implementation, releasing the previous one.
  static void RegisterImplementation(TRef<IHtZipImplementation> AImplementation);

  // Upper bound of the bytes that inflation of unknown size may produce; more raises
  // EZDecompressionError, so a decompression bomb fails cleanly. Default 1 GiB.
  static constexpr int64_t DefaultMaxInflateSize = int64_t(1) << 30;
  static int64_t MaxInflateSize();
  static void SetMaxInflateSize(int64_t AValue);

 private:
  friend void InitFoundationUnit();
  static void InstallDefault(TRef<IHtZipImplementation> AImplementation);
  static TRef<IHtZipImplementation>& Slot();
  static IHtZipImplementation& Current();
};

// The implementation over zlib that the unit start registers.
class TDefZipImplementation : public IHtZipImplementation {
 public:
  void Compress(const TBytes& Src, TBytes& Dest, bool BestSpeed) override;
  int32_t Decompress(const TBytes& Src, TBytes& Dest) override;
  void ZCompress(const TBytes& Src, TBytes& Dest, bool BestSpeed) override;
  void ZDecompress(const TBytes& Src, TBytes& Dest) override;
};

// Inflates from a source stream on demand. Truncated input ends the data quietly (a short
// read); corrupt input raises EZDecompressionError with zlib's message. After the end of
// the compressed data the source is left positioned right behind it.
class TFixedZDecompressionStream : public TStream {
 public:
  // WindowBits follows zlib: 15 for zlib format, negative for raw deflate, above 15 for gzip.
  explicit TFixedZDecompressionStream(TStream* source, int32_t WindowBits = 15, bool OwnsStream = false);
  ~TFixedZDecompressionStream() override;
  TFixedZDecompressionStream(const TFixedZDecompressionStream&) = delete;
  TFixedZDecompressionStream& operator=(const TFixedZDecompressionStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int32_t Read(TBytes& Buffer, int32_t Offset, int32_t Count);
  // Always raises "Invalid ZStream operation!".
  int64_t Write(const void* buffer, int64_t count) override;
  int32_t Write(const TBytes& Buffer, int32_t Offset, int32_t Count);
  // Returns the number of bytes inflated so far.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Inflated size, computed once by inflating everything, then cached.
  int64_t Size() override;

 private:
  static constexpr uint32_t BufferSize = 65536;
  void ResetInflate();

  bool FOwnsStream;
  TStream* FSource;
  int64_t FStreamStartPos;
  int64_t FStreamPos;
  z_stream FZStream{};
  uint8_t FBuffer[BufferSize];
  int64_t FSize = -1;
};

}  // namespace qv
