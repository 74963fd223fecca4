// Reading and writing of the GSUB and GPOS tables. Every offset is followed only inside the
// table's bytes; counts are bounded by the bytes that remain, coverage ranges by the glyph
// count, and extension lookups (GSUB 7, GPOS 9) are unwrapped into the lookup they hold.
#include "fonts/opentype_layout.h"

#include <algorithm>

#include "fonts/opentype_font.h"
#include "rtl/stream.h"

namespace qv {

// Decodes a font's layout table bytes into scripts, features and lookups, and encodes them back.
// LoadLayoutTables or a table's LoadFromStream runs Decode, which walks the script, feature and
// lookup lists; LoadLookups asks the virtual LookupClass for a subtable object per lookup type and
// lets it read itself. The objects share the owning table's glyph limit and expansion budget, plus
// a per-thread read budget that lives as long as one Decode call. On saving, Encode goes the
// opposite way, writing zero offsets first and filling them in once the target's place is known.
// The original bytes are written instead unless the table was marked as changed or has no bytes.
const char* const OpentypeFeatureTags[kOpentypeFeatureCount] = {
    "aalt", "abvf", "abvm", "abvs", "afrc", "akhn", "blwf", "blwm", "blws", "calt", "case", "ccmp", "cfar", "chws",
    "cjct", "clig", "cpct", "cpsp", "cswh", "curs", "c2pc", "c2sc", "dist", "dlig", "dnom", "dtls", "expt", "falt",
    "fin2", "fin3", "fina", "flac", "frac", "fwid", "half", "haln", "halt", "hist", "hkna", "hlig", "hngl", "hojo",
    "hwid", "init", "isol", "ital", "jalt", "jp78", "jp83", "jp90", "jp04", "kern", "lfbd", "liga", "ljmo", "lnum",
    "locl", "ltra", "ltrm", "mark", "med2m", "medi", "mgrk", "mkmk", "mset", "nalt", "nlck", "nukt", "numr", "onum",
    "opbd", "ordn", "ornm", "palt", "pcap", "pkna", "pnum", "oref", "pres", "pstf", "psts", "owid", "qwid", "rand",
    "rclt", "rkrf", "rlig", "rtbd", "rtla", "rtlm", "ruby", "rvrn", "salt", "sinf", "size", "smpl", "ssty", "subs",
    "sups", "swsh", "titl", "tjmo", "tnam", "tnum", "trad", "twid", "unic", "valt", "vatu", "vchw", "vert", "vhal",
    "vjmo", "vkna", "vkrn", "vpal", "vrt2", "zero", "othe"};

// Built once, on the first call, from the tag array. An entry's position in the array is cast
// straight to TOpentypeFeature, so the array and that enumeration must keep the same order;
// inserting a tag in one alone shifts the meaning of those after it.
const std::map<uint32_t, TFeatureDictionaryRec>& FeatureDictionary() {
  static const std::map<uint32_t, TFeatureDictionaryRec> dict = [] {
    std::map<uint32_t, TFeatureDictionaryRec> d;
    for (int32_t i = 0; i < kOpentypeFeatureCount; ++i) {
      uint32_t tag = MakeTag(OpentypeFeatureTags[i]);
      d[tag] = TFeatureDictionaryRec{tag, TOpentypeFeature(i)};
    }
    return d;
  }();
  return dict;
}

// Tags missing from the dictionary, such as a font's private features, come back as ofOther, so
// callers that must tell them apart have to compare the tag itself.
TOpentypeFeature FeatureOfTag(uint32_t Tag) {
  const auto& d = FeatureDictionary();
  auto it = d.find(Tag);
  return it == d.end() ? ofOther : it->second.Feature;
}

// ---- small pieces ----

int32_t TCoverageTable::IndexOf(uint32_t Glyph) const {
  // A binary search, so Glyphs must be ascending. The result is the coverage index, which selects
  // the matching entry in a subtable's parallel list: with glyphs 5, 9, 12, glyph 9 gives 1 and
  // glyph 10 gives -1.
  auto it = std::lower_bound(Glyphs.begin(), Glyphs.end(), Glyph);
  if (it == Glyphs.end() || *it != Glyph) return -1;
  return int32_t(it - Glyphs.begin());
}

// Inserts at the sorted place, and a glyph already covered changes nothing. Larger glyphs move up
// by one coverage index, so a list kept parallel to the coverage needs a new entry at the same
// position.
void AddCoverageGlyph(TCoverageTable& Coverage, uint16_t Glyph) {
  auto it = std::lower_bound(Coverage.Glyphs.begin(), Coverage.Glyphs.end(), Glyph);
  if (it != Coverage.Glyphs.end() && *it == Glyph) return;
  Coverage.Glyphs.insert(it, Glyph);
  // For format 1 Count is the number of glyphs; for format 2 LoadCoverage stores the number of
  // ranges there, which is why it is left alone.
  if (Coverage.Format == 1) Coverage.Count = uint16_t(Coverage.Glyphs.size());
}

// Finds the last range starting at or before the glyph, then checks its end; this needs ranges
// that are sorted and do not overlap. With 10-12 as class 1 and 20-25 as class 2, glyph 15 lands
// on the first range, lies past 12 and gets class 0, the class of unlisted glyphs.
uint16_t TClassDefinition::ClassOf(uint32_t Glyph) const {
  auto it = std::upper_bound(Ranges.begin(), Ranges.end(), Glyph,
                             [](uint32_t g, const TClassRange& r) { return g < r.Start; });
  if (it == Ranges.begin()) return 0;
  --it;
  return Glyph <= it->End ? it->Class : 0;
}

// Each of the low eight format bits stands for one 16-bit field, so 0x0005 (x placement and x
// advance) gives 4 bytes. Higher bits are ignored here just as ReadValueRecord ignores them, which
// keeps size and reading in step.
int32_t ValueRecordSize(uint16_t ValueFormat) {
  int32_t n = 0;
  for (int b = 0; b < 8; ++b) n += (ValueFormat >> b) & 1;
  return 2 * n;
}

// The fields lie in the file in bit order with absent ones left out, so the order of these tests
// is the file layout. The record is reset first, so absent fields hold their defaults and not
// values from an earlier read.
void ReadValueRecord(TKerningValueRecord& Rec, TFontDataReader& R, uint16_t ValueFormat) {
  Rec = TKerningValueRecord();
  Rec.ValueFormat = ValueFormat;
  if (ValueFormat & 0x01) Rec.XPlacement = R.I16();
  if (ValueFormat & 0x02) Rec.YPlacement = R.I16();
  if (ValueFormat & 0x04) Rec.XAdvance = R.I16();
  if (ValueFormat & 0x08) Rec.YAdvance = R.I16();
  if (ValueFormat & 0x10) Rec.XPlaDevice = R.U16();
  if (ValueFormat & 0x20) Rec.YPlaDevice = R.U16();
  if (ValueFormat & 0x40) Rec.XAdvDevice = R.U16();
  if (ValueFormat & 0x80) Rec.YAdvDevice = R.U16();
}

namespace {

// Font data is big-endian. Bits above the low 16 are dropped without a check, which is why offsets
// are filled in through Set16.
void Put16(TBytes& O, uint32_t V) {
  O.push_back(uint8_t(V >> 8));
  O.push_back(uint8_t(V));
}
void Put32(TBytes& O, uint32_t V) {
  Put16(O, V >> 16);
  Put16(O, V & 0xFFFF);
}
// Writes an offset (or count) at a place written before; offsets beyond 16 bits cannot be
// encoded.
void Set16(TBytes& O, size_t At, size_t V) {
  // SaveLookups relies on this exception: it is the signal to give up the plain layout and use
  // extension subtables.
  if (V > 0xFFFF) throw EHtFontException(u"Layout table too large to be written");
  O[At] = uint8_t(V >> 8);
  O[At + 1] = uint8_t(V);
}
// Appends Child and writes its offset (relative to Base) at At.
void Link(TBytes& O, size_t Base, size_t At, const TBytes& Child) {
  // The offset must be taken before the insert, while the buffer's end is still the place where
  // Child will start. With Base 20 and 50 bytes in the buffer, 30 is stored and the child begins
  // at byte 50.
  Set16(O, At, O.size() - Base);
  O.insert(O.end(), Child.begin(), Child.end());
}
void PutWords(TBytes& O, const std::vector<uint16_t>& W) {
  for (uint16_t w : W) Put16(O, w);
}
void PutCounted(TBytes& O, const std::vector<uint16_t>& W) {
  Put16(O, uint32_t(W.size()));
  PutWords(O, W);
}

// Bytes of records the table being decoded may still read. Structures may share (overlap)
// their data, so without it a small table could make every script, language and lookup read
// the same long lists again and again.
thread_local int64_t* tReadBudget = nullptr;

// At most Count records of Size bytes can lie after the reader's position (and within the
// read budget, which is charged for them).
size_t Bounded(const TFontDataReader& R, size_t Count, size_t Size) {
  // A size of 0 occurs for records without fields and would otherwise divide by zero below.
  Size = std::max<size_t>(Size, 1);
  // A count in the file is only a claim, so it is cut to what fits: 8 records of 4 bytes with 10
  // bytes left become 2. Callers size their vectors by this result, not by the count in the file.
  size_t n = std::min(Count, R.Remaining() / Size);
  if (tReadBudget) {
    // When the budget is spent this yields 0 records, so decoding goes on with empty lists instead
    // of failing. Outside Decode the pointer is normally null and the bytes left are the sole
    // bound.
    n = size_t(std::min<int64_t>(int64_t(n), std::max<int64_t>(*tReadBudget, 0) / int64_t(Size)));
    *tReadBudget -= int64_t(n * Size);
  }
  return n;
}
std::vector<uint16_t> ReadWords(TFontDataReader& R, size_t Count) {
  Count = Bounded(R, Count, 2);
  std::vector<uint16_t> w(Count);
  for (auto& v : w) v = R.U16();
  return w;
}
// The count is read while the argument is evaluated, before ReadWords runs, so the bytes that
// remain are measured after the count.
std::vector<uint16_t> ReadCountedWords(TFontDataReader& R) { return ReadWords(R, R.U16()); }
// Offsets that are 0 or outside the table are skipped by the readers below.
bool Valid(const TFontDataReader& R, size_t Base, uint32_t Offset) { return Offset != 0 && Base + Offset < R.Size(); }

// An anchor with fewer than 6 bytes left stays at its defaults with Present not set by this read.
// Format 2 has one extra word, a contour point, and format 3 has two device table offsets.
void ReadAnchor(TGlyphAnchor& A, TFontDataReader& R, size_t Pos) {
  A = TGlyphAnchor();
  R.Seek(Pos);
  if (!R.Has(6)) return;
  A.Format = R.U16();
  A.X = R.I16();
  A.Y = R.I16();
  if (A.Format == 2) A.Word1 = R.U16();
  if (A.Format == 3) A.Word1 = R.U16(), A.Word2 = R.U16();
  A.Present = true;
}
TBytes AnchorBytes(const TGlyphAnchor& A) {
  TBytes o;
  // A format outside 1 to 3 is written as format 1, plain coordinates, because the format decides
  // how many words follow.
  uint16_t fmt = A.Format >= 1 && A.Format <= 3 ? A.Format : 1;
  Put16(o, fmt);
  Put16(o, uint16_t(A.X));
  Put16(o, uint16_t(A.Y));
  if (fmt == 2) Put16(o, A.Word1);
  // Device tables are not kept: a format 3 anchor is written with null device offsets.
  if (fmt == 3) Put16(o, 0), Put16(o, 0);
  return o;
}

// Both file formats end up as one list of ranges sorted by start, the shape ClassOf searches. An
// unknown format leaves the list empty, which puts each glyph in class 0.
void LoadClassDef(TClassDefinition& C, TFontDataReader& R, size_t Pos, uint32_t GlyphLimit) {
  C = TClassDefinition();
  R.Seek(Pos);
  C.Format = R.U16();
  if (C.Format == 1) {
    uint32_t start = R.U16();
    std::vector<uint16_t> classes = ReadCountedWords(R);
    // Format 1 lists one class per glyph from a start glyph. Class 0 is skipped, as it is the
    // default, and neighbours of equal class are merged: start 10 with classes 1, 1, 0, 2 gives
    // 10-11 as class 1 and 13-13 as class 2.
    for (size_t i = 0; i < classes.size() && start + i < GlyphLimit; ++i)
      if (classes[i]) {
        uint16_t g = uint16_t(start + i);
        if (!C.Ranges.empty() && C.Ranges.back().End + 1u == g && C.Ranges.back().Class == classes[i])
          C.Ranges.back().End = g;
        else
          C.Ranges.push_back({g, g, classes[i]});
      }
  } else if (C.Format == 2) {
    // A range record takes 6 bytes: start, end and class.
    size_t n = Bounded(R, R.U16(), 6);
    for (size_t i = 0; i < n; ++i) {
      TClassRange r;
      r.Start = R.U16(), r.End = R.U16(), r.Class = R.U16();
      // Reversed ranges and those starting beyond the last glyph are dropped; the next line then
      // trims the end, and it can't fall below the start because the start is under the limit.
      if (r.End < r.Start || r.Start >= GlyphLimit) continue;
      r.End = uint16_t(std::min<uint32_t>(r.End, GlyphLimit - 1));
      C.Ranges.push_back(r);
    }
    std::sort(C.Ranges.begin(), C.Ranges.end(), [](const TClassRange& a, const TClassRange& b) { return a.Start < b.Start; });
    // Overlapping ranges (not allowed) would break the search: later ones are cut.
    std::vector<TClassRange> kept;
    // A range that overlaps the one kept before it is dropped whole. After 5-10, a range 8-20
    // disappears, so glyphs 11 to 20 fall back to class 0.
    for (const auto& r : C.Ranges)
      if (kept.empty() || r.Start > kept.back().End) kept.push_back(r);
    C.Ranges.swap(kept);
  }
  // ClassDefBytes writes ranges whichever format was read, so the stored format is set to match.
  C.Format = 2;
}
TBytes ClassDefBytes(const TClassDefinition& C) {
  TBytes o;
  Put16(o, 2);
  Put16(o, uint32_t(C.Ranges.size()));
  for (const auto& r : C.Ranges) Put16(o, r.Start), Put16(o, r.End), Put16(o, r.Class);
  return o;
}
// Gives the coverage as a separate block, since Link needs the finished child bytes to append.
TBytes CoverageBytes(const TCoverageTable& C) {
  TBytes o;
  SaveCoverage(C, o);
  return o;
}

}  // namespace

// Mirrors ReadValueRecord field for field. The record's own ValueFormat decides the size written,
// so callers first set it to the format stored in the subtable header.
void WriteValueRecord(const TKerningValueRecord& Rec, TBytes& Out) {
  uint16_t f = Rec.ValueFormat;
  if (f & 0x01) Put16(Out, uint16_t(Rec.XPlacement));
  if (f & 0x02) Put16(Out, uint16_t(Rec.YPlacement));
  if (f & 0x04) Put16(Out, uint16_t(Rec.XAdvance));
  if (f & 0x08) Put16(Out, uint16_t(Rec.YAdvance));
  // Device tables are not kept; their offsets are written as null.
  for (uint16_t bit = 0x10; bit <= 0x80; bit <<= 1)
    if (f & bit) Put16(Out, 0);
}

// Reduces both formats to an ascending glyph list, so that a glyph's position in the list is its
// coverage index. Budget may be null; when given, it is shared by the coverages of a table and
// counts the glyphs that format 2 ranges expand to, because a 6-byte range can stand for 65536
// glyphs.
void LoadCoverage(TCoverageTable& Coverage, TFontDataReader& R, size_t Offset, uint32_t GlyphLimit, int64_t* Budget) {
  Coverage = TCoverageTable();
  R.Seek(Offset);
  Coverage.Format = R.U16();
  if (Coverage.Format == 1) {
    std::vector<uint16_t> g = ReadCountedWords(R);
    Coverage.Glyphs = std::move(g);
    // IndexOf and AddCoverageGlyph search by halving, so the order can't be left to the file.
    std::sort(Coverage.Glyphs.begin(), Coverage.Glyphs.end());
    Coverage.Count = uint16_t(Coverage.Glyphs.size());
  } else if (Coverage.Format == 2) {
    size_t n = Bounded(R, R.U16(), 6);
    Coverage.Count = uint16_t(n);
    for (size_t i = 0; i < n; ++i) {
      uint32_t start = R.U16(), end = R.U16();
      R.U16();  // start coverage index: the ranges' order gives it
      if (end < start) continue;
      // The test for 0 keeps a limit of 0 from wrapping round to the largest number.
      end = std::min(end, GlyphLimit ? GlyphLimit - 1 : 0);
      if (Budget) {
        // An empty range is skipped before it is charged, since its negative length would add to
        // the budget.
        if (start > end || *Budget <= 0) continue;
        // Cuts the range to what the budget still allows. With 10 left, the range 100-200 becomes
        // 100-109, the budget drops to 0 and later ranges are skipped.
        end = uint32_t(std::min<int64_t>(end, int64_t(start) + *Budget - 1));
        *Budget -= int64_t(end) - start + 1;
      }
      for (uint32_t g = start; g <= end && g < GlyphLimit; ++g) Coverage.Glyphs.push_back(uint16_t(g));
      // A hostile table repeats ranges: the list never grows beyond the glyph count.
      if (Coverage.Glyphs.size() > GlyphLimit) break;
    }
    std::sort(Coverage.Glyphs.begin(), Coverage.Glyphs.end());
    // Overlapping ranges yield a glyph more than once; a repeat would push up the coverage index
    // of the glyphs behind it.
    Coverage.Glyphs.erase(std::unique(Coverage.Glyphs.begin(), Coverage.Glyphs.end()), Coverage.Glyphs.end());
  } else {
    throw EHtFontException(u"Incorrect coverate format " + rtl::ToString(std::to_string(Coverage.Format)));
  }
}

// Keeps the format the coverage was loaded with, and throws on one that is neither 1 nor 2 rather
// than writing a block readers can't parse.
void SaveCoverage(const TCoverageTable& Coverage, TBytes& Out) {
  if (Coverage.Format == 1) {
    Put16(Out, 1);
    PutCounted(Out, Coverage.Glyphs);
  } else if (Coverage.Format == 2) {
    std::vector<TClassRange> ranges;  // Class holds the start coverage index
    for (size_t i = 0; i < Coverage.Glyphs.size(); ++i) {
      uint16_t g = Coverage.Glyphs[i];
      // Format 2 is rebuilt from the glyph list by joining consecutive glyphs. Glyphs 5, 6, 7, 20
      // become 5-7 with start index 0 and 20-20 with start index 3. Adding 1 as unsigned keeps
      // 65535 from wrapping to 0.
      if (!ranges.empty() && ranges.back().End + 1u == g)
        ranges.back().End = g;
      else
        ranges.push_back({g, g, uint16_t(i)});
    }
    Put16(Out, 2);
    Put16(Out, uint32_t(ranges.size()));
    for (const auto& r : ranges) Put16(Out, r.Start), Put16(Out, r.End), Put16(Out, r.Class);
  } else {
    throw EHtFontException(u"Incorrect coverate format " + rtl::ToString(std::to_string(Coverage.Format)));
  }
}

// ---- subtables, reading and writing ----

void TSingleAdjustmentTable::LoadFromStream(TFontDataReader& R, size_t Offset) {
  R.Seek(Offset);
  Format = R.U16(), CoverageOffset = R.U16(), ValueFormat = R.U16();
  Values.clear();
  // Format 1 holds one value shared by all covered glyphs; format 2 holds one value per coverage
  // index.
  if (Format == 1) {
    Values.emplace_back();
    ReadValueRecord(Values.back(), R, ValueFormat);
  } else if (Format == 2) {
    size_t n = Bounded(R, R.U16(), size_t(std::max(ValueRecordSize(ValueFormat), 1)));
    Values.resize(n);
    for (auto& v : Values) ReadValueRecord(v, R, ValueFormat);
  } else {
    // This ends the whole Decode, unlike an unknown format in the pair adjustment reader, which
    // merely leaves that subtable without data. LoadLayoutTables catches it and drops the decoded
    // lists.
    throw EHtFontException(u"Unknown single position adjustment format");
  }
  // The coverage is read last because LoadCoverage moves the reader, and the values must be read
  // in sequence right after the header.
  if (Valid(R, Offset, CoverageOffset)) LoadCoverage(Coverage, R, Offset + CoverageOffset, OwnerTable->GlyphLimit(), &OwnerTable->ExpandBudget);
}

void TSingleAdjustmentTable::SaveToStream(TBytes& Out) const {
  size_t base = Out.size();
  if (Format != 1 && Format != 2) throw EHtFontException(u"Unknown single position adjustment format");
  Put16(Out, Format);
  size_t cov = Out.size();
  Put16(Out, 0);
  Put16(Out, ValueFormat);
  if (Format == 2) Put16(Out, uint32_t(Values.size()));
  for (size_t i = 0; i < Values.size() && (Format == 2 || i == 0); ++i) {
    TKerningValueRecord v = Values[i];
    // The header states one format for all the records. A record edited to hold another format
    // would have a different size and shift those behind it, so the shared one is forced.
    v.ValueFormat = ValueFormat;
    WriteValueRecord(v, Out);
  }
  Link(Out, base, cov, CoverageBytes(Coverage));
}

void TDoubleAdjustmentTable::LoadFromStream(TFontDataReader& R, size_t Offset) {
  R.Seek(Offset);
  Format = R.U16(), CoverageOffset = R.U16(), ValueFormat1 = R.U16(), ValueFormat2 = R.U16();
  // Size of one pair record: the second glyph's 2 bytes plus both value records. With formats
  // 0x0004 and 0 that is 4 bytes.
  size_t pairSize = size_t(2 + ValueRecordSize(ValueFormat1) + ValueRecordSize(ValueFormat2));
  PairSets.clear();
  ClassValues.clear();
  if (Format == 1) {
    std::vector<uint16_t> offs = ReadCountedWords(R);
    PairSets.resize(offs.size());
    for (size_t i = 0; i < offs.size(); ++i) {
      // A pair set that can't be read stays as an empty entry, because sets are matched to first
      // glyphs by coverage index.
      if (!Valid(R, Offset, offs[i])) continue;
      R.Seek(Offset + offs[i]);
      size_t n = Bounded(R, R.U16(), pairSize);
      auto& set = PairSets[i];
      set.resize(n);
      for (auto& p : set) {
        p.SecondGlyph = R.U16();
        ReadValueRecord(p.Value1, R, ValueFormat1);
        ReadValueRecord(p.Value2, R, ValueFormat2);
      }
      // The search needs ascending second glyphs.
      std::stable_sort(set.begin(), set.end(), [](const auto& a, const auto& b) { return a.SecondGlyph < b.SecondGlyph; });
    }
  } else if (Format == 2) {
    uint16_t cd1 = R.U16(), cd2 = R.U16();
    Class1Count = R.U16(), Class2Count = R.U16();
    // The class matrix must lie in the table; a value-less matrix applies nothing.
    size_t cells = size_t(Class1Count) * Class2Count, rec = pairSize - 2;
    // Without value fields the cell size is 0 and there is nothing to bound, so the count is set
    // to 0 and the matrix stays empty.
    cells = rec ? Bounded(R, cells, rec) : 0;
    // Drops incomplete rows, since a cell is addressed as class1 * Class2Count + class2. For 4 by
    // 5 classes with 12 cells available, Class1Count becomes 2 and 10 cells are read.
    if (cells < size_t(Class1Count) * Class2Count) Class1Count = Class2Count ? uint16_t(cells / Class2Count) : 0;
    ClassValues.resize(size_t(Class1Count) * Class2Count);
    for (auto& v : ClassValues) {
      ReadValueRecord(v.Value1, R, ValueFormat1);
      ReadValueRecord(v.Value2, R, ValueFormat2);
    }
    uint32_t limit = OwnerTable->GlyphLimit();
    if (Valid(R, Offset, cd1)) LoadClassDef(ClassDef1, R, Offset + cd1, limit);
    if (Valid(R, Offset, cd2)) LoadClassDef(ClassDef2, R, Offset + cd2, limit);
  } else {
    return;  // unknown format: kept without data
  }
  if (Valid(R, Offset, CoverageOffset)) LoadCoverage(Coverage, R, Offset + CoverageOffset, OwnerTable->GlyphLimit(), &OwnerTable->ExpandBudget);
}

void TDoubleAdjustmentTable::SaveToStream(TBytes& Out) const {
  if (Format != 1 && Format != 2) return;
  size_t base = Out.size();
  Put16(Out, Format);
  size_t cov = Out.size();
  Put16(Out, 0);
  Put16(Out, ValueFormat1);
  Put16(Out, ValueFormat2);
  // Copies the pair so the subtable's formats can be forced on it without changing the const
  // object.
  auto putPair = [&](const TKerningPairValueRecord& p) {
    TKerningValueRecord v1 = p.Value1, v2 = p.Value2;
    v1.ValueFormat = ValueFormat1, v2.ValueFormat = ValueFormat2;
    WriteValueRecord(v1, Out);
    WriteValueRecord(v2, Out);
  };
  if (Format == 1) {
    Put16(Out, uint32_t(PairSets.size()));
    size_t offs = Out.size();
    for (size_t i = 0; i < PairSets.size(); ++i) Put16(Out, 0);
    for (size_t i = 0; i < PairSets.size(); ++i) {
      // Offsets of pair sets count from the start of the subtable, not from this list, hence base.
      Set16(Out, offs + 2 * i, Out.size() - base);
      Put16(Out, uint32_t(PairSets[i].size()));
      for (const auto& p : PairSets[i]) {
        Put16(Out, p.SecondGlyph);
        putPair(p);
      }
    }
    Link(Out, base, cov, CoverageBytes(Coverage));
  } else {
    size_t cd = Out.size();
    Put16(Out, 0), Put16(Out, 0);
    Put16(Out, Class1Count), Put16(Out, Class2Count);
    // Writes exactly the number of cells the header announces, filling in default pairs if the
    // vector is shorter; otherwise the coverage behind it would be read as values.
    for (size_t i = 0; i < size_t(Class1Count) * Class2Count; ++i)
      putPair(i < ClassValues.size() ? ClassValues[i] : TKerningPairValueRecord());
    Link(Out, base, cov, CoverageBytes(Coverage));
    Link(Out, base, cd, ClassDefBytes(ClassDef1));
    Link(Out, base, cd + 2, ClassDefBytes(ClassDef2));
  }
}

// The offsets in the header count from the subtable, while anchor offsets count from the mark or
// base array they stand in. Marks are matched to MarkCoverage by index, bases to BaseCoverage.
void TMarktoBaseAdjustmentTable::LoadFromStream(TFontDataReader& R, size_t Offset) {
  R.Seek(Offset);
  Format = R.U16();
  uint16_t markCov = R.U16(), baseCov = R.U16();
  MarkClassCount = R.U16();
  uint16_t markArray = R.U16(), baseArray = R.U16();
  uint32_t limit = OwnerTable->GlyphLimit();
  if (Valid(R, Offset, markCov)) LoadCoverage(MarkCoverage, R, Offset + markCov, limit, &OwnerTable->ExpandBudget);
  if (Valid(R, Offset, baseCov)) LoadCoverage(BaseCoverage, R, Offset + baseCov, limit, &OwnerTable->ExpandBudget);
  MarkRecords.clear();
  BaseAnchors.clear();
  if (Valid(R, Offset, markArray)) {
    size_t ma = Offset + markArray;
    R.Seek(ma);
    size_t n = Bounded(R, R.U16(), 4);
    MarkRecords.resize(n);
    for (size_t i = 0; i < n; ++i) {
      // Reading an anchor moves the reader away, so each 4-byte record is sought anew after the
      // array's 2-byte count.
      R.Seek(ma + 2 + 4 * i);
      MarkRecords[i].Class = R.U16();
      uint16_t a = R.U16();
      if (Valid(R, ma, a)) ReadAnchor(MarkRecords[i].Anchor, R, ma + a);
    }
  }
  if (Valid(R, Offset, baseArray) && MarkClassCount > 0) {
    size_t ba = Offset + baseArray;
    R.Seek(ba);
    // One base record is a row of MarkClassCount offsets, so rows are bounded as a whole. The
    // class count is checked above because without classes a row has no size.
    size_t n = Bounded(R, R.U16(), size_t(2) * MarkClassCount);
    BaseAnchors.assign(n, std::vector<TGlyphAnchor>(MarkClassCount));
    for (size_t i = 0; i < n; ++i)
      for (size_t c = 0; c < MarkClassCount; ++c) {
        // Anchors form a matrix stored row by row. With 3 mark classes, base 2 and class 1 is cell
        // 7, whose offset stands 16 bytes into the array.
        R.Seek(ba + 2 + 2 * (i * MarkClassCount + c));
        uint16_t a = R.U16();
        if (Valid(R, ba, a)) ReadAnchor(BaseAnchors[i][c], R, ba + a);
      }
  }
}

void TMarktoBaseAdjustmentTable::SaveToStream(TBytes& Out) const {
  size_t base = Out.size();
  Put16(Out, 1);
  // Base of the four offsets to fill in: mark coverage at 0, base coverage at 2, then the class
  // count at 4, the mark array at 6 and the base array at 8.
  size_t hdr = Out.size();
  Put16(Out, 0), Put16(Out, 0);
  Put16(Out, MarkClassCount);
  Put16(Out, 0), Put16(Out, 0);
  Link(Out, base, hdr, CoverageBytes(MarkCoverage));
  Link(Out, base, hdr + 2, CoverageBytes(BaseCoverage));
  // The array is built in its own buffer, so its anchor offsets count from 0, and Link then places
  // it as one block.
  TBytes ma;
  Put16(ma, uint32_t(MarkRecords.size()));
  for (size_t i = 0; i < MarkRecords.size(); ++i) Put16(ma, MarkRecords[i].Class), Put16(ma, 0);
  // Fills the offset half of each 4-byte record: for the second mark that is byte 2 + 4 + 2 = 8.
  for (size_t i = 0; i < MarkRecords.size(); ++i) Link(ma, 0, 2 + 4 * i + 2, AnchorBytes(MarkRecords[i].Anchor));
  Link(Out, base, hdr + 6, ma);
  TBytes ba;
  Put16(ba, uint32_t(BaseAnchors.size()));
  for (size_t i = 0; i < BaseAnchors.size(); ++i)
    for (size_t c = 0; c < MarkClassCount; ++c) Put16(ba, 0);
  // An absent anchor keeps the zero offset reserved above, which means that the base has no
  // attachment point for that mark class.
  for (size_t i = 0; i < BaseAnchors.size(); ++i)
    for (size_t c = 0; c < MarkClassCount && c < BaseAnchors[i].size(); ++c)
      if (BaseAnchors[i][c].Present) Link(ba, 0, 2 + 2 * (i * MarkClassCount + c), AnchorBytes(BaseAnchors[i][c]));
  Link(Out, base, hdr + 8, ba);
}

// Format 1 adds one signed delta to the covered glyph indexes; format 2 lists a substitute per
// coverage index. An unknown format returns without coverage.
void TSingleSubLookupTable::LoadFromStream(TFontDataReader& R, size_t Offset) {
  R.Seek(Offset);
  Format = R.U16();
  uint16_t cov = R.U16();
  if (Format == 1)
    DeltaGlyphID = R.I16();
  else if (Format == 2)
    Substitutes = ReadCountedWords(R);
  else
    return;
  if (Valid(R, Offset, cov)) LoadCoverage(Coverage, R, Offset + cov, OwnerTable->GlyphLimit(), &OwnerTable->ExpandBudget);
}

void TSingleSubLookupTable::SaveToStream(TBytes& Out) const {
  size_t base = Out.size();
  Put16(Out, Format == 2 ? 2 : 1);
  Put16(Out, 0);
  if (Format == 2)
    PutCounted(Out, Substitutes);
  else
    Put16(Out, uint16_t(DeltaGlyphID));
  Link(Out, base, base + 2, CoverageBytes(Coverage));
}

// Each covered glyph has a list of alternates at its coverage index. Sets with an unusable offset
// stay empty so that the ones behind them keep their index.
void TAlternateSubAdjustmentTable::LoadFromStream(TFontDataReader& R, size_t Offset) {
  R.Seek(Offset);
  Format = R.U16();
  uint16_t cov = R.U16();
  std::vector<uint16_t> offs = ReadCountedWords(R);
  AlternateSets.assign(offs.size(), {});
  for (size_t i = 0; i < offs.size(); ++i)
    if (Valid(R, Offset, offs[i])) {
      R.Seek(Offset + offs[i]);
      AlternateSets[i] = ReadCountedWords(R);
    }
  if (Valid(R, Offset, cov)) LoadCoverage(Coverage, R, Offset + cov, OwnerTable->GlyphLimit(), &OwnerTable->ExpandBudget);
}

void TAlternateSubAdjustmentTable::SaveToStream(TBytes& Out) const {
  size_t base = Out.size();
  Put16(Out, 1);
  Put16(Out, 0);
  Put16(Out, uint32_t(AlternateSets.size()));
  size_t offs = Out.size();
  for (size_t i = 0; i < AlternateSets.size(); ++i) Put16(Out, 0);
  for (size_t i = 0; i < AlternateSets.size(); ++i) {
    // The set goes straight into Out, as it holds no offsets of its own, so its position just has
    // to be recorded before writing.
    Set16(Out, offs + 2 * i, Out.size() - base);
    PutCounted(Out, AlternateSets[i]);
  }
  Link(Out, base, base + 2, CoverageBytes(Coverage));
}

// Offsets are nested: a set counts from the subtable and a ligature from its set. The set is
// chosen by the coverage index of the first glyph.
void TLigatureSubAdjustmentTable::LoadFromStream(TFontDataReader& R, size_t Offset) {
  R.Seek(Offset);
  Format = R.U16();
  uint16_t cov = R.U16();
  std::vector<uint16_t> offs = ReadCountedWords(R);
  LigatureSets.assign(offs.size(), {});
  for (size_t i = 0; i < offs.size(); ++i) {
    if (!Valid(R, Offset, offs[i])) continue;
    size_t set = Offset + offs[i];
    R.Seek(set);
    std::vector<uint16_t> ligs = ReadCountedWords(R);
    // Ligatures keep their file order, because fonts list the preferred, usually longer, ones
    // first.
    for (uint16_t l : ligs) {
      if (!Valid(R, set, l)) continue;
      R.Seek(set + l);
      TLigature lig;
      lig.LigatureGlyph = R.U16();
      uint16_t count = R.U16();
      // The count includes the first glyph, which the coverage already gives, so 3 means two
      // stored components. A count of 0 is invalid and would wrap in the subtraction below.
      if (count == 0) continue;
      lig.Components = ReadWords(R, count - 1u);
      LigatureSets[i].push_back(std::move(lig));
    }
  }
  if (Valid(R, Offset, cov)) LoadCoverage(Coverage, R, Offset + cov, OwnerTable->GlyphLimit(), &OwnerTable->ExpandBudget);
}

void TLigatureSubAdjustmentTable::SaveToStream(TBytes& Out) const {
  size_t base = Out.size();
  Put16(Out, 1);
  Put16(Out, 0);
  Put16(Out, uint32_t(LigatureSets.size()));
  size_t offs = Out.size();
  for (size_t i = 0; i < LigatureSets.size(); ++i) Put16(Out, 0);
  for (size_t i = 0; i < LigatureSets.size(); ++i) {
    Set16(Out, offs + 2 * i, Out.size() - base);
    // A set has offsets relative to itself, so it is built apart, where the buffer size is the
    // offset of the next ligature.
    TBytes set;
    Put16(set, uint32_t(LigatureSets[i].size()));
    for (size_t k = 0; k < LigatureSets[i].size(); ++k) Put16(set, 0);
    for (size_t k = 0; k < LigatureSets[i].size(); ++k) {
      const TLigature& lig = LigatureSets[i][k];
      Set16(set, 2 + 2 * k, set.size());
      Put16(set, lig.LigatureGlyph);
      Put16(set, uint32_t(lig.Components.size() + 1));
      PutWords(set, lig.Components);
    }
    Out.insert(Out.end(), set.begin(), set.end());
  }
  Link(Out, base, base + 2, CoverageBytes(Coverage));
}

namespace {
std::vector<TSequenceLookupRecord> ReadSeqLookups(TFontDataReader& R) {
  // Each record takes 4 bytes: the position in the input sequence and the index of the lookup to
  // apply there.
  size_t n = Bounded(R, R.U16(), 4);
  std::vector<TSequenceLookupRecord> v(n);
  for (auto& s : v) s.SequenceIndex = R.U16(), s.LookupListIndex = R.U16();
  return v;
}
void PutSeqLookups(TBytes& O, const std::vector<TSequenceLookupRecord>& V) {
  Put16(O, uint32_t(V.size()));
  for (const auto& s : V) Put16(O, s.SequenceIndex), Put16(O, s.LookupListIndex);
}
}  // namespace

// Format 1 has rules by glyph, chosen by the coverage index of the first input glyph; format 3 has
// a single rule with one coverage per position. No rules are read for other formats.
void TChainedSubTable::LoadFromStream(TFontDataReader& R, size_t Offset) {
  R.Seek(Offset);
  Format = R.U16();
  uint32_t limit = OwnerTable->GlyphLimit();
  if (Format == 1) {
    uint16_t cov = R.U16();
    std::vector<uint16_t> offs = ReadCountedWords(R);
    RuleSets.assign(offs.size(), {});
    for (size_t i = 0; i < offs.size(); ++i) {
      if (!Valid(R, Offset, offs[i])) continue;
      size_t set = Offset + offs[i];
      R.Seek(set);
      std::vector<uint16_t> rules = ReadCountedWords(R);
      for (uint16_t ro : rules) {
        if (!Valid(R, set, ro)) continue;
        R.Seek(set + ro);
        TChainedSeqRule rule;
        rule.Backtrack = ReadCountedWords(R);
        // Unlike the lists around it, the input count includes the first glyph, which is not
        // stored; SaveToStream adds the 1 back.
        uint16_t in = R.U16();
        if (in == 0) continue;
        rule.Input = ReadWords(R, in - 1u);
        rule.Lookahead = ReadCountedWords(R);
        rule.SubstLookups = ReadSeqLookups(R);
        RuleSets[i].push_back(std::move(rule));
      }
    }
    if (Valid(R, Offset, cov)) LoadCoverage(Coverage, R, Offset + cov, limit, &OwnerTable->ExpandBudget);
  } else if (Format == 3) {
    // The three counted lists and the lookup records follow one another, so they are read in this
    // order before any coverage is loaded, as loading one moves the reader.
    std::vector<uint16_t> b = ReadCountedWords(R), in = ReadCountedWords(R), la = ReadCountedWords(R);
    SubstLookups = ReadSeqLookups(R);
    auto load = [&](std::vector<TCoverageTable>& dst, const std::vector<uint16_t>& offs) {
      // The list keeps its full length even if an offset is unusable, because its length is the
      // number of glyphs the rule must match.
      dst.assign(offs.size(), TCoverageTable());
      for (size_t i = 0; i < offs.size(); ++i)
        if (Valid(R, Offset, offs[i])) LoadCoverage(dst[i], R, Offset + offs[i], limit, &OwnerTable->ExpandBudget);
    };
    load(BacktrackCoverages, b);
    load(InputCoverages, in);
    load(LookaheadCoverages, la);
  }
}

void TChainedSubTable::SaveToStream(TBytes& Out) const {
  size_t base = Out.size();
  if (Format == 1) {
    Put16(Out, 1);
    Put16(Out, 0);
    Put16(Out, uint32_t(RuleSets.size()));
    size_t offs = Out.size();
    for (size_t i = 0; i < RuleSets.size(); ++i) Put16(Out, 0);
    for (size_t i = 0; i < RuleSets.size(); ++i) {
      TBytes set;
      Put16(set, uint32_t(RuleSets[i].size()));
      for (size_t k = 0; k < RuleSets[i].size(); ++k) Put16(set, 0);
      for (size_t k = 0; k < RuleSets[i].size(); ++k) {
        const TChainedSeqRule& r = RuleSets[i][k];
        Set16(set, 2 + 2 * k, set.size());
        PutCounted(set, r.Backtrack);
        Put16(set, uint32_t(r.Input.size() + 1));
        PutWords(set, r.Input);
        PutCounted(set, r.Lookahead);
        PutSeqLookups(set, r.SubstLookups);
      }
      Link(Out, base, offs + 2 * i, set);
    }
    Link(Out, base, base + 2, CoverageBytes(Coverage));
  } else if (Format == 3) {
    Put16(Out, 3);
    // Remembers where each offset list begins. The lookup records must follow the lists directly,
    // so the coverages can't be appended until after those.
    size_t lists[3];
    const std::vector<TCoverageTable>* covs[3] = {&BacktrackCoverages, &InputCoverages, &LookaheadCoverages};
    for (int l = 0; l < 3; ++l) {
      Put16(Out, uint32_t(covs[l]->size()));
      lists[l] = Out.size();
      for (size_t i = 0; i < covs[l]->size(); ++i) Put16(Out, 0);
    }
    PutSeqLookups(Out, SubstLookups);
    for (int l = 0; l < 3; ++l)
      for (size_t i = 0; i < covs[l]->size(); ++i) Link(Out, base, lists[l] + 2 * i, CoverageBytes((*covs[l])[i]));
  }
}

// ---- the table ----

TOTFGPOSTable::TOTFGPOSTable(TOTFFont* AFont) : TOTFUnknownTable(AFont) { Tag = MakeTag("GPOS"); }
TOTFGPOSTable::~TOTFGPOSTable() = default;
// The base constructor has already set the GPOS tag and, for a non-null font, joined the font's
// list; the tag is replaced here.
TOTFGSUBTable::TOTFGSUBTable(TOTFFont* AFont) : TOTFGPOSTable(AFont) { Tag = MakeTag("GSUB"); }

// An unknown glyph count gives 65536, the full range of 16-bit glyph indexes, so nothing is cut
// off by mistake.
uint32_t TOTFGPOSTable::GlyphLimit() const {
  int32_t n = Font ? Font->GlyphCount() : 0;
  return n > 0 ? uint32_t(n) : 65536u;
}

// Positioning types 1, 2 and 4 are single, pair and mark-to-base adjustment. Null makes
// LoadLookups skip the subtable, so a new type needs a class and a case here.
std::unique_ptr<TLookupSubtable> TOTFGPOSTable::LookupClass(uint16_t LookupType) {
  switch (LookupType) {
    case 1: return std::make_unique<TSingleAdjustmentTable>(this);
    case 2: return std::make_unique<TDoubleAdjustmentTable>(this);
    case 4: return std::make_unique<TMarktoBaseAdjustmentTable>(this);
    default: return nullptr;
  }
}

// The same type numbers mean something else in GSUB: 1 is single, 3 alternate, 4 ligature and 6
// chained context substitution.
std::unique_ptr<TLookupSubtable> TOTFGSUBTable::LookupClass(uint16_t LookupType) {
  switch (LookupType) {
    case 1: return std::make_unique<TSingleSubLookupTable>(this);
    case 3: return std::make_unique<TAlternateSubAdjustmentTable>(this);
    case 4: return std::make_unique<TLigatureSubAdjustmentTable>(this);
    case 6: return std::make_unique<TChainedSubTable>(this);
    default: return nullptr;
  }
}

void TOTFGPOSTable::LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) {
  TOTFUnknownTable::LoadFromStream(Stream, ALength, ATag);
  // With the flag set the table stays as raw bytes, and SaveToStream writes these back.
  if (Font && Font->SkipLayoutTables) return;
  Decode();
}

