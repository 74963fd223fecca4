// The five standard single-byte encodings of PDF as shared character maps, the code maps of
// the ZapfDingbats and Wingdings symbol fonts and of PDFDocEncoding, and the static code
// tables they are built from. All are built once by the font data start (font_unit.h) and
// are read-only afterwards; callers never free them.
#pragma once

#include <cstdint>

#include "canvas/cmap.h"

namespace qv {

struct TPDFCodeRec {
  uint16_t Unicode;
  const char16_t* Name;
  uint16_t StdCode, MacCode, WinCode, PDFCode;  // 0 when the encoding lacks the character
};
// The Latin character set, 229 rows sorted by glyph name.
extern const TPDFCodeRec PDFCodeTable[229];

struct TSymbolCodeRec {
  uint16_t Unicode;
  uint16_t Code;
  const char16_t* Name;
};
// The built-in encoding of the Symbol font, codes 32 to 254 ascending (SymbolCodeCount rows).
extern const TSymbolCodeRec SymbolCodeTable[];
extern const int32_t SymbolCodeCount;

class TPDFEncoding {
 public:
  TPDFEncoding() = delete;
  static const THtCMap* StandardEncoding();
  static const THtCMap* WinAnsiEncoding();
  static const THtCMap* MacRomanEncoding();
  static const THtCMap* PDFDocEncoding();
  static const THtCMap* SymbolEncoding();
  // The shared map of a predefined CMap (cmaps.cpp), null when there is none; callers never
  // free it. Raises rtl::Exception for a CMap it cannot read.
  static const THtCMap* GetCMap(const String& Name);
};

// The symbol-font and PDFDocEncoding code maps (one code to one Unicode value each).
const THtCMap& DingbatsMap();
const THtCMap& PDFDocMap();
const THtCMap& WingdingsMap();

}  // namespace qv
