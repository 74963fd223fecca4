/*
 * Decodes, byte-swaps and writes the tables of a TrueType font, from head and the metrics to kern,
 * loca and glyf. Tables held as packed records are read whole and turned to host order by Update,
 * which a save calls once before writing and again after it; the others are read and written field
 * by field. Tables reach each other through Font, whose members are tested for null before use. So
 * head, hhea and maxp have to be loaded before hmtx and loca, and loca before glyf. Saving has an
 * order too: head chooses the offset width, glyf writes the outlines and refills loca, and loca
 * comes after both.
 */
#include "fonts/opentype_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rtl/codepage.h"
#include "rtl/datetime.h"

namespace qv {

namespace {

// Bytes of the table still readable: the smaller of what the directory says is left and what
// the stream holds.
int64_t TableLeft(TStream& S, int64_t Start, uint32_t Length) {
  // The subtraction goes negative once more than Length bytes were read, and the outer max turns
  // that into 0, because callers use the result as an element count. With a stated length of 100,
  // 54 bytes read and 30 left in the stream, the answer is 30, not 46.
  int64_t used = S.Position() - Start;
  return std::max<int64_t>(0, std::min<int64_t>(int64_t(Length) - used, BytesLeft(S)));
}

// The cast through the unsigned type of the same width lets signed fields share the code. Only
// widths 2 and 4 are told apart; everything else takes the 64-bit branch, so one-byte fields must
// not be passed.
template <typename T>
void Swap(T& V) {
  if constexpr (sizeof(T) == 2)
    V = T(Swap16(uint16_t(V)));
  else if constexpr (sizeof(T) == 4)
    V = T(Swap32(uint32_t(V)));
  else
    V = T(SwapInt64(uint64_t(V)));
}

// Swaps the fields of a packed record by their widths (the record's own Update).
template <typename... F>
void SwapAll(F&... Fields) {
  (Swap(Fields), ...);
}

// Seconds since 1904-01-01 00:00 of the current local time, rounded.
int64_t MacNow() {
  // The difference of the two dates is a count of days with the time of day as its fraction: one
  // and a half days give 1.5 * 86400 = 129600 seconds.
  double days = rtl::Now() - rtl::EncodeDate(1904, 1, 1);
  return int64_t(std::llround(days * 86400.0));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// raw tables

void TOTFUnknownTable::LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) {
  // Keeps the body as raw bytes without interpreting it, so that SaveToStream can write a table of
  // this kind back unchanged.
  TOTFTable::LoadFromStream(Stream, ALength, ATag);
  Data = ReadBytesBounded(Stream, ALength);
}

void TOTFUnknownTable::SaveToStream(TStream& Stream) {
  if (!Data.empty()) Stream.WriteBuffer(Data.data(), int64_t(Data.size()));
}

// ---------------------------------------------------------------------------------------
// head

void TOTFFontHeaderTable::LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) {
  TOTFTable::LoadFromStream(Stream, ALength, ATag);
  ReadZeroFilled(Stream, &Header, std::min<int64_t>(sizeof Header, ALength));
  // A table shorter than the record must not leave values of an earlier load in the tail, so the
  // bytes after ALength are cleared before the swap.
  if (ALength < sizeof Header) std::memset(reinterpret_cast<uint8_t*>(&Header) + ALength, 0, sizeof Header - ALength);
  Update();
}

// Works on local copies because SwapAll takes references, and a reference cannot be bound to a
// member of a packed record. Swapping is its own inverse: one call converts the file's order to
// host order, a second one converts it back. A field added to the record has to appear in all
// three steps here.
void TOTFFontHeaderTable::Update() {
  TOTFFontHeader& h = Header;
  uint16_t a = h.majorVersion, b = h.minorVersion, f = h.flags, u = h.unitsPerEm, ms = h.macStyle,
           lr = h.lowestRecPPEM;
  uint32_t rev = h.fontRevision, csa = h.checkSumAdjustment, mn = h.magicNumber;
  int64_t cr = h.created, mo = h.modified;
  int16_t x0 = h.xMin, y0 = h.yMin, x1 = h.xMax, y1 = h.yMax, fd = h.fontDirectionHint, il = h.indexToLocFormat,
          gd = h.glyphDataFormat;
  SwapAll(a, b, f, u, ms, lr, rev, csa, mn, cr, mo, x0, y0, x1, y1, fd, il, gd);
  h.majorVersion = a, h.minorVersion = b, h.flags = f, h.unitsPerEm = u, h.macStyle = ms, h.lowestRecPPEM = lr;
  h.fontRevision = rev, h.checkSumAdjustment = csa, h.magicNumber = mn, h.created = cr, h.modified = mo;
  h.xMin = x0, h.yMin = y0, h.xMax = x1, h.yMax = y1, h.fontDirectionHint = fd, h.indexToLocFormat = il;
  h.glyphDataFormat = gd;
}

void TOTFFontHeaderTable::SaveToStream(TStream& Stream) {
  if (Font && Font->Glyf) {
    int32_t x0 = 32767, y0 = 32767, x1 = 0, y1 = 0;
    for (const TOTFGlyph& g : Font->Glyf->Glyphs) {
      int32_t gx0 = g.Empty ? 0 : g.xMin, gy0 = g.Empty ? 0 : g.yMin, gx1 = g.Empty ? 0 : g.xMax,
              gy1 = g.Empty ? 0 : g.yMax;
      x0 = std::min(x0, gx0);
      y0 = std::min(y0, gy0);
      x1 = std::max(x1, gx1);
      y1 = std::max(y1, gy1);
    }
    Header.xMin = int16_t(x0);
    Header.yMin = int16_t(y0);
    Header.xMax = int16_t(x1);
    Header.yMax = int16_t(y1);
    // This choice has to stand before the glyf table is saved, since its SaveToStream reads the
    // field back to decide how loca is filled. Anything that empties glyphs, such as
    // MarkAllGlyphs, changes the size measured here and therefore belongs before this save.
    Header.indexToLocFormat = Font->Glyf->FitsShortOffsets() ? 0 : 1;
  }
  Header.created = Header.modified = MacNow();
  // The record is in file order only between the two Update calls. Without the second one every
  // later reader of Header would see swapped numbers.
  Update();
  Stream.WriteBuffer(&Header, sizeof Header);
  Update();
}

// ---------------------------------------------------------------------------------------
// hhea

void TOTFHHeaderTable::LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) {
  TOTFTable::LoadFromStream(Stream, ALength, ATag);
  std::memset(&Header, 0, sizeof Header);
  ReadZeroFilled(Stream, &Header, std::min<int64_t>(sizeof Header, ALength));
  Update();
}

