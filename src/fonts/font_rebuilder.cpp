#include "fonts/font_rebuilder.h"

#include <algorithm>
#include <numeric>

#include "fonts/font_stream.h"
#include "fonts/opentype_tables.h"
#include "foundation/checksums.h"

namespace qv {

namespace {

const char16_t* const kDefaultNames[7] = {u"(c)", nullptr, u"Regular", u"JVQ", nullptr, u"1.0", nullptr};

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
  r += u"src:url('data:font/woff;base64," + EncodeBase64NoBreaks(WriteWOFF(Font)) + u"') format('woff');}";
  return r;
}

}  // namespace

void RenameFamily(TOTFNameTable& NameTable, const String& Family) {
  for (size_t i = 0; i < NameTable.Records.size(); ++i) {
    TOTFNameRec& r = NameTable.Records[i];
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
      NameTable.SetString(int32_t(NameTable.Records.size() - 1), DefaultName(id, Family, platform == 3));
    }
  }
  // Records sorted by platform, encoding, language and name id, their strings alongside.
  std::vector<size_t> order(NameTable.Records.size());
  std::iota(order.begin(), order.end(), size_t(0));
  auto key = [&](size_t i) {
    const TOTFNameRec& r = NameTable.Records[i];
    return std::make_tuple(r.platformID, r.encodingID, r.languageID, r.nameID);
  };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
  std::vector<TOTFNameRec> records;
  std::vector<TBytes> strings;
  for (size_t i : order) {
    records.push_back(NameTable.Records[i]);
    strings.push_back(i < NameTable.Strings.size() ? NameTable.Strings[i] : TBytes());
  }
  NameTable.Records = std::move(records);
  NameTable.Strings = std::move(strings);
  NameTable.NameHeader.count = uint16_t(NameTable.Records.size());
}

TBytes DecodeWebFont(const TBytes& Bytes, const String& Family) {
  TOTFFont font;
  font.SkipLayoutTables = true;
  TPointerStream in(Bytes.data(), int64_t(Bytes.size()));
  font.LoadFromWOFF(in);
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
