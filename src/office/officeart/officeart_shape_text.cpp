// The PowerPoint client text of a shape: text atoms, paragraph and character style runs, master
// indent levels, and the text written as paragraphs inside the shape's box.
#include <algorithm>
#include <cmath>

#include "foundation/string_routines.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "markup/html_tree_builder.h"
#include "office/drawing/mso_shape.h"
#include "office/office_conversions.h"
#include "office/officeart/officeart_shape.h"
#include "foundation/number_routines.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

uint16_t Read16(TStream& Stream) {
  uint8_t b[2] = {0, 0};
  Stream.Read(b, 2);
  return uint16_t(b[0] | (b[1] << 8));
}

uint32_t Read32(TStream& Stream) {
  uint8_t b[4] = {0, 0, 0, 0};
  Stream.Read(b, 4);
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

// A 32-bit count that must be there whole: false at the end of the data.
bool ReadCount(TStream& Stream, uint32_t& Value) {
  uint8_t b[4];
  if (Stream.Read(b, 4) != 4) return false;
  Value = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  return true;
}

String Px(int64_t V) { return rtl::IntToStr(V) + u"px"; }

// A Unicode scalar value that a character reference may name.
bool IsScalarValue(uint32_t C) { return C != 0 && !(C >= 0xD800 && C <= 0xDFFF); }

// The characters From..To (1-based, inclusive) of Text, clipped to the text.
String TextRange(const String& Text, int64_t From, int64_t To) {
  From = std::max<int64_t>(From, 1);
  To = std::min<int64_t>(To, int64_t(Text.size()));
  if (To < From) return String();
  return Text.substr(size_t(From - 1), size_t(To - From + 1));
}

// IndentLevelAt for every paragraph of a text in logarithmic time: where no count is negative the
// entries cover consecutive ranges, and the first whose end reaches the position is the one.
class TIndentLevels {
 public:
  explicit TIndentLevels(const TOfficeArtShape* Shape) : FShape(Shape) {
    int64_t s = 1;
    for (const auto& e : Shape->FMasterTextProps) {
      if (e.first < 0) FOrdered = false;
      s += e.first;
      FEnds.push_back(s);
    }
  }
  int32_t At(int32_t Position) const {
    if (!FOrdered) return IndentLevelAt(FShape, Position);
    const auto it = std::lower_bound(FEnds.begin(), FEnds.end(), int64_t(Position));
    if (it == FEnds.end()) return 0;
    const size_t k = size_t(it - FEnds.begin());
    const int64_t start = k == 0 ? 1 : FEnds[k - 1];
    return start <= Position ? FShape->FMasterTextProps[k].second : 0;
  }

 private:
  const TOfficeArtShape* FShape;
  std::vector<int64_t> FEnds;
  bool FOrdered = true;
};

}  // namespace

String ReadStreamWideString(TStream& Stream, int32_t Count) {
  if (Count <= 0) return String();
  const int64_t left = std::max<int64_t>(Stream.Size() - Stream.Position(), 0);
  TBytes buf(size_t(std::min<int64_t>(Count, left)));
  if (!buf.empty()) buf.resize(size_t(std::max<int64_t>(Stream.Read(buf.data(), int64_t(buf.size())), 0)));
  String s(buf.size() / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = char16_t(buf[2 * i] | (buf[2 * i + 1] << 8));
  return s;
}

void SkipTextRuler(TStream& Stream, uint32_t Length) {
  const int64_t end = Stream.Position() + int64_t(Length);
  const uint32_t mask = Read32(Stream);
  if (mask & 0x02) Read16(Stream);  // cLevels
  if (mask & 0x01) Read16(Stream);  // defaultTabSize
  if (mask & 0x04) {
    const uint16_t n = Read16(Stream);
    Stream.Seek(int64_t(n) * 4, soCurrent);
  }
  if (mask & 0x08) Read16(Stream);  // leftMargin1
  Stream.Seek(end, soBeginning);
}

String ColorReftoString(uint32_t Color) {
  return ColorToHTML(0xFF000000u | ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF));
}

