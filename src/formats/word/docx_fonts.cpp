// Fonts embedded in a DOCX package: every font entry of the font table that carries a font file
// (usually obfuscated with its key) becomes one @font-face rule, so the converted text shows in
// the document's own fonts.
#include "formats/word/docx_fonts.h"

#include <cctype>

#include "fonts/font_rebuilder.h"
#include "fonts/opentype_font.h"
#include "formats/word/docx_document.h"
#include "foundation/number_routines.h"
#include "markup/node_list.h"
#include "rtl/exceptions.h"

namespace qv {

bool ParseFontKey(const String& Text, uint8_t (&Key)[16]) {
  if (Text.size() != 38 || Text.front() != u'{' || Text.back() != u'}') return false;
  String digits;
  for (size_t i = 1; i + 1 < Text.size(); ++i) {
    const char16_t c = Text[i];
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash != (c == u'-')) return false;
    if (!dash && !(c < 128 && std::isxdigit(int(c)))) return false;
    if (!dash) digits += c;
  }
  for (size_t k = 0; k < 16; ++k) Key[k] = uint8_t(HexToInt(StringView(digits).substr(2 * k, 2)));
  return true;
}

void DeobfuscateFont(TBytes& Bytes, const uint8_t (&Key)[16]) {
  for (size_t i = 0; i < Bytes.size() && i < 32; ++i) Bytes[i] ^= Key[15 - (i % 16)];
}

String TDOCXDocument::EmbeddedFontsCSS() {
  String css;
  THtXMLNode* table = FFontTablePart.get();
  if (!table) return css;
  if (table->Tag() != u"w:fonts")
    if (THtXMLNode* fonts = table->NodebyName(u"w:fonts")) table = fonts;
  for (int32_t i = 0; i < table->Count(); ++i) {
    auto* font = dynamic_cast<THtXMLNode*>(table->GetNode(i));
    if (!font || font->Tag() != u"w:font") continue;
    THtXMLNode* embed = font->NodebyName(u"w:embedRegular");
    if (!embed) embed = font->NodebyName(u"w:embedBold");
    if (!embed || !FFontTableRelations) continue;
    const String path = FFontTableRelations->GetFileName(embed->GetAttribute(u"r:id"));
    const int32_t entry = path.empty() ? -1 : EntryIndex(path);
    if (entry < 0) continue;
    // A key that is no GUID leaves the font unreadable: it is skipped, the document is not.
    const String keyText = embed->GetAttribute(u"w:fontKey");
    uint8_t key[16];
    if (!keyText.empty() && !ParseFontKey(keyText, key)) continue;
    TBytes bytes;
    ReadEntry(entry, bytes);
    if (!keyText.empty()) DeobfuscateFont(bytes, key);
    try {
      TOTFFont face;
      face.SkipLayoutTables = true;
      face.LoadFromBytes(bytes);
      css += FontFaceCSS(face, font->GetAttribute(u"w:name"));
      css += u'\n';
    } catch (const rtl::EOutOfMemory&) {
      throw;
    } catch (const rtl::Exception&) {
      // Bytes that are no font (a wrong key, a damaged file) give no rule.
    }
  }
  return css;
}

}  // namespace qv
