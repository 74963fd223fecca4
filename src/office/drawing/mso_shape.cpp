// The text side of TMSOShape: run and paragraph properties to CSS, shadows, runs and paragraphs
// to HTML; and TXLSXShape.
#include "office/drawing/mso_shape.h"

#include <cmath>
#include <numbers>

#include "markup/attributes.h"
#include "markup/html_tree_builder.h"
#include "office/office_conversions.h"
#include "office/oo_document.h"
#include "office/symbol_font_map.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// A missing attribute and one that is not an integer both read as 0.
int32_t IntAttr(const THtXMLNode* N, const char16_t* Name) { return rtl::StrToIntDef(N->GetAttribute(Name), 0); }

// The style text for a double-quoted attribute: the values are numbers, colour tokens and CSS
// strings already, the escape keeps any other character from ending the attribute.
String StyleText(const TCSSStyleSet& S) { return EscapeXMLAttributeValue(S.AsString()); }

}  // namespace

String DrawingNumber(double Value) {
  // NaN and infinity have no form that CSS would take as a number here. Finite values look like
  // "11.25" or, for 18.0, "18".
  if (!std::isfinite(Value)) return u"0";
  return rtl::FormatFloat(u"0.##", Value);
}

String DrawingCSSString(const String& Typeface) {
  String s = u"'";
  for (Char c : Typeface) {
    if (c == u'\'' || c == u'"' || c == u'\\' || c == u'<' || c == u'>' || c == u'&' || c < 0x20 || c == 0x7F) {
      s += u'\\';
      s += rtl::IntToHex(c, 0);
      // The space ends the hex escape. "A&B" becomes 'A\26 B'; without the space, CSS would read
      // \26B as a single character.
      s += u' ';
    } else {
      s += c;
    }
  }
  return s + u"'";
}

String SafeLinkTarget(const String& Target) {
  const String t = rtl::AsciiLowerCase(Target);
  if (t.starts_with(u"http://") || t.starts_with(u"https://") || t.starts_with(u"mailto:") || t.starts_with(u"#"))
    return Target;
  return String();
}

THtXMLNode* TMSOShape::Autofit() {
  // The node is the cache key, not the result, so a shape without the element is also searched
  // just once. A change to the XML under the same Node is not noticed. A null Node takes this
  // branch each time, which resets the result to null.
  if (FAutofitNode != Node || !Node) {
    FAutofitNode = Node;
    FAutofit = NodebyName(NamespacePrefix() + u"txBody/a:bodyPr/a:normAutofit");
  }
  return FAutofit;
}

THtXMLNode* TMSOShape::ListRunProperties(const THtXMLNode* Body) {
  // Cached like Autofit, for the last body asked about: runs of one body share a single lookup,
  // and moving to another body replaces it. Body must not be null.
  if (FListBody != Body) {
    FListBody = Body;
    FListRun = Body->NodebyName(u"a:lstStyle/a:lvl1pPr/a:defRPr");
  }
  return FListRun;
}

// ---- Runs ----

