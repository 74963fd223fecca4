// The theme side of TOODocument: colours of DrawingML colour containers, theme colour slots and
// theme fonts, read from the theme part (and the settings part's colour mapping).
#include <algorithm>

#include "foundation/geometry_colour.h"
#include "markup/colour_values.h"
#include "office/oo_document.h"
#include "office/theme_colors.h"
#include "markup/node_list.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Values count in thousandths of a percent: "75000" gives 0.75. Text that is no integer gives 0.
double Factor(const THtXMLNode* Modifier) { return rtl::StrToIntDef(Modifier->GetAttribute(u"val"), 0) / 100000.0; }

// The entry at Index (from 0) of the theme list at Path; null when either is missing.
THtXMLNode* ThemeListEntry(const THtXMLNode* Theme, const char16_t* Path, int32_t Index) {
  THtXMLNode* list = Theme ? Theme->NodebyName(Path) : nullptr;
  if (!list || Index < 0 || Index >= list->GetCount()) return nullptr;
  return dynamic_cast<THtXMLNode*>(static_cast<const THtNode*>(list)->GetNode(Index));
}

// The luminance modifiers: only the brightness changes, within 0..100.
String LuminanceModulated(const String& Color, const THtXMLNode* Element, double F) {
  double o = 0;
  if (const THtXMLNode* off = Element->NodebyName(u"a:lumOff")) o = Factor(off);
  const uint32_t c = ParseColor(Color);
  THSBColor hsb = ColorToHSB(c);
  const double b = hsb.Brightness;
  double nb;
  // A nonzero offset decides alone and F is not used. A positive one moves the brightness towards
  // 100: o = 0.4 with b = 50 gives 30 + 40 = 70. A negative one scales it down: o = -0.25 with b =
  // 80 gives 60. Without an offset, F = 0.75 turns 80 into 60.
  if (o != 0) nb = o < 0 ? (1 + o) * b : (1 - o) * b + (100 - (1 - o) * 100);
  else nb = b * F;
  hsb.Brightness = std::clamp(nb, 0.0, 100.0);
  // The top byte comes from the input colour, so an alpha set by an earlier modifier survives the
  // trip through HSB.
  return ColorToHTML((HSBToColor(hsb) & 0xFFFFFF) | (c & 0xFF000000u));
}

}  // namespace

String TOODocument::ColorfromNode(THtXMLNode* Node, const String& PlaceholderColor, bool SkipReferences,
                                  bool Gradient) {
  if (!Node) return String();
  THtXMLNode* n = Node;
  String placeholder = PlaceholderColor;
  const THtXMLNode* theme = FThemePart.get();
  // A fill reference counts its styles from 1, and values above 1000 select the background list:
  // idx 1002 becomes 2 and reads entry 1 of a:bgFillStyleLst. Both 0 and 1000 mean no fill and
  // give an empty string.
  if (!SkipReferences && n->Tag() == u"a:fillRef" && !n->GetAttribute(u"idx").empty()) {
    int32_t idx = rtl::StrToIntDef(n->GetAttribute(u"idx"), 0);
    if (idx == 0 || idx == 1000) return String();
    const char16_t* list = u"a:themeElements/a:fmtScheme/a:fillStyleLst";
    if (idx > 1000) {
      idx -= 1000;
      list = u"a:themeElements/a:fmtScheme/a:bgFillStyleLst";
    }
    const THtXMLNode* style = ThemeListEntry(theme, list, idx - 1);
    // For a gradient style the reference's own colour child stands in for the gradient.
    // SkipReferences must be true here, since the same node would otherwise enter this branch
    // again without end.
    if (style && style->Tag() == u"a:gradFill") return ColorfromNode(n, String(), true, Gradient);
  } else if (!SkipReferences && n->Tag() == u"a:lnRef" && !n->GetAttribute(u"idx").empty()) {
    const int32_t idx = rtl::StrToIntDef(n->GetAttribute(u"idx"), 0);
    if (idx == 0) return String();
    const THtXMLNode* style = ThemeListEntry(theme, u"a:themeElements/a:fmtScheme/a:lnStyleLst", idx - 1);
    if (THtXMLNode* fill = style ? style->NodebyName(u"a:solidFill") : nullptr) {
      // The reference's own colour has to be resolved before n moves to the theme's line fill,
      // where a phClr entry stands for it. Without a scheme colour the caller's placeholder stays
      // in force, and without a solid fill in the style n remains the reference itself.
      if (n->NodebyName(u"a:schemeClr")) placeholder = ColorfromNode(n, String(), true, false);
      n = fill;
    }
  }

  // The first colour element; text copied from the document must be a colour token.
  const THtXMLNode* element = nullptr;
  String result;
  if (n->ChildNodeList())
    for (THtNode* c : *n->ChildNodeList()) {
      const String& tag = c->Tag();
      if (tag == u"a:srgbClr") {
        const String v = c->GetAttribute(u"val");
        // A malformed value ends the search with an empty string; later colour children are not
        // tried.
        if (!IsHexColorDigits(v)) return String();
        result = u"#" + v;
      } else if (tag == u"a:schemeClr") {
        const String v = c->GetAttribute(u"val");
        // phClr takes the placeholder, which may be empty, and does not look in the theme.
        result = v == u"phClr" ? placeholder : SchemeColor(v);
      } else if (tag == u"a:prstClr") {
        result = c->GetAttribute(u"val");
        if (!IsColorName(result)) return String();
      } else if (tag == u"a:sysClr") {
        // The recorded lastClr digits win over the system colour's name, which is accepted only if
        // it is also a known colour name.
        const String last = c->GetAttribute(u"lastClr");
        if (!last.empty()) {
          if (!IsHexColorDigits(last)) return String();
          result = u"#" + last;
        } else {
          result = c->GetAttribute(u"val");
          if (!IsColorName(result)) return String();
        }
      } else {
        continue;
      }
      // Kept because the modifiers are children of the colour element, not of n.
      element = static_cast<const THtXMLNode*>(c);
      break;
    }
  if (!element) return String();

  return ModifiedColor(result, element);
}

