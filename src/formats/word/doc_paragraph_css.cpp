// Paragraph properties of a binary Word file as CSS: alignment, indents and spacing (padding
// inside cells), line height, borders, shading, tab stops, page-break hints, direction, and the
// position of framed paragraphs.
#include "formats/word/doc_paragraph_css.h"

#include "formats/word/doc_document.h"
#include "foundation/number_routines.h"
#include "office/office_conversions.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Translates Word property lists into CSS declarations. ParagraphCSS and FrameCSS walk a list in
// order, pass over properties of other groups and put values into a TCSSStyleSet, where a later
// property replaces what an earlier one set. The small functions before them turn one operand, or
// bytes at an offset, into a CSS value, and an empty string stands for no value. FrameCSS also
// depends on the document's Sections, Margins, FPageWidth and InFooter, which must be set before
// the paragraphs are converted.
TWordBytes BytesOf(const TWordProperty& P) { return TWordBytes(P.Operand); }

String PixelsOfTwips(int32_t Twips) { return rtl::IntToStr(TwipstoPixels(Twips)) + u"px"; }

void AddHexByte(String& S, uint8_t B) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  S += kDigits[B >> 4];
  S += kDigits[B & 15];
}

}  // namespace

// The group sits in bits 10 to 12, stored one higher than returned: 0x2403 >> 10 is 9, 9 & 7 is 1,
// so the result is 0, paragraph.
int32_t PropertyGroup(uint16_t Op) { return int32_t((Op >> 10) & 7) - 1; }

uint16_t OperandWord(const TWordProperty& P) { return BytesOf(P).U16(0); }
// The sign matters to callers: 0xFFF8 reads as -8, one of the special positions FrameCSS tests
// for.
int16_t OperandSmallInt(const TWordProperty& P) { return int16_t(OperandWord(P)); }
bool OperandIsOne(const TWordProperty& P) { return P.Byte0() == 1; }
bool OperandBool(const TWordProperty& P) { return P.Byte0() == 1 || P.Byte0() == 0x81; }

String TwipsCSS(const TWordProperty& P) { return PixelsOfTwips(OperandSmallInt(P)); }

// Used for padding, which CSS does not allow to be negative; margins go through TwipsCSS and keep
// their sign.
String NonNegTwipsCSS(const TWordProperty& P) {
  const int32_t px = TwipstoPixels(OperandSmallInt(P));
  return rtl::IntToStr(px < 0 ? 0 : px) + u"px";
}

String ShortNumber(double Value) { return FloatToShortStr(Value, 2); }

// The width is in eighths of a point and at least 2, so the thinnest line is 0.25pt. Bytes 6, 1, 2
// give "solid #0000ff 0.75pt". With colour index 0 the colour is left out, and CSS then draws the
// border in the text colour.
String Brc80CSS(TWordBytes Bytes, int64_t At) {
  const uint8_t width = Bytes.U8(At), type = Bytes.U8(At + 1), ico = Bytes.U8(At + 2);
  if (type == 0) return String();
  String s = type == 3 ? u"double" : type == 6 ? u"dotted" : type >= 7 && type <= 9 ? u"dashed" : u"solid";
  s += u" ";
  s += IcotoCSS(ico);
  s += u" ";
  s += ShortNumber(double(width < 2 ? 2 : width) / 8.0);
  s += u"pt";
  return s;
}

String BorderCSS80(const TWordProperty& P) { return Brc80CSS(BytesOf(P), 0); }

String RGBtoCSS(uint8_t Red, uint8_t Green, uint8_t Blue) {
  String s = u"#";
  AddHexByte(s, Red);
  AddHexByte(s, Green);
  AddHexByte(s, Blue);
  return s;
}

String BGRtoCSS(uint8_t Blue, uint8_t Green, uint8_t Red) { return RGBtoCSS(Red, Green, Blue); }

String IcotoCSS(uint32_t Ico) {
  // Entries are 0xRRGGBB, so 6 is red. Entry 0 only fills the place of the index that returns
  // early, and the check against 16 must match the table's size.
  static constexpr uint32_t kPalette[17] = {0,        0x000000, 0x0000ff, 0x00ffff, 0x00ff00, 0xff00ff,
                                            0xff0000, 0xffff00, 0xffffff, 0x000080, 0x008080, 0x008000,
                                            0x800080, 0x800000, 0x808000, 0x808080, 0xc0c0c0};
  if (Ico == 0 || Ico > 16) return String();
  const uint32_t c = kPalette[Ico];
  return RGBtoCSS(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
}

// Black yields an empty string whatever its flags, so callers cannot tell it from automatic.
String ColorRefAtCSS(TWordBytes Bytes, int64_t At) {
  const uint8_t r = Bytes.U8(At), g = Bytes.U8(At + 1), b = Bytes.U8(At + 2), flags = Bytes.U8(At + 3);
  if (flags == 0xFF || (r == 0 && g == 0 && b == 0)) return String();
  return BGRtoCSS(b, g, r);
}

String ColorRefCSS(const TWordProperty& P) { return ColorRefAtCSS(BytesOf(P), 0); }

String IcoCSS(const TWordProperty& P) { return IcotoCSS(P.Byte0()); }

String ShdAtCSS(TWordBytes Bytes, int64_t At) {
  auto automatic = [](uint32_t V) { return V == 0xFFFFFFFFu || V == 0xFF000000u; };
  const uint32_t fore = Bytes.U32(At), back = Bytes.U32(At + 4);
  const uint16_t pattern = Bytes.U16(At + 8);
  // Pattern 0 shows only the background. Red is the low byte of the value, so 0x00336699 becomes
  // #996633. Unlike in ColorRefAtCSS, a value of 0 is written as black.
  const uint32_t v = automatic(fore) || pattern == 0 ? back : fore;
  if (automatic(v)) return String();
  return RGBtoCSS(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16));
}