int32_t IndentLevelAt(const TOfficeArtShape* Shape, int32_t Position) {
  int64_t s = 1;
  for (const auto& e : Shape->FMasterTextProps) {
    if (s <= Position && Position <= s + e.first) return e.second;
    s += e.first;
  }
  return 0;
}

String CharacterRunCSS(const TOfficeTextRun& Run, TOfficeObject* Owner) {
  String r = Run.Style.AsString();
  if (Run.Color != 0 && Owner) r += u"color: " + ColorReftoString(Owner->ColorbyIndex(int32_t(Run.Color))) + u";";
  if (Run.FontIndex != -1 && Owner) r += u"font-family: " + DrawingCSSString(Owner->FontNamebyIndex(Run.FontIndex)) + u";";
  return r;
}

String ShapeTexttoHTML(const String& Text) {
  String r;
  size_t at = 0;
  while (at < Text.size()) {
    const size_t br = Text.find_first_of(u"\v\r", at);
    if (br == String::npos) {
      r += EscapeHTMLText(Text.substr(at));
      break;
    }
    r += EscapeHTMLText(Text.substr(at, br - at));
    r += u"<br>";
    at = br + 1;
  }
  if (!r.empty() && IsBlankString(r)) r = u"&nbsp;" + r.substr(1);
  return r;
}

TRect TextInsets(const TOfficeArtShape* Shape, const TRect& AnchorRect, const TRect& GeoRect) {
  int64_t L = 0, T = 0, R = 0, B = 0;
  POfficeArtProperty ins = Shape->Property(0x0157);
  const int64_t GW = int64_t(GeoRect.Right) - GeoRect.Left, GH = int64_t(GeoRect.Bottom) - GeoRect.Top;
  if (ins && GW != 0 && GH != 0 && ins->Complex.size() >= 6) {
    const uint8_t* d = ins->Complex.data();
    const uint16_t n = uint16_t(d[0] | (d[1] << 8));
    // The first element's four values must be there; a shorter array has no inset.
    if (n != 0 && ins->Complex.size() >= 22) {
      auto V = [&](size_t at) {
        return int32_t(uint32_t(d[at]) | (uint32_t(d[at + 1]) << 8) | (uint32_t(d[at + 2]) << 16) |
                       (uint32_t(d[at + 3]) << 24));
      };
      const long double AW = (long double)(int64_t(AnchorRect.Right) - AnchorRect.Left);
      const long double AH = (long double)(int64_t(AnchorRect.Bottom) - AnchorRect.Top);
      auto Rnd = [](long double v) { return int64_t(std::clamp<long double>(std::nearbyint(v), -2e9L, 2e9L)); };
      L = Rnd(AW / GW * V(6));
      T = Rnd(AH / GH * V(10));
      R = int64_t(AW) - Rnd(AW / GW * V(14));
      B = int64_t(AH) - Rnd(AH / GH * V(18));
    }
  }
  POfficeArtProperty right = Shape->Property(0x0083), left = Shape->Property(0x0081);
  R += EMUtoPixels(right ? right->Value : 91440);
  L += EMUtoPixels(left ? left->Value : 91440);
  if (T == 0) T = 5;
  if (B == 0) B = 5;
  auto C = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return TRect(C(L), C(T), C(R), C(B));
}

bool BulletIsListItem(const String& Bullet) {
  // The marker is what remains once the span wrappers of font, size and colour are taken off.
  String s = Bullet;
  while (s.starts_with(u"<span")) {
    const size_t gt = s.find(u'>');
    if (gt == String::npos || !s.ends_with(u"</span>")) break;
    s = s.substr(gt + 1, s.size() - gt - 1 - 7);
  }
  return s == u"li";
}