String TOODocument::ModifiedColor(String result, const THtXMLNode* element) {
  // Each modifier works on the result of the one before, so their order changes the colour. An
  // a:lumOff has no branch of its own: LuminanceModulated looks it up among the siblings, and it
  // has no effect without an a:lumMod.
  if (element->ChildNodeList())
    for (THtNode* m : *element->ChildNodeList()) {
      const auto* mod = static_cast<const THtXMLNode*>(m);
      const String& tag = m->Tag();
      if (tag == u"a:lumMod") {
        result = LuminanceModulated(result, element, Factor(mod));
      } else if (tag == u"a:tint") {
        result = TintColor(result, Factor(mod));
      } else if (tag == u"a:satMod") {
        result = SaturateColor(result, Factor(mod));
      } else if (tag == u"a:alpha") {
        // The alpha fills the top byte and replaces an earlier one: "40000" gives 0.4 * 255 = 102.
        const double a = std::clamp(Factor(mod) * 255, 0.0, 255.0);
        result = ColorToHTML((ParseColor(result) & 0xFFFFFF) | uint32_t(rtl::Round(a)) << 24);
      } else if (tag == u"a:shade") {
        result = ShadeColor(result, Factor(mod));
      }
    }
  return result;
}

String TOODocument::SchemeColor(const String& SchemeName) {
  String name = SchemeName;
  if (FSettingsPart)
    if (const THtXMLNode* map = FSettingsPart->NodebyName(u"w:clrSchemeMapping")) {
      // The settings may redirect a slot: for bg1 the attribute w:bg1 is read, and a value of
      // "light1" is then looked up instead. An unmapped name goes through unchanged.
      const String mapped = map->GetAttribute(u"w:" + SchemeName);
      if (!mapped.empty()) name = mapped;
    }
  return ThemeSchemeColor(FThemePart.get(), name);
}

String TOODocument::ThemeSchemeColor(const THtXMLNode* Theme, const String& SchemeName) {
  static const String black = u"#000000";
  String name = SchemeName;
  const THtXMLNode* scheme = Theme ? Theme->NodebyName(u"a:themeElements/a:clrScheme") : nullptr;
  if (!scheme) return black;
  // Mapped names use the long form while theme slots use the short one: "light1" becomes "lt1" and
  // "dark2" becomes "dk2". The length checks leave longer names that share the prefix alone.
  if (name.size() == 6 && name.compare(0, 5, u"light") == 0) name = u"lt" + name.substr(5);
  else if (name.size() == 5 && name.compare(0, 4, u"dark") == 0) name = u"dk" + name.substr(4);
  const THtXMLNode* slot = scheme->NodebyName(u"a:" + name);
  if (!slot) {
    static const struct {
      const char16_t *Name, *Slot;
    } fallbacks[] = {{u"tx1", u"a:dk1"}, {u"tx2", u"a:dk2"}, {u"bg1", u"a:lt1"}, {u"bg2", u"a:lt2"}};
    // Reached only when the scheme has no slot of the exact name, so an a:tx1 element would take
    // precedence over a:dk1.
    for (const auto& f : fallbacks)
      if (name == f.Name) slot = scheme->NodebyName(f.Slot);
  }
  if (!slot || !slot->ChildNodeList() || slot->GetCount() == 0) return black;
  const THtNode* first = static_cast<const THtNode*>(slot)->GetNode(0);
  const String last = first->GetAttribute(u"lastClr");
  // A system colour without lastClr leaves a name in val rather than hex digits, which the check
  // below turns into black.
  const String value = last.empty() ? first->GetAttribute(u"val") : last;
  return IsHexColorDigits(value) ? u"#" + value : black;
}

String TOODocument::ThemeFont(const String& FontName) {
  const char16_t* list;
  if (FontName == u"+mn-lt" || FontName == u"minorHAnsi") list = u"a:themeElements/a:fontScheme/a:minorFont";
  else if (FontName == u"+mj-lt" || FontName == u"majorHAnsi") list = u"a:themeElements/a:fontScheme/a:majorFont";
  else return FontName;
  const THtXMLNode* fonts = FThemePart ? FThemePart->NodebyName(list) : nullptr;
  // Without a theme part or font list the reference itself is returned, so a caller can get
  // "+mn-lt" back.
  if (!fonts || fonts->GetCount() == 0) return FontName;
  const THtNode* font = fonts->NodebyName(u"a:latin");
  // Falls back to the list's first child when there is no a:latin; the count check above
  // guarantees that one exists.
  if (!font) font = static_cast<const THtNode*>(fonts)->GetNode(0);
  return font->GetAttribute(u"typeface");
}

}  // namespace qv
