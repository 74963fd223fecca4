// Character properties of a binary Word run as CSS declarations: toggles, sizes, fonts, the
// palette and colour-reference colours, shading and run borders. Character styles a run names
// are applied where it names them, at most six styles deep and each style once.
#include <algorithm>
#include <vector>

#include "formats/word/doc_document.h"
#include "formats/word/doc_paragraph_css.h"
#include "formats/word/docx_shared_routines.h"
#include "foundation/number_routines.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// The run's own list is the first entry of the chain, so a seventh entry is the sixth style and
// the next one is refused.
constexpr size_t kMaxStyleLevels = 6;

// Width counts eighths of a point: 12 gives 1.5pt. Widths 0 and 1 are raised to 2, so a border
// never gets a zero width.
String RunBorderWidth(uint8_t Width) { return FloatToShortStr(double(Width < 2 ? 2 : Width) / 8.0, 1) + u"pt"; }

}  // namespace

// Each call starts with an empty chain, so the depth bound and the repeat check apply to one run
// at a time.
void TWordDocument::CharacterCSS(const TWordPropertyList& List, TCSSStyleSet& Css) {
  std::vector<const TWordPropertyList*> chain;
  CharacterCSSOf(List, Css, chain);
}

// Properties are applied in list order into the one shared Css, so a later one replaces an earlier
// one. A style's declarations land where the run names it: what the run sets after that point wins
// over the style, and what it set before can be replaced.
void TWordDocument::CharacterCSSOf(const TWordPropertyList& List, TCSSStyleSet& Css,
                                   std::vector<const TWordPropertyList*>& Chain) {
  // Lists are recognised by address, so the style sheet must not be changed or moved during the
  // walk.
  Chain.push_back(&List);
  // Looked up before the loop because the symbol font must win over 0x4A4F whichever of the two
  // comes first. It covers this list only; a nested style makes its own test.
  const bool hasSymbol = List.Find(0x6A09) != nullptr;
  for (const TWordProperty& p : List.Properties) {
    if (PropertyGroup(p.Op) != 1) continue;
    const bool on = OperandBool(p);
    const TWordBytes b(p.Operand);
    switch (p.Op) {
      case 0x0800:
        if (on) {
          const String cls = Css.GetValue(u"class");
          if (cls.find(u"_deleted") == String::npos) Css.SetValue(u"class", cls + u" _deleted");
        }
        break;
      case 0x0802:
      case 0x083C:
        if (on) Css.SetValue(u"visibility", u"hidden");
        break;
      case 0x0835:
        if (on) Css.SetValue(u"font-weight", u"bold");
        break;
      case 0x0836:
        if (on) Css.SetValue(u"font-style", u"italic");
        break;
      case 0x0837:
        // The value is appended, not replaced, so an underline set earlier stays: "underline"
        // becomes "underline line-through". Trim drops the leading space when there was none.
        if (on)
          Css.SetValue(u"text-decoration", rtl::Trim(Css.GetValue(u"text-decoration") + u" line-through"));
        else
          Css.SetValue(u"text-decoration", u"");
        break;
      case 0x0839:
        if (on) Css.SetValue(u"text-shadow", u"2px 2px");
        break;
      case 0x083A:
        if (on) {
          Css.SetValue(u"text-transform", u"uppercase");
          Css.SetValue(u"font-size", u"smaller");
        }
        break;
      case 0x083B:
        if (on) Css.SetValue(u"text-transform", u"uppercase");
        break;
      case 0x0854:
        if (on) Css.SetValue(u"text-shadow", u"-1px -1px");
        break;
      case 0x0858:
        if (on) Css.SetValue(u"text-shadow", u"1px 1px");
        break;
      case 0x085A:
        if (on) Css.SetValue(u"direction", u"rtl");
        break;
      case 0x2A0C: {
        // A palette index without a colour leaves the background set so far untouched.
        const String c = IcoCSS(p);
        if (!c.empty()) Css.SetValue(u"background-color", c);
        break;
      }
      case 0x2A3E:
        if (p.Byte0() != 0)
          Css.SetValue(u"text-decoration", Css.GetValue(u"text-decoration") + u" underline");
        else
          Css.SetValue(u"text-decoration", u"");
        break;
      case 0x2A42:
        Css.SetValue(u"color", IcoCSS(p));
        break;
      case 0x2A48:
        if (p.Byte0() == 1)
          Css.SetValue(u"vertical-align", u"super");
        else if (p.Byte0() == 2)
          Css.SetValue(u"vertical-align", u"sub");
        break;
      case 0x2A53:
        if (on) Css.SetValue(u"text-decoration", Css.GetValue(u"text-decoration") + u" line-through");
        break;
      case 0x4A30: {
        // The style number comes from the file, so it is checked against the table before it is
        // used as an index.
        const uint16_t istd = OperandWord(p);
        if (istd >= StyleSheet.Styles.size()) break;
        const TWordPropertyList& style = StyleSheet.Styles[istd].Sprms;
        // A style already being applied, or one past the depth bound, adds nothing.
        if (Chain.size() > kMaxStyleLevels || std::find(Chain.begin(), Chain.end(), &style) != Chain.end()) break;
        CharacterCSSOf(style, Css, Chain);
        break;
      }
      case 0x4A43:
        // The operand counts half points, so 24 becomes 12pt.
        Css.SetValue(u"font-size", rtl::IntToStr(OperandWord(p) / 2) + u"pt");
        break;
      case 0x4A4F: {
        const uint16_t font = OperandWord(p);
        if (font < Fonts.size() && !hasSymbol) Css.SetValue(u"font-family", CSSFontFamily(Fonts[font].Name));
        break;
      }
      case 0x6865: {
        // The colour here is a palette index in byte 2, with the width in byte 0 and the extras in
        // byte 3.
        const String colour = IcotoCSS(b.U8(2));
        Css.SetValue(u"border", u"solid " + colour + u" " + RunBorderWidth(b.U8(0)));
        const uint8_t extra = b.U8(3);
        if (extra & 4) Css.SetValue(u"box-shadow", u"2px 2px 2px " + colour);
        if (extra >= 8) Css.SetValue(u"padding", rtl::IntToStr(int32_t(extra) * 8) + u"px");
        break;
      }
      case 0x6870:
        Css.SetValue(u"color", ColorRefCSS(p));
        break;
      case 0x6877:
        Css.SetValue(u"text-decoration-color", ColorRefCSS(p));
        break;
      case 0x6A09: {
        // GetFontName gives an empty name for an index outside the font table, and the family is
        // then written empty.
        const String name = GetFontName(b.U8(0));
        Css.SetValue(u"font-family", name.empty() ? String() : CSSFontFamily(name));
        break;
      }
      case 0xCA71:
        Css.SetValue(u"background-color", ShdtoCSS(p));
        break;
      case 0xCA72:
        // Unlike 0x6865, this border holds its colour as three separate bytes, which moves the
        // width to byte 4.
        Css.SetValue(u"border", u"solid " + RGBtoCSS(b.U8(0), b.U8(1), b.U8(2)) + u" " + RunBorderWidth(b.U8(4)));
        break;
      default:
        break;
    }
  }
  // Removing the list on the way out means only nesting is blocked: a later property may name the
  // same style again.
  Chain.pop_back();
}

}  // namespace qv