namespace {
void LoadLangSys(TOTFLang& L, TFontDataReader& R, size_t Pos) {
  R.Seek(Pos);
  L.LookupOrder = R.U16();
  L.RequiredFeature = R.U16();
  L.FeatureIndices = ReadCountedWords(R);
}
}  // namespace

// Rebuilds the lists from Data, so edits not yet encoded are lost. An exception may leave them
// partly filled; LoadLayoutTables clears them in that case.
void TOTFGPOSTable::Decode() {
  ExpandBudget = int64_t(1) << 20;
  // Both budgets grow with the table, so large fonts aren't cut short. For 100000 bytes this
  // allows 7448576 expanded glyphs, and the read budget below 2648576 bytes.
  ExpandBudget += 64 * int64_t(Data.size());
  int64_t readBudget = (int64_t(1) << 20) + 16 * int64_t(Data.size());
  // The budget is a local variable, so the thread's pointer to it must be put back on each way
  // out, exceptions included. Saving the earlier value also lets calls nest.
  struct TBudgetScope {
    int64_t* Saved;
    explicit TBudgetScope(int64_t* B) : Saved(tReadBudget) { tReadBudget = B; }
    ~TBudgetScope() { tReadBudget = Saved; }
  } scope(&readBudget);
  Lookups.clear();
  LayoutFeatures.clear();
  Scripts.clear();
  TFontDataReader R(Data);
  Header = TOTFGPOSTableHeader();
  Header.MajorVersion = R.U16();
  Header.MinorVersion = R.U16();
  Header.ScriptListOffset = R.U16();
  Header.FeatureListOffset = R.U16();
  Header.LookupListOffset = R.U16();
  // The 32-bit offset exists from version 1.1 on; in a 1.0 table other data may stand here.
  if (Header.MinorVersion == 1) Header.FeatureVariationsOffset = R.U32();

  if (Valid(R, 0, Header.ScriptListOffset)) {
    size_t list = Header.ScriptListOffset;
    R.Seek(list);
    size_t n = Bounded(R, R.U16(), 6);
    for (size_t i = 0; i < n; ++i) {
      // Each script record is 6 bytes, a tag and an offset. Reading the script moved the reader,
      // so the next record is sought by index.
      R.Seek(list + 2 + 6 * i);
      uint32_t tag = R.U32();
      uint16_t off = R.U16();
      auto script = std::make_unique<TOTFScript>(tag);
      if (Valid(R, list, off)) {
        size_t s = list + off;
        R.Seek(s);
        uint16_t def = R.U16();
        size_t langs = Bounded(R, R.U16(), 6);
        for (size_t k = 0; k < langs; ++k) {
          R.Seek(s + 4 + 6 * k);
          TOTFLang lang;
          lang.Tag = R.U32();
          uint16_t lo = R.U16();
          if (Valid(R, s, lo)) LoadLangSys(lang, R, s + lo);
          script->Langs.push_back(std::move(lang));
        }
        // The default language has no record and so no tag. It is appended last, and DefaultLang
        // remembers its index, which is what tells it from the others in Encode.
        if (Valid(R, s, def)) {
          TOTFLang lang;
          LoadLangSys(lang, R, s + def);
          script->Langs.push_back(std::move(lang));
          script->DefaultLang = int32_t(script->Langs.size() - 1);
        }
      }
      Scripts[tag] = std::move(script);  // a repeated tag keeps its last record
    }
  }
  if (Valid(R, 0, Header.FeatureListOffset)) {
    size_t list = Header.FeatureListOffset;
    R.Seek(list);
    size_t n = Bounded(R, R.U16(), 6);
    // Languages refer to features by index, so a feature with an unusable offset still keeps its
    // slot, with no lookups.
    LayoutFeatures.resize(n);
    for (size_t i = 0; i < n; ++i) {
      R.Seek(list + 2 + 6 * i);
      TFeatureTableHeader& f = LayoutFeatures[i];
      f.Tag = R.U32();
      f.Feature = FeatureOfTag(f.Tag);
      uint16_t off = R.U16();
      if (!Valid(R, list, off)) continue;
      R.Seek(list + off);
      f.FeatureParams = R.U16();
      f.LookupIndices = ReadCountedWords(R);
      f.LookupCount = uint16_t(f.LookupIndices.size());
    }
  }
  if (Valid(R, 0, Header.LookupListOffset)) LoadLookups(R, Header.LookupListOffset);
  // Glyphs beyond the limit are never covered (coverage expands within it), so the filter
  // can say no for them.
  for (auto& l : Lookups) l->BuildGlyphFilter(std::max<uint32_t>(GlyphLimit(), 1));
}

