/*
 * Completes, renames and packs fonts for use in HTML. The byte conversions load a font with its
 * layout tables skipped, change its tables and save it as WOFF or sfnt. CompleteFont changes the
 * most: CompleteTables first adds the tables that are missing and then fills metrics and names
 * from the document's font, so its later steps can rely on those tables. The CSS functions take a
 * font that is already loaded and embed its WOFF bytes in a rule as base64 text.
 */
#include "fonts/font_rebuilder.h"

#include <algorithm>
#include <numeric>

#include "canvas/cmap.h"
#include "fonts/cmap_tables.h"
#include "fonts/font_stream.h"
#include "fonts/opentype_layout.h"
#include "fonts/opentype_tables.h"
#include "foundation/checksums.h"

namespace qv {

namespace {

// Indexed by name id 0 to 6; a null entry stands for the family name.
const char16_t* const kDefaultNames[7] = {u"(c)", nullptr, u"Regular", u"JVQ", nullptr, u"1.0", nullptr};

// NameID must be 0 to 6, the range of both loops that call this, because the array is indexed
// without a check.
String DefaultName(int32_t NameID, const String& Family, bool Windows) {
  if (NameID == 5 && Windows) return u"Version 1.0";
  return kDefaultNames[NameID] ? String(kDefaultNames[NameID]) : Family;
}

TBytes WriteWOFF(TOTFFont& Font) {
  TBytesStream s;
  Font.SaveToWOFF(s);
  return s.Bytes();
}

String Rule(TOTFFont& Font, const String& Family, bool Blank) {
  String r = u"@font-face {font-family: '" + EscapeFontFamily(Family) + u"';";
  if (Blank) r += u' ';
  // The base64 text stands inside a quoted CSS string, which a line break would cut short.
  r += u"src:url('data:font/woff;base64," + EncodeBase64NoBreaks(WriteWOFF(Font)) + u"') format('woff');}";
  return r;
}

}  // namespace

void RenameFamily(TOTFNameTable& NameTable, const String& Family) {
  for (size_t i = 0; i < NameTable.Records.size(); ++i) {
    TOTFNameRec& r = NameTable.Records[i];
    // On the Windows platform encoding 0 means Symbol and 1 Unicode BMP, so the new names are
    // filed as ordinary Unicode text.
    if (r.platformID == 3 && r.encodingID == 0) r.encodingID = 1;
    switch (r.nameID) {
      case 1: case 3: case 4: case 6: case 16: case 21:
        NameTable.SetString(int32_t(i), Family);
        break;
      case 2: case 17: case 22:
        NameTable.SetString(int32_t(i), u"Regular");
        break;
      case 0:
        NameTable.SetString(int32_t(i), u"(c)");
        break;
      default:
        break;
    }
  }
  for (uint16_t platform : {uint16_t(1), uint16_t(3)}) {
    for (uint16_t id = 0; id <= 6; ++id) {
      if (NameTable.HasName(platform, id)) continue;
      if (platform == 1) NameTable.AddRecord(1, 0, 0, id, TBytes());
      else NameTable.AddRecord(3, 1, 0x409, id, TBytes());
      // SetString works by index, so the record is added empty first and then filled as the last
      // one.
      NameTable.SetString(int32_t(NameTable.Records.size() - 1), DefaultName(id, Family, platform == 3));
    }
  }
  // Records sorted by platform, encoding, language and name id, their strings alongside.
  std::vector<size_t> order(NameTable.Records.size());
  // Records and Strings are parallel arrays, so a list of indexes is sorted and both are rebuilt
  // from it; sorting the records alone would give them the wrong strings.
  std::iota(order.begin(), order.end(), size_t(0));
  auto key = [&](size_t i) {
    const TOTFNameRec& r = NameTable.Records[i];
    return std::make_tuple(r.platformID, r.encodingID, r.languageID, r.nameID);
  };
  // A stable sort keeps records with equal keys in the order they had.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
  std::vector<TOTFNameRec> records;
  std::vector<TBytes> strings;
  for (size_t i : order) {
    records.push_back(NameTable.Records[i]);
    // Strings may be shorter than Records; a record without one gets an empty string.
    strings.push_back(i < NameTable.Strings.size() ? NameTable.Strings[i] : TBytes());
  }
  NameTable.Records = std::move(records);
  NameTable.Strings = std::move(strings);
  NameTable.NameHeader.count = uint16_t(NameTable.Records.size());
}

namespace {

void SetPanose(TOS2Table& O) {
  for (uint8_t& b : O.panose) b = 0;
  O.panose[0] = 2;
  O.panose[2] = 10;
  O.panose[3] = 3;
}

// Limits a value instead of letting it wrap: 40000 becomes 32767, where a plain cast would give
// -25536.
int16_t Clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }
uint16_t ClampU16(int64_t v) { return uint16_t(std::clamp<int64_t>(v, 0, 65535)); }

// Replaces the subtables of the cmap with a format 4 one (and a format 12 one after it when a
// range leaves the BMP) holding Map's ranges; the BMP ranges of a two-subtable map go to both.
void CmapFromMap(TOTFCMAPTable& Cmap, const THtCMap& Map, bool FinishMain) {
  // Subtables are taken from the end, each detached from the cmap and then freed here.
  while (Cmap.SubtableCount() > 0) {
    TCMAPFormatTable* t = Cmap.GetSubtable(Cmap.SubtableCount() - 1);
    Cmap.DeleteSubtable(t);
    delete t;
  }
  bool supplementary = false;
  // Format 4 stores 16-bit codes, so one range ending above 0xFFFF is enough to need format 12 as
  // well.
  for (const THtCMapRec& r : Map.List()) supplementary = supplementary || r.CEnd > 0xFFFF;
  auto* f4 = new TCMAPFormat4Table();
  Cmap.AddSubtable(f4);
  TCMAPFormatTable* main = f4;
  if (supplementary) {
    main = new TCMAPFormat12Table();
    Cmap.AddSubtable(main);
  }
  for (const THtCMapRec& r : Map.List()) {
    if (r.CStart > r.CEnd) continue;
    main->AddRange(r.CStart, r.CEnd, r.CBase);
    // A map with 0x41 to 0x5A and 0x1F600 puts the first range in both subtables and the second in
    // format 12 alone. Ranges that reach 0xFFFF stay out of format 4, where that code belongs to
    // the closing segment.
    if (main != f4 && r.CEnd <= 0xFFFE) f4->AddRange(r.CStart, r.CEnd, r.CBase);
  }
  // Format 4 must end with a segment for 0xFFFF, so this comes after all other ranges; the base
  // 0x10000 is 0 in 16 bits, the missing glyph.
  f4->AddRange(0xFFFF, 0xFFFF, 0x10000);
  if (FinishMain) main->Finish();
}

// Meant for a new, empty table: the records are added by platform and then by id, so they are
// already in the order that RenameFamily has to sort for.
void AddDefaultNames(TOTFNameTable& Name, const String& FontName) {
  for (uint16_t platform : {uint16_t(1), uint16_t(3)}) {
    for (uint16_t id = 0; id <= 6; ++id) {
      if (platform == 1)
        Name.AddRecord(1, 0, 0, id, TBytes());
      else
        Name.AddRecord(3, 1, 0x409, id, TBytes());
      Name.SetString(int32_t(Name.Records.size() - 1), DefaultName(id, FontName, platform == 3));
    }
  }
  Name.NameHeader.count = uint16_t(Name.Records.size());
}

}  // namespace