void TOfficeArtShape::LoadTextbyIndex(int32_t Index) {
  if (!FOwner) return;
  TOfficeText t = FOwner->TextbyIndex(Index);
  if (t.Text.empty()) return;
  FText = t.Text;
  // A shape that refers to a listed text has the type of its list entry.
  if (t.TextType >= 0 && t.TextType <= 0xFF) FTextType = uint8_t(t.TextType);
  if (FParagraphRuns.empty()) FParagraphRuns = t.ParagraphRuns;
  if (FCharacterRuns.empty()) FCharacterRuns = t.CharacterRuns;
}

void TOfficeArtShape::ReadClientTextbox(TStream& Stream, uint32_t Length) {
  const int64_t endPos = Stream.Position() + int64_t(Length);
  TOfficeArtRecordHeader h;
  while (Stream.Position() < endPos) {
    if (!ReadOfficeArtRecordHeader(Stream, h)) break;
    const int64_t dataStart = Stream.Position();
    // A text atom takes no more than the text box holds.
    const int64_t recEnd = std::min(dataStart + int64_t(h.recLen), endPos);
    const int32_t len = int32_t(std::max<int64_t>(0, recEnd - dataStart));
    switch (h.recType) {
      case 0x0F9E:
        if (len >= 4) LoadTextbyIndex(int32_t(Read32(Stream)));
        break;
      case 0x0F9F:
        FTextType = uint8_t(Read32(Stream) & 0xFF);
        break;
      case 0x0FA0:
      case 0x0FBA:
        FText = ReadStreamWideString(Stream, len);
        break;
      case 0x0FA8:
        // The bytes are the low halves of UTF-16 code units, so each is its own character.
        FText = ReadStreamString(Stream, len, 28591);
        break;
      case 0x0FA1:
        ReadParagraphRuns(Stream, recEnd, int32_t(FText.size()));
        ReadCharacterRuns(Stream, recEnd, int32_t(FText.size()));
        break;
      case 0x0FA2:
        ReadMasterTextProps(Stream, recEnd);
        break;
      case 0x0FA6:
        SkipTextRuler(Stream, uint32_t(len));
        break;
      default:
        break;
    }
    Stream.Seek(recEnd, soBeginning);
  }
}

void TOfficeArtShape::ReadClientData(TStream& Stream, uint32_t Length) {
  const int64_t endPos = Stream.Position() + int64_t(Length);
  TOfficeArtRecordHeader h;
  while (Stream.Position() < endPos) {
    if (!ReadOfficeArtRecordHeader(Stream, h)) break;
    const int64_t recEnd = Stream.Position() + int64_t(h.recLen);
    if (h.recType == 0x0BC1) FExObjRef = int32_t(Read32(Stream));
    Stream.Seek(recEnd, soBeginning);
  }
}

void TOfficeArtShape::ReadMasterTextProps(TStream& Stream, int64_t EndPos) {
  while (Stream.Position() + 6 <= EndPos) {
    uint32_t count;
    if (!ReadCount(Stream, count)) break;
    const int16_t level = int16_t(Read16(Stream));
    FMasterTextProps.emplace_back(int32_t(count), int32_t(level));
  }
}

void TOfficeArtShape::AddParagraphRun(int32_t Start, int32_t Count, const TCSSStyleSet& Style, const String& Bullet,
                                      int16_t IndentLevel) {
  TOfficeTextRun r;
  r.Start = Start;
  r.Count = Count;
  r.IndentLevel = IndentLevel;
  r.Bullet = Bullet;
  r.Style.Assign(Style);
  FParagraphRuns.push_back(std::move(r));
}

void TOfficeArtShape::AddCharacterRun(int32_t Start, int32_t Count, const TCSSStyleSet& Style, uint32_t Color,
                                      int32_t FontIndex) {
  TOfficeTextRun r;
  r.Start = Start;
  r.Count = Count;
  r.Style.Assign(Style);
  r.Color = Color;
  r.FontIndex = FontIndex;
  FCharacterRuns.push_back(std::move(r));
}

