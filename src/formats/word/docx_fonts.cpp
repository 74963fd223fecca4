// Fonts embedded in a DOCX package: every font entry of the font table that carries a font file
// (usually obfuscated with its key) becomes one @font-face rule, so the converted text shows in
// the document's own fonts.
#include "formats/word/docx_fonts.h"

#include <algorithm>
#include <iterator>

#include "fonts/font_rebuilder.h"
#include "fonts/opentype_font.h"
#include "formats/word/docx_document.h"
#include "markup/node_list.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {

int32_t HexDigit(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

}  // namespace

bool ParseFontKey(const String& Text, uint8_t (&Key)[16]) {
  if (Text.size() != 38 || Text.front() != u'{' || Text.back() != u'}') return false;
  uint8_t key[16] = {};
  size_t n = 0;
  int32_t high = -1;
  for (size_t i = 1; i + 1 < Text.size(); ++i) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (Text[i] != u'-') return false;
      continue;
    }
    const int32_t d = HexDigit(Text[i]);
    if (d < 0) return false;
    if (high < 0) {
      high = d;
    } else {
      key[n++] = uint8_t(high * 16 + d);
      high = -1;
    }
  }
  if (n != 16) return false;
  std::copy(std::begin(key), std::end(key), std::begin(Key));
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