void TOTFGPOSTable::LoadLookups(TFontDataReader& R, size_t Offset) {
  // The extension type depends on the table kind: 7 for GSUB, 9 for GPOS.
  const uint16_t extensionType = dynamic_cast<TOTFGSUBTable*>(this) ? 7 : 9;
  R.Seek(Offset);
  std::vector<uint16_t> offs = ReadCountedWords(R);
  for (uint16_t lo : offs) {
    auto lookup = std::make_unique<TLookupTable>();
    TLookupTable* L = lookup.get();
    Lookups.push_back(std::move(lookup));  // kept even when empty: indexes stay right
    if (!Valid(R, Offset, lo)) continue;
    size_t l = Offset + lo;
    R.Seek(l);
    L->Header.LookupType = R.U16();
    L->Header.LookupFlag = R.U16();
    L->Header.SubTableOffsets = ReadCountedWords(R);
    L->Header.SubTableCount = uint16_t(L->Header.SubTableOffsets.size());
    // The mark filtering set follows the subtable offsets, and is present just when this flag bit
    // is set.
    if (L->Header.LookupFlag & 0x0010) L->Header.MarkFilteringSet = R.U16();
    const bool extension = L->Header.LookupType == extensionType;
    for (uint16_t so : L->Header.SubTableOffsets) {
      if (!Valid(R, l, so)) continue;
      size_t s = l + so;
      uint16_t type = L->Header.LookupType;
      if (extension) {
        // An extension subtable: format 1, the real type and a 32-bit offset from itself.
        R.Seek(s);
        if (R.U16() != 1) continue;
        type = R.U16();
        uint32_t ext = R.U32();
        // An extension may not lead to another one. The subtraction can't wrap because Valid has
        // shown that s lies inside the data, while adding the 32-bit offset first could.
        if (type == extensionType || ext == 0 || ext >= R.Size() - s) continue;
        s += ext;
        // The lookup takes the type of its first extension; all its subtables share one type.
        if (L->Header.LookupType == extensionType) L->Header.LookupType = type;
        // A subtable of another type than the first one is dropped, since the lookup has one type
        // for all, also when it is saved.
        if (type != L->Header.LookupType) continue;
      }
      std::unique_ptr<TLookupSubtable> sub = LookupClass(type);
      // Types without a class are left out, so Subtables can be shorter than SubTableOffsets;
      // saving goes by Subtables.
      if (!sub) continue;
      sub->LoadFromStream(R, s);
      L->Subtables.push_back(std::move(sub));
    }
  }
}