void TOfficeArtShape::ReadParagraphRuns(TStream& Stream, int64_t EndPos, int32_t TextLength) {
  int64_t start = 1, remaining = std::max(TextLength, 0);
  TCSSStyleSet style;
  String bullet;
  do {
    if (Stream.Position() >= EndPos) break;
    uint32_t stored;
    if (!ReadCount(Stream, stored)) break;
    // A run never reaches past the text: the last run's count (which covers the paragraph
    // mark after the text) is cut to what is left, which ends the runs as the full count would.
    const int64_t count = std::min<int64_t>(stored, remaining);
    remaining -= count;
    const int16_t level = int16_t(Read16(Stream));
    bullet.clear();
    style.Clear();
    int8_t hasBullet = -1;
    ReadParagraphException(Stream, bullet, style, &hasBullet);
    // A run that turns its bullet off shows none, even when it names a bullet character.
    if (hasBullet == 0) bullet.clear();
    AddParagraphRun(int32_t(start), int32_t(count), style, bullet, level);
    FParagraphRuns.back().HasBullet = hasBullet;
    start += count;
  } while (remaining > 0);
}

void TOfficeArtShape::ReadCharacterRuns(TStream& Stream, int64_t EndPos, int32_t TextLength) {
  int64_t start = 1, remaining = std::max(TextLength, 0);
  TCSSStyleSet style;
  do {
    if (Stream.Position() >= EndPos) break;
    uint32_t stored;
    if (!ReadCount(Stream, stored)) break;
    // As for paragraph runs: the last run also covers the paragraph mark after the text, so
    // its count is cut to what is left instead of dropping the run and its style.
    const int64_t count = std::min<int64_t>(stored, remaining);
    remaining -= count;
    uint32_t color = 0;
    int32_t font = 0;
    style.Clear();
    ReadCharacterException(Stream, color, font, style);
    AddCharacterRun(int32_t(start), int32_t(count), style, color, font);
    start += count;
  } while (remaining > 0);
}

void TOfficeArtShape::ReadParagraphException(TStream& Stream, String& Bullet, TCSSStyleSet& Style,
                                             int8_t* HasBullet) {
  const uint32_t mask = Read32(Stream);
  auto Has = [mask](int bit) { return (mask >> bit) & 1; };
  uint16_t flags = 0;
  if (mask & 0x0F) {
    flags = Read16(Stream);
    if (flags & 1) Bullet = u"li";
  }
  if (HasBullet) *HasBullet = Has(0) ? int8_t(flags & 1) : int8_t(-1);
  if (Has(7)) {
    const uint16_t c = Read16(Stream);
    // A code that is no character gives no bullet rather than a broken reference.
    Bullet = IsScalarValue(c) ? u"&#" + rtl::IntToStr(c) + u";" : String();
  }
  if (Has(4)) {
    const uint16_t ref = Read16(Stream);
    if (flags & 0x02) {
      const String name = FOwner ? FOwner->FontNamebyIndex(int32_t(ref)) : String();
      Bullet = u"<span style=\"font-family: " + DrawingCSSString(name) + u"\">" + Bullet + u"</span>";
    }
  }
  if (Has(6)) {
    const int16_t v = int16_t(Read16(Stream));
    if (flags & 0x08) {
      const int32_t a = std::abs(int32_t(v));
      Bullet = u"<span style=\"font-size: " + rtl::IntToStr(a) + (v >= 0 ? u"%\">" : u"pt\">") + Bullet + u"</span>";
    }
  }
  if (Has(5)) {
    const uint32_t c = Read32(Stream);
    if (flags & 0x04) {
      const String hex = rtl::IntToHex(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF), 6);
      Bullet = u"<span style=\"color: #" + rtl::AsciiLowerCase(hex) + u"\">" + Bullet + u"</span>";
    }
  }
  if (Has(11)) {
    const uint16_t a = Read16(Stream);
    Style.SetValue(u"text-align", a == 0 ? u"left" : a == 1 ? u"center" : a == 2 ? u"right" : u"justify");
  }
  if (Has(12)) {
    const int16_t v = int16_t(Read16(Stream));
    if (v >= 0)
      Style.SetValue(u"line-height", FloatToShortStr((double(v) + 20) / 100, 2));
    else
      Style.SetValue(u"line-height", Px(int64_t(std::nearbyint(std::abs(double(v)) / 576 * 96))));
  }
  auto Spacing = [&](const char16_t* Name) {
    const int16_t v = int16_t(Read16(Stream));
    const int32_t px = v >= 0 ? int32_t(std::nearbyint(double(v) * 16 / 100)) : MasterUnitstoPixels(std::abs(int32_t(v)));
    Style.SetValue(Name, px == 0 ? String() : Px(px));
  };
  if (Has(13)) Spacing(u"margin-top");
  if (Has(14)) Spacing(u"margin-bottom");
  if (Has(8)) {
    const uint16_t v = Read16(Stream);
    Style.SetValue(u"margin-left", v == 0 ? String() : Px(MasterUnitstoPixels(v)));
  }
  if (Has(10)) {
    const uint16_t v = Read16(Stream);
    Style.SetValue(u"text-indent", v == 0 ? String() : Px(MasterUnitstoPixels(v)));
  }
  if (Has(15)) Read16(Stream);
  if (Has(20)) {
    const uint16_t n = Read16(Stream);
    // Only the stops that are there: a count of the data's end reads no more.
    const int64_t present = std::clamp<int64_t>((Stream.Size() - Stream.Position()) / 4, 0, n);
    String stops;
    for (int64_t i = 0; i < present; ++i) {
      const int16_t position = int16_t(Read16(Stream));
      Read16(Stream);
      stops += Px(MasterUnitstoPixels(position)) + u" ";
    }
    if (n != 0) Style.SetValue(u"tab-stops", stops);
  }
  if (Has(16)) Read16(Stream);
  if (mask & (0x7u << 17)) {
    const uint16_t wrap = Read16(Stream);
    if (Has(18) && !(wrap & 0x02)) Style.SetValue(u"word-break", u"break-word");
  }
  if (Has(21)) {
    if (Read16(Stream) == 1) Style.SetValue(u"direction", u"rtl");
  }
}

