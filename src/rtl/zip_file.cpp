/*
 * Reads zip archives from a seekable stream in two stages. Open searches the end of the stream for
 * the end record, follows the ZIP64 locator if there is one, and turns the central directory into
 * FEntries. Read then takes one entry's header from that list, finds its data through the local
 * header and copies or inflates it. The two share FStream, FStreamSize and FBias, the shift
 * between recorded and real offsets, so Open must succeed before Read can. Sizes and offsets from
 * the archive are checked against the stream before they are used for reading.
 */
#include "rtl/zip_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "rtl/codepage.h"

namespace rtl {

namespace {

// Signatures as U32At yields them, lowest byte first: the bytes 50 4B 03 04 in the stream read as
// 0x04034b50.
constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kEnd64Sig = 0x06064b50;
constexpr uint32_t kLocator64Sig = 0x07064b50;
constexpr int64_t kEndSize = 22;
constexpr int64_t kCentralSize = 46;
constexpr int64_t kLocalSize = 30;
// The most that deflate can inflate one byte into, with room for the block headers.
constexpr int64_t kMaxDeflateRatio = 1032;

// Built byte by byte, so the result depends neither on the machine's byte order nor on the
// alignment of p.
uint16_t U16At(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t U64At(const uint8_t* p) { return uint64_t(U32At(p)) | uint64_t(U32At(p + 4)) << 32; }

[[noreturn]] void Corrupt(const char* what) { throw EZipException(what); }

// Moves the stream's position, so callers pass absolute positions and rely on none left behind. A
// short read counts as a failure.
bool ReadAt(TStream& s, int64_t pos, void* buf, int64_t len) {
  s.Seek(pos, soBeginning);
  return s.Read(buf, len) == len;
}

bool IsValidUTF8(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    size_t invalid;
    const size_t len = UTF8SequenceAt(p + i, n - i, cp, invalid);
    if (!len) return false;
    i += len;
  }
  return true;
}

String EntryName(const uint8_t* p, size_t n, uint16_t flag) {
  // Names flagged as UTF-8, and plain ASCII, read as UTF-8; others in the archive's DOS code
  // page, or Windows-1252 where that is not available.
  if ((flag & 0x800) || IsValidUTF8(p, n)) return DecodeCodePage(p, n, CP_UTF8);
  return DecodeCodePage(p, n, IsCodePageSupported(437) ? 437 : CP_WINDOWS1252);
}

// Folds only A to Z, by adding 32 ('A' 65 becomes 'a' 97); letters beyond ASCII must match
// exactly. Folding keeps the length, which is why differing sizes can be turned down first.
bool SameName(const String& a, const String& b, bool ignoreCase) {
  if (a.size() != b.size()) return false;
  if (!ignoreCase) return a == b;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
    if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

void TZipFile::Open(TStream* Stream, TZipMode Mode) {
  // Closing first means that a failed Open leaves the object closed and empty, not holding the
  // previous archive.
  Close();
  if (!Stream) Corrupt("Zip stream is missing");
  TStream& s = *Stream;
  const int64_t size = s.Size();
  if (size < kEndSize) Corrupt("Invalid Zip File: no end of central directory");

  // The end record lies within the last 64 KiB plus its own size; scan back for its signature
  // and take the first whose comment fits the bytes after it.
  const int64_t tailLen = std::min<int64_t>(size, 0xFFFF + kEndSize);
  // For a stream of 100000 bytes this is the last 65557: the longest comment, 65535, plus the 22
  // bytes of the record.
  std::vector<uint8_t> tail(static_cast<size_t>(tailLen));
  if (!ReadAt(s, size - tailLen, tail.data(), tailLen)) Corrupt("Invalid Zip File: cannot read its end");
  int64_t endAt = -1;
  // Starts where a whole 22-byte record still fits, so the fixed fields read below stay inside
  // tail. Going backwards finds the record nearest the end first; a signature whose comment would
  // run past the end is passed over. A comment may also end early, which allows for trailing
  // bytes.
  for (int64_t i = tailLen - kEndSize; i >= 0; --i) {
    if (U32At(&tail[size_t(i)]) == kEndSig) {
      const int64_t commentLen = U16At(&tail[size_t(i) + 20]);
      if (i + kEndSize + commentLen <= tailLen) {
        endAt = size - tailLen + i;
        break;
      }
    }
  }
  if (endAt < 0) Corrupt("Invalid Zip File: no end of central directory");
  const uint8_t* e = &tail[size_t(endAt - (size - tailLen))];
  uint64_t count = U16At(e + 10);
  uint64_t cdSize = U32At(e + 12);
  uint64_t cdOffset = U32At(e + 16);
  int64_t cdEnd = endAt;  // the central directory ends where the records after it begin

  // ZIP64: a locator right before the end record names the ZIP64 end record.
  if (endAt >= 20) {
    uint8_t loc[20];
    if (ReadAt(s, endAt - 20, loc, 20) && U32At(loc) == kLocator64Sig) {
      uint8_t rec[56];
      // True when a whole 56-byte record lies at this position before the locator. The first
      // comparison keeps the unsigned subtraction after it from wrapping.
      auto recordAt = [&](uint64_t at) {
        return at <= uint64_t(endAt - 20) && uint64_t(endAt - 20) - at >= 56 && ReadAt(s, int64_t(at), rec, 56) &&
               U32At(rec) == kEnd64Sig;
      };
      // Where the locator says, or right before the locator when bytes were prepended.
      uint64_t at = U64At(loc + 8);
      if (!recordAt(at)) at = uint64_t(endAt - 20 - 56);
      // The size test comes first because the fallback position has wrapped when fewer than 56
      // bytes precede the locator.
      if (endAt - 20 >= 56 && recordAt(at)) {
        count = U64At(rec + 32);
        cdSize = U64At(rec + 40);
        cdOffset = U64At(rec + 48);
        cdEnd = int64_t(at);
      } else if (count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) {
        Corrupt("Invalid Zip File: ZIP64 end record missing");
      } else {
        cdEnd = endAt - 20;
      }
    }
  }
  if (cdSize > uint64_t(cdEnd)) Corrupt("Invalid Zip File: central directory outside the file");
  // The start is derived from the end, not from the recorded offset. With cdEnd 5000, cdSize 400
  // and cdOffset 4100 the directory starts at 4600, and the bias is 500.
  const int64_t cdStart = cdEnd - int64_t(cdSize);
  // Bytes prepended to the archive shift every offset it records.
  if (cdOffset > uint64_t(cdStart)) Corrupt("Invalid Zip File: central directory outside the file");
  const int64_t bias = cdStart - int64_t(cdOffset);
  // An entry takes at least 46 bytes, so a directory of 460 bytes holds ten at most. This bounds
  // the reserve below by the real size of the directory.
  if (count > cdSize / kCentralSize) Corrupt("Invalid Zip File: more entries than its directory holds");

  std::vector<uint8_t> cd(static_cast<size_t>(cdSize));
  if (cdSize && !ReadAt(s, cdStart, cd.data(), int64_t(cdSize))) Corrupt("Invalid Zip File: cannot read its directory");
  std::vector<TZipHeader> entries;
  entries.reserve(size_t(count));
  size_t p = 0;
  for (uint64_t i = 0; i < count; ++i) {
    // The length test further down keeps p within cd, so this subtraction cannot wrap. The fixed
    // 46 bytes must be present before any field is read.
    if (cd.size() - p < size_t(kCentralSize) || U32At(&cd[p]) != kCentralSig)
      Corrupt("Invalid Zip File: broken central directory entry");
    const uint8_t* h = &cd[p];
    TZipHeader z;
    z.Flag = U16At(h + 8);
    z.CompressionMethod = U16At(h + 10);
    z.CRC32 = U32At(h + 16);
    z.CompressedSize = U32At(h + 20);
    z.UncompressedSize = U32At(h + 24);
    const size_t nameLen = U16At(h + 28), extraLen = U16At(h + 30), commentLen = U16At(h + 32);
    z.LocalHeaderOffset = U32At(h + 42);
    if (cd.size() - p - size_t(kCentralSize) < nameLen + extraLen + commentLen)
      Corrupt("Invalid Zip File: broken central directory entry");
    z.FileName = EntryName(h + kCentralSize, nameLen, z.Flag);
    // The ZIP64 extra field holds, in order, the values whose 32-bit fields are all ones.
    const uint8_t* x = h + kCentralSize + nameLen;
    for (size_t k = 0; k + 4 <= extraLen;) {
      const uint16_t id = U16At(x + k), len = U16At(x + k + 2);
      // A field that claims more than the extra data holds ends the scan; the entry keeps what was
      // read so far.
      if (k + 4 + len > extraLen) break;
      if (id == 0x0001) {
        const uint8_t* v = x + k + 4;
        size_t left = len;
        // Consumes eight bytes only for a field that is all ones. If just the compressed size is,
        // the first eight bytes belong to it, so the order of the three calls matters.
        auto take = [&](uint64_t& field) {
          if (field != 0xFFFFFFFF) return;
          if (left < 8) Corrupt("Invalid Zip File: broken ZIP64 field");
          field = U64At(v);
          v += 8;
          left -= 8;
        };
        take(z.UncompressedSize);
        take(z.CompressedSize);
        take(z.LocalHeaderOffset);
      }
      k += 4 + len;
    }
    // cdStart - bias is the recorded directory offset, and entry offsets are on that same scale.
    // Testing the offset first keeps the subtraction from wrapping. The local header's length is
    // not counted here; Read checks the exact place of the data.
    if (z.LocalHeaderOffset > uint64_t(cdStart - bias) ||
        z.CompressedSize > uint64_t(cdStart - bias) - z.LocalHeaderOffset)
      Corrupt("Invalid Zip File: entry outside the file");
    entries.push_back(std::move(z));
    p += size_t(kCentralSize) + nameLen + extraLen + commentLen;
  }
  // Members are set only after the whole directory has parsed, so an exception above leaves no
  // partial list.
  FEntries = std::move(entries);
  FStream = Stream;
  FStreamSize = size;
  FBias = bias;
  FMode = Mode == zmClosed ? zmRead : Mode;
}

void TZipFile::Close() {
  FEntries.clear();
  FStream = nullptr;
  FMode = zmClosed;
  FBias = 0;
  FStreamSize = 0;
}

const TZipHeader& TZipFile::FileInfo(int32_t Index) const {
  if (Index < 0 || Index >= FileCount()) throw EZipException("Zip entry index out of range");
  return FEntries[size_t(Index)];
}

const String& TZipFile::FileName(int32_t Index) const { return FileInfo(Index).FileName; }

int32_t TZipFile::IndexOf(const String& Name, bool IgnoreCase) const {
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (SameName(FEntries[i].FileName, Name, IgnoreCase)) return int32_t(i);
  return -1;
}

void TZipFile::Read(const String& Name, TBytes& Bytes) {
  // Matches case exactly, as IndexOf does by default.
  const int32_t i = IndexOf(Name);
  if (i < 0) throw EZipException(u"File \"" + Name + u"\" not found in the archive");
  Read(i, Bytes);
}

void TZipFile::Read(int32_t Index, TBytes& Bytes) {
  const TZipHeader& z = FileInfo(Index);
  if (!FStream) throw EZipException("Zip file is not open");
  TStream& s = *FStream;
  uint8_t lh[kLocalSize];
  const int64_t local = FBias + int64_t(z.LocalHeaderOffset);
  if (!ReadAt(s, local, lh, kLocalSize) || U32At(lh) != kLocalSig) Corrupt("Invalid Zip File: broken local header");
  // The name and extra lengths come from the local header, since they may differ from those in the
  // directory. A header at 500 with a name of 8 and no extra data puts the data at 538.
  const int64_t dataAt = local + kLocalSize + U16At(lh + 26) + U16At(lh + 28);
  if (dataAt > FStreamSize || int64_t(z.CompressedSize) > FStreamSize - dataAt)
    Corrupt("Invalid Zip File: entry data outside the file");
  if (z.Flag & 1) throw EZipException("Zip entry is encrypted");
  const int64_t outSize = int64_t(z.UncompressedSize);
  if (z.UncompressedSize > uint64_t(FMaxEntrySize)) Corrupt("Zip entry is too large");

  if (z.CompressionMethod == 0) {
    if (z.CompressedSize != z.UncompressedSize) Corrupt("Invalid Zip File: stored entry sizes differ");
    TBytes out(static_cast<size_t>(outSize));
    if (outSize && !ReadAt(s, dataAt, out.data(), outSize)) Corrupt("Invalid Zip File: entry data cut short");
    // Bytes is replaced only once the entry is complete; on an exception it keeps its old content.
    Bytes = std::move(out);
    return;
  }
  if (z.CompressionMethod != 8) throw EZipException("Unsupported zip compression method");
  // What deflate can make of the compressed bytes bounds the buffer, whatever size is claimed.
  if (outSize > int64_t(z.CompressedSize) * kMaxDeflateRatio + 64) Corrupt("Invalid Zip File: entry size implausible");

  TBytes in(static_cast<size_t>(z.CompressedSize));
  if (!in.empty() && !ReadAt(s, dataAt, in.data(), int64_t(in.size()))) Corrupt("Invalid Zip File: entry data cut short");
  TBytes out(static_cast<size_t>(outSize));
  z_stream zs{};
  // Negative window bits select raw deflate: zip entries carry no zlib header or trailer.
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) throw EZipException("Cannot start inflation");
  int64_t inPos = 0, outPos = 0;
  int rc = Z_OK;
  // zlib counts in 32-bit units: feed and drain in pieces.
  constexpr int64_t kPiece = int64_t(1) << 30;
  uint8_t spare = 0;
  while (rc == Z_OK) {
    // Refilled only once zlib has used up the previous piece, as next_in is overwritten.
    if (zs.avail_in == 0 && inPos < int64_t(in.size())) {
      const int64_t n = std::min(kPiece, int64_t(in.size()) - inPos);
      zs.next_in = in.data() + inPos;
      zs.avail_in = uInt(n);
      inPos += n;
    }
    // The output window is set anew from outPos in each round, so a call that fills only part of
    // it loses nothing.
    if (outPos < outSize) {
      const int64_t n = std::min(kPiece, outSize - outPos);
      zs.next_out = out.data() + outPos;
      zs.avail_out = uInt(n);
    } else {
      // Room for one more byte shows whether the data would run on past the declared size.
      zs.next_out = &spare;
      zs.avail_out = 1;
    }
    const uInt before = zs.avail_out;
    const uInt inBefore = zs.avail_in;
    rc = inflate(&zs, Z_NO_FLUSH);
    const int64_t produced = int64_t(before - zs.avail_out);
    // A byte landed in spare, so the data is longer than declared. With a declared size of 5 and 6
    // bytes of data, five go to out and the sixth ends the loop as an error.
    if (outPos >= outSize && produced > 0) rc = Z_BUF_ERROR;
    else outPos += produced;
    // No output, no input used and none left to feed: the data stops before its end mark, and the
    // loop could not advance.
    if (rc == Z_OK && produced == 0 && zs.avail_in == inBefore && inPos >= int64_t(in.size())) rc = Z_BUF_ERROR;
  }
  // Comes before the check that may throw, so zlib's state is released either way.
  inflateEnd(&zs);
  // Both tests are needed: a stream can end properly and still give fewer bytes than declared. An
  // empty entry passes with outPos 0.
  if (rc != Z_STREAM_END || outPos != outSize) Corrupt("Invalid Zip File: corrupt deflate data");
  Bytes = std::move(out);
}

}  // namespace rtl