// Joins the first coverages of the subtables into one bit set, so a glyph no subtable starts with
// can be ruled out by one test. It is a copy: after a coverage is changed, it must be built again.
void TLookupTable::BuildGlyphFilter(uint32_t GlyphLimit) {
  GlyphFilter.clear();
  std::vector<uint64_t> bits((GlyphLimit + 63) / 64, 0);
  for (const auto& s : Subtables) {
    const TCoverageTable* c = s->FirstCoverage();
    // A subtable that may apply anywhere (chained format 2 and the like) leaves no filter.
    if (!c) return;
    // Glyph 130 sets bit 2 of word 2. Indexes beyond the last word are skipped.
    for (uint16_t g : c->Glyphs)
      if ((g >> 6) < bits.size()) bits[g >> 6] |= uint64_t(1) << (g & 63);
  }
  // Published at the very end, so the early return above leaves the filter empty rather than half
  // filled, which would wrongly rule out glyphs.
  GlyphFilter.swap(bits);
}

bool TOTFGPOSTable::HasFeatureLookups(uint32_t ATag) const {
  // A tag may occur several times, for example once per language, so an entry without lookups does
  // not end the search.
  for (const auto& f : LayoutFeatures)
    if (f.Tag == ATag && !f.LookupIndices.empty()) return true;
  return false;
}