bool AddDefaultHead(TOTFFont& Font) {
  if (Font.Head) return false;
  Font.Head = new TOTFFontHeaderTable(&Font);
  TOTFFontHeader& h = Font.Head->Header;
  h.majorVersion = 1;
  h.magicNumber = 0x5F0F3CF5;
  // 11 sets bits 0, 1 and 3: baseline at y = 0, left side bearing at x = 0, and whole-number pixel
  // sizes.
  h.flags = 11;
  h.lowestRecPPEM = 8;
  h.fontDirectionHint = 2;
  return true;
}

bool AddDefaultHHea(TOTFFont& Font) {
  if (Font.HHea) return false;
  Font.HHea = new TOTFHHeaderTable(&Font);
  Font.HHea->Header.majorVersion = 1;
  Font.HHea->Header.caretSlopeRise = 1;
  return true;
}

bool AddDefaultPost(TOTFFont& Font) {
  if (Font.Post) return false;
  Font.Post = new TOTFPostScriptTable(&Font);
  // Version 3.0 carries no glyph names, so no name data has to follow the header.
  Font.Post->PostHeader.version = 0x00030000;
  return true;
}

bool AddDefaultOS2(TOTFFont& Font) {
  if (Font.OS2) return false;
  Font.OS2 = new TOTFOS2Table(&Font);
  TOS2Table& o = Font.OS2->OS2;
  o.version = 4;
  o.usWeightClass = 400;
  o.usWidthClass = 5;
  o.usDefaultChar = o.usBreakChar = 32;
  SetPanose(o);
  return true;
}