void TOfficeArtShape::ReadCharacterException(TStream& Stream, uint32_t& Color, int32_t& FontIndex,
                                             TCSSStyleSet& Style) {
  const uint32_t mask = Read32(Stream);
  auto Has = [mask](int bit) { return (mask >> bit) & 1; };
  if (mask & 0x3EB7) {
    const uint16_t fs = Read16(Stream);
    if (Has(0)) Style.SetValue(u"font-weight", (fs & 0x01) ? u"bold" : u"");
    if (Has(1)) Style.SetValue(u"font-style", (fs & 0x02) ? u"italic" : u"");
    if (Has(2)) Style.SetValue(u"text-decoration", (fs & 0x04) ? u"underline" : u"");
    if (Has(4) && (fs & 0x10)) Style.SetValue(u"text-shadow", u"2px 2px 2px #555");
  }
  if (Has(16)) FontIndex = Read16(Stream);
  if (Has(21)) Read16(Stream);
  if (Has(22)) Read16(Stream);
  if (Has(23)) Read16(Stream);
  if (Has(17)) Style.SetValue(u"font-size", rtl::IntToStr(Read16(Stream)) + u"pt");
  if (Has(18)) {
    Color = Read32(Stream);
    if (Color == 0) Color = 0xFFFFFFFFu;  // a stored black is a colour, not the absence of one
  }
  if (Has(19)) {
    const int16_t v = int16_t(Read16(Stream));
    if (v != 0) {
      Style.SetValue(u"vertical-align", v < 0 ? u"sub" : u"super");
      Style.SetValue(u"font-size", u"0.8em");
    }
  }
}

