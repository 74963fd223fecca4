// The font table of a binary Word document (SttbfFfn): one FFN per font, a fixed part followed by
// the zero-terminated UTF-16 name and, when the FFN says so, an alternative name.
#include <algorithm>

#include "formats/word/doc_document.h"
#include "markup/char_classes.h"

namespace qv {

namespace {

constexpr int64_t kFfnFixed = 39;
constexpr int64_t kFfnName = 40;

// The zero-terminated UTF-16 string at Pos, ending at End at the latest; Pos moves past its
// terminator (or to End).
String ReadZString(TWordBytes B, int64_t& Pos, int64_t End) {
  String s;
  while (Pos + 1 < End) {
    const Char c = Char(B.U16(Pos));
    Pos += 2;
    if (c == 0) return s;
    s.push_back(c);
  }
  Pos = End;
  return s;
}

bool StartsWith(const String& S, StringView Prefix) { return StringView(S).substr(0, Prefix.size()) == Prefix; }

}  // namespace

void TWordDocument::ReadFonts() {
  if (IsWord95() || !TableStream) return;
  const uint32_t fc = Fib.Fc(fibSttbfFfn), lcb = Fib.Lcb(fibSttbfFfn);
  if (fc == 0 || lcb == 0) return;
  const TBytes table = ReadRange(*TableStream, fc, lcb);
  ReadFontTable(TWordBytes(table));
}

void TWordDocument::ReadFontTable(TWordBytes Table) {
  const int32_t count = Table.U16(0);
  int64_t pos = 4;
  for (int32_t k = 0; k < count; ++k) {
    // Each FFN lies inside the table, and its strings inside the FFN's stated length.
    const int64_t length = int64_t(Table.U8(pos)) + 1;
    if (!Table.Holds(pos, kFfnName) || !Table.Holds(pos, length)) break;
    TWordFont f;
    for (int64_t i = 0; i < kFfnFixed; ++i) f.Ffn[i] = Table.U8(pos + i);
    const int64_t end = pos + length;
    int64_t at = pos + kFfnName;
    f.Name = ReadZString(Table, at, end);
    if (f.Ffn[5] != 0) f.AltName = ReadZString(Table, at, end);
    // Regular script fonts go by their Latin family name.
    if ((f.Name.size() > 1 && f.Name[0] == 0x6977 && f.Name[1] == 0x4F53) || StartsWith(f.Name, u"KaiTi"))
      f.Name = u"KaiTi";
    if (!f.AltName.empty() && ContainsCJK(f.Name) && !ContainsCJK(f.AltName)) f.Name = f.AltName;
    Fonts.push_back(std::move(f));
    pos = std::max(at, pos + kFfnName);
  }
}

}  // namespace qv