void CompleteTables(TOTFFont& Font, THtBaseFont& BaseFont, const THtCMap* Map) {
  Font.Header.Version = kTrueTypeVersion;
  // A signature would no longer match once the tables below have changed.
  Font.RemoveTable(MakeTag("DSIG"));
  // A cmap is made even without a Map, because MaxCode is asked of it further down.
  if (!Font.Cmap) Font.Cmap = new TOTFCMAPTable(&Font);
  if (Map) CmapFromMap(*Font.Cmap, *Map, false);
  // AddDefaultHead does not set unitsPerEm, and the scaling of ascent and descent below depends on
  // it.
  if (AddDefaultHead(Font)) Font.Head->Header.unitsPerEm = 2048;
  AddDefaultHHea(Font);
  if (AddDefaultPost(Font)) {
    TPostScriptHeader& p = Font.Post->PostHeader;
    p.underlinePosition = Clamp16(BaseFont.UnderlinePosition);
    p.underlineThickness = Clamp16(BaseFont.UnderlineThickness);
    // The angle is a 16.16 fixed-point number: -12 becomes -12 * 65536, stored as 0xFFF40000.
    // Limiting it to 16 bits first keeps the product within 32 bits.
    p.italicAngle = uint32_t(int32_t(Clamp16(BaseFont.ItalicAngle)) * 65536);
  }
  if (AddDefaultOS2(Font)) {
    TOS2Table& o = Font.OS2->OS2;
    if (Font.HHea) o.xAvgCharWidth = Clamp16(Font.HHea->Header.advanceWidthMax / 2);
    o.ulCodePageRange1 = 1;
    o.sxHeight = Clamp16(BaseFont.Ascent / 2);
  }
  TOS2Table& o = Font.OS2->OS2;
  TOTFHHeader& hh = Font.HHea->Header;
  const int64_t upm = Font.UnitsPerEm();
  o.ulUnicodeRange1 = 0x80000001;
  o.ulUnicodeRange2 = o.ulUnicodeRange3 = o.ulUnicodeRange4 = 0;
  o.usFirstCharIndex = 0;
  o.usLastCharIndex = ClampU16(Font.Cmap->MaxCode());
  // The document gives its metrics in thousandths of the em: an ascent of 900 in a font of 2048
  // units becomes 1843. The product is formed in 64 bits.
  hh.ascender = Clamp16(upm * BaseFont.Ascent / 1000);
  hh.descender = Clamp16(upm * BaseFont.Descent / 1000);
  o.sTypoAscender = hh.ascender;
  o.sTypoDescender = hh.descender;
  o.usWinAscent = ClampU16(o.sTypoAscender);
  // The Windows descent is a positive distance, so -410 is stored as 410; widening before abs
  // keeps -32768 representable.
  o.usWinDescent = ClampU16(std::abs(int32_t(o.sTypoDescender)));
  // Older tables are raised to version 4, which has more fields, and those are filled here. A
  // table that AddDefaultOS2 has just made is already version 4 and keeps the values set above.
  if (o.version <= 3) {
    o.version = 4;
    o.sxHeight = hh.ascender;
    o.sCapHeight = Clamp16(int32_t(o.usWinAscent) + int32_t(o.usWinDescent));
    o.usDefaultChar = o.usBreakChar = 32;
    SetPanose(o);
    o.ulCodePageRange1 = 1;
    o.ulCodePageRange2 = 0;
  }
  if (Font.Name) {
    RenameFamily(*Font.Name, BaseFont.FontName);
  } else {
    Font.Name = new TOTFNameTable(&Font);
    AddDefaultNames(*Font.Name, BaseFont.FontName);
  }
  if (!Font.MaxP) {
    Font.MaxP = new TOTFMaxProfileTable(&Font);
    Font.MaxP->Profile.version = 0x00010000;
  }
  if (Font.FindTable(MakeTag("CFF "))) Font.RemoveTable(MakeTag("CFF "));
  // Ligatures survive subsetting: their glyphs count as used.
  if (!Font.UsedGlyphs.empty() && Font.GSUB) {
    // CompleteFont loads the font with its layout tables skipped, so the lookups must be loaded
    // before they can be walked.
    LoadLayoutTables(Font);
    if (auto* gsub = dynamic_cast<TOTFGSUBTable*>(Font.GSUB)) {
      for (const auto& lookup : gsub->Lookups)
        for (const auto& sub : lookup->Subtables)
          if (auto* lig = dynamic_cast<TLigatureSubAdjustmentTable*>(sub.get()))
            for (const TLigatureSet& set : lig->LigatureSets)
              for (const TLigature& l : set) Font.SetGlyphUsed(l.LigatureGlyph, true);
    }
  }
}

