// The style sheet and the paragraph and character property bins of a binary Word document.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "formats/word/doc_document.h"
#include "office/office_conversions.h"

namespace qv {

TWordDocumentPart StyleKind(const TWordStyleItem& Item) {
  switch (Item.Word(2) & 0x0F) {
    case 2:
      return wdpChars;
    case 3:
      return wdpTable;
    case 4:
      return wdpNumbering;
    default:
      return wdpPara;
  }
}

int32_t StyleUPXCount(const TWordStyleItem& Item) { return Item.Word(4) & 0x0F; }

namespace {

// The operand size of a one-byte operation code of Word 6 and Word 95; -1 when a size byte follows.
int32_t Word6OperandSize(uint8_t Op) {
  static const std::array<int8_t, 256> sizes = [] {
    std::array<int8_t, 256> s{};
    s.fill(2);
    auto set = [&s](std::initializer_list<int> Codes, int8_t Size) {
      for (int c : Codes) s[size_t(c)] = Size;
    };
    set({4,   5,   6,   7,   8,   9,   10,  11,  13,  14,  24,  25,  29,  37,  44,  50,  51,  65,  66,  67,
         71,  75,  85,  86,  87,  88,  89,  90,  91,  92,  94,  98,  99,  100, 101, 102, 104, 117, 118, 119,
         131, 132, 138, 139, 142, 143, 146, 147, 150, 151, 152, 153, 158, 159, 162, 185, 186},
        1);
    set({73, 95, 136, 137}, 3);
    set({20, 70, 192, 196, 200}, 4);
    set({193, 199}, 5);
    set({187}, 12);
    set({3, 12, 15, 23, 68, 74, 81, 82, 103, 105, 106, 108, 120, 133, 188}, -1);
    return s;
  }();
  return sizes[Op];
}

}  // namespace

void TWordDocument::ReadWord6Properties(TWordPropertyList& List, TWordBytes Bytes, int64_t& Pos, int64_t Size,
                                        bool HasIstd) {
  if (HasIstd) {
    List.Istd = Bytes.U16(Pos);
    Pos += 2;
    Size -= 2;
  }
  while (Size > 0 && Pos >= 0 && Pos < Bytes.Size - 2) {
    const uint8_t op = Bytes.U8(Pos);
    Pos += 1;
    Size -= 1;
    int64_t n = Word6OperandSize(op);
    if (n < 0) {
      n = Bytes.U8(Pos);
      Pos += 1;
      Size -= 1;
    }
    TWordPropertyList::AppendProperty(List, op, Bytes, Pos, Size, n);
  }
}

void TWordDocument::ReadStyleSheet(int64_t Fc, int64_t Lcb) {
  if (Lcb == 0) return;
  const TBytes data = ReadRange(*TableStream, Fc, Lcb);
  const TWordBytes d(data);
  if (d.Size < 2) return;
  const int64_t cbStshi = d.U16(0);
  for (int32_t i = 0; i < 18; ++i) StyleSheet.Stshi[i] = i < cbStshi ? d.U8(2 + i) : 0;
  DefaultFont = StyleSheet.Word(12);
  DefaultFontFarEast = StyleSheet.Word(14);
  const bool word95 = IsWord95();
  int64_t pos = cbStshi + 2;
  // A style index is 16 bits wide: slots past the last one it can name are not read.
  while (pos < d.Size - 1 && StyleSheet.Styles.size() < 65536) {
    const int64_t cbStd = d.U16(pos);
    pos += 2;
    StyleSheet.Styles.emplace_back();
    if (cbStd == 0) continue;
    const int64_t start = pos;
    // An STD that reaches past the style sheet ends it.
    if (!d.Holds(start, cbStd)) break;
    const int64_t end = start + cbStd;
    const TWordBytes std(d.Data, end);
    TWordStyleItem& item = StyleSheet.Styles.back();
    for (int32_t i = 0; i < 10; ++i) item.Base[i] = std.U8(start + i);
    int64_t at;
    if (word95) {
      const int64_t len = std.U8(start + 8);
      item.Name = BytestoString(TBytes(std.Data + std::min(start + 9, end), std.Data + std::min(start + 9 + len, end)),
                                CodePage, 0, -1);
      at = start + 9 + len + 1;
      if ((at - start) % 2) ++at;
    } else {
      at = start + 10;
      if (StyleSheet.HasStdfPost2000()) {
        for (int32_t i = 0; i < 8; ++i) item.Post2000[i] = std.U8(at + i);
        at += 8;
      }
      const int64_t chars = std.U16(at);
      at += 2;
      const int64_t n = std::clamp<int64_t>((end - at) / 2, 0, chars);
      item.Name.resize(size_t(n));
      for (int64_t k = 0; k < n; ++k) item.Name[size_t(k)] = char16_t(std.U16(at + 2 * k));
      at += 2 * chars + 2;
    }
    const TWordDocumentPart kind = StyleKind(item);
    if (kind == wdpPara || kind == wdpChars) {
      const int32_t count = StyleUPXCount(item);
      for (int32_t u = 0; u < count && at + 2 <= end; ++u) {
        const int64_t cbUPX = std.U16(at);
        if (!std.Holds(at + 2, cbUPX)) break;
        int64_t p = at + 2;
        const TWordBytes upx(std.Data, at + 2 + cbUPX);
        const bool istd = kind == wdpPara && u == 0;
        if (word95)
          ReadWord6Properties(item.Sprms, upx, p, cbUPX, istd);
        else
          TWordPropertyList::Read(item.Sprms, upx, p, cbUPX, istd);
        at += 2 + cbUPX + (cbUPX % 2);
      }
    }
    pos = start + cbStd + (cbStd % 2);
  }
}

void TWordDocument::ReadBins(int64_t Fc, int64_t Lcb, bool Paragraphs) {
  if (Fc == 0 || Lcb == 0) return;
  const TBytes plc = ReadRange(*TableStream, Fc, Lcb);
  const TWordBytes p(plc);
  const int64_t n = p.Size >= 4 ? (p.Size - 4) / 8 : 0;
  const TWordBytes m(MainStream->Memory(), MainStream->Size());
  std::vector<TWordPara>& runs = Paragraphs ? Paras : CharRuns;
  // The run styles of one page by the offset of their property bytes: runs of a page with the
  // same bytes share one object, and sharing never spans pages.
  std::array<TWordParaStyle*, 512> byOffset{};
  // Runs partition the file positions in ascending order. A run that starts before the end of
  // the one accepted last (a page listed twice, a damaged table) would show its text again, so
  // that paragraphs could repeat the document's text without bound: it is left out.
  int64_t lastEnd = -1;
  for (int64_t k = 0; k < n; ++k) {
    const int64_t page = int64_t(p.U32(4 * (n + 1) + 4 * k) & 0x3FFFFF) * 512;
    if (!m.Holds(page, 512)) continue;
    const TWordBytes fkp(m.Data + page, 512);
    byOffset.fill(nullptr);
    // The run count as far as the positions and entries fit in front of the count byte.
    const int64_t entry = Paragraphs ? 13 : 1;
    const int64_t crun = std::min<int64_t>(fkp.U8(511), (511 - 4) / (4 + entry));
    for (int64_t r = 0; r < crun; ++r) {
      const int64_t wordOffset = fkp.U8(4 * (crun + 1) + entry * r);
      if (wordOffset == 0) continue;
      const int64_t at = 2 * wordOffset;
      int64_t first, size;
      if (Paragraphs) {
        const int64_t cb = fkp.U8(at);
        if (cb != 0) {
          first = at + 1;
          size = 2 * cb - 1;
        } else {
          first = at + 2;
          size = 2 * int64_t(fkp.U8(at + 1));
        }
      } else {
        first = at + 1;
        size = fkp.U8(at);
      }
      // Property bytes that would reach into the count byte or beyond do not belong to the page.
      if (first + size > 511) continue;
      TWordPara run;
      run.FcFirst = fkp.I32(4 * r);
      run.FcLast = int32_t(int64_t(fkp.I32(4 * (r + 1))) - 1);
      if (run.FcFirst <= lastEnd || run.FcLast < run.FcFirst) continue;
      lastEnd = run.FcLast;
      TWordParaStyle*& style = byOffset[size_t(at)];
      if (!style) {
        auto made = std::make_unique<TWordParaStyle>();
        int64_t pos = first;
        TWordPropertyList::Read(made->Sprms, TWordBytes(fkp.Data, first + size), pos, size, Paragraphs);
        ParaStyles->Add(made.get());
        style = made.release();
      }
      run.Style = style;
      runs.push_back(run);
    }
  }
}

void TWordDocument::ReadParagraphBins(int64_t Fc, int64_t Lcb) {
  ReadBins(Fc, Lcb, true);
  for (int32_t i = 0; i < ParaStyles->Count(); ++i) {
    auto* s = static_cast<TWordParaStyle*>(ParaStyles->Get(i));
    ResolveParaProperties(i, s->Properties);
  }
}

void TWordDocument::ReadCharacterBins() { ReadBins(Fib.Fc(fibPlcfBteChpx), Fib.Lcb(fibPlcfBteChpx), false); }

}  // namespace qv