// The 18 words cover the 36 bytes of the table.
void TOTFHHeaderTable::Update() { SwapArray16(&Header, 18); }

void TOTFHHeaderTable::SaveToStream(TStream& Stream) {
  int32_t awMax = 0, minL = 32767, minR = 32767, xMaxExt = 0;
  if (Font && Font->HMtx) {
    const auto& hm = Font->HMtx->HMetrics;
    // The count in the header follows the vector that hmtx writes, which keeps the two tables in
    // step when metrics were added or removed.
    Header.numberOfHMetrics = uint16_t(hm.size());
    size_t n = hm.size();
    // Only glyphs that have both an outline entry and a full metric are measured; without a glyf
    // table the loop does not run.
    if (Font->Glyf) n = std::min(n, Font->Glyf->Glyphs.size());
    else n = 0;
    for (size_t i = 0; i < n; ++i) {
      const TOTFGlyph& g = Font->Glyf->Glyphs[i];
      // For an advance of 600, a left bearing of 50 and an outline from 50 to 500, ext is 450, the
      // right bearing is 600 - 50 - 450 = 100 and the extent is 50 + 450 = 500.
      int32_t aw = hm[i].advanceWidth, lsb = hm[i].lsb, ext = g.xMax - g.xMin;
      awMax = std::max(awMax, aw);
      minL = std::min(minL, lsb);
      minR = std::min(minR, aw - lsb - ext);
      xMaxExt = std::max(xMaxExt, lsb + ext);
    }
  } else {
    Header.numberOfHMetrics = 0;
  }
  Header.advanceWidthMax = uint16_t(awMax);
  Header.minLeftSideBearing = int16_t(minL);
  Header.minRightSideBearing = int16_t(minR);
  Header.xMaxExtent = int16_t(xMaxExt);
  Update();
  Stream.WriteBuffer(&Header, sizeof Header);
  Update();
}

// ---------------------------------------------------------------------------------------
// hmtx

void TOTFHMetricsTable::LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) {
  TOTFTable::LoadFromStream(Stream, ALength, ATag);
  // Taken before the first read, because TableLeft measures the bytes already used from this
  // position.
  int64_t start = Stream.Position();
  int64_t nH = Font && Font->HHea ? Font->HHea->Header.numberOfHMetrics : 0;
  int64_t nG = Font && Font->MaxP ? Font->MaxP->Profile.numGlyphs : 0;
  // Counts from hhea and maxp size nothing beyond the bytes present.
  int64_t left = TableLeft(Stream, start, ALength);
  // A full metric takes 4 bytes, so a header that claims 1000 metrics over 400 bytes of table
  // yields 100.
  int64_t h = std::min(nH, left / 4);
  TBytes raw = ReadBytesBounded(Stream, h * 4);
  HMetrics.resize(size_t(h));
  for (int64_t i = 0; i < h; ++i) {
    HMetrics[size_t(i)].advanceWidth = GetU16BE(&raw[size_t(i * 4)]);
    HMetrics[size_t(i)].lsb = GetI16BE(&raw[size_t(i * 4 + 2)]);
  }
  // Glyphs after the last full metric store only a bearing. With 100 glyphs and 90 metrics there
  // are 10 of them; the outer max gives 0 when hhea claims more metrics than maxp has glyphs.
  int64_t nL = std::max<int64_t>(0, std::min(nG - nH, TableLeft(Stream, start, ALength) / 2));
  raw = ReadBytesBounded(Stream, nL * 2);
  LeftSideBearings.resize(size_t(nL));
  for (int64_t i = 0; i < nL; ++i) LeftSideBearings[size_t(i)] = GetI16BE(&raw[size_t(i * 2)]);
}