TBytes CompleteFont(const TBytes& Bytes, THtBaseFont& BaseFont) {
  TOTFFont font;
  font.SkipLayoutTables = true;
  TPointerStream in(Bytes.data(), int64_t(Bytes.size()));
  font.LoadFromStream(in);
  CompleteTables(font, BaseFont, BaseFont.ToUnicode());
  return WriteWOFF(font);
}

TBytes DecodeWebFont(const TBytes& Bytes, const String& Family) {
  TOTFFont font;
  font.SkipLayoutTables = true;
  TPointerStream in(Bytes.data(), int64_t(Bytes.size()));
  font.LoadFromWOFF(in);
  // A font without a name table stays without one; unlike CompleteTables, this conversion does not
  // create it.
  if (!Family.empty() && font.Name) RenameFamily(*font.Name, Family);
  TBytesStream out;
  font.SaveToStream(out);
  return out.Bytes();
}

TBytes ConvertFontToWOFF(const TBytes& Bytes, const String& Family) {
  TOTFFont font;
  font.SkipLayoutTables = true;
  TPointerStream in(Bytes.data(), int64_t(Bytes.size()));
  font.LoadFromStream(in);
  if (!Family.empty() && font.Name) RenameFamily(*font.Name, Family);
  return WriteWOFF(font);
}

String EscapeFontFamily(StringView Family) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  String r;
  r.reserve(Family.size());
  for (Char c : Family) {
    if (c == u'\'' || c == u'\\') {
      r += u'\\';
      r += c;
    } else if (c < 0x20 || c == u'<' || c == 0x7F) {
      // The blank at the end closes the escape, or a hex digit after it would be read as part of
      // it: "<b" becomes "\3C b". Escaping "<" keeps a name from closing a style element. Codes
      // below 16 get a single digit, so a line feed becomes "\A ".
      r += u'\\';
      if (c >= 16) r += kHex[(c >> 4) & 15];
      r += kHex[c & 15];
      r += u' ';
    } else {
      r += c;
    }
  }
  return r;
}

String FontFaceCSS(TOTFFont& Font, const String& Family) { return Rule(Font, Family, true); }

void AddFontFaceCSS(TOTFFont& Font, const String& Family, TFastString& Text) { Text.Add(Rule(Font, Family, false)); }

}  // namespace qv