namespace {
TBytes LangSysBytes(const TOTFLang& L) {
  TBytes o;
  Put16(o, L.LookupOrder);
  Put16(o, L.RequiredFeature);
  PutCounted(o, L.FeatureIndices);
  return o;
}
}  // namespace

void TOTFGPOSTable::SaveLookups(TBytes& Out) const {
  // Plainly, when every offset fits in 16 bits; otherwise each subtable goes behind an
  // extension subtable, whose 32-bit offset reaches it wherever it lies.
  try {
    // Built in a separate buffer, so a failed attempt leaves nothing in Out for the second layout
    // to trip over.
    TBytes plain;
    Put16(plain, uint32_t(Lookups.size()));
    for (size_t i = 0; i < Lookups.size(); ++i) Put16(plain, 0);
    for (size_t i = 0; i < Lookups.size(); ++i) {
      const TLookupTable& L = *Lookups[i];
      Set16(plain, 2 + 2 * i, plain.size());
      size_t lb = plain.size();
      Put16(plain, L.Header.LookupType);
      Put16(plain, L.Header.LookupFlag);
      Put16(plain, uint32_t(L.Subtables.size()));
      size_t so = plain.size();
      for (size_t k = 0; k < L.Subtables.size(); ++k) Put16(plain, 0);
      if (L.Header.LookupFlag & 0x0010) Put16(plain, L.Header.MarkFilteringSet);
      for (size_t k = 0; k < L.Subtables.size(); ++k) {
        // Subtable offsets count from their lookup, lookup offsets from the start of the lookup
        // list.
        Set16(plain, so + 2 * k, plain.size() - lb);
        L.Subtables[k]->SaveToStream(plain);
      }
    }
    Out.insert(Out.end(), plain.begin(), plain.end());
    return;
  } catch (const EHtFontException&) {
  }
  const uint16_t extensionType = dynamic_cast<const TOTFGSUBTable*>(this) ? 7 : 9;
  size_t base = Out.size();
  Put16(Out, uint32_t(Lookups.size()));
  for (size_t i = 0; i < Lookups.size(); ++i) Put16(Out, 0);
  // The 8-byte extension subtables are written close together behind the lookups, and the real
  // ones after all of them. The 16-bit offsets thus span just the small part at the front.
  std::vector<std::pair<size_t, const TLookupSubtable*>> pending;  // extension subtable, target
  for (size_t i = 0; i < Lookups.size(); ++i) {
    const TLookupTable& L = *Lookups[i];
    Set16(Out, base + 2 + 2 * i, Out.size() - base);
    size_t lb = Out.size();
    Put16(Out, extensionType);
    Put16(Out, L.Header.LookupFlag);
    Put16(Out, uint32_t(L.Subtables.size()));
    size_t so = Out.size();
    for (size_t k = 0; k < L.Subtables.size(); ++k) Put16(Out, 0);
    if (L.Header.LookupFlag & 0x0010) Put16(Out, L.Header.MarkFilteringSet);
    for (size_t k = 0; k < L.Subtables.size(); ++k) {
      Set16(Out, so + 2 * k, Out.size() - lb);
      pending.emplace_back(Out.size(), L.Subtables[k].get());
      Put16(Out, 1);
      Put16(Out, L.Header.LookupType);
      Put32(Out, 0);
    }
  }
  for (const auto& [ext, sub] : pending) {
    // The 32-bit offset counts from the extension subtable itself and fills its bytes 4 to 7. One
    // at 100 with its target at 70100 stores 70000, as bytes 00 01 11 70.
    size_t rel = Out.size() - ext;
    Out[ext + 4] = uint8_t(rel >> 24), Out[ext + 5] = uint8_t(rel >> 16);
    Out[ext + 6] = uint8_t(rel >> 8), Out[ext + 7] = uint8_t(rel);
    // An offset too large within a single subtable still throws here, as extensions help just
    // between subtables.
    sub->SaveToStream(Out);
  }
}

