#include "formats/help/chm_document.h"

#include <algorithm>
#include <cstring>

#include "markup/html_parser.h"
#include "rtl/codepage.h"

namespace qv {

namespace {

constexpr uint32_t ListingHeaderSize = 20;
// Decoded blocks kept for later reads of the same section (the most recently used ones).
constexpr size_t BlockCacheBytes = size_t(4) << 20;

uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t Get64(const uint8_t* p) { return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A variable-length integer: big-endian groups of 7 bits, the high bit set while more follow;
// at most 8 bytes and never past End. False when the chunk ends inside it.
bool ReadEncInt(const uint8_t*& P, const uint8_t* End, uint64_t& Value) {
  Value = 0;
  for (int32_t i = 0; i < 8; ++i) {
    if (P >= End) return false;
    const uint8_t b = *P++;
    Value = Value << 7 | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return true;
}

const char16_t* const ResetTablePath = u"Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";

}  // namespace

// What a compressed section needs for each read: its parameters, taken once from ControlData
// and the reset table, a decoder positioned somewhere in the section and the recent blocks.
struct TCHMDocument::TLZXSection {
  bool Valid = false;
  int32_t WindowBits = 0;
  uint64_t BlockSize = 0;
  uint64_t ResetBlocks = 0;   // blocks from one decoder reset to the next
  uint64_t Uncompressed = 0;  // bytes of the section's output
  uint64_t Compressed = 0;    // bytes of "Content" the blocks lie in
  uint64_t ContentStart = 0;  // file offset of "Content"
  std::vector<uint64_t> BlockOffsets;
  std::unique_ptr<TLZXDecoder> Decoder;
  uint64_t NextBlock = UINT64_MAX;  // the block the decoder continues with, none when MAX
  std::list<std::pair<uint64_t, std::vector<uint8_t>>> Cache;  // most recent first
  size_t CacheBytes = 0;
  std::vector<uint8_t> Input;
};

TCHMDocument::TCHMDocument(const String& AFileName)
    : FStream(std::make_unique<rtl::TFileStream>(AFileName, rtl::fmOpenRead)), FFileName(AFileName) {
  Open();
}

TCHMDocument::TCHMDocument(std::unique_ptr<TStream> AStream) : FStream(std::move(AStream)) { Open(); }

TCHMDocument::~TCHMDocument() = default;

TDirChunkType TCHMDocument::ChunkType(const uint8_t* Signature) {
  if (std::memcmp(Signature, "PMGL", 4) == 0) return ctPMGL;
  if (std::memcmp(Signature, "PMGI", 4) == 0) return ctPMGI;
  if (std::memcmp(Signature, "AOLL", 4) == 0) return ctAOLL;
  if (std::memcmp(Signature, "AOLI", 4) == 0) return ctAOLI;
  return ctUnknown;
}

TBytes TCHMDocument::ReadAt(uint64_t Offset, uint64_t Count) {
  if (Offset >= uint64_t(FFileSize)) return {};
  Count = std::min<uint64_t>(Count, uint64_t(FFileSize) - Offset);
  TBytes r(static_cast<size_t>(Count));
  FStream->Seek(int64_t(Offset), rtl::soBeginning);
  const int64_t got = Count ? FStream->Read(r.data(), int64_t(Count)) : 0;
  r.resize(size_t(std::max<int64_t>(got, 0)));
  return r;
}

void TCHMDocument::Open() {
  FFileSize = FStream->Size();
  const TBytes h = ReadAt(0, 0x60);
  if (h.size() < 0x58 || std::memcmp(h.data(), "ITSF", 4) != 0) throw ECHMException("Not a compiled help file");
  FHeader.Version = Get32(&h[4]);
  FHeader.HeaderLength = Get32(&h[8]);
  FHeader.DirectoryOffset = Get64(&h[0x48]);
  FHeader.DirectoryLength = Get64(&h[0x50]);
  // Version 3 headers name the uncompressed section; older ones start it behind the directory.
  if (FHeader.Version >= 3 && FHeader.HeaderLength >= 0x60 && h.size() >= 0x60)
    FHeader.ContentOffset = Get64(&h[0x58]);
  else
    FHeader.ContentOffset = FHeader.DirectoryOffset + FHeader.DirectoryLength;
  const uint64_t size = uint64_t(FFileSize);
  if (FHeader.DirectoryOffset > size || size - FHeader.DirectoryOffset < 0x54)
    throw ECHMException("Invalid compiled help file: the directory lies outside the file");
  const TBytes d = ReadAt(FHeader.DirectoryOffset, 0x54);
  if (d.size() < 0x54 || std::memcmp(d.data(), "ITSP", 4) != 0)
    throw ECHMException("Invalid compiled help file: no directory header");
  FDirectoryHeader.HeaderLength = Get32(&d[8]);
  FDirectoryHeader.ChunkSize = Get32(&d[0x10]);
  FDirectoryHeader.ChunkCount = Get32(&d[0x2C]);
  FDirectoryOffset = FHeader.DirectoryOffset + FDirectoryHeader.HeaderLength;
  FChunkSize = FDirectoryHeader.ChunkSize;
  FContentOffset = FHeader.ContentOffset;
  // Only the chunks the file holds are read, whatever the count says.
  uint64_t count = FDirectoryHeader.ChunkCount;
  if (FChunkSize < ListingHeaderSize || FDirectoryOffset > size)
    count = 0;
  else
    count = std::min<uint64_t>(count, (size - FDirectoryOffset) / FChunkSize);
  FChunkCount = uint32_t(count);
}

void TCHMDocument::LoadDirectory() {
  if (FLoaded) return;
  try {
    ReadDirectory();
    // Loaded before the help system's files are read: they are read as entries of it.
    FLoaded = true;
    ReadSystem();
    ReadWindows();
    ReadTOC();
  } catch (...) {
    FLoaded = false;
    FEntries.clear();
    FIndex.clear();
    FSectionNames.clear();
    ClearSystem();
    throw;
  }
  FLoaded = true;
}

void TCHMDocument::ReadDirectory() {
  FEntries.clear();
  FIndex.clear();
  FSectionNames.clear();
  for (uint32_t i = 0; i < FChunkCount; ++i) {
    const TBytes chunk = ReadAt(FDirectoryOffset + uint64_t(i) * FChunkSize, FChunkSize);
    if (chunk.size() < FChunkSize) break;
    if (ChunkType(chunk.data()) == ctPMGL) ReadChunk(chunk.data(), FChunkSize);
    // Room for as many entries in every chunk as the first one held.
    if (i == 0 && FChunkCount > 1) {
      const size_t expected = std::min<size_t>(FEntries.size() * size_t(FChunkCount), size_t(1) << 20);
      FEntries.reserve(expected);
      FIndex.reserve(expected);
    }
  }
  ReadNameList();
}

void TCHMDocument::ReadChunk(const uint8_t* Chunk, uint32_t Size) {
  TCHMListingChunkHeader head;
  std::memcpy(head.Signature, Chunk, 4);
  head.FreeSpace = Get32(Chunk + 4);
  if (head.FreeSpace > Size - ListingHeaderSize) return;
  const uint8_t* p = Chunk + ListingHeaderSize;
  const uint8_t* end = Chunk + (Size - head.FreeSpace);
  while (p < end) {
    uint64_t nameLength, section, offset, length;
    if (!ReadEncInt(p, end, nameLength) || nameLength == 0 || nameLength > uint64_t(end - p)) return;
    const uint8_t* name = p;
    p += nameLength;
    if (!ReadEncInt(p, end, section) || !ReadEncInt(p, end, offset) || !ReadEncInt(p, end, length)) return;
    // The fields are 32-bit: an entry whose values do not fit is left out.
    if (section > UINT32_MAX || offset > UINT32_MAX || length > UINT32_MAX) continue;
    String n = rtl::UTF8ToUTF16(name, size_t(nameLength));
    if (!n.empty() && n[0] == u'/') n.erase(0, 1);
    if (n.size() <= 2) continue;
    TCHMContentObject e;
    e.Key = rtl::LowerCase(n);
    e.Name = std::move(n);
    e.Section = uint32_t(section);
    e.Offset = uint32_t(offset);
    e.Length = uint32_t(length);
    if (FIndex.try_emplace(e.Key, FEntries.size()).second) FEntries.push_back(std::move(e));
  }
}

void TCHMDocument::ReadNameList() {
  auto it = FIndex.find(u"::dataspace/namelist");
  if (it == FIndex.end()) return;
  const TBytes b = ReadSection0(FEntries[it->second]);
  if (b.size() < 4) return;
  const size_t count = Get16(&b[2]);
  size_t p = 4;
  for (size_t i = 0; i < count && p + 2 <= b.size(); ++i) {
    const size_t len = Get16(&b[p]);
    p += 2;
    String name;
    for (size_t k = 0; k < len && k < 32 && p + 2 * k + 2 <= b.size(); ++k) name.push_back(char16_t(Get16(&b[p + 2 * k])));
    p += 2 * (len + 1);
    FSectionNames.push_back(std::move(name));
  }
}

const std::vector<TCHMContentObject>& TCHMDocument::Entries() {
  LoadDirectory();
  return FEntries;
}

const TCHMContentObject* TCHMDocument::FindEntry(StringView Name) {
  LoadDirectory();
  auto it = FIndex.find(rtl::LowerCase(Name));
  return it == FIndex.end() ? nullptr : &FEntries[it->second];
}

TBytes TCHMDocument::ReadFile(StringView Name) { return ReadEntry(FindEntry(Name)); }

TBytes TCHMDocument::ReadSection0(const TCHMContentObject& Entry) {
  return ReadAt(FContentOffset + Entry.Offset, Entry.Length);
}

TBytes TCHMDocument::ReadEntry(const TCHMContentObject* Entry) {
  if (!Entry) return {};
  if (Entry->Section == 0) return ReadSection0(*Entry);
  if (Entry->Section >= FSectionNames.size()) return {};
  const String path = u"::DataSpace/Storage/" + FSectionNames[Entry->Section] + u"/";
  const TCHMContentObject* content = FindEntry(path + u"Content");
  if (!content) return {};
  if (!FindEntry(path + ResetTablePath)) {
    // A storage without a reset table holds its files as they are, inside "Content".
    if (Entry->Offset >= content->Length) return {};
    const uint64_t n = std::min<uint64_t>(Entry->Length, uint64_t(content->Length) - Entry->Offset);
    return ReadAt(FContentOffset + uint64_t(content->Offset) + Entry->Offset, n);
  }
  TLZXSection* s = CompressedSection(Entry->Section, path);
  if (!s) return {};
  return ReadCompressed(*s, *Entry);
}

TCHMDocument::TLZXSection* TCHMDocument::CompressedSection(uint32_t Section, const String& Path) {
  auto found = FSections.find(Section);
  if (found != FSections.end()) return found->second->Valid ? found->second.get() : nullptr;
  // The parameters are read once; a section that cannot be read stays so for this document.
  auto s = std::make_unique<TLZXSection>();
  s->Valid = ReadSectionParameters(*s, Path);
  TLZXSection* r = s->Valid ? s.get() : nullptr;
  FSections.emplace(Section, std::move(s));
  return r;
}

bool TCHMDocument::ReadSectionParameters(TLZXSection& S, const String& Path) {
  const TBytes control = ReadEntryFromSection0(Path + u"ControlData");
  if (control.size() < 20 || std::memcmp(&control[4], "LZXC", 4) != 0) return false;
  const uint32_t version = Get32(&control[8]);
  if (version > 2) return false;
  // Version 2 counts the reset interval and the window in units of 32 KiB, older ones in bytes.
  const uint64_t unit = version == 2 ? 0x8000 : 1;
  const uint64_t resetBytes = uint64_t(Get32(&control[12])) * unit;
  const uint64_t windowBytes = uint64_t(Get32(&control[16])) * unit;
  int32_t bits = 0;
  while (bits < 40 && (uint64_t(1) << bits) < windowBytes) ++bits;
  if ((uint64_t(1) << bits) != windowBytes || bits < TLZXDecoder::MinWindowBits || bits > TLZXDecoder::MaxWindowBits)
    return false;

  const TBytes table = ReadEntryFromSection0(Path + ResetTablePath);
  if (table.size() < 40) return false;
  const uint64_t blocks = std::min<uint64_t>(Get32(&table[4]), (table.size() - 40) / 8);
  const uint64_t blockSize = Get64(&table[32]);
  // A block must fit the window, and the resets fall on block boundaries.
  if (blockSize == 0 || blockSize > windowBytes || resetBytes == 0 || resetBytes % blockSize != 0) return false;
  const TCHMContentObject* content = FindEntry(Path + u"Content");
  if (!content) return false;
  S.WindowBits = bits;
  S.BlockSize = blockSize;
  S.ResetBlocks = resetBytes / blockSize;
  S.Uncompressed = std::min<uint64_t>(Get64(&table[16]), blocks * blockSize);
  S.Compressed = std::min<uint64_t>(Get64(&table[24]), content->Length);
  S.ContentStart = FContentOffset + content->Offset;
  S.BlockOffsets.resize(size_t(blocks));
  for (uint64_t i = 0; i < blocks; ++i) S.BlockOffsets[size_t(i)] = Get64(&table[size_t(40 + 8 * i)]);
  return true;
}

TBytes TCHMDocument::ReadEntryFromSection0(const String& Name) {
  const TCHMContentObject* e = FindEntry(Name);
  return e ? ReadSection0(*e) : TBytes();
}

const std::vector<uint8_t>* TCHMDocument::DecodeBlock(TLZXSection& S, uint64_t Block) {
  for (auto it = S.Cache.begin(); it != S.Cache.end(); ++it)
    if (it->first == Block) {
      S.Cache.splice(S.Cache.begin(), S.Cache, it);
      return &S.Cache.front().second;
    }
  const uint64_t resetAt = Block - Block % S.ResetBlocks;
  if (!S.Decoder) {
    // One section decodes at a time: the window and blocks of the one before are given back,
    // so a file of many sections costs no more than one.
    if (FActiveSection && FActiveSection != &S) {
      FActiveSection->Decoder.reset();
      FActiveSection->Cache.clear();
      FActiveSection->CacheBytes = 0;
      FActiveSection->NextBlock = UINT64_MAX;
    }
    FActiveSection = nullptr;
    S.Decoder = std::make_unique<TLZXDecoder>(S.WindowBits);
    S.NextBlock = UINT64_MAX;
    FActiveSection = &S;
  }
  // The decoder goes on where it stands when that is inside this block's reset interval and not
  // beyond the block; otherwise it starts again at the interval's first block.
  if (!(S.NextBlock != UINT64_MAX && S.NextBlock > resetAt && S.NextBlock <= Block)) S.NextBlock = resetAt;
  while (S.NextBlock <= Block) {
    const uint64_t k = S.NextBlock;
    S.NextBlock = UINT64_MAX;
    if (k % S.ResetBlocks == 0) S.Decoder->Reset();
    const uint64_t from = S.BlockOffsets[size_t(k)];
    uint64_t to = k + 1 < S.BlockOffsets.size() ? S.BlockOffsets[size_t(k + 1)] : S.Compressed;
    if (from > S.Compressed || to < from) return nullptr;
    to = std::min(to, S.Compressed);
    const uint64_t outLength = std::min(S.BlockSize, S.Uncompressed - k * S.BlockSize);
    S.Input = ReadAt(S.ContentStart + from, std::min<uint64_t>(to - from, INT32_MAX));
    std::vector<uint8_t> out(static_cast<size_t>(outLength));
    int32_t status;
    try {
      status = S.Decoder->Decompress(S.Input.data(), int32_t(S.Input.size()), out.data(), int32_t(outLength));
    } catch (const ELZXException&) {
      status = TLZXDecoder::DecrIllegalData;
    }
    if (status != TLZXDecoder::DecrOK) return nullptr;
    // A block decoded again on the way to another replaces its earlier copy.
    for (auto it = S.Cache.begin(); it != S.Cache.end(); ++it)
      if (it->first == k) {
        S.CacheBytes -= it->second.size();
        S.Cache.erase(it);
        break;
      }
    S.CacheBytes += out.size();
    S.Cache.emplace_front(k, std::move(out));
    while (S.CacheBytes > BlockCacheBytes && S.Cache.size() > 1) {
      S.CacheBytes -= S.Cache.back().second.size();
      S.Cache.pop_back();
    }
    S.NextBlock = k + 1;
  }
  return &S.Cache.front().second;
}

TBytes TCHMDocument::ReadCompressed(TLZXSection& S, const TCHMContentObject& Entry) {
  if (Entry.Length == 0 || Entry.Offset >= S.Uncompressed) return {};
  // An entry reaching past the section's end gets what the section holds.
  const uint64_t end =
      std::min({uint64_t(Entry.Offset) + Entry.Length, S.Uncompressed, uint64_t(Entry.Offset) + MaxEntryBytes});
  const uint64_t first = Entry.Offset / S.BlockSize;
  const uint64_t last = (end - 1) / S.BlockSize;
  TBytes r;
  r.reserve(size_t(std::min<uint64_t>(end - Entry.Offset, uint64_t(1) << 20)));
  for (uint64_t k = first; k <= last; ++k) {
    const uint64_t from = S.BlockOffsets[size_t(k)];
    // A block outside "Content" ends the file with what was decoded before it.
    if (from > S.Compressed || (k + 1 < S.BlockOffsets.size() && S.BlockOffsets[size_t(k + 1)] < from)) break;
    const std::vector<uint8_t>* block = DecodeBlock(S, k);
    if (!block) return {};
    const uint64_t blockStart = k * S.BlockSize;
    const uint64_t a = std::max<uint64_t>(Entry.Offset, blockStart) - blockStart;
    const uint64_t b = std::min<uint64_t>(end - blockStart, block->size());
    if (a < b) r.insert(r.end(), block->begin() + ptrdiff_t(a), block->begin() + ptrdiff_t(b));
  }
  return r;
}

String TCHMDocument::ReadText(const TCHMContentObject* Entry) { return DecodeText(ReadEntry(Entry)); }

String TCHMDocument::DecodeText(const TBytes& b) const {
  uint32_t cp = uint32_t(THtmlParser::GetMetaCharsetCodepage(b.data(), int32_t(std::min<size_t>(b.size(), 1000))));
  if (cp != 0 && !rtl::IsCodePageSupported(cp)) cp = 0;
  // Without a declaration the page is in the ANSI code page of the help file's language.
  if (cp == 0) cp = CodePage();
  return rtl::DecodeCodePage(b.data(), b.size(), cp);
}

}  // namespace qv