String ShdtoCSS(const TWordProperty& P) { return ShdAtCSS(BytesOf(P), 0); }

// The operand holds a count of deleted stops, their 2-byte positions, a count of added stops,
// their 2-byte positions and then one descriptor byte per added stop. With 1 deleted and 2 added,
// the second count is at 3, the positions at 4 and 6 and the descriptors at 8 and 9. Deleted
// positions are stepped over.
void TabStopsCSS(const TWordProperty& P, TCSSStyleSet& Css) {
  // Counts come from the operand; only the positions and descriptors it holds are read.
  const TWordBytes b = BytesOf(P);
  const int64_t deleted = b.U8(0);
  int64_t at = 1 + 2 * deleted;
  if (at >= b.Size) return;
  const int64_t added = b.U8(at);
  ++at;
  String list;
  for (int64_t i = 0; i < added; ++i) {
    const int64_t pos = at + 2 * i, desc = at + 2 * added + i;
    if (!b.Holds(pos, 2)) break;
    // The low three bits give the kind. A descriptor past the end reads as 0, which like other
    // kinds than 1 and 2 adds no keyword.
    const uint8_t kind = b.U8(desc) & 7;
    if (kind == 2)
      list += u"right ";
    else if (kind == 1)
      list += u"center ";
    list += PixelsOfTwips(int16_t(b.U16(pos)));
    list += u" ";
  }
  list = rtl::Trim(list);
  // Appends to the stops already there, so several tab properties in one list add up.
  Css.SetValue(u"tab-stops", Css.GetValue(u"tab-stops") + u" " + list);
}

// CellMode turns indents and spacing into padding, with negative lengths raised to 0. List levels
// also pass lists that mix in character properties, which the group test skips.
String TWordDocument::ParagraphCSS(const TWordPropertyList& List, bool CellMode) {
  TCSSStyleSet css;
  auto side = [&](const TWordProperty& P, const char16_t* Padding, const char16_t* Margin) {
    if (CellMode)
      css.SetValue(Padding, NonNegTwipsCSS(P));
    else
      css.SetValue(Margin, TwipsCSS(P));
  };
  for (const TWordProperty& p : List.Properties) {
    if (PropertyGroup(p.Op) != 0) continue;
    switch (p.Op) {
      case 0x2403:
      case 0x2461: {
        const uint8_t jc = p.Byte0();
        if (jc == 0)
          css.SetValue(u"text-align", u"left");
        else if (jc == 1)
          css.SetValue(u"text-align", u"center");
        else if (jc == 2)
          css.SetValue(u"text-align", u"right");
        else if (jc <= 5)
          css.SetValue(u"text-align", u"justify");
        break;
      }
      case 0x2405:
        if (OperandBool(p)) css.SetValue(u"page-break-inside", u"avoid");
        break;
      case 0x2407:
        if (OperandBool(p)) css.SetValue(u"page-break-before", u"always");
        break;
      case 0x2431:
        if (OperandIsOne(p)) css.SetValue(u"page-break-inside", u"avoid");
        break;
      case 0x2434:
        if (p.Byte0() == 0) css.SetValue(u"word-break", u"break-word");
        break;
      case 0x2441:
        if (OperandBool(p)) css.SetValue(u"direction", u"rtl");
        break;
      case 0x6412: {
        const TWordBytes b = BytesOf(p);
        const uint16_t line = b.U16(0), multiple = b.U16(2);
        // With multiple 1 the line is in 240ths of a line: 360 gives 1.5. With multiple 0 a high
        // value is a negative number and means an exact height: 65296 stands for 65536 - 65296 =
        // 240 twips. A positive line with multiple 0 sets no line height.
        if (multiple == 1 && line <= 31679)
          css.SetValue(u"line-height", ShortNumber(double(line) / 240.0));
        else if (multiple == 0 && line >= 33856)
          css.SetValue(u"line-height", ShortNumber(double(TwipstoPixels(65536 - int32_t(line)))) + u"px");
        break;
      }
      case 0x6424:
      case 0x6425:
      case 0x6426:
      case 0x6427: {
        static constexpr const char16_t* kSides[4] = {u"top", u"left", u"bottom", u"right"};
        // The four opcodes are consecutive, so their distance from 0x6424 picks the side; the
        // order of kSides must follow them.
        const String name = kSides[p.Op - 0x6424];
        css.SetValue(u"border-" + name, BorderCSS80(p));
        // The low five bits are the gap between border and text, 0 to 31 points.
        const uint8_t space = BytesOf(p).U8(3) & 0x1F;
        if (space != 0) css.SetValue(u"padding-" + name, rtl::IntToStr(space) + u"pt");
        break;
      }
      case 0x840E:
        side(p, u"padding-right", u"margin-right");
        break;
      case 0x840F:
        side(p, u"padding-left", u"margin-left");
        break;
      case 0x8411:
        // This opcode writes positive indents only, while 0x8460 below writes negative ones too.
        // When a list holds both, the later one decides.
        if (OperandSmallInt(p) <= 0)
          css.SetValue(u"text-indent", u"");
        else
          css.SetValue(u"text-indent", TwipsCSS(p));
        break;
      case 0x8460:
        if (OperandSmallInt(p) != 0)
          css.SetValue(u"text-indent", PixelsOfTwips(OperandSmallInt(p)));
        else
          css.SetValue(u"text-indent", u"");
        break;
      case 0xA413:
        side(p, u"padding-top", u"margin-top");
        break;
      case 0xA414:
        side(p, u"padding-bottom", u"margin-bottom");
        break;
      case 0xC60D:
        TabStopsCSS(p, css);
        break;
      case 0xC64D:
        css.SetValue(u"background-color", ShdtoCSS(p));
        break;
      default:
        break;
    }
  }
  return css.AsString();
}