// Loading and saving here convert through the big-endian helpers, so the vectors are in host order
// outside this call, and neither path uses it.
void TOTFHMetricsTable::Update() {
  for (auto& m : HMetrics) SwapAll(m.advanceWidth, m.lsb);
  for (auto& l : LeftSideBearings) Swap(l);
}

void TOTFHMetricsTable::SaveToStream(TStream& Stream) {
  // Full metrics come first and lone bearings after them, the same layout that LoadFromStream
  // expects.
  TBytes out(HMetrics.size() * 4 + LeftSideBearings.size() * 2);
  uint8_t* p = out.data();
  for (const auto& m : HMetrics) {
    PutU16BE(p, m.advanceWidth);
    PutU16BE(p + 2, uint16_t(m.lsb));
    p += 4;
  }
  for (int16_t l : LeftSideBearings) {
    PutU16BE(p, uint16_t(l));
    p += 2;
  }
  if (!out.empty()) Stream.WriteBuffer(out.data(), int64_t(out.size()));
}

// ---------------------------------------------------------------------------------------
// maxp

void TOTFMaxProfileTable::LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) {
  TOTFTable::LoadFromStream(Stream, ALength, ATag);
  std::memset(&Profile, 0, sizeof Profile);
  uint8_t b[32] = {};
  // The first 6 bytes, version and glyph count, exist in every version. The other 26 are read only
  // for version 1.0; otherwise they stay zero from the initialiser of b, even if the table is
  // longer.
  ReadZeroFilled(Stream, b, std::min<int64_t>(6, ALength));
  if (GetU32BE(b) == 0x00010000 && ALength > 6) ReadZeroFilled(Stream, b + 6, std::min<int64_t>(26, ALength - 6));
  std::memcpy(&Profile, b, sizeof b);
  Update();
}

void TOTFMaxProfileTable::Update() {
  uint32_t v = Profile.version;
  Swap(v);
  Profile.version = v;
  // Starts after the 4-byte version, which was swapped as one 32-bit value; the 14 words then end
  // at byte 32.
  SwapArray16(reinterpret_cast<uint8_t*>(&Profile) + 4, 14);
}

void TOTFMaxProfileTable::SaveToStream(TStream& Stream) {
  if (Font && Font->Glyf) {
    const auto& gs = Font->Glyf->Glyphs;
    Profile.numGlyphs = uint16_t(gs.size());
    int32_t maxC = 0;
    // Starts from the stored maximum, so the value can grow but not shrink: glyphs whose EndPoints
    // are empty say nothing about their point count.
    uint32_t maxP = Profile.maxPoints;
    for (const TOTFGlyph& g : gs) {
      maxC = std::max<int32_t>(maxC, g.numberOfContours);
      // End points are indices, so the last one plus 1 is the number of points: ends 3 and 7 mean
      // 8 points.
      if (!g.EndPoints.empty()) maxP = std::max<uint32_t>(maxP, uint32_t(g.EndPoints.back()) + 1);
    }
    Profile.maxContours = uint16_t(maxC);
    Profile.maxPoints = uint16_t(maxP);
  }
  // Tested before Update, while the version is still in host order. Version 0.5 consists of the
  // first 6 bytes only.
  bool short05 = Profile.version == 0x00005000;
  Update();
  Stream.WriteBuffer(&Profile, short05 ? 6 : 32);
  Update();
}

// ---------------------------------------------------------------------------------------
// name

void TOTFNameTable::LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) {
  TOTFTable::LoadFromStream(Stream, ALength, ATag);
  int64_t start = Stream.Position();
  int64_t end = start + TableLeft(Stream, start, ALength);
  NameHeader.format = ReadU16BE(Stream);
  NameHeader.count = ReadU16BE(Stream);
  NameHeader.stringOffset = ReadU16BE(Stream);
  // Each record takes 12 bytes. A count of 50 with 240 bytes left gives 20 records, and the
  // header's count is lowered to match below.
  int64_t n = std::min<int64_t>(NameHeader.count, TableLeft(Stream, start, ALength) / 12);
  Records.resize(size_t(n));
  for (auto& r : Records) {
    r.platformID = ReadU16BE(Stream);
    r.encodingID = ReadU16BE(Stream);
    r.languageID = ReadU16BE(Stream);
    r.nameID = ReadU16BE(Stream);
    r.length = ReadU16BE(Stream);
    r.offset = ReadU16BE(Stream);
  }
  NameHeader.count = uint16_t(n);
  // Language tags are not read, so nothing of an earlier load may remain here.
  langTagCount = 0;
  LangTagRecords.clear();
  // Strings runs parallel to Records, entry i holding the bytes of record i. A record that points
  // past the table, or that comes after the budget is spent, keeps its empty entry, so the indices
  // stay aligned.
  Strings.assign(Records.size(), TBytes());
  // Records may point at the same bytes; together they copy the table a few times at most.
  int64_t budget = 4 * (end - start) + 65536;
  for (size_t i = 0; i < Records.size(); ++i) {
    int64_t pos = start + NameHeader.stringOffset + Records[i].offset;
    if (pos >= end) continue;
    // The budget is charged with the clipped length, the number of bytes that will be copied,
    // rather than with the length the record claims.
    if ((budget -= std::min<int64_t>(Records[i].length, end - pos)) < 0) break;
    Stream.SetPosition(pos);
    Strings[i] = ReadBytesBounded(Stream, std::min<int64_t>(Records[i].length, end - pos));
  }
}