// Lists that are empty keep a null offset in the header. Data not held in the model, such as
// feature variations and device tables, is missing from the result.
TBytes TOTFGPOSTable::Encode() const {
  TBytes o;
  Put16(o, 1), Put16(o, 0);
  // Places of the script, feature and lookup list offsets, at bytes 4, 6 and 8, filled in as each
  // list is begun.
  Put16(o, 0), Put16(o, 0), Put16(o, 0);
  Put32(o, 0);
  if (!Scripts.empty()) {
    size_t list = o.size();
    Set16(o, 4, list);
    Put16(o, uint32_t(Scripts.size()));
    size_t recs = o.size();
    // The map is ordered by tag, which gives the ascending records the format requires. The loop
    // below runs over it in the same order, so counter i matches its record.
    for (const auto& s : Scripts) Put32(o, s.first), Put16(o, 0);
    size_t i = 0;
    for (const auto& [tag, script] : Scripts) {
      Set16(o, recs + 6 * i + 4, o.size() - list);
      ++i;
      size_t sb = o.size();
      const TOTFLang* def = script->DefaultLang >= 0 && size_t(script->DefaultLang) < script->Langs.size()
                                ? &script->Langs[size_t(script->DefaultLang)]
                                : nullptr;
      std::vector<const TOTFLang*> others;
      // Compared by address, so a language equal in content to the default is still written.
      for (const auto& l : script->Langs)
        if (&l != def) others.push_back(&l);
      Put16(o, 0);
      Put16(o, uint32_t(others.size()));
      for (const TOTFLang* l : others) Put32(o, l->Tag), Put16(o, 0);
      if (def) Link(o, sb, sb, LangSysBytes(*def));
      // Language records start 4 bytes into the script and take 6 bytes, with the offset behind
      // the 4-byte tag: for the second record that is byte 14.
      for (size_t k = 0; k < others.size(); ++k) Link(o, sb, sb + 4 + 6 * k + 4, LangSysBytes(*others[k]));
    }
  }
  if (!LayoutFeatures.empty()) {
    size_t list = o.size();
    Set16(o, 6, list);
    Put16(o, uint32_t(LayoutFeatures.size()));
    size_t recs = o.size();
    for (const auto& f : LayoutFeatures) Put32(o, f.Tag), Put16(o, 0);
    for (size_t i = 0; i < LayoutFeatures.size(); ++i) {
      Set16(o, recs + 6 * i + 4, o.size() - list);
      // Feature parameters are not kept: their offset is written as null rather than dangling.
      Put16(o, 0);
      PutCounted(o, LayoutFeatures[i].LookupIndices);
    }
  }
  if (!Lookups.empty()) {
    Set16(o, 8, o.size());
    SaveLookups(o);
  }
  return o;
}