void TMSOShape::RunStyle(TCSSStyleSet& Style, THtXMLNode* P) {
  // Callers pass lookup results straight in, so null means that this level adds nothing. What the
  // properties do not mention keeps the value already in Style, which lets the levels be laid over
  // each other.
  if (!P) return;
  const String sz = P->GetAttribute(u"sz");
  if (!sz.empty()) {
    // The size is in hundredths of a point and the scale in thousandths of a percent: sz 1800 is
    // 18pt, and a fontScale of 62500 makes it 11.25pt.
    double size = rtl::StrToIntDef(sz, 0) / 100.0;
    if (THtXMLNode* fit = Autofit()) {
      const String scale = fit->GetAttribute(u"fontScale");
      if (!scale.empty()) size = size * rtl::StrToIntDef(scale, 0) / 100000.0;
    }
    Style.SetValue(u"font-size", DrawingNumber(size) + u"pt");
  }
  if (P->GetAttrB(u"b")) Style.SetValue(u"font-weight", u"bold");
  if (P->GetAttrB(u"i")) Style.SetValue(u"font-style", u"italic");
  const String u = P->GetAttribute(u"u");
  if (P->GetAttrB(u"u") || u == u"sng" || u == u"dbl" || u == u"words" || u == u"dash" || u == u"dotted")
    Style.SetValue(u"text-decoration", u"underline");
  if (P->GetAttribute(u"strike") == u"sngStrike") Style.SetValue(u"text-decoration", u"line-through");
  const String baseline = P->GetAttribute(u"baseline");
  if (!baseline.empty()) {
    const int32_t b = rtl::StrToIntDef(baseline, 0);
    if (b != 0) {
      // "tag" is not a CSS property but a message to RunsAsHTML, which makes it the element's
      // name. A positive baseline raises the text, a negative one lowers it.
      Style.SetValue(u"tag", b > 0 ? u"sup" : u"sub");
      // This must follow the handling of sz, as it takes 70% of the size then in Style, inherited
      // or own. Without a known size there is nothing to shrink.
      if (!Style.GetValue(u"font-size").empty())
        Style.SetValue(u"font-size", DrawingNumber(0.7 * Style.GetPx(u"font-size")) + u"px");
    }
  }
  ForEachChildElement(P, [&](THtXMLNode* c) {
    const String& tag = c->Tag();
    if (tag == u"a:solidFill") {
      Style.SetValue(u"color", ColorfromNode(c, String(), false));
    } else if (tag == u"a:gradFill") {
      // The CSS color property takes one colour, so a gradient is reduced to the colour of a
      // single stop.
      THtXMLNode* list = c->NodebyName(u"a:gsLst");
      THtXMLNode* stop = list ? list->NodebyName(u"a:gs") : nullptr;
      if (stop) Style.SetValue(u"color", ColorfromNode(stop, String(), false));
    } else if (tag == u"a:effectLst") {
      if (THtXMLNode* shadow = c->NodebyName(u"a:outerShdw")) Style.SetValue(u"text-shadow", ShadowStyle(shadow));
    } else if (tag == u"a:latin") {
      TOODocument* doc = Document();
      const String face = c->GetAttribute(u"typeface");
      Style.SetValue(u"font-family", DrawingCSSString(doc ? doc->ThemeFont(face) : face));
    }
  });
}

// Builds the offsets from distance and direction when both are there and the direction is a
// number. With a distance alone, half of it goes to each axis.
String TMSOShape::ShadowStyle(THtXMLNode* E) {
  int32_t x = 0, y = 0;
  const String dist = E->GetAttribute(u"dist");
  const String dir = E->GetAttribute(u"dir");
  int32_t angle;
  if (!dist.empty() && !dir.empty() && rtl::TryStrToInt(dir, angle)) {
    // The direction turns the distance into offsets (0 points right, angles run clockwise).
    const double d = rtl::StrToIntDef(dist, 0), a = angle / 60000.0 * std::numbers::pi / 180.0;
    x = EMUtoPixels(int32_t(std::lround(d * std::cos(a))));
    y = EMUtoPixels(int32_t(std::lround(d * std::sin(a))));
  } else if (!dist.empty()) {
    x = y = EMUtoPixels(rtl::StrToIntDef(dist, 0) / 2);
  } else {
    if (!E->GetAttribute(u"sx").empty()) x = EMUtoPixels(IntAttr(E, u"sx") / 2);
    if (!E->GetAttribute(u"sy").empty()) y = EMUtoPixels(IntAttr(E, u"sy") / 2);
  }
  const float blur = EMUtoPixelsF(float(IntAttr(E, u"blurRad") / 2));
  String r = rtl::IntToStr(x) + u"px " + rtl::IntToStr(y) + u"px " + DrawingNumber(blur) + u"px ";
  bool children = false;
  ForEachChildElement(E, [&](THtXMLNode*) { children = true; });
  // The colour stands in a child element. Without one it is left out, and CSS then draws the
  // shadow in the text's own colour.
  if (children) r += ColorfromNode(E, String(), false);
  return r;
}

