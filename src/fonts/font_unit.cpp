/*
 * Turns embedded resources and the compiled-in code tables into the lookup maps of two
 * process-wide objects. FontData() builds one and ScriptTables() the other; each constructor hands
 * its half-built object to the loaders by reference, because a loader that called the accessor
 * would re-enter the static being initialised. Maps are filled first, sorted afterwards and then
 * read through const references. An exception from a loader leaves the static unbuilt, so the next
 * call tries again.
 */
#include "fonts/font_unit.h"

#include "fonts/font_stream.h"
#include "fonts/pdf_encodings.h"
#include "fonts/script_data.h"
#include "rtl/exceptions.h"
#include "rtl/resources.h"

namespace qv {

namespace {

// The resource's bytes; a missing resource raises the resource access's error.
struct TResourceBytes {
  const unsigned char* P;
  size_t N;
  explicit TResourceBytes(const char* Name) {
    const rtl::ResourceEntry* e = rtl::FindResource(Name);
    if (!e) throw rtl::EResNotFound(String(u"Resource ") + rtl::ToString(Name) + u" not found");
    P = e->Data;
    N = e->Size;
  }
};

// Calls F(line start, line length) for every CR LF (or LF) ended line; the last may lack it.
template <typename F>
void ForEachLine(const TResourceBytes& R, F&& Fn) {
  // A CR before the LF is cut from the length, and a last line without LF ends at R.N, which sets
  // i to R.N + 1 and stops the loop. Empty lines are not passed on, so a callback that counts
  // lines counts the non-empty ones.
  size_t i = 0;
  while (i < R.N) {
    size_t j = i;
    while (j < R.N && R.P[j] != '\n') ++j;
    size_t len = j - i;
    if (len && R.P[i + len - 1] == '\r') --len;
    if (len) Fn(reinterpret_cast<const char*>(R.P + i), len);
    i = j + 1;
  }
}

void AddCode(THtCMap& M, uint32_t Code, uint32_t Value, const String& Name = String()) {
  M.AddRec(Code, Code, int32_t(Value), String(), Name);
}

}  // namespace

TFontData::TFontData() {
  LoadFontResources(*this);
  BuildPDFEncodings(*this);
}

const TFontData& FontData() {
  static const TFontData data;
  return data;
}

TScriptTables::TScriptTables() { LoadScriptTables(*this); }

const TScriptTables& ScriptTables() {
  static const TScriptTables data;
  return data;
}

void LoadFontResources(TFontData& D) {
  // Glyph list: "name;XXXX", further code points on the line are skipped.
  D.GlyphList = std::make_unique<TAdobeGlyphList>(65535);
  ForEachLine(TResourceBytes("ADOBEGLYPH"), [&](const char* P, size_t N) {
    size_t semi = 0;
    while (semi < N && P[semi] != ';') ++semi;
    // A usable line needs the semicolon and four digits after it, since ReadHex4 checks no bounds:
    // "A;0041" has semi = 1 and N = 6, just enough.
    if (semi + 5 > N) return;
    String name(P, P + semi);
    const char* h = P + semi + 1;
    AddGlyphName(*D.GlyphList, name, ReadHex4(h));
  });
  static const char kHex[] = "0123456789ABCDEF";
  // Adds the names Char20 to CharFF, so code 65 is found as Char41; an equal name from the
  // resource is replaced.
  for (int i = 32; i <= 255; ++i) {
    String name = u"Char";
    name += Char(kHex[i >> 4]);
    name += Char(kHex[i & 15]);
    AddGlyphName(*D.GlyphList, name, uint16_t(i));
  }

  // ZapfDingbats: two hex digits, TAB, four hex digits.
  ForEachLine(TResourceBytes("DINGBATS"), [&](const char* P, size_t N) {
    if (N < 7) return;
    uint32_t code = uint32_t(HexDigitValue(Char(P[0])) * 16 + HexDigitValue(Char(P[1])));
    const char* h = P + 3;
    AddCode(D.DingbatsMap, code, ReadHex4(h));
  });
  D.DingbatsMap.Sort();

  // PDFDocEncoding: the code of a line is its position.
  uint32_t line = 0;
  ForEachLine(TResourceBytes("PDFDOCENCODING"), [&](const char* P, size_t N) {
    if (N >= 8) {
      const char* h = P + 4;
      AddCode(D.PDFDocMap, line, ReadHex4(h));
    }
    // Short lines count too, so a code without a mapping keeps the codes after it in step.
    ++line;
  });
  D.PDFDocMap.Sort();

  // Wingdings: decimal code, one separator, decimal code point.
  ForEachLine(TResourceBytes("WINGDINGS"), [&](const char* P, size_t N) {
    size_t i = 0;
    uint32_t code = 0, value = 0;
    while (i < N && P[i] >= '0' && P[i] <= '9') code = code * 10 + uint32_t(P[i++] - '0');
    ++i;
    while (i < N && P[i] >= '0' && P[i] <= '9') value = value * 10 + uint32_t(P[i++] - '0');
    AddCode(D.WingdingsMap, code, value);
  });
  D.WingdingsMap.Sort();

  // The CFF standard strings, one a line.
  ForEachLine(TResourceBytes("CFFSTANDARDSTRINGS"),
              [&](const char* P, size_t N) { D.CFFStandardStrings.emplace_back(P, P + N); });
}

void LoadScriptTables(TScriptTables& D) {
  // Script ranges, 5-byte little-endian records.
  D.UnicodeScripts.assign(65536, 0);
  {
    TResourceBytes r("UNICODEPOINTS");
    for (size_t i = 0; i + 5 <= r.N; i += 5) {
      // last can be 0xFFFF: the 32-bit counter then reaches 0x10000 and ends the loop, where a
      // 16-bit one would wrap. The stored class is the byte plus one, which leaves 0 for
      // characters in no range.
      uint32_t first = r.P[i] | (r.P[i + 1] << 8), last = r.P[i + 2] | (r.P[i + 3] << 8);
      uint8_t script = uint8_t(r.P[i + 4] + 1);
      for (uint32_t c = first; c <= last; ++c) D.UnicodeScripts[c] = script;
    }
  }
  for (int32_t i = 0; i < kScriptClassCount; ++i) {
    const char* tag = ScriptClasses[i].Tag;
    rtl::Assert(std::char_traits<char>::length(tag) == 4, u"Script tag must have four characters");
    // The first letter lands in the low byte, so "latn" is held as 0x6E74616C and has to be
    // reversed before it is compared with a tag from MakeTag.
    D.ScriptTags[i] = uint32_t(uint8_t(tag[0])) | (uint32_t(uint8_t(tag[1])) << 8) |
                      (uint32_t(uint8_t(tag[2])) << 16) | (uint32_t(uint8_t(tag[3])) << 24);
  }

  // Joining types, 3-byte records.
  D.JoiningTypes.assign(65535, 0);
  {
    TResourceBytes r("UNICODEJOIN");
    for (size_t i = 0; i + 3 <= r.N; i += 3) {
      uint32_t code = r.P[i] | (r.P[i + 1] << 8);
      if (code < 65535) D.JoiningTypes[code] = r.P[i + 2];
    }
  }
}

void BuildPDFEncodings(TFontData& D) {
  for (const TPDFCodeRec& r : PDFCodeTable) {
    String name = r.Name;
    // A zero code column means that the character is absent from that encoding.
    if (r.StdCode) AddCode(D.StandardEncoding, r.StdCode, r.Unicode, name);
    if (r.WinCode) AddCode(D.WinAnsiEncoding, r.WinCode, r.Unicode, name);
    if (r.MacCode) AddCode(D.MacRomanEncoding, r.MacCode, r.Unicode, name);
    if (r.PDFCode) AddCode(D.PDFDocEncoding, r.PDFCode, r.Unicode, name);
  }
  D.StandardEncoding.Sort();
  D.WinAnsiEncoding.Sort();
  D.MacRomanEncoding.Sort();
  D.PDFDocEncoding.Sort();
  // Codes 127 to 160 that the table leaves open become bullets. Each addition is followed by a
  // sort, so that the next Find sees an ordered map.
  for (uint32_t c = 127; c <= 160; ++c)
    if (!static_cast<const THtCMap&>(D.WinAnsiEncoding).Find(c)) {
      AddCode(D.WinAnsiEncoding, c, 0x2022, u"bullet");
      D.WinAnsiEncoding.Sort();
    }
  for (int32_t i = 0; i < SymbolCodeCount; ++i)
    AddCode(D.SymbolEncoding, SymbolCodeTable[i].Code, SymbolCodeTable[i].Unicode, SymbolCodeTable[i].Name);
  D.SymbolEncoding.Sort();
}

const String& CFFStandardString(int32_t SID) {
  static const String empty;
  const auto& s = FontData().CFFStandardStrings;
  // Negative and too large SIDs share one static empty string, so the returned reference stays
  // valid.
  return SID >= 0 && size_t(SID) < s.size() ? s[size_t(SID)] : empty;
}

}  // namespace qv
