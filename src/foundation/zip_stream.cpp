/*
 * Compresses and inflates zlib data, either as whole arrays or through a stream that inflates
 * while it is read. The static calls of THtZIP go through Current, which runs the unit start and
 * then hands the work to the implementation held in Slot. For arrays, Decompress fills a buffer of
 * known size, while ZDecompress grows its result block by block up to a process-wide limit. The
 * stream keeps its own record of the source position and uses zlib's total_out as its read
 * position, so going back means inflating again from the start.
 */
#include "foundation/zip_stream.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "rtl/exceptions.h"

namespace qv {

namespace {

const char16_t* const SInvalidZStreamOperation = u"Invalid ZStream operation!";

// Prefers the detailed message zlib left in the stream; without a stream or a message it falls
// back to zlib's general text for the code.
String ZMessage(const z_stream* zs, int code) {
  const char* msg = (zs && zs->msg) ? zs->msg : zError(code);
  return rtl::UTF8ToUTF16(msg ? msg : "zlib error");
}

[[noreturn]] void RaiseDecompression(const z_stream* zs, int code) {
  throw rtl::EZDecompressionError(ZMessage(zs, code));
}

// The whole-array compression of zlib into a buffer of the library's bound size.
void CompressTo(const TBytes& Src, TBytes& Dest, int level) {
  uLong bound = compressBound(uLong(Src.size()));
  // The result is built apart and moved into Dest last, so a failure leaves Dest as it was.
  TBytes out(bound);
  uLongf len = bound;
  int ret = compress2(out.data(), &len, Src.data(), uLong(Src.size()), level);
  if (ret != Z_OK) throw rtl::EZCompressionError(ZMessage(nullptr, ret));
  out.resize(len);
  Dest = std::move(out);
}

// Relaxed order is enough for this value, as no other data is published through it.
std::atomic<int64_t> GMaxInflateSize{THtZIP::DefaultMaxInflateSize};

}  // namespace

// ---------------------------------------------------------------------------------------
// THtZIP

TRef<IHtZipImplementation>& THtZIP::Slot() {
  static TRef<IHtZipImplementation> slot;
  return slot;
}

// Does not run InitFoundationUnit, unlike RegisterImplementation, so that the unit start can call
// it without entering itself again.
void THtZIP::InstallDefault(TRef<IHtZipImplementation> AImplementation) { Slot() = std::move(AImplementation); }

IHtZipImplementation& THtZIP::Current() {
  InitFoundationUnit();
  IHtZipImplementation* impl = Slot().get();
  if (!impl) throw rtl::Exception(u"No zip implementation registered");
  return *impl;
}

void THtZIP::RegisterImplementation(TRef<IHtZipImplementation> AImplementation) {
  // The unit start comes first, so that the default it registers is replaced by AImplementation
  // and not the other way round.
  InitFoundationUnit();
  Slot() = std::move(AImplementation);
}

void THtZIP::Compress(const TBytes& Src, TBytes& Dest, bool BestSpeed) { Current().Compress(Src, Dest, BestSpeed); }
int32_t THtZIP::Decompress(const TBytes& Src, TBytes& Dest) { return Current().Decompress(Src, Dest); }
void THtZIP::ZCompress(const TBytes& Src, TBytes& Dest, bool BestSpeed) { Current().ZCompress(Src, Dest, BestSpeed); }
void THtZIP::ZDecompress(const TBytes& Src, TBytes& Dest) { Current().ZDecompress(Src, Dest); }

int64_t THtZIP::MaxInflateSize() { return GMaxInflateSize.load(std::memory_order_relaxed); }
void THtZIP::SetMaxInflateSize(int64_t AValue) { GMaxInflateSize.store(std::max<int64_t>(AValue, 0), std::memory_order_relaxed); }

// ---------------------------------------------------------------------------------------
// TDefZipImplementation

void TDefZipImplementation::Compress(const TBytes& Src, TBytes& Dest, bool) { CompressTo(Src, Dest, Z_DEFAULT_COMPRESSION); }

// Only this method heeds BestSpeed; Compress uses zlib's default level whichever way the flag is
// set.
void TDefZipImplementation::ZCompress(const TBytes& Src, TBytes& Dest, bool BestSpeed) {
  CompressTo(Src, Dest, BestSpeed ? Z_BEST_SPEED : Z_BEST_COMPRESSION);
}

int32_t TDefZipImplementation::Decompress(const TBytes& Src, TBytes& Dest) {
  // One pass of inflate over the whole input into the caller's presized buffer. Data that
  // is corrupt, ends early or inflates to more than the caller expects raises; bytes of
  // Dest past the inflated length keep what they held.
  z_stream zs{};
  int ret = inflateInit(&zs);
  if (ret != Z_OK) RaiseDecompression(&zs, ret);
  const uint8_t* in = Src.data();
  size_t inLeft = Src.size();
  uint8_t* out = Dest.data();
  size_t outLeft = Dest.size();
  uint8_t none = 0;
  zs.next_out = &none;  // zlib refuses a null output pointer even for zero room
  // The counters of z_stream are of type uInt, so input and room are handed over in pieces of at
  // most UINT_MAX bytes, each refilled when the last one is used up.
  for (;;) {
    if (zs.avail_in == 0 && inLeft) {
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = uInt(std::min<size_t>(inLeft, UINT_MAX));
      in += zs.avail_in;
      inLeft -= zs.avail_in;
    }
    if (zs.avail_out == 0 && outLeft) {
      zs.next_out = out;
      zs.avail_out = uInt(std::min<size_t>(outLeft, UINT_MAX));
      out += zs.avail_out;
      outLeft -= zs.avail_out;
    }
    ret = inflate(&zs, Z_NO_FLUSH);
    if (ret == Z_STREAM_END) break;
    // Z_OK means that zlib made progress. Once it can make none, for lack of input or room, it
    // answers Z_BUF_ERROR and the loop ends.
    if (ret == Z_OK) continue;
    String msg;
    // A stream of 10 bytes inflated into a Dest of 8 fills the 8 and then finds no room left,
    // which ends here.
    if (ret == Z_BUF_ERROR && zs.avail_out == 0 && outLeft == 0)
      msg = u"Inflated data is larger than expected";
    else if (ret == Z_BUF_ERROR)
      msg = u"Unexpected end of compressed data";
    else if (ret == Z_NEED_DICT)
      msg = ZMessage(nullptr, ret);
    else
      msg = ZMessage(&zs, ret);
    // The stream state is released by hand before the throw, since z_stream has no destructor to
    // do it.
    inflateEnd(&zs);
    throw rtl::EZDecompressionError(msg);
  }
  inflateEnd(&zs);
  return Z_OK;
}

void TDefZipImplementation::ZDecompress(const TBytes& Src, TBytes& Dest) {
  // The same results as reading a TFixedZDecompressionStream over Src in 1 MB blocks:
  // truncated input ends the data quietly, corrupt input raises, bytes after the end of the
  // compressed data are left alone. The input is already in memory, so zlib reads it in
  // place and writes each block straight into the tail of Dest.
  constexpr int64_t BlockSize = 1048576;
  const int64_t limit = THtZIP::MaxInflateSize();
  // Dest is emptied before Src is read, so the two must be different arrays.
  Dest.clear();
  // Room for a typical ratio up front spares most of the regrowth copies; the vector still
  // grows geometrically beyond it.
  Dest.reserve(size_t(std::clamp<int64_t>(int64_t(Src.size()) * 4, BlockSize, limit + 1)));
  z_stream zs{};
  int ret = inflateInit(&zs);
  if (ret != Z_OK) RaiseDecompression(&zs, ret);
  const uint8_t* in = Src.data();
  size_t inLeft = Src.size();
  String error;
  for (;;) {
    size_t old = Dest.size();
    int64_t want = BlockSize;
    // With a limit of 1500000 the second block asks for 1500000 - 1048576 + 1 = 451425 bytes. Data
    // of exactly 1500000 bytes leaves that block one short and is accepted; one byte more fills it
    // and raises.
    if (int64_t(old) + want > limit) want = limit - int64_t(old) + 1;  // one byte past the limit tells
    Dest.resize(old + size_t(want));
    // Set anew for each block, because the resize may have moved the array.
    zs.next_out = Dest.data() + old;
    zs.avail_out = uInt(want);
    ret = Z_OK;
    while (zs.avail_out > 0) {
      if (zs.avail_in == 0) {
        if (!inLeft) break;  // truncated input: the data ends here
        zs.next_in = const_cast<Bytef*>(in);
        zs.avail_in = uInt(std::min<size_t>(inLeft, UINT_MAX));
        in += zs.avail_in;
        inLeft -= zs.avail_in;
      }
      ret = inflate(&zs, Z_NO_FLUSH);
      if (ret != Z_OK) break;
    }
    // Cuts off the part of the block that zlib did not write.
    Dest.resize(old + size_t(want) - zs.avail_out);
    if (ret == Z_NEED_DICT) {
      error = ZMessage(nullptr, ret);
    } else if (ret < 0 && ret != Z_BUF_ERROR) {
      // Z_BUF_ERROR is left out because it only says that no progress was possible, which here
      // counts as the end of truncated input.
      error = ZMessage(&zs, ret);
    } else if (int64_t(Dest.size()) > limit) {
      error = u"Inflated data exceeds the size limit";
    }
    // A block that is not full marks the end of the data. If the data ends exactly with a block,
    // one more round adds nothing and stops here.
    if (!error.empty() || int64_t(Dest.size() - old) < want) break;
  }
  inflateEnd(&zs);
  if (!error.empty()) {
    // No partly inflated bytes are left to the caller on an error.
    Dest.clear();
    Dest.shrink_to_fit();
    throw rtl::EZDecompressionError(error);
  }
}

// ---------------------------------------------------------------------------------------
// TFixedZDecompressionStream

TFixedZDecompressionStream::TFixedZDecompressionStream(TStream* source, int32_t WindowBits, bool OwnsStream)
    : FOwnsStream(OwnsStream), FSource(source) {
  // Inflation starts where the source stands now, not at its beginning, and ResetInflate returns
  // to this place.
  FStreamStartPos = FSource->Position();
  FStreamPos = FStreamStartPos;
  int ret = inflateInit2(&FZStream, WindowBits);
  if (ret != Z_OK) {
    String msg = ZMessage(&FZStream, ret);
    // The destructor does not run when a constructor throws, so an owned source has to be freed
    // here.
    if (FOwnsStream) delete FSource;
    throw rtl::EZDecompressionError(msg);
  }
}

TFixedZDecompressionStream::~TFixedZDecompressionStream() {
  inflateEnd(&FZStream);
  if (FOwnsStream) delete FSource;
}

int64_t TFixedZDecompressionStream::Read(void* buffer, int64_t count) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int64_t left = count;
  int status = Z_OK;
  while (left > 0) {
    if (status == Z_STREAM_END || status == Z_BUF_ERROR) break;
    if (FZStream.avail_in == 0) {
      // Others may have moved the source between two reads, so it is put back to where this stream
      // stopped.
      if (FSource->Position() != FStreamPos) FSource->Seek(FStreamPos, rtl::soBeginning);
      int64_t n = FSource->Read(FBuffer, BufferSize);
      if (n <= 0) break;  // truncated input: the data ends here
      FStreamPos += n;
      FZStream.next_in = FBuffer;
      FZStream.avail_in = uInt(n);
    }
    uInt room = uInt(std::min<int64_t>(left, UINT_MAX));
    FZStream.next_out = out;
    FZStream.avail_out = room;
    status = inflate(&FZStream, Z_NO_FLUSH);
    uInt produced = room - FZStream.avail_out;
    out += produced;
    left -= produced;
    // A stream that needs a preset dictionary cannot be inflated here: an error, not an end.
    if (status == Z_NEED_DICT) RaiseDecompression(nullptr, status);
    if (status < 0 && status != Z_BUF_ERROR) RaiseDecompression(&FZStream, status);
  }
  // The source is read in blocks and usually runs past the end of the data. If 300 bytes were read
  // and 200 are unused, the position goes back from 300 to 100.
  if (status == Z_STREAM_END && FZStream.avail_in > 0) {
    // Leave the source right behind the compressed data.
    FStreamPos -= FZStream.avail_in;
    FZStream.avail_in = 0;
    FSource->Seek(FStreamPos, rtl::soBeginning);
  }
  // The caller's buffer may be gone after this call, so no pointer to it is kept.
  FZStream.next_out = nullptr;
  FZStream.avail_out = 0;
  return count > 0 ? count - left : 0;
}