void TOTFGPOSTable::SaveToStream(TStream& Stream) {
  // Edits reach the file only if Changed is set; otherwise the loaded bytes go out as they were,
  // including parts the model doesn't hold. A table built in memory has no Data and is encoded
  // either way.
  if ((Font && Font->SkipLayoutTables) || (!Changed && !Data.empty())) {
    TOTFUnknownTable::SaveToStream(Stream);
    return;
  }
  TBytes o = Encode();
  Stream.WriteBuffer(o.data(), int64_t(o.size()));
}

// Replaces raw GSUB and GPOS tables by decoded ones. Tables already decoded are left alone, so
// calling it again does no harm.
void LoadLayoutTables(TOTFFont& Font) {
  auto upgrade = [&](TOTFTable*& ref, bool gsub) {
    if (!ref || LayoutTable(ref)) return;
    auto* raw = dynamic_cast<TOTFUnknownTable*>(ref);
    if (!raw) return;
    // Created without a font because the constructor would append the table to the font's list;
    // Font is set by hand before Decode, which needs it for the glyph count.
    std::unique_ptr<TOTFGPOSTable> t(gsub ? new TOTFGSUBTable(nullptr) : new TOTFGPOSTable(nullptr));
    t->Font = &Font;
    t->Offset = raw->Offset, t->Length = raw->Length, t->Loaded = raw->Loaded, t->Tag = raw->Tag;
    t->Data = raw->Data;
    if (!Font.SkipLayoutTables) {
      try {
        t->Decode();
      } catch (const rtl::Exception&) {
        // A table that can't be decoded acts as one without layout rules, but its Data stays, so
        // an unchanged table is still saved with its original bytes.
        t->Lookups.clear(), t->LayoutFeatures.clear(), t->Scripts.clear();
      }
    }
    for (auto& slot : Font.Tables)
      if (slot.get() == ref) {
        // The reference is set first, as the move empties t and frees the raw table it pointed at.
        // Reusing the slot keeps the directory order.
        ref = t.get();
        slot = std::move(t);
        return;
      }
  };
  upgrade(Font.GSUB, true);
  upgrade(Font.GPOS, false);
}

}  // namespace qv
