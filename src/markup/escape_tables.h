// The escape tables of the writers: attribute values, HTML text and XML text escape the same
// characters as references and differ only in their ranges.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

// How many characters an escape adds to one character up to U+00FF, for the three escapes of
// the writers, which differ only in their ranges: the control characters 0 to LastControl add 3
// (&#n;), '"' 5 when Quote, '&' 4, '<' and '>' 3, U+00A0 5 (&nbsp; or &#160;).
constexpr std::array<uint8_t, 256> MakeEscapeExtra(int LastControl, bool Quote) {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c <= LastControl; ++c) t[std::size_t(c)] = 3;
  if (Quote) t[u'"'] = 5;
  t[u'&'] = 4;
  t[u'<'] = 3;
  t[u'>'] = 3;
  t[0xA0] = 5;
  return t;
}
// Attribute values: 0-9 and '"' too. HTML text: 0-8, no '"' (TAB, LF and CR stay). XML text
// (xml_writer.h): 0-8 and '"'.
inline constexpr std::array<uint8_t, 256> AttributeEscapeExtra = MakeEscapeExtra(9, true);
inline constexpr std::array<uint8_t, 256> TextEscapeExtra = MakeEscapeExtra(8, false);
inline constexpr std::array<uint8_t, 256> XMLEscapeExtra = MakeEscapeExtra(8, true);

// The reference for a character up to U+00FF whose entry in one of the tables is not 0, as ASCII
// at Buf (room for 6): "&quot;", "&amp;", "&lt;", "&gt;", "&nbsp;" (or "&#160;" without
// NamedNbsp) and "&#n;" for a control character. Returns its length.
inline int EscapeReference(unsigned C, bool NamedNbsp, char* Buf) {
  auto put = [Buf](const char* s) {
    int n = 0;
    for (; s[n]; ++n) Buf[n] = s[n];
    return n;
  };
  switch (C) {
    case u'"': return put("&quot;");
    case u'&': return put("&amp;");
    case u'<': return put("&lt;");
    case u'>': return put("&gt;");
    case 0xA0: return put(NamedNbsp ? "&nbsp;" : "&#160;");
    default:
      Buf[0] = '&';
      Buf[1] = '#';
      Buf[2] = char('0' + C);
      Buf[3] = ';';
      return 4;
  }
}

}  // namespace qv
