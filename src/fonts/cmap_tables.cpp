/*
 * Reads a font's cmap table into one object per subtable, answers lookups through those objects
 * and writes the table back with its records rebuilt. TOTFCMAPTable reads the encoding records
 * first, picks a class by the format word at each offset and hands it the stream. The loaders cut
 * the counts in the file down to the data that is left, and the savers work out lengths and counts
 * again. Binary searches in formats 4 and 12 need segments sorted by end code, so Finish must
 * follow AddRange calls made out of order. The FormatN pointers are borrowed from the subtable
 * list and have to be refreshed when it changes.
 */
#include "fonts/cmap_tables.h"

#include <algorithm>
#include <set>
#include <utility>

namespace qv {

namespace {

// Bytes that may still be read before End or the end of the stream, whichever comes first. A
// stream already standing past that point gives 0, so counts derived from this do not go negative.
int64_t LeftTo(TStream& S, int64_t End) { return std::max<int64_t>(0, std::min(End, S.Size()) - S.Position()); }

// The result is sized by the bytes that came back, not by Count, and an odd last byte is dropped.
// Callers that keep a count of their own therefore take it from the vector afterwards.
std::vector<uint16_t> ReadU16Array(TStream& S, int64_t Count) {
  TBytes raw = ReadBytesBounded(S, Count * 2);
  std::vector<uint16_t> out(raw.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = GetU16BE(&raw[i * 2]);
  return out;
}

void WriteU16Array(TStream& S, const std::vector<uint16_t>& A) {
  TBytes raw(A.size() * 2);
  for (size_t i = 0; i < A.size(); ++i) PutU16BE(&raw[i * 2], A[i]);
  if (!raw.empty()) S.WriteBuffer(raw.data(), int64_t(raw.size()));
}

// Start of a subtable: where its format word is, and the end it may not read past (the end
// of its own length when that lies inside the cmap table).
struct TSubtableBounds {
  int64_t Start, End;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// format 0

void TCMAPFormat0Table::LoadFromStream(TStream& Stream, int64_t End) {
  Format = ReadU16BE(Stream);
  length = ReadU16BE(Stream);
  language = ReadU16BE(Stream);
  // At most the 256 bytes of the array, however long the subtable says it is.
  int64_t n = std::min<int64_t>({int64_t(length) - 6, 256, LeftTo(Stream, End)});
  // Cleared first, so that codes a short subtable does not reach map to glyph 0.
  std::fill(std::begin(glyphIdArray), std::end(glyphIdArray), uint8_t(0));
  if (n > 0) Stream.ReadBuffer(glyphIdArray, n);
}

void TCMAPFormat0Table::SaveToStream(TStream& Stream) {
  WriteU16BE(Stream, 0);
  // The array is written whole, so the length is fixed: 6 header bytes and 256 glyph bytes,
  // whatever length was read.
  WriteU16BE(Stream, 262);
  WriteU16BE(Stream, language);
  Stream.WriteBuffer(glyphIdArray, 256);
}

// Returning 0 makes TOTFCMAPTable::MaxCode pass over this format and ask the next subtable.
uint32_t TCMAPFormat0Table::LastCode() const { return 0; }

uint32_t TCMAPFormat0Table::CodeToGlyph(uint32_t Code) const { return Code <= 255 ? glyphIdArray[Code] : 0; }

// Gives the lowest code that maps to the glyph. Entries are bytes, so a glyph above 255 matches
// nothing and gives 0, which cannot be told apart from a match at code 0.
uint32_t TCMAPFormat0Table::GlyphToCode(uint32_t Glyph) const {
  for (uint32_t c = 0; c < 256; ++c)
    if (glyphIdArray[c] == Glyph) return c;
  return 0;
}

// Codes above 255 are dropped, so a range that starts there writes nothing. Only the low 8 bits of
// a glyph number are kept.
void TCMAPFormat0Table::AddRange(uint32_t FirstCode, uint32_t LastCode, uint32_t FirstGlyph) {
  LastCode = std::min<uint32_t>(LastCode, 255);
  for (uint32_t c = FirstCode; c <= LastCode; ++c) glyphIdArray[c] = uint8_t(FirstGlyph + (c - FirstCode));
}

// ---------------------------------------------------------------------------------------
// format 4

namespace {

// A segment together with the glyphIdArray index its range offset points at, so that the
// offset can be recomputed when segments move.
struct TSegment4 {
  uint16_t Start, End, Delta, RangeOffset;
  int64_t Base;  // glyphIdArray index of the segment's first code (range segments only)
};

// Copies the four parallel arrays into one list that can be sorted, inserted into or cut. Changes
// go back through StoreSegments, which works out the range offsets for the new positions.
std::vector<TSegment4> Segments(const TCMAPFormat4Table& T) {
  size_t n = T.endCode.size();
  std::vector<TSegment4> s(n);
  for (size_t i = 0; i < n; ++i) {
    s[i] = {T.startCode[i], T.endCode[i], T.idDelta[i], T.idRangeOffset[i], 0};
    // A range offset counts bytes from its own word in idRangeOffset, and n - i words lie between
    // that word and the start of glyphIdArray. With 3 segments, offset 8 in segment 1 is 4 words,
    // less 2 words to the end of the array, so Base is 2.
    if (s[i].RangeOffset) s[i].Base = int64_t(s[i].RangeOffset / 2) - int64_t(n - i);
  }
  return s;
}

void StoreSegments(TCMAPFormat4Table& T, const std::vector<TSegment4>& S) {
  size_t n = S.size();
  T.startCode.resize(n);
  T.endCode.resize(n);
  T.idDelta.resize(n);
  T.idRangeOffset.resize(n);
  for (size_t i = 0; i < n; ++i) {
    T.startCode[i] = S[i].Start;
    T.endCode[i] = S[i].End;
    T.idDelta[i] = S[i].Delta;
    // The reverse of the step in Segments, with the new count and position. The segment with Base
    // 2 at index 1 had offset 8 among 3 segments; among 4 it gets 2 * (2 + 3) = 10 and still
    // reaches the same glyph entry. Offset 0 means the segment maps by delta alone and must stay
    // 0.
    T.idRangeOffset[i] = S[i].RangeOffset ? uint16_t(2 * (S[i].Base + int64_t(n - i))) : 0;
  }
}

}  // namespace

// The four segment arrays are read with one common count, because the lookups use an index found
// in endCode on the other three without checking it again.
void TCMAPFormat4Table::LoadFromStream(TStream& Stream, int64_t End) {
  int64_t start = Stream.Position();
  Format = ReadU16BE(Stream);
  length = ReadU16BE(Stream);
  language = ReadU16BE(Stream);
  segCountX2 = ReadU16BE(Stream);
  searchRange = ReadU16BE(Stream);
  entrySelector = ReadU16BE(Stream);
  rangeShift = ReadU16BE(Stream);
  // Each segment takes 8 bytes, one word in each of four arrays, and the pad word between them
  // takes 2 more. With 30 bytes left, at most (30 - 2) / 8 = 3 segments are read, whatever
  // segCountX2 says.
  int64_t segCount = std::min<int64_t>(segCountX2 / 2, (LeftTo(Stream, End) - 2) / 8);
  if (segCount < 0) segCount = 0;
  endCode = ReadU16Array(Stream, segCount);
  reservedPad = ReadU16BE(Stream);
  startCode = ReadU16Array(Stream, segCount);
  idDelta = ReadU16Array(Stream, segCount);
  idRangeOffset = ReadU16Array(Stream, segCount);
  // The glyph index array runs to the subtable's end; a length that is too short for the
  // segments (a wrapped 16-bit length) gives way to the end of the table.
  int64_t fixedEnd = Stream.Position();
  int64_t end = start + length;
  if (end < fixedEnd || end > End) end = End;
  glyphIdArray = ReadU16Array(Stream, std::max<int64_t>(0, std::min(end, End) - fixedEnd) / 2);
}

uint32_t TCMAPFormat4Table::RangeGlyph(int32_t Seg, uint32_t Code) const {
  int64_t n = SegCount();
  if (Seg < 0 || Seg >= n) return 0;
  // The offset in words, plus the code's place in the segment, less the words up to glyphIdArray.
  // With 3 segments, segment 1, offset 8 and start code 32, code 34 gives 4 + 2 - 2 = index 4.
  int64_t idx = int64_t(idRangeOffset[size_t(Seg)] / 2) + (int64_t(Code) - startCode[size_t(Seg)]) - (n - Seg);
  if (idx < 0 || idx >= int64_t(glyphIdArray.size())) return 0;
  uint32_t g = glyphIdArray[size_t(idx)];
  // An entry of 0 means no glyph and must not have the delta added, or it would turn into a real
  // glyph number.
  return g ? (g + idDelta[size_t(Seg)]) & 0xFFFF : 0;
}

// Binary search by end code, which needs segments sorted and not overlapping. A code above 0xFFFF
// is greater than every end code, so the search runs off the top and gives 0.
uint32_t TCMAPFormat4Table::CodeToGlyph(uint32_t Code) const {
  int32_t lo = 0, hi = SegCount() - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    if (endCode[size_t(mid)] < Code) {
      lo = mid + 1;
    } else if (startCode[size_t(mid)] <= Code) {
      // The sum wraps at 16 bits, which is how a delta can lower a code: 65 with delta 65507 is
      // 65572, and its low 16 bits are glyph 36.
      if (idRangeOffset[size_t(mid)] == 0) return (Code + idDelta[size_t(mid)]) & 0xFFFF;
      return RangeGlyph(mid, Code);
    } else {
      hi = mid - 1;
    }
  }
  return 0;
}

// Delta segments are tried first, since a single subtraction inverts them. Segments with a range
// offset have to be scanned code by code, so a glyph reachable both ways gives the code from the
// delta segment.
uint32_t TCMAPFormat4Table::GlyphToCode(uint32_t Glyph) const {
  int32_t n = SegCount();
  for (int32_t i = 0; i < n; ++i) {
    if (idRangeOffset[size_t(i)] != 0) continue;
    // Undoes the delta modulo 65536: glyph 36 with delta 65507 gives back code 65. The result
    // counts only if it falls inside the segment.
    uint32_t c = (Glyph - idDelta[size_t(i)]) & 0xFFFF;
    if (startCode[size_t(i)] <= c && c <= endCode[size_t(i)]) return c;
  }
  // Segments of a sound subtable do not overlap, so the codes scanned stay below 65536 in
  // all; overlapping hostile segments stop there too.
  int64_t budget = 2 * 65536;
  for (int32_t i = 0; i < n && budget > 0; ++i) {
    if (idRangeOffset[size_t(i)] == 0) continue;
    // The counter is 32 bits wide because a segment may end at 0xFFFF; a 16-bit counter would wrap
    // to 0 and never pass the end.
    for (uint32_t c = startCode[size_t(i)]; c <= endCode[size_t(i)] && budget-- > 0; ++c)
      if (RangeGlyph(i, c) == Glyph && Glyph != 0) return c;
  }
  return 0;
}

// The last segment is taken to be the closing 0xFFFF one that Assign adds, so the highest mapped
// code is the end of the segment before it. With fewer than two segments the answer is 0.
uint32_t TCMAPFormat4Table::LastCode() const { return SegCount() >= 2 ? endCode[size_t(SegCount() - 2)] : 0; }

void TCMAPFormat4Table::DeleteSegment(int32_t I) {
  std::vector<TSegment4> s = Segments(*this);
  s.erase(s.begin() + I);
  StoreSegments(*this, s);
}

// Goes through Segments and StoreSegments rather than pushing onto the arrays, because one more
// entry moves glyphIdArray a word further from the existing range offsets, and each of them has to
// grow by 2.
void TCMAPFormat4Table::AppendSegment(uint16_t S, uint16_t E, uint16_t Delta, uint16_t RangeOffset) {
  std::vector<TSegment4> s = Segments(*this);
  s.push_back({S, E, Delta, RangeOffset, 0});
  StoreSegments(*this, s);
}

// Adds a delta segment unless one segment already covers the whole range. With 32 to 126 present,
// adding 65 to 65 changes nothing, while adding 32 to 126 again replaces the delta. Segments lying
// wholly inside the new range are removed before it is appended. The new segment goes last, so the
// order holds only if ranges come in ascending order; otherwise Finish has to sort them.
void TCMAPFormat4Table::AddRange(uint32_t FirstCode, uint32_t LastCode, uint32_t FirstGlyph) {
  // The difference is kept modulo 65536, so a first glyph below the first code works too: glyph 36
  // for code 65 gives 65507.
  uint16_t delta = uint16_t(FirstGlyph - FirstCode);
  int32_t n = SegCount();
  // When the last segment ends before FirstCode, a sorted table holds nothing that could cover or
  // lie inside the range, and the search is skipped.
  if (n > 0 && endCode[size_t(n - 1)] >= FirstCode) {
    for (int32_t i = 0; i < n; ++i)
      if (endCode[size_t(i)] >= LastCode && startCode[size_t(i)] <= FirstCode) {
        if (startCode[size_t(i)] == FirstCode && endCode[size_t(i)] == LastCode) idDelta[size_t(i)] = delta;
        return;
      }
    std::vector<TSegment4> s = Segments(*this);
    s.erase(std::remove_if(s.begin(), s.end(),
                           [&](const TSegment4& g) { return g.Start >= FirstCode && g.End <= LastCode; }),
            s.end());
    StoreSegments(*this, s);
  }
  AppendSegment(uint16_t(FirstCode), uint16_t(LastCode), delta, 0);
}

// Sorts by end code, the order CodeToGlyph searches in. Each segment carries its Base along, so
// range offsets are still right after it has moved.
void TCMAPFormat4Table::Finish() {
  std::vector<TSegment4> s = Segments(*this);
  std::stable_sort(s.begin(), s.end(), [](const TSegment4& a, const TSegment4& b) { return a.End < b.End; });
  StoreSegments(*this, s);
}

void TCMAPFormat4Table::ShiftGlyphs(int32_t) {
  for (auto& d : idDelta) d = uint16_t(d + 1);
}

// Adds the mappings of a format 6 or format 0 subtable to the segments already here, one segment
// per code; SaveToStream joins the neighbours. Map, when given, translates the source codes, so
// they may arrive in any order and need Finish before a lookup. Other source formats contribute no
// mappings.
void TCMAPFormat4Table::Assign(const TCMAPFormatTable& Source, const THtCMap* Map) {
  auto code = [&](uint32_t c) { return Map ? Map->Decode(c) : c; };
  if (auto* f6 = dynamic_cast<const TCMAPFormat6Table*>(&Source)) {
    for (size_t i = 0; i < f6->glyphIdArray.size(); ++i) {
      uint32_t c = code(f6->firstCode + uint32_t(i));
      AddRange(c, c, f6->glyphIdArray[i]);
    }
  } else if (auto* f0 = dynamic_cast<const TCMAPFormat0Table*>(&Source)) {
    for (uint32_t i = 0; i < 256; ++i)
      if (f0->glyphIdArray[i]) {
        uint32_t c = code(i);
        AddRange(c, c, f0->glyphIdArray[i]);
      }
  }
  // The closing segment of a format 4 subtable, mapped to glyph 0: the delta is 0x10000 - 0xFFFF =
  // 1, and 0xFFFF + 1 wraps to 0.
  AddRange(0xFFFF, 0xFFFF, 0x10000);
}

void TCMAPFormat4Table::SaveToStream(TStream& Stream) {
  std::vector<TSegment4> s = Segments(*this);
  // The merge below compares only neighbours, so it needs the order by end code. The sort is
  // stable, so of two segments with the same range the one added first is kept.
  std::stable_sort(s.begin(), s.end(), [](const TSegment4& a, const TSegment4& b) { return a.End < b.End; });
  // Merge: duplicates dropped, consecutive delta segments joined. Segments that map through
  // the glyph index array keep their own range and offset.
  std::vector<TSegment4> m;
  for (const TSegment4& g : s) {
    if (!m.empty()) {
      TSegment4& p = m.back();
      if (g.Start == p.Start && g.End == p.End) continue;
      // Equal deltas across adjoining codes mean the glyphs run on as well. Code 65 to glyph 36
      // and code 66 to glyph 37 both have delta 65507 and become one segment, 65 to 66.
      if (p.RangeOffset == 0 && g.RangeOffset == 0 && uint32_t(g.Start) == uint32_t(p.End) + 1 && g.Delta == p.Delta) {
        p.End = g.End;
        continue;
      }
    }
    m.push_back(g);
  }
  // Stored before anything is written, because dropping segments brings glyphIdArray closer and
  // the range offsets must shrink to match.
  StoreSegments(*this, m);
  uint32_t segCount = uint32_t(m.size());
  Format = 4;
  // The 16 fixed bytes are the seven header words and the pad word; each segment adds one word to
  // each of four arrays.
  length = uint16_t(16 + 8 * segCount + 2 * glyphIdArray.size());
  segCountX2 = uint16_t(2 * segCount);
  uint32_t es = 0;
  while (segCount >> (es + 1)) ++es;
  // The exponent of the largest power of two not above the segment count. Five segments give 2, a
  // searchRange of 2 * 4 = 8 and a rangeShift of 10 - 8 = 2.
  entrySelector = uint16_t(es);
  searchRange = uint16_t(segCount ? 2u << es : 0);
  rangeShift = uint16_t(segCountX2 - searchRange);
  reservedPad = 0;
  WriteU16BE(Stream, Format);
  WriteU16BE(Stream, length);
  WriteU16BE(Stream, language);
  WriteU16BE(Stream, segCountX2);
  WriteU16BE(Stream, searchRange);
  WriteU16BE(Stream, entrySelector);
  WriteU16BE(Stream, rangeShift);
  WriteU16Array(Stream, endCode);
  WriteU16BE(Stream, reservedPad);
  WriteU16Array(Stream, startCode);
  WriteU16Array(Stream, idDelta);
  WriteU16Array(Stream, idRangeOffset);
  WriteU16Array(Stream, glyphIdArray);
}

// ---------------------------------------------------------------------------------------
// format 6

void TCMAPFormat6Table::LoadFromStream(TStream& Stream, int64_t End) {
  Format = ReadU16BE(Stream);
  length = ReadU16BE(Stream);
  language = ReadU16BE(Stream);
  firstCode = ReadU16BE(Stream);
  entryCount = ReadU16BE(Stream);
  glyphIdArray = ReadU16Array(Stream, std::min<int64_t>(entryCount, LeftTo(Stream, End) / 2));
  // Brought down to the entries actually read, so that the count and the array agree.
  entryCount = uint16_t(glyphIdArray.size());
}

void TCMAPFormat6Table::SaveToStream(TStream& Stream) {
  entryCount = uint16_t(glyphIdArray.size());
  length = uint16_t(10 + 2 * entryCount);
  WriteU16BE(Stream, 6);
  WriteU16BE(Stream, length);
  WriteU16BE(Stream, language);
  WriteU16BE(Stream, firstCode);
  WriteU16BE(Stream, entryCount);
  WriteU16Array(Stream, glyphIdArray);
}

uint32_t TCMAPFormat6Table::LastCode() const {
  // Signed and 64 bits wide, because an empty array with firstCode 0 gives -1, which is reported
  // as 0. First code 32 with 95 entries gives 126.
  int64_t last = int64_t(firstCode) + int64_t(glyphIdArray.size()) - 1;
  return last < 0 ? 0 : uint32_t(last);
}

uint32_t TCMAPFormat6Table::CodeToGlyph(uint32_t Code) const {
  // The lower bound is tested first; otherwise the unsigned subtraction would wrap for a code
  // below firstCode.
  if (Code < firstCode || Code - firstCode >= glyphIdArray.size()) return 0;
  return glyphIdArray[Code - firstCode];
}

// ---------------------------------------------------------------------------------------
// format 8

void TCMAPFormat8Table::LoadFromStream(TStream& Stream, int64_t End) {
  Format = ReadU16BE(Stream);
  reserved = ReadU16BE(Stream);
  length = ReadU32BE(Stream);
  language = ReadU32BE(Stream);
  ReadZeroFilled(Stream, is32, std::min<int64_t>(8192, LeftTo(Stream, End)));
  nGroups = ReadU32BE(Stream);
  // Dividing by 12 and multiplying again leaves out a group cut off by the end of the table. The
  // groups stay as raw bytes, as this format is not searched.
  Groups = ReadBytesBounded(Stream, std::min<int64_t>(int64_t(nGroups) * 12, LeftTo(Stream, End) / 12 * 12));
  nGroups = uint32_t(Groups.size() / 12);
}

void TCMAPFormat8Table::SaveToStream(TStream& Stream) {
  nGroups = uint32_t(Groups.size() / 12);
  // 16 bytes are the header words and the group count, and 8192 are the is32 bitmap.
  length = 16 + 8192 + 12 * nGroups;
  WriteU16BE(Stream, 8);
  WriteU16BE(Stream, reserved);
  WriteU32BE(Stream, length);
  WriteU32BE(Stream, language);
  Stream.WriteBuffer(is32, 8192);
  WriteU32BE(Stream, nGroups);
  if (nGroups) Stream.WriteBuffer(Groups.data(), int64_t(nGroups) * 12);
}

// ---------------------------------------------------------------------------------------
// format 10

void TCMAPFormat10Table::LoadFromStream(TStream& Stream, int64_t End) {
  Format = ReadU16BE(Stream);
  reserved = ReadU16BE(Stream);
  length = ReadU32BE(Stream);
  language = ReadU32BE(Stream);
  startCharCode = ReadU32BE(Stream);
  numChars = ReadU32BE(Stream);
  glyphs = ReadU16Array(Stream, std::min<int64_t>(numChars, LeftTo(Stream, End) / 2));
  numChars = uint32_t(glyphs.size());
}

void TCMAPFormat10Table::SaveToStream(TStream& Stream) {
  numChars = uint32_t(glyphs.size());
  // The 20 bytes are the two 16-bit words and the four 32-bit fields before the glyph array.
  length = 20 + 2 * numChars;
  WriteU16BE(Stream, 10);
  WriteU16BE(Stream, reserved);
  WriteU32BE(Stream, length);
  WriteU32BE(Stream, language);
  WriteU32BE(Stream, startCharCode);
  WriteU32BE(Stream, numChars);
  WriteU16Array(Stream, glyphs);
}

uint32_t TCMAPFormat10Table::CodeToGlyph(uint32_t Code) const {
  if (Code < startCharCode || Code - startCharCode >= glyphs.size()) return 0;
  return glyphs[Code - startCharCode];
}

// ---------------------------------------------------------------------------------------
// formats 12 and 13

void TCMAPFormat12Table::LoadFromStream(TStream& Stream, int64_t End) {
  Format = ReadU16BE(Stream);
  reserved = ReadU16BE(Stream);
  length = ReadU32BE(Stream);
  language = ReadU32BE(Stream);
  numGroups = ReadU32BE(Stream);
  int64_t n = std::min<int64_t>(numGroups, LeftTo(Stream, End) / 12);
  TBytes raw = ReadBytesBounded(Stream, n * 12);
  groups.resize(raw.size() / 12);
  for (size_t i = 0; i < groups.size(); ++i) {
    const uint8_t* p = &raw[i * 12];
    groups[i] = {GetU32BE(p), GetU32BE(p + 4), GetU32BE(p + 8)};
  }
  numGroups = uint32_t(groups.size());
  // Takes the last group as the highest, which holds when the groups in the file are sorted.
  // AddRange relies on MaxCode to decide whether it must look for a covering group.
  MaxCode = numGroups ? groups[numGroups - 1].endCharCode : 0;
}

void TCMAPFormat12Table::SaveToStream(TStream& Stream) {
  // Counts numGroups and not groups.size(), since AddRange leaves spare entries at the end of the
  // vector.
  length = 16 + 12 * numGroups;
  WriteU16BE(Stream, Format);
  WriteU16BE(Stream, reserved);
  WriteU32BE(Stream, length);
  WriteU32BE(Stream, language);
  WriteU32BE(Stream, numGroups);
  TBytes raw(size_t(numGroups) * 12);
  for (size_t i = 0; i < numGroups; ++i) {
    PutU32BE(&raw[i * 12], groups[i].startCharCode);
    PutU32BE(&raw[i * 12 + 4], groups[i].endCharCode);
    PutU32BE(&raw[i * 12 + 8], groups[i].startGlyphID);
  }
  if (!raw.empty()) Stream.WriteBuffer(raw.data(), int64_t(raw.size()));
}

uint32_t TCMAPFormat12Table::LastCode() const { return MaxCode; }

// Binary search over the groups in use, which have to be sorted by end code. Glyph numbers are cut
// to 16 bits. In format 12, a group from code 1000 with first glyph 50 gives glyph 55 for code
// 1005.
uint32_t TCMAPFormat12Table::CodeToGlyph(uint32_t Code) const {
  int64_t lo = 0, hi = int64_t(numGroups) - 1;
  while (lo <= hi) {
    int64_t mid = (lo + hi) / 2;
    const TCMAPSequentialMapGroup& g = groups[size_t(mid)];
    if (g.endCharCode < Code) {
      lo = mid + 1;
    } else if (g.startCharCode <= Code) {
      // Format 13 maps every code of a group to the group's one glyph.
      if (Format == 13) return g.startGlyphID & 0xFFFF;
      return (g.startGlyphID + (Code - g.startCharCode)) & 0xFFFF;
    } else {
      hi = mid - 1;
    }
  }
  return 0;
}

// Walks the groups in stored order, so the first one holding the glyph decides. For format 13 the
// answer is the first code of the group, as all its codes share the glyph.
uint32_t TCMAPFormat12Table::GlyphToCode(uint32_t Glyph) const {
  for (size_t i = 0; i < numGroups; ++i) {
    const TCMAPSequentialMapGroup& g = groups[i];
    if (Format == 13) {
      if (g.startGlyphID == Glyph) return g.startCharCode;
      continue;
    }
    // A reversed group is empty. Without this test the unsigned difference below would wrap and
    // the group would seem to hold almost any glyph.
    if (g.endCharCode < g.startCharCode) continue;
    if (g.startGlyphID <= Glyph && uint64_t(Glyph) <= uint64_t(g.startGlyphID) + (g.endCharCode - g.startCharCode))
      return g.startCharCode + (Glyph - g.startGlyphID);
  }
  return 0;
}

// A range that lies inside one existing group is ignored, even when it matches exactly, so the
// earlier mapping stays; format 4 replaces the delta in that case. Other overlaps are appended as
// they are.
void TCMAPFormat12Table::AddRange(uint32_t FirstCode, uint32_t LastCode, uint32_t FirstGlyph) {
  if (MaxCode >= FirstCode)
    for (size_t i = 0; i < numGroups; ++i)
      if (groups[i].startCharCode <= FirstCode && groups[i].endCharCode >= LastCode) return;
  // The vector grows 16 entries at a time and numGroups says how many are in use. Code that walks
  // the groups must stop at numGroups, or it meets the zeroed spare ones.
  if (numGroups == groups.size()) groups.resize(groups.size() + 16);
  groups[numGroups++] = {FirstCode, LastCode, FirstGlyph};
  MaxCode = std::max(MaxCode, LastCode);
}

// Sorts only the groups in use. The spare entries have end code 0 and would move to the front if
// they took part.
void TCMAPFormat12Table::Finish() {
  if (numGroups >= 2)
    std::stable_sort(groups.begin(), groups.begin() + numGroups,
                     [](const TCMAPSequentialMapGroup& a, const TCMAPSequentialMapGroup& b) {
                       return a.endCharCode < b.endCharCode;
                     });
}

// ---------------------------------------------------------------------------------------
// format 14 and unknown formats

void TCMAPFormat14Table::LoadFromStream(TStream& Stream, int64_t End) {
  int64_t start = Stream.Position();
  Format = ReadU16BE(Stream);
  length = ReadU32BE(Stream);
  numVarSelectorRecords = ReadU32BE(Stream);
  int64_t n = std::min<int64_t>(numVarSelectorRecords, LeftTo(Stream, End) / 11);
  TBytes raw = ReadBytesBounded(Stream, n * 11);
  Records.resize(raw.size() / 11);
  for (size_t i = 0; i < Records.size(); ++i) {
    const uint8_t* p = &raw[i * 11];
    // A record is 11 bytes: a 24-bit selector and two 32-bit offsets, which puts the offsets at
    // bytes 3 and 7.
    Records[i] = {(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2], GetU32BE(p + 3), GetU32BE(p + 7)};
  }
  numVarSelectorRecords = uint32_t(Records.size());
  int64_t end = std::min(start + int64_t(length), End);
  // The offsets in the records count from the start of the subtable and point into these bytes.
  // They are written back unchanged, so they stay right only while the number of records stays the
  // same.
  Rest = ReadBytesBounded(Stream, std::max<int64_t>(0, end - Stream.Position()));
}

void TCMAPFormat14Table::SaveToStream(TStream& Stream) {
  numVarSelectorRecords = uint32_t(Records.size());
  length = uint32_t(10 + 11 * Records.size() + Rest.size());
  WriteU16BE(Stream, 14);
  WriteU32BE(Stream, length);
  WriteU32BE(Stream, numVarSelectorRecords);
  for (const auto& r : Records) {
    uint8_t b[11];
    b[0] = uint8_t(r.varSelector >> 16);
    b[1] = uint8_t(r.varSelector >> 8);
    b[2] = uint8_t(r.varSelector);
    PutU32BE(b + 3, r.defaultUVSOffset);
    PutU32BE(b + 7, r.nonDefaultUVSOffset);
    Stream.WriteBuffer(b, 11);
  }
  if (!Rest.empty()) Stream.WriteBuffer(Rest.data(), int64_t(Rest.size()));
}

void TCMAPFormatUnknownTable::LoadFromStream(TStream& Stream, int64_t End) {
  Format = ReadU16BE(Stream);
  length = ReadU16BE(Stream);
  // The length includes the 4 bytes already read; a smaller value gives no data instead of a
  // negative count.
  Data = ReadBytesBounded(Stream, std::min<int64_t>(std::max(0, int32_t(length) - 4), LeftTo(Stream, End)));
}

void TCMAPFormatUnknownTable::SaveToStream(TStream& Stream) {
  length = uint16_t(Data.size() + 4);
  WriteU16BE(Stream, Format);
  WriteU16BE(Stream, length);
  if (!Data.empty()) Stream.WriteBuffer(Data.data(), int64_t(Data.size()));
}

// ---------------------------------------------------------------------------------------
// the cmap table

void TOTFCMAPTable::AddSubtable(TCMAPFormatTable* Subtable) {
  Subtables.emplace_back(Subtable);
  RefreshFormats();
}

void TOTFCMAPTable::DeleteSubtable(TCMAPFormatTable* Subtable) {
  for (auto it = Subtables.begin(); it != Subtables.end(); ++it)
    if (it->get() == Subtable) {
      // Releasing first keeps the erase from destroying the object, which now belongs to the
      // caller. DeleteFormat and KeepFormat, by contrast, free what they remove.
      it->release();
      Subtables.erase(it);
      break;
    }
  RefreshFormats();
}

void TOTFCMAPTable::DeleteFormat(uint16_t AFormat) {
  std::erase_if(Subtables, [&](const auto& s) { return s->Format == AFormat; });
  RefreshFormats();
}

void TOTFCMAPTable::KeepFormat(uint16_t AFormat) {
  std::erase_if(Subtables, [&](const auto& s) { return s->Format != AFormat; });
  RefreshFormats();
}

TCMAPFormatTable* TOTFCMAPTable::FindFormat(uint16_t AFormat) const {
  for (const auto& s : Subtables)
    if (s->Format == AFormat) return s.get();
  return nullptr;
}

// Has to run after each change to the list, or a pointer could refer to a freed subtable. Each
// pointer names the first subtable of its format and is null when there is none. A format 13
// subtable is not reachable through Format12, although it has the same class.
void TOTFCMAPTable::RefreshFormats() {
  Format12 = dynamic_cast<TCMAPFormat12Table*>(FindFormat(12));
  Format4 = dynamic_cast<TCMAPFormat4Table*>(FindFormat(4));
  Format0 = dynamic_cast<TCMAPFormat0Table*>(FindFormat(0));
  Format6 = dynamic_cast<TCMAPFormat6Table*>(FindFormat(6));
}

uint32_t TOTFCMAPTable::CharToGlyph(uint32_t Code) const {
  // The test comes before the decrement, so index 0 is still visited and an empty list ends at
  // once without wrapping.
  for (size_t i = Subtables.size(); i-- > 0;)
    if (uint32_t g = Subtables[i]->CodeToGlyph(Code)) return g;
  return 0;
}

// The answer of the first subtable that reports a nonzero last code, not the maximum over them
// all.
uint32_t TOTFCMAPTable::MaxCode() const {
  for (const auto& s : Subtables)
    if (uint32_t c = s->LastCode()) return c;
  return 0;
}

void TOTFCMAPTable::LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) {
  TOTFTable::LoadFromStream(Stream, ALength, ATag);
  int64_t start = Stream.Position();
  // End of the data for all subtables: the stated length or what the stream still holds, whichever
  // is less.
  int64_t end = start + std::min<int64_t>(ALength, BytesLeft(Stream));
  Subtables.clear();
  version = ReadU16BE(Stream);
  numTables = ReadU16BE(Stream);
  int64_t n = std::min<int64_t>(numTables, std::max<int64_t>(0, end - Stream.Position()) / 8);
  Records.resize(size_t(n));
  for (auto& r : Records) {
    r.platformID = ReadU16BE(Stream);
    r.encodingID = ReadU16BE(Stream);
    r.offset = ReadU32BE(Stream);
  }
  std::set<uint32_t> seen;
  // Subtables of a sound table do not overlap; records that point into each other's bytes
  // may read the table a few times over, no more.
  int64_t budget = 4 * (end - start) + 65536;
  for (const auto& r : Records) {
    // Tested before a subtable is read, so the one that uses up the budget is still kept and the
    // records after it are skipped.
    if (budget < 0) break;
    // Records that share a subtable load it once, under the first record's platform.
    if (!seen.insert(r.offset).second) continue;
    int64_t at = start + int64_t(r.offset);
    if (at + 2 > end) continue;
    Stream.SetPosition(at);
    uint16_t format = ReadU16BE(Stream);
    // The format word was only looked at to choose the class; each loader reads it again itself.
    Stream.SetPosition(at);
    std::unique_ptr<TCMAPFormatTable> t;
    switch (format) {
      case 0: t = std::make_unique<TCMAPFormat0Table>(); break;
      case 4: t = std::make_unique<TCMAPFormat4Table>(); break;
      case 6: t = std::make_unique<TCMAPFormat6Table>(); break;
      case 8: t = std::make_unique<TCMAPFormat8Table>(); break;
      case 10: t = std::make_unique<TCMAPFormat10Table>(); break;
      case 12:
      case 13: t = std::make_unique<TCMAPFormat12Table>(); break;
      case 14: t = std::make_unique<TCMAPFormat14Table>(); break;
      default: t = std::make_unique<TCMAPFormatUnknownTable>(); break;
    }
    t->PlatformID = r.platformID;
    t->EncodingID = r.encodingID;
    t->LoadFromStream(Stream, end);
    // Charges the bytes read, at least 2, so that every loaded subtable lowers the budget.
    budget -= std::max<int64_t>(Stream.Position() - at, 2);
    t->Format = format;
    Subtables.push_back(std::move(t));
  }
  RefreshFormats();
}

void TOTFCMAPTable::SaveToStream(TStream& Stream) {
  int64_t start = Stream.Position();
  // Must come before the records are collected, because they refer to subtables by index and a
  // deletion would shift those.
  if (Format4 || Format12) DeleteFormat(0);
  // The subtables' own records, then the Unicode and Windows twins; every (platform,
  // encoding) pair once, the first kept, and the records sorted as readers expect.
  struct TRec {
    uint16_t P, E;
    size_t Sub;
  };
  std::vector<TRec> recs;
  std::set<uint32_t> keys;
  auto add = [&](uint16_t p, uint16_t e, size_t s) {
    if (keys.insert((uint32_t(p) << 16) | e).second) recs.push_back({p, e, s});
  };
  // The subtables' own pairs go in before any twin, so a twin cannot take the place of a record
  // the font really has.
  for (size_t i = 0; i < Subtables.size(); ++i) add(Subtables[i]->PlatformID, Subtables[i]->EncodingID, i);
  for (size_t i = 0; i < Subtables.size(); ++i) {
    const TCMAPFormatTable& s = *Subtables[i];
    // Variation sequences (format 14) and many-to-one maps (format 13) have no Windows twin:
    // a (3, 10) record must lead to a map of characters to glyphs.
    if (s.Format == 14 || s.Format == 13) continue;
    bool f4 = s.Format == 4;
    // A format 4 subtable under (0, 3) also gets (3, 1), while a format 12 subtable under (0, 4)
    // also gets (3, 10). The next line does the same from Windows to Unicode.
    if (s.PlatformID == 0 && s.EncodingID >= 3) add(3, f4 ? 1 : 10, i);
    if (s.PlatformID == 3 && (s.EncodingID == 1 || s.EncodingID == 10)) add(0, f4 ? 3 : 4, i);
  }
  // A subtable whose pairs were all taken by earlier ones has no record leading to it, so its data
  // is not written.
  std::vector<bool> referenced(Subtables.size(), false);
  for (const auto& r : recs) referenced[r.Sub] = true;
  std::sort(recs.begin(), recs.end(), [](const TRec& a, const TRec& b) {
    return a.P != b.P ? a.P < b.P : a.E < b.E;
  });
  version = 0;
  numTables = uint16_t(recs.size());
  WriteU16BE(Stream, version);
  WriteU16BE(Stream, numTables);
  // Room for the records, 8 bytes each. Their offsets are known only once the subtables are
  // written, so they are filled in afterwards.
  TBytes placeholder(recs.size() * 8, 0);
  if (!placeholder.empty()) Stream.WriteBuffer(placeholder.data(), int64_t(placeholder.size()));
  std::vector<uint32_t> offsets(Subtables.size(), 0);
  for (size_t i = 0; i < Subtables.size(); ++i) {
    if (!referenced[i]) continue;
    // Offsets count from the start of the cmap table, not of the stream. Records that share a
    // subtable get the same offset, so its data is stored once.
    offsets[i] = uint32_t(Stream.Position() - start);
    Subtables[i]->SaveToStream(Stream);
  }
  int64_t endPos = Stream.Position();
  Records.clear();
  // Skips the version and the record count, which are already written.
  Stream.SetPosition(start + 4);
  for (const auto& r : recs) {
    Records.push_back({r.P, r.E, offsets[r.Sub]});
    WriteU16BE(Stream, r.P);
    WriteU16BE(Stream, r.E);
    WriteU32BE(Stream, offsets[r.Sub]);
  }
  // Back to the end of the table, so that further writing does not overwrite the subtables.
  Stream.SetPosition(endPos);
}

}  // namespace qv
