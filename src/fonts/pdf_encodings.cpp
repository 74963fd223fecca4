/*
 * Hands out the character maps kept in the shared font data, by address or by reference, so
 * callers look at the same maps and no call builds or copies one; the included .inc file is
 * compiled inside the namespace.
 */
#include "fonts/pdf_encodings.h"

#include "fonts/font_unit.h"

namespace qv {

#include "fonts/pdf_code_tables.inc"

const THtCMap* TPDFEncoding::StandardEncoding() { return &FontData().StandardEncoding; }
const THtCMap* TPDFEncoding::WinAnsiEncoding() { return &FontData().WinAnsiEncoding; }
const THtCMap* TPDFEncoding::MacRomanEncoding() { return &FontData().MacRomanEncoding; }
const THtCMap* TPDFEncoding::PDFDocEncoding() { return &FontData().PDFDocEncoding; }
const THtCMap* TPDFEncoding::SymbolEncoding() { return &FontData().SymbolEncoding; }

const THtCMap& DingbatsMap() { return FontData().DingbatsMap; }
const THtCMap& PDFDocMap() { return FontData().PDFDocMap; }
const THtCMap& WingdingsMap() { return FontData().WingdingsMap; }

}  // namespace qv