// Lays the styles over each other from general to specific: Base, the body's level-1 list
// defaults, Extra, then the run's own a:rPr. A later one wins, so the order of these steps
// matters. FontSize returns the resulting size, which ParagraphAsHTML uses for the bullet.
String TMSOShape::RunsAsHTML(THtXMLNode* R, TOORelations* Relations, const TCSSStyleSet* Base,
                             const TCSSStyleSet* Extra, String& FontSize) {
  FontSize.clear();
  TCSSStyleSet S;
  if (Base) S.Assign(*Base);
  // A run's parent is the paragraph and the paragraph's parent is the text body, which holds the
  // list style.
  if (THtXMLNode* body = R->Parent() ? R->Parent()->Parent() : nullptr)
    if (THtXMLNode* def = ListRunProperties(body)) RunStyle(S, def);
  if (Extra) S.AddSet(*Extra);
  String element, attributes, text;
  bool symbol = false;
  ForEachChildElement(R, [&](THtXMLNode* c) {
    if (c->Tag() == u"a:rPr") {
      RunStyle(S, c);
      if (THtXMLNode* link = c->NodebyName(u"a:hlinkClick")) {
        element = u"a";
        if (Relations) {
          const String target = SafeLinkTarget(Relations->Target(link->GetAttribute(u"r:id")));
          // A target that SafeLinkTarget refuses leaves an a element without href, so the text
          // still shows but leads nowhere.
          if (!target.empty()) attributes = u" href=\"" + EscapeXMLAttributeValue(target) + u"\"";
        }
      }
      if (THtXMLNode* sym = c->NodebyName(u"a:sym")) symbol = sym->GetAttribute(u"typeface") == u"Symbol";
    } else if (c->Tag() == u"a:t") {
      text = c->TextContent();
    }
  });
  if (R->Tag() == u"a:endParaRPr") text = u" ";
  // A link keeps its a element; otherwise the "tag" left by RunStyle gives sup or sub, and span is
  // the default. The entry is emptied so that it does not end up in the style attribute.
  if (element.empty()) {
    element = S.GetValue(u"tag");
    if (!element.empty())
      S.SetValue(u"tag", String());
    else
      element = u"span";
  }
  String body;
  if (symbol) {
    // Symbol characters are mapped to Unicode and written as numeric references. These consist of
    // digits only, so they need no escaping.
    for (Char c : text) body += u"&#" + rtl::IntToStr(int32_t(SymboltoUnicode(c))) + u";";
  } else {
    body = EscapeHTMLText(text);
  }
  FontSize = S.GetValue(u"font-size");
  return u"<" + element + attributes + u" style=\"" + StyleText(S) + u"\">" + body + u"</" + element + u">";
}

// ---- Paragraphs ----

void TMSOShape::ParagraphStyle(TCSSStyleSet& Style, THtXMLNode* P) {
  // Called once for each level of inheritance, and null stands for a level that is absent.
  if (!P) return;
  const String algn = P->GetAttribute(u"algn");
  if (algn == u"ctr")
    Style.SetValue(u"text-align", u"center");
  else if (algn == u"r")
    Style.SetValue(u"text-align", u"right");
  else if (algn == u"l")
    Style.SetValue(u"text-align", u"left");
  else if (algn == u"just" || algn == u"distr")
    Style.SetValue(u"text-align", u"justify");
  // An explicit "0" clears a word-break set by an outer level, while a missing attribute leaves it
  // alone.
  if (P->GetAttribute(u"latinLnBrk") == u"0")
    Style.SetValue(u"word-break", String());
  else if (P->GetAttrB(u"latinLnBrk"))
    Style.SetValue(u"word-break", u"break-all");
  if (P->GetAttribute(u"wrap") == u"none")
    Style.SetValue(u"white-space", u"pre");
  else if (!Style.GetValue(u"white-space").empty())
    Style.SetValue(u"white-space", u"normal");
  if (THtXMLNode* tabs = P->NodebyName(u"a:tabLst")) {
    String stops;
    ForEachChildElement(tabs, [&](THtXMLNode* t) { stops += rtl::IntToStr(EMUtoPixels(IntAttr(t, u"pos"))) + u"px "; });
    Style.SetValue(u"tab-stops", stops);
  }
  if (THtXMLNode* pct = P->NodebyName(u"a:lnSpc/a:spcPct")) {
    const String v = pct->GetAttribute(u"val");
    // Single spacing is taken as a line height of 1.2, so a val of 90000 (90%) gives 1.08.
    if (!v.empty()) Style.SetValue(u"line-height", DrawingNumber(rtl::StrToIntDef(v, 0) * 1.2 / 100000.0));
  }
  if (THtXMLNode* before = P->NodebyName(u"a:spcBef")) {
    THtXMLNode* pts = before->NodebyName(u"a:spcPts");
    THtXMLNode* pct = before->NodebyName(u"a:spcPct");
    // A spacing in points goes before one in percent: 600 becomes 6pt, while a percentage of 20000
    // becomes 0.2em.
    if (pts && !pts->GetAttribute(u"val").empty())
      Style.SetValue(u"padding-top", DrawingNumber(IntAttr(pts, u"val") / 100.0) + u"pt");
    else if (pct && !pct->GetAttribute(u"val").empty())
      Style.SetValue(u"padding-top", DrawingNumber(IntAttr(pct, u"val") / 100000.0) + u"em");
  }
  // Comes last on purpose of order: the reduction replaces a line height set above. A value of
  // 20000 gives (1 - 0.2) * 1.2 = 0.96.
  if (THtXMLNode* fit = Autofit()) {
    const String reduction = fit->GetAttribute(u"lnSpcReduction");
    if (!reduction.empty())
      Style.SetValue(u"line-height", DrawingNumber((1 - rtl::StrToIntDef(reduction, 0) / 100000.0) * 1.2));
  }
}