void TOTFNameTable::SaveToStream(TStream& Stream) {
  NameHeader.count = uint16_t(Records.size());
  // The strings start right behind the header and the records: 3 records in format 0 give 6 + 36 =
  // 42. Other formats have 2 more bytes for the tag count and 4 for each tag.
  NameHeader.stringOffset = NameHeader.format == 0 ? uint16_t(6 + 12 * Records.size())
                                                   : uint16_t(8 + 12 * Records.size() + 4 * langTagCount);
  std::vector<size_t> order(Records.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Packs the four ids into one number in the order by which the name table must be sorted:
  // platform 3, encoding 1, language 0x409 and name 1 give 0x0003000104090001.
  auto key = [&](size_t i) {
    const TOTFNameRec& r = Records[i];
    return (uint64_t(r.platformID) << 48) | (uint64_t(r.encodingID) << 32) | (uint64_t(r.languageID) << 16) |
           r.nameID;
  };
  // Sorts indices instead of records, so that the same permutation can be applied to Strings.
  // Being stable, it leaves records with equal ids in their former order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
  std::vector<TOTFNameRec> recs;
  std::vector<TBytes> strs;
  recs.reserve(order.size());
  strs.reserve(order.size());
  for (size_t i : order) {
    recs.push_back(Records[i]);
    strs.push_back(std::move(Strings[i]));
  }
  // The table itself is reordered, not just its output: an index a caller obtained before the save
  // may name another record after it.
  Records = std::move(recs);
  Strings = std::move(strs);
  uint32_t off = 0;
  for (size_t i = 0; i < Records.size(); ++i) {
    // Lengths and offsets are computed afresh from the strings, which are laid end to end in
    // record order. Records that shared bytes when loaded get a copy each.
    Records[i].length = uint16_t(Strings[i].size());
    Records[i].offset = uint16_t(off);
    off += uint32_t(Strings[i].size());
  }
  WriteU16BE(Stream, NameHeader.format);
  WriteU16BE(Stream, NameHeader.count);
  WriteU16BE(Stream, NameHeader.stringOffset);
  for (const auto& r : Records) {
    WriteU16BE(Stream, r.platformID);
    WriteU16BE(Stream, r.encodingID);
    WriteU16BE(Stream, r.languageID);
    WriteU16BE(Stream, r.nameID);
    WriteU16BE(Stream, r.length);
    WriteU16BE(Stream, r.offset);
  }
  if (NameHeader.format != 0) {
    WriteU16BE(Stream, langTagCount);
    for (uint16_t i = 0; i < langTagCount && i < LangTagRecords.size(); ++i) {
      WriteU16BE(Stream, LangTagRecords[i].length);
      WriteU16BE(Stream, LangTagRecords[i].offset);
    }
  }
  for (const auto& s : Strings)
    if (!s.empty()) Stream.WriteBuffer(s.data(), int64_t(s.size()));
}

void TOTFNameTable::Clear() {
  Records.clear();
  Strings.clear();
  NameHeader.count = 0;
}

// Bytes must already be in the encoding of the given platform, since they are stored as they come.
// The offset is not set here; SaveToStream computes it, and it also sorts, so records may be added
// in any order.
void TOTFNameTable::AddRecord(uint16_t PlatformID, uint16_t EncodingID, uint16_t LanguageID, uint16_t NameID,
                              const TBytes& Bytes) {
  TOTFNameRec r;
  r.platformID = PlatformID;
  r.encodingID = EncodingID;
  r.languageID = LanguageID;
  r.nameID = NameID;
  r.length = uint16_t(Bytes.size());
  Records.push_back(r);
  Strings.push_back(Bytes);
  ++NameHeader.count;
}

bool TOTFNameTable::HasName(uint16_t PlatformID, uint16_t NameID) const {
  for (const auto& r : Records)
    if (r.platformID == PlatformID && r.nameID == NameID) return true;
  return false;
}

// An index out of range or a platform other than 0 to 3 leaves the table unchanged. The record's
// offset is not touched, as SaveToStream assigns it.
void TOTFNameTable::SetString(int32_t Index, const String& Text) {
  if (Index < 0 || size_t(Index) >= Records.size()) return;
  const TOTFNameRec& r = Records[size_t(Index)];
  TBytes b;
  if (r.platformID == 0 || r.platformID == 2 || r.platformID == 3 || (r.platformID == 1 && r.encodingID != 0)) {
    b.resize(Text.size() * 2);
    // Two bytes for each character, high byte first: "Ab" becomes 0, 65, 0, 98.
    for (size_t i = 0; i < Text.size(); ++i) PutU16BE(&b[i * 2], uint16_t(Text[i]));
  } else if (r.platformID == 1) {
    RawByteString a = rtl::StringToAnsi(Text);
    b.assign(a.begin(), a.end());
  } else {
    return;
  }
  Strings[size_t(Index)] = std::move(b);
  Records[size_t(Index)].length = uint16_t(Strings[size_t(Index)].size());
}

String TOTFNameTable::GetString(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= Records.size()) return String();
  const TOTFNameRec& r = Records[size_t(Index)];
  const TBytes& b = Strings[size_t(Index)];
  String s;
  if (r.platformID == 1 && r.encodingID == 0) {
    // Code page 10000 is Mac Roman. Where it is not supported, the Latin-1 reading gives the same
    // text for ASCII and differs for the upper half.
    if (rtl::IsCodePageSupported(10000)) return rtl::DecodeCodePage(b.data(), b.size(), 10000);
    return rtl::Latin1ToString(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
  }
  if (r.platformID == 0 || r.platformID == 3 || r.platformID == 1) {
    // Reads big-endian pairs; the test on i + 1 drops an odd last byte instead of reading past the
    // end.
    for (size_t i = 0; i + 1 < b.size(); i += 2) s.push_back(Char(GetU16BE(&b[i])));
    return s;
  }
  return rtl::Latin1ToString(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

// Ranks the records that carry the id and decodes the best: Windows Unicode in US English (0x409),
// Windows Unicode in another language, the Unicode platform, Mac Roman in English, Mac Roman in
// another language, then the rest.
String TOTFNameTable::FindName(uint16_t NameID) const {
  int32_t best = -1, bestRank = 99;
  for (size_t i = 0; i < Records.size(); ++i) {
    const TOTFNameRec& r = Records[i];
    if (r.nameID != NameID) continue;
    int32_t rank;
    if (r.platformID == 3 && (r.encodingID == 1 || r.encodingID == 10))
      rank = r.languageID == 0x409 ? 0 : 1;
    else if (r.platformID == 0)
      rank = 2;
    else if (r.platformID == 1 && r.encodingID == 0)
      rank = r.languageID == 0 ? 3 : 4;
    else
      rank = 5;
    // The strict comparison keeps the first of equally ranked records. If none matched, best is
    // still -1 and GetString returns an empty string.
    if (rank < bestRank) {
      bestRank = rank;
      best = int32_t(i);
    }
  }
  return GetString(best);
}

// ---------------------------------------------------------------------------------------
// OS/2

void TOTFOS2Table::LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) {
  TOTFTable::LoadFromStream(Stream, ALength, ATag);
  int64_t start = Stream.Position();
  std::memset(&OS2, 0, sizeof OS2);
  auto* p = reinterpret_cast<uint8_t*>(&OS2);
  // The offset serves only the destination; the stream is read on from where it stands. The parts
  // must therefore be requested in ascending order and without gaps.
  auto part = [&](int64_t at, int64_t n) { ReadZeroFilled(Stream, p + at, std::min(n, TableLeft(Stream, start, ALength))); };
  part(0, 78);
  // Read from the raw bytes because Update has not run yet. Later versions only append fields, so
  // the size grows from 78 to 86, 96 and 100 bytes, and fields the version lacks stay zero.
  uint16_t version = GetU16BE(p);
  if (version != 0) part(78, 8);
  if (version > 1) part(86, 10);
  if (version > 4) part(96, 4);
  Update();
}

void TOTFOS2Table::Update() {
  TOS2Table& o = OS2;
  auto* p = reinterpret_cast<uint8_t*>(&o);
  // The groups skip bytes 32 to 41, the ten single-byte PANOSE values, which have no byte order.
  SwapArray16(p, 16);       // version .. sFamilyClass
  SwapArray32(p + 42, 5);   // ulUnicodeRange1-4, achVendID
  SwapArray16(p + 62, 8);   // fsSelection .. usWinDescent
  SwapArray32(p + 78, 2);   // ulCodePageRange1-2
  SwapArray16(p + 86, 7);   // sxHeight .. usUpperOpticalPointSize
}

void TOTFOS2Table::SaveToStream(TStream& Stream) {
  // An average already present is kept. Otherwise it is the mean advance of the glyphs that are
  // not empty: widths 500 and 600 beside an empty glyph give 550.
  if (OS2.xAvgCharWidth == 0 && Font && Font->HMtx) {
    const auto& hm = Font->HMtx->HMetrics;
    size_t n = hm.size();
    if (Font->Glyf) n = std::min(n, Font->Glyf->Glyphs.size());
    int64_t sum = 0, count = 0;
    for (size_t i = 0; i < n; ++i) {
      if (Font->Glyf && Font->Glyf->Glyphs[i].Empty) continue;
      sum += hm[i].advanceWidth;
      ++count;
    }
    if (count) OS2.xAvgCharWidth = int16_t(sum / count);
  }
  int64_t size = OS2.version == 1 ? 86 : OS2.version >= 5 ? 100 : 96;
  Update();
  Stream.WriteBuffer(&OS2, size);
  Update();
}

// ---------------------------------------------------------------------------------------
// post

void TOTFPostScriptTable::LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) {
  TOTFTable::LoadFromStream(Stream, ALength, ATag);
  int64_t start = Stream.Position();
  std::memset(&PostHeader, 0, sizeof PostHeader);
  ReadZeroFilled(Stream, &PostHeader, std::min<int64_t>(sizeof PostHeader, TableLeft(Stream, start, ALength)));
  Update();
  Header2 = TPostScriptHeader2();
  // Only version 2.0 carries glyph names in the layout read below; for the others Header2 stays as
  // freshly constructed.
  if (PostHeader.version != 0x00020000) return;
  Header2.numGlyphs = ReadU16BE(Stream);
  int64_t n = std::min<int64_t>(Header2.numGlyphs, TableLeft(Stream, start, ALength) / 2);
  TBytes raw = ReadBytesBounded(Stream, n * 2);
  Header2.GlyphNameIndex.resize(size_t(n));
  for (int64_t i = 0; i < n; ++i) Header2.GlyphNameIndex[size_t(i)] = GetU16BE(&raw[size_t(i * 2)]);
  // The names follow as length-prefixed strings, taken from the table's remaining bytes read in
  // one piece; a name cut by the table's end keeps the bytes there are.
  const TBytes names = ReadBytesBounded(Stream, TableLeft(Stream, start, ALength));
  size_t p = 0;
  for (uint16_t idx : Header2.GlyphNameIndex) {
    // Indices up to 257 mean the standard Macintosh glyph names, which have no string in the
    // table. Each higher index takes the next string, so GlyphNames holds them in stored order.
    if (idx <= 257) continue;
    if (p >= names.size()) break;
    const size_t stated = names[p++];
    // A stated length of 5 with 2 bytes left gives a name of 2 bytes; p then equals the size and
    // the next custom index ends the loop.
    const size_t len = std::min(stated, names.size() - p);
    Header2.GlyphNames.emplace_back(names.begin() + std::ptrdiff_t(p), names.begin() + std::ptrdiff_t(p + len));
    p += len;
  }
}

void TOTFPostScriptTable::Update() {
  TPostScriptHeader& h = PostHeader;
  uint32_t v = h.version, ia = h.italicAngle, fp = h.isFixedPitch, a = h.minMemType42, b = h.maxMemType42,
           c = h.minMemType1, d = h.maxMemType1;
  int16_t up = h.underlinePosition, ut = h.underlineThickness;
  SwapAll(v, ia, fp, a, b, c, d, up, ut);
  h.version = v, h.italicAngle = ia, h.isFixedPitch = fp, h.minMemType42 = a, h.maxMemType42 = b;
  h.minMemType1 = c, h.maxMemType1 = d, h.underlinePosition = up, h.underlineThickness = ut;
}

void TOTFPostScriptTable::SaveToStream(TStream& Stream) {
  // Version 3.0 has no glyph names, so the header alone is a complete table. The version also
  // stays changed in memory after the save.
  PostHeader.version = 0x00030000;
  Update();
  Stream.WriteBuffer(&PostHeader, sizeof PostHeader);
  Update();
}

// ---------------------------------------------------------------------------------------
// kern

void TOTFKerningTable::LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) {
  int64_t start = Stream.Position();
  TOTFUnknownTable::LoadFromStream(Stream, ALength, ATag);
  KernHeader = TKernHeader();
  Subtables.clear();
  // The raw bytes are already in Data at this point; only the decoding into subtables is skipped.
  if (Font && Font->SkipLayoutTables) return;
  TFontDataReader r(Data);
  KernHeader.version = r.U16();
  KernHeader.nTables = r.U16();
  (void)start;
  for (uint32_t t = 0; t < KernHeader.nTables && r.Has(6); ++t) {
    size_t sub = r.Position();
    TKernTableRec h;
    h.version = r.U16();
    h.length = r.U16();
    h.coverage = r.U16();
    KernHeader.SubtableHeaders.push_back(h);
    size_t next = sub + h.length;
    // The high byte of the coverage is the format and the low four bits are the defined flags, so
    // a value below 16 means format 0 with no reserved bit set. Other subtables are stepped over
    // by their length.
    if (h.coverage < 16) {
      TKernSubtable0Header s;
      s.nPairs = r.U16();
      s.searchRange = r.U16();
      s.entrySelector = r.U16();
      s.rangeShift = r.U16();
      size_t n = std::min<size_t>(s.nPairs, r.Remaining() / 6);
      s.Pairs.resize(n);
      for (auto& p : s.Pairs) {
        uint32_t left = r.U16(), right = r.U16();
        // Left glyph in the high half, right glyph in the low half: glyphs 5 and 9 make
        // 0x00050009, so comparing keys compares the left glyph first.
        p.Key = (left << 16) | right;
        p.Value = r.I16();
      }
      // The 16-bit length of a large format 0 subtable wraps; its pairs say where it ends.
      next = std::max(next, sub + 14 + 6 * n);
      Subtables.push_back(std::move(s));
    } else if (h.length < 6) {
      break;  // a subtable that does not move the reader on ends the walk
    }
    r.Seek(next);
  }
}

