// A font program in the Compact Font Format (bare, in an OpenType font, or CID-keyed), held in
// the form the TrueType builder consumes: the raw INDEX structures, the parsed DICTs, one record
// per glyph with its name and Unicode value, the glyph-to-code encoding and a few top-level
// values. Type 1 programs are converted into the same model, so everything downstream works on
// TCFFFont alone.
//
// Every structure is read against the data present: INDEX offsets are checked before an item
// is read, DICT, Private, charset, encoding and FDSelect reads stay inside the program, and a
// truncated program yields empty or partial items, never a read outside it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/matrix.h"
#include "foundation/robin_hood_dictionary.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

class THtCMap;

struct TCFFIndex {
  std::vector<TBytes> Items;  // item 0 is the first object of the INDEX
  int32_t Count() const { return int32_t(Items.size()); }
};

// One DICT entry: a one-byte operator b is stored as b, the two-byte operator 12 b as 3072 + b.
struct TCFFDictValue {
  int32_t Op = 0;
  std::vector<double> Operands;
};
using PCFFDictValue = TCFFDictValue*;

struct TCFFDict {
  std::vector<TCFFDictValue> Values;  // in file order
};

struct TCFFGlyphRec {
  uint16_t Unicode = 0;  // the CID for a CID-keyed font
  uint16_t Code = 0;     // the SID or CID for CFF, the character code for Type 1
  String Name;           // empty for CID-keyed fonts
  String Text;           // the UTF-16 text of a name that stands for more than one code unit
};

struct TCFFFDRange {
  uint16_t First = 0;  // first glyph index of the range
  uint8_t FD = 0;      // font DICT index
};

// DICT operators used by the loader and the builder.
enum : int32_t {
  cffVersion = 0, cffNotice = 1, cffFullName = 2, cffFamilyName = 3, cffWeight = 4, cffCharset = 15,
  cffEncoding = 16, cffCharStrings = 17, cffPrivate = 18, cffSubrs = 19, cffDefaultWidthX = 20,
  cffNominalWidthX = 21, cffCopyright = 3072 + 0, cffIsFixedPitch = 3072 + 1, cffItalicAngle = 3072 + 2,
  cffUnderlinePosition = 3072 + 3, cffUnderlineThickness = 3072 + 4, cffCharstringType = 3072 + 6,
  cffFontMatrix = 3072 + 7, cffROS = 3072 + 30, cffCIDCount = 3072 + 34, cffFDArray = 3072 + 36,
  cffFDSelect = 3072 + 37
};

class TCFFFont : public TObject {
 public:
  TCFFFont();
  ~TCFFFont() override;
  TCFFFont(const TCFFFont&) = delete;
  TCFFFont& operator=(const TCFFFont&) = delete;

  // Reads a complete CFF program; positions in it are offsets from stream position 0.
  void LoadFromStream(TStream& Stream);
  // Reads a Type 1 program into a newly created font (type1_font.cpp).
  void LoadType1(TStream& Stream);

  // The glyph index stored for Name; -1 when there is no name list, the name is unknown, the
  // stored index is 0 (which the list cannot tell from absence) or it is not below the number
  // of charstrings.
  int32_t IndexOfGlyph(StringView Name) const;
  // The local subroutines of a glyph index, through FDSelect; set 0 when no range covers the
  // glyph; an empty set when the font DICT has no subroutine set.
  const TCFFIndex& GetLocalSubrs(int32_t Glyph) const;
  void AddGlyph(uint16_t Unicode, uint16_t Code, const String& Name, const String& Text);
  void AddEncodingCode(uint16_t Code) { FEncoding.push_back(Code); }
  // The first glyph record whose Unicode equals the value; -1 when none, or when that record is
  // not below the number of charstrings.
  int32_t FindGlyphByUnicode(uint16_t Unicode) const;

  // The building blocks of the loader, also used by the TrueType builder.
  // With a Budget, the bytes copied into items are taken from it; items that would exceed it
  // stay empty (a program whose structures overlap cannot multiply its size).
  static void ReadIndex(TStream& Stream, TCFFIndex& Index, int64_t* Budget = nullptr);
  static void ParseDict(const TBytes& Data, TCFFDict& Dict);
  static PCFFDictValue FindDictValue(TCFFDict& Dict, int32_t Op);
  static const TCFFDictValue* FindDictValue(const TCFFDict& Dict, int32_t Op);
  // The first operand rounded (halves to even, clamped to 32 bits); 0 without operands.
  static int32_t DictValueAsInteger(const TCFFDictValue& Value);
  static int32_t GetDictInteger(const TCFFDict& Dict, int32_t Op, int32_t Default);
  // The string of the SID in the entry's first operand; empty for a null entry.
  String GetSIDString(const TCFFDictValue* Value) const;
  // SIDs 0 to 390 are the standard strings, 391 + k item k of the String INDEX; empty beyond.
  String SIDToString(int32_t SID) const;
  // Item I of an INDEX, one UTF-16 unit per byte; empty outside the INDEX.
  static String GetIndexString(const TCFFIndex& Index, int32_t I);

  std::unique_ptr<THtSingleList> FGlyphNames;  // glyph name to glyph index
  TCFFIndex FNameIndex;
  TCFFIndex FTopDictIndex;
  TCFFIndex FStringIndex;
  TCFFIndex FGlobalSubrs;
  TCFFIndex FCharStrings;  // its item count is the glyph count
  TCFFIndex FFDArrayIndex;
  std::vector<TCFFIndex> FLocalSubrs;  // set k belongs to font DICT k
  TCFFDict FTopDict;
  std::vector<TCFFDict> FPrivateDicts;  // in reading order
  std::vector<TCFFDict> FFDDicts;
  int32_t FCharsetOffset = 0;
  std::vector<TCFFGlyphRec> FGlyphs;
  std::vector<uint16_t> FEncoding;  // character code per glyph index; entry 0 is .notdef's 0
  int32_t FAscent = 0, FDescent = 0;
  int32_t FXHeight = 0, FCapHeight = 0;
  int32_t FUnderlinePosition = 0, FUnderlineThickness = 0, FItalicAngle = 0;
  std::vector<uint16_t> FWidths;
  int32_t FCharstringType = 2;
  int16_t FDefaultWidthX = 0, FNominalWidthX = 0;
  bool FIsCFF = false;
  const THtCMap* FCMapEntries = nullptr;  // not owned; set only while the TrueType builder runs
  bool FIsCID = false;
  std::vector<TCFFFDRange> FFDSelect;  // ascending First
  String FEncodingName;
  THtMatrixData FFontMatrix;
  String FFontName;
  String FVersion, FNotice, FCopyright, FFullName, FFamilyName, FWeight;
  bool FIsFixedPitch = false;
  int32_t FTag = 0;

 private:
  void ReadPrivateDict(TStream& Stream, const TCFFDictValue& Entry, size_t Index);
  void ReadFDSelect(TStream& Stream, int32_t Offset);
  void ReadEncoding(TStream& Stream, int32_t Offset);
  void ReadCharset(TStream& Stream);
  void AddCharsetGlyph(int32_t SID);

  TCFFIndex FEmptyIndex;
  bool FFDSelectAscending = true;
  int64_t FReadBudget = 0;  // bytes LoadFromStream may copy: a few times the program's size
};

// The default font matrix of CFF and Type 1 programs: 0.001, 0, 0, 0.001, 0, 0.
THtMatrixData DefaultFontMatrix();

}  // namespace qv