void TOfficeArtShape::WriteText(String& Out, const TRect& Insets) {
  const int32_t L = Insets.Left, T = Insets.Top, R = Insets.Right, B = Insets.Bottom;
  if (FParagraphRuns.empty()) {
    Out += u"<div style=\"";
    if (L != 0) Out += u"margin-left: " + Px(L) + u";";
    if (R != 0) Out += u"margin-right: " + Px(R) + u";";
    if (T != 0) Out += u"margin-top: " + Px(T) + u";";
    if (B != 0) Out += u"margin-bottom: " + Px(B) + u";";
    Out += u"\">" + ShapeTexttoHTML(FText) + u"</div>";
    return;
  }
  POfficeArtProperty flow = Property(0x0088);
  const int64_t textLen = int64_t(FText.size());
  const TIndentLevels levels(this);
  size_t firstChar = 0;  // the first character run that may still reach the current line
  int64_t lastLineStart = 0;
  size_t nextCR = String::npos, crSearchedFrom = String::npos;
  for (TOfficeTextRun& P : FParagraphRuns) {
    const bool list = BulletIsListItem(P.Bullet);
    const String tag = (list || levels.At(P.Start) > 0) ? u"li" : u"div";
    const int64_t runEnd = int64_t(P.Start) + P.Count - 1;
    int64_t lineStart = P.Start;
    int64_t lineEnd;
    do {
      // The line ends at the next carriage return of the run, or with the run.
      lineEnd = runEnd;
      if (lineStart >= 1 && lineStart <= textLen) {
        // The carriage return found last is reused while the lines stay before it, so a text
        // of many short runs and few line ends is searched once, not once a run.
        if (nextCR == String::npos ? crSearchedFrom > size_t(lineStart - 1) : nextCR < size_t(lineStart - 1) ||
                                                                                crSearchedFrom > size_t(lineStart - 1)) {
          crSearchedFrom = size_t(lineStart - 1);
          nextCR = FText.find(u'\r', crSearchedFrom);
        }
        const size_t cr = nextCR;
        if (cr != String::npos && int64_t(cr) + 1 <= runEnd) lineEnd = int64_t(cr) + 1;
      }
      if (!FCharacterRuns.empty()) P.Style.SetValue(u"font-size", FCharacterRuns.front().Style.GetValue(u"font-size"));
      Out += u"<" + tag + u" style=\"" + EscapeAttributeValue(P.Style.AsString()) + u"position:relative;";
      if (flow) {
        if (flow->Value == 1 || flow->Value == 3 || flow->Value == 5) Out += u"transform: rotate(90deg);";
        if (flow->Value == 2) Out += u"transform: rotate(-90deg);";
      }
      if (L != 0) Out += u"margin-left: " + Px(L) + u";";
      if (R != 0) Out += u"margin-right: " + Px(R) + u";";
      Out += u"\">";
      if (lineStart < lastLineStart) firstChar = 0;  // runs handed out of order: look from the first
      lastLineStart = lineStart;
      while (firstChar < FCharacterRuns.size() &&
             int64_t(FCharacterRuns[firstChar].Start) + FCharacterRuns[firstChar].Count - 1 < lineStart)
        ++firstChar;
      if (firstChar >= FCharacterRuns.size()) {
        if (lineStart == P.Start && !list) Out += P.Bullet;
        Out += ShapeTexttoHTML(TextRange(FText, lineStart, lineEnd));
      } else {
        for (size_t k = firstChar; k < FCharacterRuns.size() && FCharacterRuns[k].Start <= lineEnd; ++k) {
          const TOfficeTextRun& C = FCharacterRuns[k];
          const int64_t S = std::max<int64_t>(C.Start, lineStart);
          const int64_t E = std::min<int64_t>(int64_t(C.Start) + C.Count - 1, lineEnd);
          Out += u"<span style=\"" + EscapeAttributeValue(CharacterRunCSS(C, FOwner)) + u"\">";
          if (S == lineStart && !list) Out += P.Bullet;
          Out += ShapeTexttoHTML(TextRange(FText, S, E)) + u"</span>";
        }
      }
      Out += u"</" + tag + u">";
      lineStart = lineEnd + 1;
    } while (lineEnd < runEnd);
  }
}

}  // namespace qv