// ---------------------------------------------------------------------------------------
// loca

uint32_t TOTFLocaTable::GetOffset(size_t I) const {
  // Short offsets are stored halved, so an entry of 300 means byte 600. An index past the end
  // gives 0.
  if (ShortOffsets) return I < Offsets16.size() ? uint32_t(Offsets16[I]) * 2 : 0;
  return I < Offsets32.size() ? Offsets32[I] : 0;
}

void TOTFLocaTable::LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) {
  TOTFTable::LoadFromStream(Stream, ALength, ATag);
  int64_t start = Stream.Position();
  // Depends on head being loaded; without it the offsets are taken as 32-bit.
  ShortOffsets = Font && Font->Head && Font->Head->Header.indexToLocFormat == 0;
  // One entry more than there are glyphs, because a glyph ends where the next one starts and the
  // last needs an end as well.
  int64_t want = (Font && Font->MaxP ? int64_t(Font->MaxP->Profile.numGlyphs) : 0) + 1;
  int64_t width = ShortOffsets ? 2 : 4;
  int64_t n = std::min(want, TableLeft(Stream, start, ALength) / width);
  TBytes raw = ReadBytesBounded(Stream, n * width);
  Offsets16.clear();
  Offsets32.clear();
  if (ShortOffsets) {
    Offsets16.resize(size_t(n));
    for (int64_t i = 0; i < n; ++i) Offsets16[size_t(i)] = GetU16BE(&raw[size_t(i * 2)]);
  } else {
    Offsets32.resize(size_t(n));
    for (int64_t i = 0; i < n; ++i) Offsets32[size_t(i)] = GetU32BE(&raw[size_t(i * 4)]);
  }
}

