// The font table of a binary Word document (SttbfFfn): one FFN per font, a fixed part followed by
// the zero-terminated UTF-16 name and, when the FFN says so, an alternative name. Also the stories
// of text boxes and the anchors (FSPA) of floating shapes.
#include <algorithm>
#include <cstdint>
#include <unordered_map>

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

TSPATextWrap FloatPicWrap(uint16_t Flags) {
  const int wr = (Flags >> 5) & 0x0F;
  return wr <= 3 ? TSPATextWrap(wr) : stwAround;
}

uint8_t FloatPicClear(uint16_t Flags) {
  switch ((Flags >> 9) & 0x0F) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 1;
    default: return 3;
  }
}

void TWordDocument::ReadTextBoxes() {
  if (IsWord95() || !TableStream) return;
  // The text box stories follow the main text, footnotes, headers, comments and endnotes.
  const int64_t base = int64_t(Fib.ccpText()) + Fib.ccpFtn() + Fib.ccpHdd() + int64_t(Fib.fibRgLw[7]) +
                       int64_t(Fib.fibRgLw[8]);
  auto table = [&](int32_t Pair) {
    const uint32_t fc = Fib.Fc(Pair), lcb = Fib.Lcb(Pair);
    return fc != 0 && lcb > 4 ? ReadRange(*TableStream, fc, lcb) : TBytes();
  };
  ReadTextBoxTable(TWordBytes(table(fibPlcftxbxTxt)), base);
  ReadTextBoxTable(TWordBytes(table(fibPlcfHdrtxbxTxt)), base + int64_t(Fib.fibRgLw[9]));
  ReadFloatPicTable(TWordBytes(table(fibPlcSpaMom)), 0);
  ReadFloatPicTable(TWordBytes(table(fibPlcSpaHdr)), int64_t(Fib.ccpText()) + Fib.ccpFtn());
}

void TWordDocument::ReadTextBoxTable(TWordBytes Plc, int64_t Base) {
  if (Plc.Size <= 4) return;
  const int64_t n = (Plc.Size - 4) / 26;
  const int64_t records = 4 * (n + 1);
  for (int64_t i = 0; i < n; ++i) {
    TWordTextBox t;
    const int64_t first = Base + int64_t(Plc.I32(4 * i)) + 1, last = Base + int64_t(Plc.I32(4 * (i + 1)));
    t.FirstCp = int32_t(std::clamp<int64_t>(first, INT32_MIN, INT32_MAX));
    t.LastCp = int32_t(std::clamp<int64_t>(last, INT32_MIN, INT32_MAX));
    t.ShapeId = Plc.I32(records + 22 * i + 14);
    t.Text = TextOfCPRange(Text, t.FirstCp, t.LastCp);
    TextBoxes.push_back(std::move(t));
  }
}

void TWordDocument::ReadFloatPicTable(TWordBytes Plc, int64_t Base) {
  if (Plc.Size <= 4) return;
  const int64_t n = (Plc.Size - 4) / 30;
  const int64_t records = 4 * (n + 1);
  // The first text box of each shape id, found once for all anchors.
  std::unordered_map<int32_t, size_t> boxes;
  for (size_t k = TextBoxes.size(); k-- > 0;) boxes[TextBoxes[k].ShapeId] = k;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t r = records + 26 * i;
    TWordFloatPic f;
    f.Cp = int32_t(std::clamp<int64_t>(Base + Plc.I32(4 * i), INT32_MIN, INT32_MAX));
    f.ShapeId = Plc.I32(r);
    f.Bounds = {Plc.I32(r + 4), Plc.I32(r + 8), Plc.I32(r + 12), Plc.I32(r + 16)};
    const uint16_t flags = Plc.U16(r + 20);
    f.Wrap = FloatPicWrap(flags);
    f.Clear = FloatPicClear(flags);
    const auto box = boxes.find(f.ShapeId);
    if (box != boxes.end()) {
      TextBoxes[box->second].Bounds = f.Bounds;
      TextBoxes[box->second].AnchorCp = f.Cp;
    }
    // Anchors are found by binary search: one that does not ascend is left out.
    if (!FloatPics.empty() && f.Cp < FloatPics.back().Cp) continue;
    FloatPics.push_back(f);
  }
}

}  // namespace qv