// Without property 0x261B both anchors stay 3, which takes the offsets as they are, apart from the
// footer's margin, and positions vertically as relative. A first byte of 0x90 gives horizontal 2
// and vertical 1.
String TWordDocument::FrameCSS(const TWordPropertyList& List) {
  int32_t horizontal = 3, vertical = 3;
  if (const TWordProperty* pc = List.Find(0x261B)) {
    horizontal = (pc->Byte0() >> 6) & 3;
    vertical = (pc->Byte0() >> 4) & 3;
  }
  TWordSection first;
  if (!Sections.empty()) first = Sections.front();
  const int32_t pageWidth = int32_t(rtl::Round(double(FPageWidth)));
  TCSSStyleSet css;
  css.SetValue(u"max-width", rtl::IntToStr(int64_t(pageWidth) - Margins.Left - Margins.Right) + u"px");
  for (const TWordProperty& p : List.Properties) {
    if (PropertyGroup(p.Op) != 0) continue;
    const int32_t v = OperandSmallInt(p);
    if (p.Op == 0x8418) {
      if (v == -8) {
        css.SetValue(u"float", u"right");
        continue;
      }
      // Clears a float left by an earlier -8, since this position replaces it; -12 ends here and
      // sets no left offset.
      css.SetValue(u"float", u"");
      if (v == -12) continue;
      int64_t left = TwipstoPixels(v);
      // Anchor 2 measures from the page edge. Outside footers the left margin is taken off, while
      // in footers the offsets count from the page edge and the other anchors gain the margin.
      // With a margin of 96, a page offset of 120 becomes 24 in the body and stays 120 in a
      // footer.
      if (InFooter)
        left = horizontal == 2 ? left : left + Margins.Left;
      else if (horizontal == 2)
        left -= Margins.Left;
      css.SetValue(u"left", rtl::IntToStr(left) + u"px");
    } else if (p.Op == 0x8419) {
      // 0, -4 and so on down to -20 are alignment codes, not distances, so they set no offset.
      if (v <= 0 && v >= -20 && v % 4 == 0) continue;
      int64_t top = TwipstoPixels(v);
      if (vertical == 0 || vertical == 1) {
        css.SetValue(u"position", u"absolute");
        // Makes a page offset relative to the header or footer block, whose margins
        // ReadHeaderFooterTable writes. With page height 1056, Bottom 96 and FooterDistance 48 the
        // footer block starts at 912, so a top of 960 becomes 48. The first section's sizes serve
        // for frames of all sections.
        top = InFooter ? top + first.Bottom + first.FooterDistance - first.PageHeight : top - first.HeaderDistance;
      } else {
        css.SetValue(u"position", u"relative");
      }
      css.SetValue(u"top", rtl::IntToStr(top) + u"px");
    } else if (p.Op == 0x841A) {
      // A zero width writes nothing, leaving the frame bounded by the max-width set above.
      if (v != 0) css.SetValue(u"width", TwipsCSS(p));
    }
  }
  return css.AsString();
}

}  // namespace qv