void TOTFLocaTable::Update() {
  for (auto& o : Offsets16) Swap(o);
  for (auto& o : Offsets32) Swap(o);
}

void TOTFLocaTable::SaveToStream(TStream& Stream) {
  TBytes out(ShortOffsets ? Offsets16.size() * 2 : Offsets32.size() * 4);
  if (ShortOffsets)
    for (size_t i = 0; i < Offsets16.size(); ++i) PutU16BE(&out[i * 2], Offsets16[i]);
  else
    for (size_t i = 0; i < Offsets32.size(); ++i) PutU32BE(&out[i * 4], Offsets32[i]);
  if (!out.empty()) Stream.WriteBuffer(out.data(), int64_t(out.size()));
}

// ---------------------------------------------------------------------------------------
// glyf

bool TOTFGlyphTable::FitsShortOffsets() const {
  // Counts 10 header bytes plus the data of each glyph, without padding. Padding to 4 adds at most
  // 3 bytes to a glyph of at least 10, so a sum below 65000 stays under 84500 when written, well
  // within the 131070 bytes that halved 16-bit offsets can reach.
  int64_t sum = 0;
  for (const TOTFGlyph& g : Glyphs)
    if (!g.Empty) sum += 10 + int64_t(g.Data.size());
  return sum < 65000;
}