int32_t TFixedZDecompressionStream::Read(TBytes& Buffer, int32_t Offset, int32_t Count) {
  // Both values are known not to be negative before they are widened and added, so the sum cannot
  // overflow.
  if (Offset < 0 || Count < 0 || size_t(Offset) + size_t(Count) > Buffer.size())
    throw rtl::EReadError(u"Stream read error");
  return int32_t(Read(Buffer.data() + Offset, Count));
}

int64_t TFixedZDecompressionStream::Write(const void*, int64_t) {
  throw rtl::EZDecompressionError(SInvalidZStreamOperation);
}

int32_t TFixedZDecompressionStream::Write(const TBytes&, int32_t, int32_t) {
  throw rtl::EZDecompressionError(SInvalidZStreamOperation);
}

void TFixedZDecompressionStream::ResetInflate() {
  int ret = inflateReset(&FZStream);
  if (ret != Z_OK) RaiseDecompression(&FZStream, ret);
  // Buffered input belongs to the old position and must go, or inflation would restart in the
  // middle of the data.
  FZStream.avail_in = 0;
  FZStream.next_in = nullptr;
  FSource->Seek(FStreamStartPos, rtl::soBeginning);
  FStreamPos = FStreamStartPos;
}

// Moves by inflating and throwing away. From 500, a seek to 800 inflates 300 bytes, while a seek
// to 200 restarts and inflates 200. Relative seeks go forward only, and from the end only offset 0
// is accepted.
int64_t TFixedZDecompressionStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t here = int64_t(FZStream.total_out);
  int64_t distance = -1;
  if (Origin == rtl::soBeginning && Offset >= 0) {
    if (Offset < here) {
      ResetInflate();
      here = 0;
    }
    distance = Offset - here;
  } else if (Origin == rtl::soCurrent && Offset >= 0) {
    distance = Offset;
  } else if (Origin == rtl::soEnd && Offset == 0) {
    uint8_t buf[8192];
    while (Read(buf, sizeof buf) > 0) {
    }
    return int64_t(FZStream.total_out);
  }
  if (distance < 0) throw rtl::EZDecompressionError(SInvalidZStreamOperation);
  uint8_t buf[8192];
  while (distance > 0) {
    int64_t n = std::min<int64_t>(distance, sizeof buf);
    // A target past the end raises, and the stream is then left at the end of its data.
    if (Read(buf, n) != n) throw rtl::EReadError(u"Stream read error");
    distance -= n;
  }
  return int64_t(FZStream.total_out);
}

int64_t TFixedZDecompressionStream::Size() {
  if (FSize < 0) {
    // A first call at position 300 of 1000 inflates the remaining 700 bytes, then restarts and
    // inflates 300 to return.
    int64_t pos = Seek(0, rtl::soCurrent);
    FSize = Seek(0, rtl::soEnd);
    Seek(pos, rtl::soBeginning);
  }
  return FSize;
}

}  // namespace qv
