// Start of the font data: the glyph list, the symbol and PDFDocEncoding maps (LoadFontResources)
// and the five PDF encodings (BuildPDFEncodings), built from the program's resources exactly
// once, on first use, thread-safe (a function-local static); the script and joining tables
// (LoadScriptTables) are built the same way on their own first use, so that shaping text does
// not build the glyph list. Every accessor of those tables goes through FontData() or
// ScriptTables(). They are freed at process exit and never change in between, so any thread
// reads them without a lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/cmap.h"
#include "fonts/glyph_names.h"
#include "rtl/strings.h"

namespace qv {

struct TFontData {
  std::unique_ptr<TAdobeGlyphList> GlyphList;
  THtCMap DingbatsMap, PDFDocMap, WingdingsMap;
  THtCMap StandardEncoding, WinAnsiEncoding, MacRomanEncoding, PDFDocEncoding, SymbolEncoding;
  // The 391 standard strings of CFF fonts, SID 0 to 390 (resource "CFFSTANDARDSTRINGS").
  std::vector<String> CFFStandardStrings;

  TFontData();
};

struct TScriptTables {
  std::vector<uint8_t> UnicodeScripts;  // 65536
  uint32_t ScriptTags[70] = {};
  std::vector<uint8_t> JoiningTypes;  // 65535

  TScriptTables();
};

// The tables, built on the first call.
const TFontData& FontData();
const TScriptTables& ScriptTables();

// The steps of the start, for FontData() and ScriptTables() (exposed for tests).
void LoadFontResources(TFontData& D);
void BuildPDFEncodings(TFontData& D);
void LoadScriptTables(TScriptTables& D);

// The CFF standard string of SID 0..390, empty beyond.
const String& CFFStandardString(int32_t SID);

}  // namespace qv