void TOTFGlyphTable::WriteGlyph(const TOTFGlyph& Glyph, TStream& Stream) const {
  uint8_t h[10];
  PutU16BE(h, uint16_t(Glyph.numberOfContours));
  PutU16BE(h + 2, uint16_t(Glyph.xMin));
  PutU16BE(h + 4, uint16_t(Glyph.yMin));
  PutU16BE(h + 6, uint16_t(Glyph.xMax));
  PutU16BE(h + 8, uint16_t(Glyph.yMax));
  Stream.WriteBuffer(h, 10);
  if (!Glyph.Data.empty()) Stream.WriteBuffer(Glyph.Data.data(), int64_t(Glyph.Data.size()));
}

void TOTFGlyphTable::LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) {
  TOTFTable::LoadFromStream(Stream, ALength, ATag);
  int64_t start = Stream.Position();
  int64_t size = TableLeft(Stream, start, ALength);
  size_t n = Font && Font->MaxP ? Font->MaxP->Profile.numGlyphs : 0;
  Glyphs.assign(n, TOTFGlyph());
  const TOTFLocaTable* loca = Font ? Font->Loca : nullptr;
  if (!loca) return;
  TBytes all = ReadBytesBounded(Stream, size);
  size = int64_t(all.size());
  size_t entries = loca->EntryCount();
  // Glyphs of a sound font share no bytes; offsets that make them overlap may copy the table
  // a few times over, no more.
  int64_t budget = 4 * size + 65536;
  // Needs two entries for each glyph, hence the second condition: a loca cut short leaves the
  // remaining glyphs as default entries.
  for (size_t i = 0; i < n && i + 1 < entries; ++i) {
    int64_t a = loca->GetOffset(i), b = loca->GetOffset(i + 1);
    // A glyph that ends before it starts or lies outside the table has no data.
    if (b <= a || a >= size) continue;
    b = std::min(b, size);
    if ((budget -= b - a) < 0) break;
    TOTFGlyph& g = Glyphs[i];
    uint8_t h[10] = {};
    // A glyph with fewer than 10 bytes gets zeros for the missing header fields. With offsets 100
    // and 150, 10 bytes are the header and the other 40 go to Data.
    std::memcpy(h, &all[size_t(a)], size_t(std::min<int64_t>(10, b - a)));
    g.numberOfContours = GetI16BE(h);
    g.xMin = GetI16BE(h + 2);
    g.yMin = GetI16BE(h + 4);
    g.xMax = GetI16BE(h + 6);
    g.yMax = GetI16BE(h + 8);
    if (b - a > 10) g.Data.assign(all.begin() + a + 10, all.begin() + b);
    g.Empty = false;
  }
}

