/*
 * Turns a CFF program into the glyph, name and subroutine model by following the offsets its DICTs
 * give. LoadFromStream reads four INDEXes back to back, relying on ReadIndex to stop where the
 * next one begins, then seeks to whatever the Top DICT points at. The order of the steps matters:
 * FDSelect and charset reading need the charstring count, and glyph names need the String INDEX
 * and the CID flag. INDEX items and Private DICT bytes are charged to one shared budget,
 * FReadBudget, during a load.
 */
#include "fonts/cff_font.h"

#include <algorithm>
#include <cmath>

#include "fonts/font_stream.h"
#include "fonts/font_unit.h"
#include "fonts/glyph_names.h"

namespace qv {

namespace {

// The range tests come before the cast because converting an out-of-range double to int32_t is
// undefined. Under the default rounding mode 2.5 gives 2 and 3.5 gives 4; NaN gives 0.
int32_t RoundHalfEven32(double V) {
  if (std::isnan(V)) return 0;
  if (V >= 2147483647.0) return INT32_MAX;
  if (V <= -2147483648.0) return INT32_MIN;
  return int32_t(std::nearbyint(V));
}

// Moves to an offset of the program; a negative offset or one past the end stands at the end,
// so that everything read there reads as missing.
void SeekTo(TStream& S, int64_t Offset) {
  int64_t size = S.Size();
  if (Offset < 0 || Offset > size) Offset = size;
  S.Seek(Offset, rtl::soBeginning);
}

}  // namespace

THtMatrixData DefaultFontMatrix() {
  THtMatrixData m;
  m.Data[0] = 0.001f;
  m.Data[1] = 0;
  m.Data[2] = 0;
  m.Data[3] = 0.001f;
  m.Data[4] = 0;
  m.Data[5] = 0;
  m.Flags = mfScale;
  return m;
}

TCFFFont::TCFFFont() : FFontMatrix(DefaultFontMatrix()) {}

TCFFFont::~TCFFFont() = default;

// ---- building blocks

void TCFFFont::ReadIndex(TStream& Stream, TCFFIndex& Index, int64_t* Budget) {
  Index.Items.clear();
  const int64_t start = Stream.Position();
  const int64_t size = Stream.Size();
  uint16_t count = ReadU16BE(Stream);
  // Read even for a count of 0, where this byte already belongs to what follows; the branch below
  // steps back over it.
  uint8_t offSize = ReadU8(Stream);
  if (count == 0) {
    SeekTo(Stream, start + 2);  // an empty INDEX is two bytes long
    return;
  }
  // Sized before the offset size is checked, so Count() reports the stated number of items even
  // when all of them stay empty. Glyph indices depend on that count.
  Index.Items.resize(count);
  if (offSize < 1 || offSize > 4) return;
  const int64_t offBytes = int64_t(count + 1) * offSize;
  TBytes raw = ReadBytesBounded(Stream, offBytes);
  raw.resize(size_t(offBytes), 0);  // missing offsets read as 0
  std::vector<int64_t> offsets(size_t(count) + 1);
  for (size_t i = 0; i <= count; ++i) {
    int64_t v = 0;
    // Offsets are big-endian: with offSize 2 the bytes 0x01 0x2C give 300.
    for (uint8_t k = 0; k < offSize; ++k) v = v << 8 | raw[i * offSize + k];
    offsets[i] = v;
  }
  // The 3 is the two count bytes plus the offset size byte. For an INDEX at 0 with two items and
  // one-byte offsets, offBytes is 3 and the data starts at 6, so offset 1 means position 6.
  const int64_t dataStart = start + 3 + offBytes;
  for (size_t i = 0; i < count; ++i) {
    int64_t o0 = offsets[i], o1 = offsets[i + 1];
    // Offsets count from 1, ascend and stay inside the program; an item that breaks any of
    // this stays empty.
    if (o0 < 1 || o1 < o0 || dataStart + o1 - 1 > size || o1 == o0) continue;
    if (Budget) {
      // An item too large for the remaining budget is skipped without ending the loop, so a later,
      // smaller one can still be read.
      if (*Budget < o1 - o0) continue;
      *Budget -= o1 - o0;
    }
    Stream.Seek(dataStart + o0 - 1, rtl::soBeginning);
    TBytes& item = Index.Items[i];
    item.resize(size_t(o1 - o0));
    ReadZeroFilled(Stream, item.data(), int64_t(item.size()));
  }
  int64_t last = offsets[count];
  // Leaves the stream just past the last item's data, even if items were skipped. LoadFromStream
  // reads the next INDEX from there without seeking.
  SeekTo(Stream, last >= 1 ? dataStart + last - 1 : dataStart);
}

void TCFFFont::ParseDict(const TBytes& Data, TCFFDict& Dict) {
  Dict.Values.clear();
  // One entry is kept open at the back: numbers collect in it until an operator closes it and
  // opens the next.
  Dict.Values.emplace_back();
  const size_t n = Data.size();
  // Operand bytes beyond the end count as 0, so a number cut short still yields a value.
  auto at = [&](size_t k) -> uint32_t { return k < n ? Data[k] : 0; };
  size_t i = 0;
  while (i < n) {
    const uint32_t b0 = Data[i];
    // Fetched anew on each pass, since emplace_back may move the entries and leave an earlier
    // reference dangling.
    TCFFDictValue& cur = Dict.Values.back();
    if (b0 >= 32 && b0 <= 246) {
      cur.Operands.push_back(double(int32_t(b0) - 139));
      i += 1;
    } else if (b0 >= 247 && b0 <= 250) {
      // Two-byte positive numbers run from 108 (247, 0) to 1131 (250, 255); the next branch
      // mirrors them from -108 to -1131.
      cur.Operands.push_back(double((int32_t(b0) - 247) * 256 + int32_t(at(i + 1)) + 108));
      i += 2;
    } else if (b0 >= 251 && b0 <= 254) {
      cur.Operands.push_back(double(-(int32_t(b0) - 251) * 256 - int32_t(at(i + 1)) - 108));
      i += 2;
    } else if (b0 == 28) {
      // The cast through int16_t restores the sign: 0xFF 0xFE becomes -2.
      cur.Operands.push_back(double(int16_t(uint16_t(at(i + 1) << 8 | at(i + 2)))));
      i += 3;
    } else if (b0 == 29 || b0 == 255) {
      uint32_t v = at(i + 1) << 24 | at(i + 2) << 16 | at(i + 3) << 8 | at(i + 4);
      cur.Operands.push_back(double(int32_t(v)));
      i += 5;
    } else if (b0 == 30) {
      // A real number in nibbles: digits, 0xA point, 0xB/0xC exponent, 0xE minus, 0xF end.
      ++i;
      // The bytes E2 A2 5F, for example, set the minus flag, put 2 in ipart, add 0.2 and 0.05 to
      // frac, and stop at F, giving -2.25.
      bool negative = false, inFraction = false, done = false;
      int32_t expSign = 0, exponent = 0;
      double ipart = 0;
      float frac = 0, scale = 1;
      while (!done && i < n) {
        const uint32_t b = Data[i++];
        for (uint32_t nib : {b >> 4, b & 15u}) {
          if (nib <= 9) {
            if (expSign != 0) {
              // Digits are dropped once the exponent reaches 10000, so it cannot pass 99999 and
              // overflow the integer.
              if (exponent < 10000) exponent = exponent * 10 + int32_t(nib);
            } else if (inFraction) {
              scale /= 10;
              frac += float(nib) * scale;
            } else {
              ipart = ipart * 10 + nib;
            }
          } else if (nib == 0xA) {
            inFraction = true;
          } else if (nib == 0xB) {
            expSign = 1;
          } else if (nib == 0xC) {
            expSign = -1;
          } else if (nib == 0xE) {
            negative = true;
          } else if (nib == 0xF) {
            done = true;
            break;
          }
        }
      }
      float sum = float(ipart) + frac;
      // Without an exponent, expSign is 0 and the power is 1. A huge exponent makes it infinite,
      // and zero times infinity is NaN; RoundHalfEven32 later maps these to a limit or to 0.
      float power = std::pow(10.0f, float(expSign * exponent));
      double v = double(sum * power);
      cur.Operands.push_back(negative ? -v : v);
    } else if (b0 == 12) {
      cur.Op = 3072 + int32_t(at(i + 1));
      i += 2;
      Dict.Values.emplace_back();
    } else {
      cur.Op = int32_t(b0);
      i += 1;
      Dict.Values.emplace_back();
    }
  }
  // The entry opened after the last operator has none of its own.
  Dict.Values.pop_back();
}

// Searching from the back makes the last entry win when an operator is repeated. The pointer is
// valid only until Values is changed.
PCFFDictValue TCFFFont::FindDictValue(TCFFDict& Dict, int32_t Op) {
  for (size_t i = Dict.Values.size(); i > 0; --i)
    if (Dict.Values[i - 1].Op == Op) return &Dict.Values[i - 1];
  return nullptr;
}

const TCFFDictValue* TCFFFont::FindDictValue(const TCFFDict& Dict, int32_t Op) {
  for (size_t i = Dict.Values.size(); i > 0; --i)
    if (Dict.Values[i - 1].Op == Op) return &Dict.Values[i - 1];
  return nullptr;
}

int32_t TCFFFont::DictValueAsInteger(const TCFFDictValue& Value) {
  return Value.Operands.empty() ? 0 : RoundHalfEven32(Value.Operands[0]);
}

int32_t TCFFFont::GetDictInteger(const TCFFDict& Dict, int32_t Op, int32_t Default) {
  const TCFFDictValue* v = FindDictValue(Dict, Op);
  // The default stands in for a missing operator only; an entry that is present but has no
  // operands gives 0.
  return v ? DictValueAsInteger(*v) : Default;
}

String TCFFFont::GetSIDString(const TCFFDictValue* Value) const {
  return Value ? SIDToString(DictValueAsInteger(*Value)) : String();
}

String TCFFFont::SIDToString(int32_t SID) const {
  if (SID < 0) return String();
  if (SID <= 390) return CFFStandardString(SID);
  return GetIndexString(FStringIndex, SID - 391);
}

String TCFFFont::GetIndexString(const TCFFIndex& Index, int32_t I) {
  String s;
  if (I < 0 || I >= Index.Count()) return s;
  const TBytes& b = Index.Items[size_t(I)];
  s.resize(b.size());
  for (size_t k = 0; k < b.size(); ++k) s[k] = Char(b[k]);
  return s;
}

// ---- glyph records

void TCFFFont::AddGlyph(uint16_t Unicode, uint16_t Code, const String& Name, const String& Text) {
  // A record's position is its glyph index, so callers have to add glyphs in glyph order, .notdef
  // first.
  FGlyphs.push_back(TCFFGlyphRec{Unicode, Code, Name, Text});
  if (!Name.empty()) {
    if (!FGlyphNames) FGlyphNames = std::make_unique<THtSingleList>(128, false);
    FGlyphNames->Add(Name, int64_t(FGlyphs.size() - 1));
  }
}

int32_t TCFFFont::IndexOfGlyph(StringView Name) const {
  if (!FGlyphNames) return -1;
  int64_t v = FGlyphNames->GetValue(Name);
  // The predefined charset 0 names 391 glyphs whatever the program holds, so a known name may
  // point past the last charstring.
  if (v <= 0 || v >= FCharStrings.Count()) return -1;
  return int32_t(v);
}

int32_t TCFFFont::FindGlyphByUnicode(uint16_t Unicode) const {
  for (size_t i = 0; i < FGlyphs.size(); ++i)
    if (FGlyphs[i].Unicode == Unicode) return int32_t(i) < FCharStrings.Count() ? int32_t(i) : -1;
  return -1;
}

const TCFFIndex& TCFFFont::GetLocalSubrs(int32_t Glyph) const {
  int32_t fd = -1;
  if (FFDSelectAscending) {
    // The last range starting at or before the glyph (as a scan from the last range down).
    auto it = std::upper_bound(FFDSelect.begin(), FFDSelect.end(), Glyph,
                               [](int32_t g, const TCFFFDRange& r) { return g < int32_t(r.First); });
    // With ranges starting at 0 and 10, glyph 12 makes upper_bound return the end, and the range
    // before it, starting at 10, supplies the FD.
    if (it != FFDSelect.begin()) fd = std::prev(it)->FD;
  } else {
    // Binary search needs sorted ranges; for unsorted ones the last listed range that starts at or
    // before the glyph is taken.
    for (size_t i = FFDSelect.size(); i > 0; --i)
      if (int32_t(FFDSelect[i - 1].First) <= Glyph) {
        fd = FFDSelect[i - 1].FD;
        break;
      }
  }
  // A font without FDSelect ends up here, and set 0 is where LoadFromStream puts the subroutines
  // of the Top DICT's Private entry.
  if (fd < 0) return FLocalSubrs.empty() ? FEmptyIndex : FLocalSubrs[0];
  // A font DICT without a subroutine set of its own has no local subroutines.
  return size_t(fd) < FLocalSubrs.size() ? FLocalSubrs[size_t(fd)] : FEmptyIndex;
}

// ---- loading

void TCFFFont::ReadPrivateDict(TStream& Stream, const TCFFDictValue& Entry, size_t Index) {
  // A Private entry needs its size and offset; one with fewer operands is skipped.
  if (Entry.Operands.size() < 2) return;
  int32_t size = RoundHalfEven32(Entry.Operands[0]);
  int32_t offset = RoundHalfEven32(Entry.Operands[1]);
  if (size < 0 || offset < 0) return;
  SeekTo(Stream, offset);
  TBytes data = ReadBytesBounded(Stream, std::min<int64_t>(size, std::max<int64_t>(FReadBudget, 0)));
  FReadBudget -= int64_t(data.size());
  FPrivateDicts.emplace_back();
  ParseDict(data, FPrivateDicts.back());
  if (const TCFFDictValue* subrs = FindDictValue(FPrivateDicts.back(), cffSubrs)) {
    // The Subrs offset counts from the start of the Private DICT, not of the program: a DICT at
    // 2000 with Subrs 120 leads to 2120. The sum is formed in 64 bits so it cannot overflow.
    int64_t at = int64_t(offset) + DictValueAsInteger(*subrs);
    SeekTo(Stream, at);
    if (Index >= FLocalSubrs.size()) FLocalSubrs.resize(Index + 1);
    ReadIndex(Stream, FLocalSubrs[Index], &FReadBudget);
  }
}

void TCFFFont::ReadFDSelect(TStream& Stream, int32_t Offset) {
  SeekTo(Stream, Offset);
  uint8_t format = ReadU8(Stream);
  if (format == 3) {
    uint16_t nRanges = ReadU16BE(Stream);
    // A range takes three bytes, so the stated count is cut to what the stream can hold before
    // memory is reserved.
    int64_t n = std::min<int64_t>(nRanges, BytesLeft(Stream) / 3);
    FFDSelect.reserve(size_t(n));
    for (int64_t i = 0; i < n; ++i) {
      TCFFFDRange r;
      r.First = ReadU16BE(Stream);
      r.FD = ReadU8(Stream);
      FFDSelect.push_back(r);
    }
  } else if (format == 0) {
    // Format 0 has one FD byte per glyph. Each becomes a range starting at its own glyph, which
    // lets GetLocalSubrs treat both formats alike.
    int64_t n = std::min<int64_t>(FCharStrings.Count(), BytesLeft(Stream));
    TBytes fds = ReadBytesBounded(Stream, n);
    FFDSelect.reserve(fds.size());
    for (size_t g = 0; g < fds.size(); ++g) FFDSelect.push_back(TCFFFDRange{uint16_t(g), fds[g]});
  }
  // Equal starts still count as ascending: upper_bound then lands after the last of them, the same
  // range the backward scan would pick.
  for (size_t i = 1; i < FFDSelect.size(); ++i)
    if (FFDSelect[i].First < FFDSelect[i - 1].First) FFDSelectAscending = false;
}

void TCFFFont::ReadEncoding(TStream& Stream, int32_t Offset) {
  // 0 and 1 are the predefined Standard and Expert encodings.
  if (Offset < 3) return;
  SeekTo(Stream, Offset);
  // The table lists codes from glyph 1 on, so the entry for .notdef goes in first to keep
  // positions equal to glyph indices.
  AddEncodingCode(0);
  uint8_t format = ReadU8(Stream);
  uint8_t count = ReadU8(Stream);
  if (format == 0) {
    TBytes codes = ReadBytesBounded(Stream, count);
    for (uint8_t c : codes) AddEncodingCode(c);
  } else if (format == 1) {
    for (int32_t r = 0; r < count && BytesLeft(Stream) >= 2; ++r) {
      uint16_t first = ReadU8(Stream);
      uint8_t nLeft = ReadU8(Stream);
      // nLeft counts the codes after the first: first 65 with nLeft 2 adds 65, 66 and 67.
      for (int32_t k = 0; k <= nLeft; ++k) AddEncodingCode(uint16_t(first + k));
    }
  }
}

void TCFFFont::AddCharsetGlyph(int32_t SID) {
  const uint16_t s = uint16_t(SID);
  if (FIsCID) {
    AddGlyph(s, s, String(), String());
  } else if (SID <= 390) {
    const String& name = CFFStandardString(SID);
    AddGlyph(GlyphList().GlyphCode(name), s, name, String());
  } else if (SID - 391 < FStringIndex.Count()) {
    String name = GetIndexString(FStringIndex, SID - 391);
    int32_t unicode = 0;
    String text;
    GlyphList().NameToUnicode(name, unicode, text);
    // A name standing for several code units is stored with Unicode 0 and its text, from which
    // BuildFromCFF makes a ligature.
    if (!text.empty())
      AddGlyph(0, s, name, text);
    else
      AddGlyph(uint16_t(unicode), s, name, String());
  } else {
    // A SID beyond the String INDEX still gets a record, without a name, so that the glyphs after
    // it keep their indices.
    AddGlyph(uint16_t(SID + 31), s, String(), String());
  }
}

void TCFFFont::ReadCharset(TStream& Stream) {
  FGlyphNames = std::make_unique<THtSingleList>(128, false);
  if (FCharsetOffset > 2) {
    AddGlyph(0, 0, u".notdef", String());
    SeekTo(Stream, FCharsetOffset);
    // This is -1 when there are no charstrings, and then neither format adds a glyph.
    const int32_t need = FCharStrings.Count() - 1;
    uint8_t format = ReadU8(Stream);
    if (format == 0) {
      for (int32_t i = 0; i < need; ++i) AddCharsetGlyph(ReadU16BE(Stream));
    } else if (format == 1 || format == 2) {
      // Ranges cover the glyphs after .notdef; one that runs past the glyph count is cut there.
      int32_t covered = 0;
      // Each pass covers at least one glyph, so the loop ends even after the data has run out.
      while (covered < need) {
        int32_t first = ReadU16BE(Stream);
        int32_t nLeft = format == 1 ? ReadU8(Stream) : ReadU16BE(Stream);
        // With five glyphs needed, a range of first 1 and nLeft 3 gives SIDs 1 to 4, and a
        // following one of first 34 and nLeft 9 gives only 34.
        for (int32_t k = 0; k <= nLeft && covered < need; ++k, ++covered) AddCharsetGlyph(first + k);
      }
    }
  } else if (FCharsetOffset == 0) {
    // ISOAdobe: the standard strings in order, independent of the glyph count.
    for (int32_t sid = 0; sid <= 390; ++sid) {
      const String& name = CFFStandardString(sid);
      AddGlyph(GlyphList().GlyphCode(name), uint16_t(sid), name, String());
    }
  }
}

void TCFFFont::LoadFromStream(TStream& Stream) {
  FIsCFF = true;
  FFontMatrix = DefaultFontMatrix();
  Stream.Seek(0, rtl::soBeginning);
  // A program of 10000 bytes may have 105536 bytes copied; the constant leaves small programs some
  // room.
  FReadBudget = 4 * Stream.Size() + 65536;
  uint8_t header[4];
  ReadZeroFilled(Stream, header, 4);  // major, minor, header size (unused), offset size
  ReadIndex(Stream, FNameIndex, &FReadBudget);
  ReadIndex(Stream, FTopDictIndex, &FReadBudget);
  ReadIndex(Stream, FStringIndex, &FReadBudget);
  ReadIndex(Stream, FGlobalSubrs, &FReadBudget);
  if (FTopDictIndex.Count() > 0) ParseDict(FTopDictIndex.Items[0], FTopDict);

  if (const TCFFDictValue* v = FindDictValue(FTopDict, cffCharStrings)) {
    SeekTo(Stream, DictValueAsInteger(*v));
    ReadIndex(Stream, FCharStrings, &FReadBudget);
  }
  if (const TCFFDictValue* v = FindDictValue(FTopDict, cffFDArray)) {
    SeekTo(Stream, DictValueAsInteger(*v));
    ReadIndex(Stream, FFDArrayIndex, &FReadBudget);
    FFDDicts.resize(FFDArrayIndex.Items.size());
    for (size_t i = 0; i < FFDDicts.size(); ++i) ParseDict(FFDArrayIndex.Items[i], FFDDicts[i]);
  }
  if (const TCFFDictValue* v = FindDictValue(FTopDict, cffFontMatrix); v && v->Operands.size() > 5) {
    for (int k = 0; k < 6; ++k) FFontMatrix.Data[k] = float(v->Operands[size_t(k)]);
    bool scaleOnly = FFontMatrix.Data[1] == 0 && FFontMatrix.Data[2] == 0;
    // A nonzero entry 1 or 2 decides first, then a negative scale; the offsets in entries 4 and 5
    // do not affect the flags. A slant such as 0.001, 0, 0.0002, 0.001 is therefore mfRotation.
    FFontMatrix.Flags = !scaleOnly ? mfRotation
                        : (FFontMatrix.Data[0] < 0 || FFontMatrix.Data[3] < 0) ? mfNegativeScale
                                                                              : mfScale;
  }
  // Read before the font DICTs so that, when usable, it becomes FPrivateDicts[0], the source of
  // the default and nominal widths below.
  if (const TCFFDictValue* v = FindDictValue(FTopDict, cffPrivate)) {
    FLocalSubrs.resize(1);
    ReadPrivateDict(Stream, *v, 0);
  }
  // Gives every font DICT a set, left empty if its Private DICT names no subroutines, so an FD
  // number can index FLocalSubrs directly.
  if (FLocalSubrs.size() < FFDDicts.size()) FLocalSubrs.resize(FFDDicts.size());
  for (size_t i = 0; i < FFDDicts.size(); ++i)
    if (const TCFFDictValue* v = FindDictValue(FFDDicts[i], cffPrivate)) ReadPrivateDict(Stream, *v, i);

  if (const TCFFDictValue* v = FindDictValue(FTopDict, cffFDSelect)) ReadFDSelect(Stream, DictValueAsInteger(*v));
  if (!FPrivateDicts.empty()) {
    FDefaultWidthX = int16_t(GetDictInteger(FPrivateDicts[0], cffDefaultWidthX, 0));
    FNominalWidthX = int16_t(GetDictInteger(FPrivateDicts[0], cffNominalWidthX, 0));
  }
  // Has to be set before ReadCharset, since AddCharsetGlyph uses it to decide whether a charset
  // value is a CID or the SID of a name.
  FIsCID = FindDictValue(FTopDict, cffCIDCount) != nullptr;

  ReadEncoding(Stream, GetDictInteger(FTopDict, cffEncoding, 0));
  // A missing charset operator gives 0, which ReadCharset takes as the predefined ISOAdobe order.
  FCharsetOffset = GetDictInteger(FTopDict, cffCharset, 0);
  ReadCharset(Stream);

  FCharstringType = GetDictInteger(FTopDict, cffCharstringType, 2);
  FItalicAngle = GetDictInteger(FTopDict, cffItalicAngle, 0);
  FUnderlinePosition = GetDictInteger(FTopDict, cffUnderlinePosition, -100);
  FUnderlineThickness = GetDictInteger(FTopDict, cffUnderlineThickness, 50);
  // The font name comes straight from the Name INDEX, while the strings below are SIDs that need
  // FStringIndex to be loaded.
  FFontName = FNameIndex.Count() > 0 ? GetIndexString(FNameIndex, 0) : String();
  FVersion = GetSIDString(FindDictValue(FTopDict, cffVersion));
  FNotice = GetSIDString(FindDictValue(FTopDict, cffNotice));
  FFullName = GetSIDString(FindDictValue(FTopDict, cffFullName));
  FFamilyName = GetSIDString(FindDictValue(FTopDict, cffFamilyName));
  FCopyright = GetSIDString(FindDictValue(FTopDict, cffCopyright));
  FWeight = GetSIDString(FindDictValue(FTopDict, cffWeight));
  FIsFixedPitch = GetDictInteger(FTopDict, cffIsFixedPitch, 0) != 0;
}

}  // namespace qv
