/*
 * Loads a font program into table objects and writes them back as plain sfnt or WOFF.
 * LoadFromMemory picks the path by the first four bytes; a WOFF file is first rebuilt as an sfnt
 * in memory, and both paths end in LoadSfntAt, which creates the table objects, loads them through
 * LoadTable and turns CFF outlines into TrueType ones. Tables owns the objects, while Cmap, Head
 * and the like are plain pointers into it that may be null. Both writers share WriteTablesInOrder
 * and fill in their directory after the table data, when the offsets are known.
 */
#include "fonts/opentype_font.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "fonts/cff_font.h"
#include "fonts/cmap_tables.h"
#include "fonts/font_rebuilder.h"
#include "fonts/opentype_tables.h"
#include "foundation/zip_stream.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

constexpr uint32_t kTagWOFF = 0x774F4646;   // "wOFF"
constexpr uint32_t kTagWOF2 = 0x774F4632;   // "wOF2"
constexpr uint32_t kTagTTCF = 0x74746366;   // "ttcf"
constexpr uint32_t kTagTrue = 0x74727565;   // "true"
constexpr uint32_t kTagFFTM = 0x4646544D;   // "FFTM"

[[noreturn]] void RaiseIncorrectWOFF() { throw EHtFontException(u"Incorrect WOFF file"); }

// Inflates a zlib stream into exactly Size bytes; anything else is an incorrect file.
TBytes InflateExactly(const uint8_t* Src, size_t SrcLen, size_t Size) {
  TBytes out(Size);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) RaiseIncorrectWOFF();
  // zlib rejects a null output pointer, and an empty vector may have one, so a size of zero points
  // at a spare byte.
  uint8_t none = 0;
  zs.next_in = const_cast<Bytef*>(Src);
  zs.avail_in = uInt(SrcLen);
  zs.next_out = Size ? out.data() : &none;
  zs.avail_out = uInt(Size);
  // One call with Z_FINISH must reach the end of the stream: data that would inflate beyond Size
  // stop short of Z_STREAM_END, and shorter data fail the count. inflateEnd runs before the test
  // so that raising does not leak zlib's state.
  int ret = inflate(&zs, Z_FINISH);
  uLong produced = zs.total_out;
  inflateEnd(&zs);
  if (ret != Z_STREAM_END || produced != Size) RaiseIncorrectWOFF();
  return out;
}