bool TMSOShape::ParagraphBullet(const THtXMLNode* PPr, int32_t Number, String& Bullet) {
  Bullet.clear();
  if (!PPr) return false;
  // A bullet character goes before automatic numbering when both are present. The result is True
  // even if the char attribute is empty.
  if (THtXMLNode* ch = PPr->NodebyName(u"a:buChar")) {
    Bullet = ch->GetAttribute(u"char");
    return true;
  }
  if (!PPr->NodebyName(u"a:buAutoNum")) return false;
  Bullet = rtl::IntToStr(Number) + u".";
  return true;
}

// Collects the paragraph style from the main part's default text style, the placeholder's list
// style with its level 1, and last the paragraph's own a:pPr, so that the nearest setting wins.
// Extra goes only to the runs, not to the div.
String TMSOShape::ParagraphAsHTML(THtXMLNode* A, TOORelations* Relations, int32_t Number, const TCSSStyleSet* Extra) {
  TCSSStyleSet S;
  TOODocument* doc = Document();
  if (doc && doc->FMainPart) ParagraphStyle(S, doc->FMainPart->NodebyName(u"p:defaultTextStyle/a:lvl1pPr"));
  if (Placeholder && Placeholder->Node)
    if (THtXMLNode* list = Placeholder->Node->NodebyName(u"p:txBody/a:lstStyle")) {
      ParagraphStyle(S, list);
      ParagraphStyle(S, list->NodebyName(u"a:lvl1pPr"));
    }
  THtXMLNode* pPr = A->NodebyName(u"a:pPr");
  ParagraphStyle(S, pPr);
  String bullet;
  const bool hasBullet = ParagraphBullet(pPr, Number, bullet);
  // The opening div is written now because S is cleared and used again for the bullet further
  // down.
  String result = u"<div style=\"" + StyleText(S) + u"\">";
  String body, remembered;
  // The runs are converted before the bullet is written, although they follow it in the HTML: the
  // bullet takes the size of the first run that has one.
  ForEachChildElement(A, [&](THtXMLNode* c) {
    if (c->Tag() == u"a:r" || c->Tag() == u"a:fld") {
      String size;
      body += RunsAsHTML(c, Relations, nullptr, Extra, size);
      if (remembered.empty()) remembered = size;
    } else if (c->Tag() == u"a:br") {
      body += u"<br>";
    }
  });
  if (hasBullet) {
    // When no run has a size, the paragraph's own is used; it has to be read before S is cleared.
    if (remembered.empty()) remembered = S.GetValue(u"font-size");
    S.Clear();
    DefaultRunStyle(S);
    S.SetValue(u"font-size", remembered);
    // pPr cannot be null here, since ParagraphBullet returns False for a null one.
    if (THtXMLNode* font = pPr->NodebyName(u"a:buFont")) {
      const String face = font->GetAttribute(u"typeface");
      if (!face.empty()) S.SetValue(u"font-family", DrawingCSSString(doc ? doc->ThemeFont(face) : face));
    }
    result += u"<span style=\"" + StyleText(S) + u"\">" + EscapeHTMLText(bullet) + u"</span>";
  }
  return result + body + u"</div>";
}

// ---- TXLSXShape ----

TXLSXShape::TXLSXShape(TOODocument* ADocument) : FDocument(ADocument) { Owner = ADocument; }

String TXLSXShape::ColorfromNode(THtXMLNode* ColorNode, const String& PlaceholderColor, bool SkipReferences,
                                 bool Gradient) {
  // Theme colours belong to the workbook, so the document resolves them; a shape without one gets
  // an empty colour.
  return FDocument ? FDocument->ColorfromNode(ColorNode, PlaceholderColor, SkipReferences, false) : String();
}

TOODocument* TXLSXShape::Document() { return FDocument; }

}  // namespace qv
