/*
 * Turns text read from a document into values that a converter can use: lengths into pixels, names
 * into CSS, and markup problems into an error or an encoding switch. The routines keep no state,
 * so they can be called in any order.
 */
#include "formats/word/docx_shared_routines.h"

#include <cmath>

#include "foundation/number_routines.h"
#include "foundation/string_routines.h"
#include "markup/xml_node.h"
#include "rtl/numbers.h"

namespace qv {

void RaiseTagOrderError(const THtNode& OpenNode, const THtmlParser& Parser) {
  throw EHtXML(rtl::Format(SXMLTagOrder, {PrintableForMessage(OpenNode.Tag()), PrintableForMessage(Parser.Tag), int64_t(0)}));
}

void ApplyUTF8Declaration(THtmlParser& Parser) {
  if (rtl::AsciiLowerCase(Parser.Value).find(u"utf-8") != String::npos) Parser.ChangeEncoding(heUTF8, 0);
}

float ParseVMLNumber(StringView Text) {
  if (!Text.empty() && Text.back() == u'f') return float(double(rtl::StrToInt(Text.substr(0, Text.size() - 1))) / 65536.0);
  return float(rtl::StrToFloat(Text));
}

namespace {

bool EndsWithPt(StringView Text) { return Text.size() >= 2 && Text.substr(Text.size() - 2) == u"pt"; }

}  // namespace

float LengthToPixels(StringView Text) {
  if (EndsWithPt(Text)) return float(FastStrToFloat(Text.substr(0, Text.size() - 2)) * 96.0 / 72.0);
  return float(FastStrToFloat(Text));
}

int32_t LengthToPixelsRound(StringView Text) {
  if (EndsWithPt(Text)) return rtl::SaturateToInt32(double(rtl::Round(FastStrToFloat(Text.substr(0, Text.size() - 2)) * 96.0 / 72.0)));
  // A pixel is 15 twips, 1440 / 96, so "30" gives 2.
  return rtl::SaturateToInt32(double(rtl::Round(FastStrToFloat(Text) / 15.0)));
}

uint32_t BorderSideColor(const uint32_t (&Colors)[4], int32_t Side) {
  if (Side < 0 || Side > 3 || Colors[Side] == 0) return 0xFF000000u;
  return Colors[Side];
}

namespace {

void AddHex(String& Out, uint32_t V, bool Upper) {
  static const char16_t* const kDigits[2] = {u"0123456789abcdef", u"0123456789ABCDEF"};
  char16_t buf[8];
  int n = 0;
  // The loop runs at least once, so 0 still gives one digit. Digits come lowest first and are
  // written out backwards.
  do {
    buf[n++] = kDigits[Upper][V & 15];
    V >>= 4;
  } while (V);
  while (n) Out += buf[--n];
}

}  // namespace

String CSSFontFamily(StringView Name) {
  String out;
  out.reserve(Name.size() + 2);
  out += u'\'';
  for (Char c : Name) {
    if (c < 0x20 || c == 0x7F || c == u'\'' || c == u'"' || c == u'\\' || c == u'&' || c == u'<' || c == u'>') {
      out += u'\\';
      AddHex(out, c, false);
      // The blank ends the escape; without it a following letter such as "a" would be read as
      // another hexadecimal digit.
      out += u' ';
    } else {
      out += c;
    }
  }
  out += u'\'';
  return out;
}

String StyleClassName(StringView StyleId) {
  // The prefix keeps an id such as "1" from giving a class name that starts with a digit.
  String out = u"s_";
  out.reserve(StyleId.size() + 2);
  for (Char c : StyleId) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-') {
      out += c;
    } else if (c == u' ') {
      out += u'_';
    } else {
      out += u'_';
      // "a.b" becomes "s_a_2Eb".
      AddHex(out, c, true);
    }
  }
  return out;
}

}  // namespace qv