// The memory of a stream that keeps its data in memory, else null.
const uint8_t* StreamMemory(TStream& S) {
  // The pointer is to the start of the stream's data, whatever its position, and stays owned by
  // the stream.
  if (auto* m = dynamic_cast<TMemoryStream*>(&S)) return m->Memory();
  if (auto* p = dynamic_cast<TPointerStream*>(&S)) return p->Memory();
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TOTFTable

TOTFTable::TOTFTable(TOTFFont* AFont) : Font(AFont) {
  // The font takes ownership here, so a table made with new for a font must not be deleted by the
  // code that made it.
  if (Font) Font->Tables.emplace_back(this);
}

void TOTFTable::LoadFromStream(TStream&, uint32_t, uint32_t ATag) {
  Tag = ATag;
  Loaded = true;
}

// ---------------------------------------------------------------------------------------
// TOTFFont

TOTFFont::TOTFFont() = default;
TOTFFont::~TOTFFont() = default;

// The result already belongs to Tables. The type chosen here for a tag is what TypedTable casts
// to, so the two must change together.
TOTFTable* TOTFFont::CreateTable(uint32_t ATag) {
  switch (ATag) {
    case 0x636D6170: return new TOTFCMAPTable(this);        // cmap
    case 0x68656164: return new TOTFFontHeaderTable(this);  // head
    case 0x68686561: return new TOTFHHeaderTable(this);     // hhea
    case 0x686D7478: return new TOTFHMetricsTable(this);    // hmtx
    case 0x6D617870: return new TOTFMaxProfileTable(this);  // maxp
    case 0x6E616D65: return new TOTFNameTable(this);        // name
    case 0x4F532F32: return new TOTFOS2Table(this);         // OS/2
    case 0x706F7374: return new TOTFPostScriptTable(this);  // post
    case 0x6B65726E: return new TOTFKerningTable(this);     // kern
    case 0x6C6F6361: return new TOTFLocaTable(this);        // loca
    case 0x676C7966: return new TOTFGlyphTable(this);       // glyf
    default: return new TOTFUnknownTable(this);             // GPOS, GSUB, CFF and the rest: raw bytes
  }
}

TOTFTable* TOTFFont::FindTable(uint32_t ATag) const {
  for (const auto& t : Tables)
    if (t->Tag == ATag) return t.get();
  return nullptr;
}

void TOTFFont::ComputeOffsetTable(int32_t N) {
  Header.NumTables = uint16_t(N);
  uint32_t pow2 = 1, log2 = 0;
  // Finds the largest power of two not above N: 10 tables give pow2 = 8 and log2 = 3, hence
  // SearchRange 128, EntrySelector 3 and RangeShift 160 - 128 = 32. N = 0 gives zeros throughout.
  while (pow2 * 2 <= uint32_t(std::max(N, 1))) {
    pow2 *= 2;
    ++log2;
  }
  if (N == 0) pow2 = 0;
  Header.SearchRange = uint16_t(16 * pow2);
  Header.EntrySelector = uint16_t(log2);
  Header.RangeShift = uint16_t(16 * N - 16 * int32_t(pow2));
}

void TOTFFont::LoadFromBytes(const TBytes& Bytes) { LoadFromMemory(Bytes.data(), Bytes.size()); }

void TOTFFont::LoadFromMemory(const uint8_t* Data, size_t Size) {
  TPointerStream s(Data, int64_t(Size));
  uint32_t sig = Size >= 4 ? GetU32BE(Data) : 0;
  if (sig == kTagWOFF) {
    LoadFromWOFF(s);
  } else if (sig == kTagWOF2) {
    throw EHtFontException(u"WOFF 2.0 fonts are not supported");
  } else if (sig == kTrueTypeVersion || sig == kOTTOVersion || sig == kTagTrue || sig == kTagTTCF) {
    LoadFromStream(s);
  } else {
    throw EHtFontException(u"Not a TrueType, OpenType or WOFF font");
  }
}

void TOTFFont::LoadFromStream(TStream& Stream) {
  const uint8_t* mem = StreamMemory(Stream);
  int64_t size = Stream.Size();
  TBytes copy;
  // A stream without memory of its own is read whole from position 0; copy has to outlive the
  // loading, because data points into it.
  if (!mem) {
    Stream.SetPosition(0);
    copy = Stream.ReadRemaining();
    mem = copy.data();
    size = int64_t(copy.size());
  }
  // LoadTable casts its stream to TPointerStream, so the bytes are wrapped in one whatever kind
  // came in.
  TPointerStream data(mem, size);
  int64_t base = 0;
  if (size >= 12 && GetU32BE(mem) == kTagTTCF) {
    // A collection: a header of font offsets; the chosen font's table offsets are taken from
    // the start of the file like every other.
    uint32_t numFonts = GetU32BE(mem + 8);
    // The index is tested against the count and against the bytes present: font 0 needs 12 + 4 =
    // 16 bytes. The 64-bit arithmetic keeps a large index from overflowing.
    if (CollectionIndex < 0 || uint32_t(CollectionIndex) >= numFonts ||
        12 + 4 * (int64_t(CollectionIndex) + 1) > size)
      throw EHtFontException(rtl::Format(u"Font %d not found in font collection", {int64_t(CollectionIndex)}));
    base = GetU32BE(mem + 12 + 4 * CollectionIndex);
    if (base + 12 > size) throw EHtFontException(u"Incorrect font collection");
  }
  LoadSfntAt(data, base);
}

void TOTFFont::LoadTable(TStream& Stream, TOTFTable* T) {
  if (T->Loaded) return;
  // Each table sees exactly its own bytes (those present in the file): nothing it reads can
  // reach into another table or past the data.
  const uint8_t* mem = static_cast<TPointerStream&>(Stream).Memory();
  int64_t size = Stream.Size();
  // Offset and length are clamped to the file: in 1000 bytes, offset 900 with length 300 leaves
  // 100 bytes, and offset 5000 leaves none.
  int64_t off = std::min<int64_t>(T->Offset, size);
  int64_t len = std::min<int64_t>(T->Length, size - off);
  TPointerStream table(mem + off, len);
  T->LoadFromStream(table, uint32_t(len), T->Tag);
}

template <typename T>
T* TOTFFont::TypedTable(uint32_t ATag, bool Required) {
  TOTFTable* t = FindTable(ATag);
  if (!t) {
    if (Required)
      throw EHtFontException(
          rtl::Format(u"Required table %s not found in font file", {TagToString(ATag)}));
    return nullptr;
  }
  return static_cast<T*>(t);
}

void TOTFFont::LoadSfntAt(TStream& Stream, int64_t Base) {
  Stream.SetPosition(Base);
  Header.Version = ReadU32BE(Stream);
  Header.NumTables = ReadU16BE(Stream);
  Header.SearchRange = ReadU16BE(Stream);
  Header.EntrySelector = ReadU16BE(Stream);
  Header.RangeShift = ReadU16BE(Stream);
  // The directory holds the entries present in the data, no more than numTables.
  int64_t n = std::min<int64_t>(Header.NumTables, BytesLeft(Stream) / 16);
  Directory.assign(size_t(n), TOTFTableRec{});
  SourceTags.clear();
  bool hasCFF = false;
  for (auto& e : Directory) {
    e.Tag = ReadU32BE(Stream);
    e.CheckSum = ReadU32BE(Stream);
    e.Offset = ReadU32BE(Stream);
    e.Length = ReadU32BE(Stream);
  }
  // Table objects are made before the first is loaded, so one that needs another while loading can
  // find it. FFTM is listed in SourceTags but gets no object.
  for (const auto& e : Directory) {
    SourceTags.push_back(e.Tag);
    if (e.Tag == kTagFFTM) continue;
    TOTFTable* t = CreateTable(e.Tag);
    t->Offset = e.Offset;
    t->Length = e.Length;
    t->Tag = e.Tag;
    if (e.Tag == 0x43464620) hasCFF = true;  // "CFF "
  }
  auto wanted = [this](uint32_t Tag) {
    return TablesToRead.empty() || std::find(TablesToRead.begin(), TablesToRead.end(), Tag) != TablesToRead.end();
  };
  auto load = [&](auto* t) -> decltype(t) {
    if (!t) return t;
    // An unwanted table stays in Tables unread, while its typed pointer is null. TypedTable has
    // already run by then, so a missing required table raises even when TablesToRead leaves it
    // out.
    if (!wanted(t->Tag)) return nullptr;
    LoadTable(Stream, t);
    return t;
  };
  // The sequence follows the format's dependencies: the glyph count is in maxp, the loca entry
  // size in head and the number of hmtx metrics in hhea, so these three load first. With a CFF
  // table present they are not required; loca is required unless the version is OTTO.
  MaxP = load(TypedTable<TOTFMaxProfileTable>(MakeTag("maxp"), !hasCFF));
  Head = load(TypedTable<TOTFFontHeaderTable>(MakeTag("head"), !hasCFF));
  HHea = load(TypedTable<TOTFHHeaderTable>(MakeTag("hhea"), !hasCFF));
  Loca = load(TypedTable<TOTFLocaTable>(MakeTag("loca"), Header.Version != kOTTOVersion));
  HMtx = load(TypedTable<TOTFHMetricsTable>(MakeTag("hmtx"), false));
  Glyf = load(TypedTable<TOTFGlyphTable>(MakeTag("glyf"), false));
  OS2 = load(TypedTable<TOTFOS2Table>(MakeTag("OS/2"), false));
  Cmap = load(TypedTable<TOTFCMAPTable>(MakeTag("cmap"), false));
  Name = load(TypedTable<TOTFNameTable>(MakeTag("name"), false));
  Post = load(TypedTable<TOTFPostScriptTable>(MakeTag("post"), false));
  GPOS = load(TypedTable<TOTFTable>(MakeTag("GPOS"), false));
  GSUB = load(TypedTable<TOTFTable>(MakeTag("GSUB"), false));
  Kern = load(TypedTable<TOTFKerningTable>(MakeTag("kern"), false));
  CFF = load(TypedTable<TOTFUnknownTable>(MakeTag("CFF "), false));
  for (const auto& t : Tables)
    if (wanted(t->Tag)) LoadTable(Stream, t.get());
  // CFF outlines become TrueType outlines; a program that does not load leaves the font as it
  // came (with its CFF table as raw bytes).
  if (!IsTrueType() && CFF && !CFF->Data.empty()) {
    // Shared, because with DeferCFFOutlines the parsed program is kept beyond this call.
    auto program = std::make_shared<TCFFFont>();
    try {
      TPointerStream s(CFF->Data.data(), int64_t(CFF->Data.size()));
      program->LoadFromStream(s);
    } catch (const rtl::Exception&) {
      return;
    }
    if (program->FCharStrings.Count() == 0) return;
    BuildFromCFF(*this, *program, false);
    if (DeferCFFOutlines && Glyf) {
      DeferredCFF = std::move(program);
      OutlineConverted.assign(Glyf->Glyphs.size(), 0);
    }
  }
}

void TOTFFont::LoadFromWOFF(TStream& Stream) {
  int64_t inSize = Stream.Size();
  Stream.SetPosition(0);
  TWOFFHeader h;
  h.Signature = ReadU32BE(Stream);
  h.Flavor = ReadU32BE(Stream);
  h.Length = ReadU32BE(Stream);
  h.NumTables = ReadU16BE(Stream);
  h.Reserved = ReadU16BE(Stream);
  h.TotalSfntSize = ReadU32BE(Stream);
  h.MajorVersion = ReadU16BE(Stream);
  h.MinorVersion = ReadU16BE(Stream);
  h.MetaOffset = ReadU32BE(Stream);
  h.MetaLength = ReadU32BE(Stream);
  h.MetaOrigLength = ReadU32BE(Stream);
  h.PrivOffset = ReadU32BE(Stream);
  h.PrivLength = ReadU32BE(Stream);
  // The reads above give zeros for missing bytes, so a short file is caught here: 44 bytes of
  // header and 20 for each table must be present. The true stream size counts, not h.Length.
  if (inSize < 44 || int64_t(h.NumTables) * 20 > BytesLeft(Stream)) RaiseIncorrectWOFF();
  std::vector<TWOFFTableEntry> dir(h.NumTables);
  int64_t total = 12 + 16 * int64_t(h.NumTables);
  for (auto& e : dir) {
    e.Tag = ReadU32BE(Stream);
    e.Offset = ReadU32BE(Stream);
    e.CompLength = ReadU32BE(Stream);
    e.OrigLength = ReadU32BE(Stream);
    e.OrigChecksum = ReadU32BE(Stream);
    // Compressed data must lie inside the file and may not be longer than the original; equal
    // lengths mark a table stored uncompressed.
    if (e.CompLength > inSize || int64_t(e.Offset) + e.CompLength > inSize || e.CompLength > e.OrigLength)
      RaiseIncorrectWOFF();
    // Lengths are rounded up to a multiple of 4, so 5 counts as 8. The sum is 64-bit and is tested
    // against MaxWOFFSize before sfnt is allocated, which bounds the memory that lengths claimed
    // by the file can take.
    total += (int64_t(e.OrigLength) + 3) & ~int64_t(3);
  }
  if (total > MaxWOFFSize) throw EHtFontException(u"WOFF font too large");

  TMemoryStream sfnt;
  Header.Version = h.Flavor;
  ComputeOffsetTable(h.NumTables);
  sfnt.SetSize(total);
  sfnt.SetPosition(0);
  WriteU32BE(sfnt, Header.Version);
  WriteU16BE(sfnt, Header.NumTables);
  WriteU16BE(sfnt, Header.SearchRange);
  WriteU16BE(sfnt, Header.EntrySelector);
  WriteU16BE(sfnt, Header.RangeShift);
  // Table data go first; the directory at offset 12 is filled in later from the offsets collected
  // in out.
  sfnt.SetPosition(12 + 16 * int64_t(h.NumTables));
  std::vector<TOTFTableRec> out;
  out.reserve(dir.size());
  TBytes buf;
  for (const auto& e : dir) {
    TOTFTableRec r{e.Tag, e.OrigChecksum, uint32_t(sfnt.Position()), e.OrigLength};
    out.push_back(r);
    Stream.SetPosition(e.Offset);
    buf.resize(e.CompLength);
    Stream.ReadBuffer(buf.data(), e.CompLength);
    if (e.CompLength == e.OrigLength) {
      sfnt.WriteBuffer(buf.data(), int64_t(buf.size()));
    } else {
      TBytes t = InflateExactly(buf.data(), buf.size(), e.OrigLength);
      sfnt.WriteBuffer(t.data(), int64_t(t.size()));
    }
    PadTo4(sfnt, 0);
  }
  sfnt.SetPosition(12);
  for (const auto& r : out) {
    WriteU32BE(sfnt, r.Tag);
    WriteU32BE(sfnt, r.CheckSum);
    WriteU32BE(sfnt, r.Offset);
    WriteU32BE(sfnt, r.Length);
  }
  sfnt.SetPosition(0);
  TPointerStream data(sfnt.Memory(), sfnt.Size());
  LoadSfntAt(data, 0);
  SourceTags.clear();
  for (const auto& e : dir) SourceTags.push_back(e.Tag);
}

void TOTFFont::WriteTablesInOrder(const std::function<void(TOTFTable*)>& Write) {
  // Cleared first, so that a font can be saved more than once.
  for (auto& t : Tables) t->Written = false;
  // Null entries are skipped, and whatever is not in this list, such as kern or a table of unknown
  // type, follows in the order of Tables.
  TOTFTable* fixed[] = {OS2, Cmap, Head, HHea, MaxP, Name, HMtx, Glyf, Loca, Post, GPOS, GSUB};
  for (TOTFTable* t : fixed)
    if (t && !t->Written) {
      Write(t);
      t->Written = true;
    }
  for (auto& t : Tables)
    if (!t->Written) {
      Write(t.get());
      t->Written = true;
    }
}

void TOTFFont::SaveToStream(TStream& Stream) {
  // Offsets are relative to start, so the font may begin anywhere in the stream.
  int64_t start = Stream.Position();
  ComputeOffsetTable(TableCount());
  WriteU32BE(Stream, Header.Version);
  WriteU16BE(Stream, Header.NumTables);
  WriteU16BE(Stream, Header.SearchRange);
  WriteU16BE(Stream, Header.EntrySelector);
  WriteU16BE(Stream, Header.RangeShift);
  TBytes placeholder(size_t(16) * Tables.size(), 0);
  if (!placeholder.empty()) Stream.WriteBuffer(placeholder.data(), int64_t(placeholder.size()));
  Directory.clear();
  WriteTablesInOrder([&](TOTFTable* t) {
    PadTo4(Stream, start);
    int64_t pos = Stream.Position();
    t->SaveToStream(Stream);
    Directory.push_back({t->Tag, 0, uint32_t(pos - start), uint32_t(Stream.Position() - pos)});
  });
  // The sfnt directory is ordered by tag for binary search; the table data keep their own order.
  std::sort(Directory.begin(), Directory.end(), [](const TOTFTableRec& a, const TOTFTableRec& b) { return a.Tag < b.Tag; });
  Stream.SetPosition(start + 12);
  for (const auto& r : Directory) {
    WriteU32BE(Stream, r.Tag);
    WriteU32BE(Stream, r.CheckSum);
    WriteU32BE(Stream, r.Offset);
    WriteU32BE(Stream, r.Length);
  }
}

void TOTFFont::SaveToWOFF(TStream& Stream) {
  int64_t start = Stream.Position();
  TWOFFHeader h;
  h.Signature = kTagWOFF;
  h.Flavor = Header.Version;
  h.NumTables = uint16_t(TableCount());
  h.MajorVersion = 1;
  TBytes placeholder(44 + size_t(20) * Tables.size(), 0);
  Stream.WriteBuffer(placeholder.data(), int64_t(placeholder.size()));
  PadTo4(Stream, start);
  std::vector<TWOFFTableEntry> dir;
  uint32_t total = 0;
  WriteTablesInOrder([&](TOTFTable* t) {
    PadTo4(Stream, start);
    TWOFFTableEntry e;
    e.Tag = t->Tag;
    e.Offset = uint32_t(Stream.Position() - start);
    TBytesStream ts;
    t->SaveToStream(ts);
    TBytes raw = ts.Bytes();
    e.OrigLength = uint32_t(raw.size());
    total += (e.OrigLength + 3) & ~3u;
    const TBytes* chosen = &raw;
    TBytes packed;
    if (raw.size() >= 256) {
      THtZIP::ZCompress(raw, packed, true);
      // Packed data is used when it is strictly smaller. At equal length the loader would take it
      // for raw bytes, since LoadFromWOFF tells the two apart by comparing CompLength with
      // OrigLength.
      if (packed.size() < raw.size()) chosen = &packed;
    }
    e.CompLength = uint32_t(chosen->size());
    if (!chosen->empty()) Stream.WriteBuffer(chosen->data(), int64_t(chosen->size()));
    dir.push_back(e);
  });
  PadTo4(Stream, start);
  int64_t end = Stream.Position();
  h.Length = uint32_t(Stream.Size() - start);
  // Size of the equivalent plain sfnt: tables of 5 and 8 bytes give 8 + 8 + 2 * 16 + 12 = 60.
  h.TotalSfntSize = total + 16 * uint32_t(h.NumTables) + 12;
  std::sort(dir.begin(), dir.end(), [](const TWOFFTableEntry& a, const TWOFFTableEntry& b) { return a.Tag < b.Tag; });
  Stream.SetPosition(start);
  WriteU32BE(Stream, h.Signature);
  WriteU32BE(Stream, h.Flavor);
  WriteU32BE(Stream, h.Length);
  WriteU16BE(Stream, h.NumTables);
  WriteU16BE(Stream, h.Reserved);
  WriteU32BE(Stream, h.TotalSfntSize);
  WriteU16BE(Stream, h.MajorVersion);
  WriteU16BE(Stream, h.MinorVersion);
  // The five zeros stand for the metadata and private block fields, as neither block is written.
  for (int i = 0; i < 5; ++i) WriteU32BE(Stream, 0);
  for (const auto& e : dir) {
    WriteU32BE(Stream, e.Tag);
    WriteU32BE(Stream, e.Offset);
    WriteU32BE(Stream, e.CompLength);
    WriteU32BE(Stream, e.OrigLength);
    WriteU32BE(Stream, e.OrigChecksum);
  }
  Stream.SetPosition(end);
}

void TOTFFont::RemoveTable(uint32_t ATag) {
  auto it = std::find_if(Tables.begin(), Tables.end(), [&](const auto& t) { return t->Tag == ATag; });
  if (it == Tables.end()) return;
  TOTFTable* t = it->get();
  // Each typed pointer to the table is nulled before erase destroys the object, or it would
  // dangle.
  auto clear = [t](auto*& ref) {
    if (ref == t) ref = nullptr;
  };
  clear(Cmap), clear(Head), clear(HHea), clear(MaxP), clear(Name), clear(HMtx), clear(OS2), clear(Post);
  clear(Loca), clear(Glyf), clear(GPOS), clear(GSUB), clear(Kern), clear(CFF);
  Tables.erase(it);
}

bool TOTFFont::IsGlyphUsed(int32_t Glyph) const {
  // Eight glyphs share a byte, lowest bit first: glyph 10 is bit 2 of byte 1. Without a set every
  // glyph counts as used; with one, a number outside it does not.
  if (UsedGlyphs.empty()) return true;
  if (Glyph < 0 || size_t(Glyph) / 8 >= UsedGlyphs.size()) return false;
  return (UsedGlyphs[size_t(Glyph) / 8] >> (Glyph % 8)) & 1;
}

void TOTFFont::SetGlyphUsed(int32_t Glyph, bool Used) {
  if (UsedGlyphs.empty()) {
    if (Used) return;
    int32_t count = Glyf ? Glyf->Count() : GlyphCount();
    UsedGlyphs.assign(size_t(count / 8 + 1), 0);
  }
  if (Glyph < 0 || size_t(Glyph) / 8 >= UsedGlyphs.size()) return;
  uint8_t bit = uint8_t(1u << (Glyph % 8));
  if (Used)
    UsedGlyphs[size_t(Glyph) / 8] |= bit;
  else
    UsedGlyphs[size_t(Glyph) / 8] &= uint8_t(~bit);
}

void TOTFFont::MarkAllGlyphs() {
  for (auto& t : Tables) t->MarkAllGlyphs();
}

int32_t TOTFFont::UnitsPerEm() const {
  // The fallback keeps callers that divide by this value, such as LayoutWidth, from dividing by
  // zero.
  if (!Head || Head->Header.unitsPerEm == 0) return 2048;
  return Head->Header.unitsPerEm;
}

int32_t TOTFFont::GlyphAdvance(int32_t Glyph) const {
  if (!HMtx || HMtx->HMetrics.empty() || Glyph < 0) return 0;
  // Glyphs past the last metric share its width, as hmtx allows: with 3 metrics glyph 7 uses index
  // 2.
  size_t i = std::min(size_t(Glyph), HMtx->HMetrics.size() - 1);
  return HMtx->HMetrics[i].advanceWidth;
}

int32_t TOTFFont::GlyphCount() const {
  if (MaxP) return MaxP->Profile.numGlyphs;
  if (Glyf) return Glyf->Count();
  return 0;
}

}  // namespace qv