void TOTFGlyphTable::Update() {
  for (TOTFGlyph& g : Glyphs)
    if (!g.Empty) SwapAll(g.numberOfContours, g.xMin, g.yMin, g.xMax, g.yMax);
}

void TOTFGlyphTable::SaveToStream(TStream& Stream) {
  int64_t start = Stream.Position();
  TOTFLocaTable* loca = Font ? Font->Loca : nullptr;
  // Follows the format stored in head so that loca and head agree; the size is measured here only
  // when there is no head table.
  bool shortOffsets = Font && Font->Head ? Font->Head->Header.indexToLocFormat == 0 : FitsShortOffsets();
  std::vector<uint32_t> offsets(Glyphs.size() + 1);
  for (size_t i = 0; i < Glyphs.size(); ++i) {
    // The offset is recorded for skipped glyphs too. Such a glyph has the same offset as its
    // successor, a length of zero, which is how loca marks a glyph without outline.
    offsets[i] = uint32_t(Stream.Position() - start);
    const TOTFGlyph& g = Glyphs[i];
    if (!g.Empty && (!Font || Font->IsGlyphUsed(int32_t(i)))) {
      WriteGlyph(g, Stream);
      PadTo4(Stream, start);
    }
  }
  offsets.back() = uint32_t(Stream.Position() - start);
  if (!loca) return;
  loca->ShortOffsets = shortOffsets;
  loca->Offsets16.clear();
  loca->Offsets32.clear();
  if (shortOffsets) {
    loca->Offsets16.resize(offsets.size());
    // Halving loses nothing because each written glyph is padded to a multiple of 4.
    for (size_t i = 0; i < offsets.size(); ++i) loca->Offsets16[i] = uint16_t(offsets[i] / 2);
  } else {
    loca->Offsets32 = std::move(offsets);
  }
}

namespace {

// Steps over one component record starting at P; returns its flags and glyph index, or false
// when the record does not fit.
bool NextComponent(const TBytes& D, size_t& P, uint16_t& Flags, uint16_t& Glyph) {
  // P may have been moved past the end by a record cut short; this test then ends the walk at the
  // next call.
  if (P + 4 > D.size()) return false;
  Flags = GetU16BE(&D[P]);
  Glyph = GetU16BE(&D[P + 2]);
  // Flags and glyph index take 4 bytes, the two arguments 4 as words or 2 as bytes, and the
  // transform follows. Word arguments with a single scale make 4 + 4 + 2 = 10. At most one
  // transform flag counts, the first in this order.
  P += 4 + ((Flags & ARG_1_AND_2_ARE_WORDS) ? 4 : 2);
  if (Flags & WE_HAVE_A_SCALE)
    P += 2;
  else if (Flags & WE_HAVE_AN_X_AND_Y_SCALE)
    P += 4;
  else if (Flags & WE_HAVE_A_TWO_BY_TWO)
    P += 8;
  return true;
}

}  // namespace

// Expects Used to be set on the glyphs wanted directly. It extends that set to the components they
// are built from and then empties the rest, which SaveToStream and FitsShortOffsets pass over.
void TOTFGlyphTable::MarkAllGlyphs() {
  // Every used composite passes its components on, nested ones too; each glyph is walked
  // once, so cycles in hostile data end.
  std::vector<size_t> work;
  std::vector<bool> walked(Glyphs.size(), false);
  for (size_t i = 0; i < Glyphs.size(); ++i)
    if (Glyphs[i].Used && Glyphs[i].numberOfContours < 0) work.push_back(i);
  while (!work.empty()) {
    size_t i = work.back();
    work.pop_back();
    // A glyph can be queued by several composites before its turn comes, so the check is needed
    // here as well as at the push.
    if (walked[i]) continue;
    walked[i] = true;
    const TBytes& d = Glyphs[i].Data;
    size_t p = 0;
    uint16_t flags, glyph;
    while (NextComponent(d, p, flags, glyph)) {
      if (glyph < Glyphs.size()) {
        TOTFGlyph& c = Glyphs[glyph];
        c.Used = true;
        if (c.numberOfContours < 0 && !walked[glyph]) work.push_back(glyph);
      }
      if (!(flags & MORE_COMPONENTS)) break;
    }
  }
  for (TOTFGlyph& g : Glyphs)
    if (!g.Used) g.Empty = true;
}

std::vector<uint16_t> GetCompositeComponents(const TOTFGlyph& Glyph) {
  std::vector<uint16_t> out;
  size_t p = 0;
  uint16_t flags, glyph;
  while (NextComponent(Glyph.Data, p, flags, glyph)) out.push_back(glyph);
  return out;
}

}  // namespace qv
