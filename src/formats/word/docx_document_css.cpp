// TDOCXDocument's style sheet start and page geometry.
#include "formats/word/docx_document.h"
#include "formats/word/docx_node.h"
#include "formats/word/docx_styles.h"
#include "markup/colour_values.h"
#include "markup/node_list.h"
#include "office/office_conversions.h"

namespace qv {

namespace {

// A current section without a w:pgSz gives 0; the body's section is consulted only when there is
// no current section. At 1440 twips and 96 pixels to the inch, one pixel is 15 twips, and the
// division truncates: 11906 / 15 gives 793.
int32_t PgSzPixels(TDOCXDocument& D, const char16_t* Attr) {
  THtXMLNode* sz = nullptr;
  if (D.FCurrentSection) sz = D.FCurrentSection->NodebyName(u"w:pgSz");
  else if (THtXMLNode* body = D.Body()) sz = body->NodebyName(u"w:sectPr/w:pgSz");
  const String v = sz ? sz->GetAttribute(Attr) : String();
  if (v.size() >= 2 && v.substr(v.size() - 2) == u"pt") return 0;
  return TwipsValue(v) / 15;
}

}  // namespace

float PageSide(float Px, float A4) { return Px < 96 ? A4 : Px; }

int32_t TDOCXDocument::SectionPageWidth() { return PgSzPixels(*this, u"w:w"); }

int32_t TDOCXDocument::SectionPageHeight() { return PgSzPixels(*this, u"w:h"); }

void TDOCXDocument::DefaultParagraphCSS() {
  // All sources go into the one set from general to specific: these zero margins, the document
  // defaults, then the default styles in file order.
  FDefaultStyle.SetValue(u"margin-top", u"0");
  FDefaultStyle.SetValue(u"margin-bottom", u"0");
  if (THtXMLNode* styles = StylesRoot()) {
    TDOCXNode::ParseStyle(styles->NodebyName(u"w:docDefaults/w:pPrDefault/w:pPr"), FDefaultStyle, this, false);
    TDOCXNode::ParseStyle(styles->NodebyName(u"w:docDefaults/w:rPrDefault/w:rPr"), FDefaultStyle, this, false);
    if (styles->FNodes)
      for (THtNode* n : *styles->FNodes) {
        if (n->Tag() != u"w:style" || n->GetAttribute(u"w:default") != u"1") continue;
        const String type = n->GetAttribute(u"w:type");
        // A default table style is not merged here; StyleCSS records it in FDefaultTableStyle.
        if (type != u"paragraph" && type != u"character") continue;
        auto* st = static_cast<THtXMLNode*>(n);
        TDOCXNode::ParseStyle(st->NodebyName(u"w:pPr"), FDefaultStyle, this, false);
        TDOCXNode::ParseStyle(st->NodebyName(u"w:rPr"), FDefaultStyle, this, false);
      }
  }
  AddCSS(u".docpara {" + FDefaultStyle.AsString() + u"}\n");
}

void TDOCXDocument::BuildCSS() {
  AddCSS(u".pageheader {position: running(heading); font-size: 10px; left: 0%; width: 100%; }\r\n\n");
  AddCSS(u".pagefooter {position: running(footer);  font-size: 10px; left: 0%; width: 100%; }\r\n\n");
  AddCSS(u".pagenum:before {content:counter(page)}\n");
  // The two media rules are counterparts: print hides .docheader and .docfooter, screen hides the
  // running .pageheader and .pagefooter.
  AddCSS(u"@media print {.docheader, .docfooter {display: none} .bottomanchor {position:fixed!important;bottom:0px;}}\n");
  AddCSS(u"@media screen {.pageheader, .pagefooter {display: none} .bottomanchor {position:relative;} .docbody {background:white;padding:10pt 10pt}}\n");
  AddCSS(u".docbody a, .part a {color:inherit;text-decoration:inherit} td {position: relative}\n");
  // Set first, so that a missing section, w:pgSz or attribute leaves A4 in place.
  FPageWidth = kA4Width;
  FPageHeight = kA4Height;
  String margins;
  if (!FSections.empty()) {
    // Only the first section shapes the @page rule.
    THtXMLNode* s = FSections.front();
    if (THtXMLNode* mar = s->NodebyName(u"w:pgMar")) {
      struct {
        const char16_t* Attr;
        const char16_t* CSS;
        float* Side;
      } sides[] = {{u"w:left", u"margin-left:", &FPageMargins.Left},
                   {u"w:right", u"margin-right:", &FPageMargins.Right},
                   {u"w:top", u"margin-top:", &FPageMargins.Top},
                   {u"w:bottom", u"margin-bottom:", &FPageMargins.Bottom}};
      for (const auto& side : sides) {
        const String v = mar->GetAttribute(side.Attr);
        // An absent side keeps its member unchanged and adds no declaration.
        if (v.empty()) continue;
        *side.Side = float(TwipsValue(v)) / 15.0f;
        // The same value is kept in two units: 1440 is 96 pixels in FPageMargins and 72pt in the
        // rule.
        margins += side.CSS + TwipsToStr(v, 20, true) + u"pt;";
      }
      const String header = mar->GetAttribute(u"w:header");
      if (!header.empty()) FHeaderDistance = float(TwipsValue(header)) / 15.0f;
      const String footer = mar->GetAttribute(u"w:footer");
      if (!footer.empty()) FFooterDistance = float(TwipsValue(footer)) / 15.0f;
    }
    if (THtXMLNode* sz = s->NodebyName(u"w:pgSz")) {
      const String w = sz->GetAttribute(u"w:w");
      // The integer division drops fractions before the one-inch test: 12240 gives 816, while 1439
      // gives 95 and so falls back to A4.
      if (!w.empty()) FPageWidth = PageSide(float(TwipsValue(w) / 15), kA4Width);
      const String h = sz->GetAttribute(u"w:h");
      if (!h.empty()) FPageHeight = PageSide(float(TwipsValue(h) / 15), kA4Height);
    }
  }
  const String size = PageSizeCSS(float(int32_t(FPageWidth + 0.5f)), float(int32_t(FPageHeight + 0.5f)));
  // Without any margin from the file the fixed margins in the other branch apply.
  if (!margins.empty()) AddCSS(u" @page{size:" + size + u";" + margins + u"}\n");
  else AddCSS(u"@page{size:" + size + u";margin:10mm 3mm;}\n");
  // Must come before the style classes: .docpara and a single class have equal specificity, so the
  // later rule wins.
  DefaultParagraphCSS();
  if (THtXMLNode* styles = StylesRoot(); styles && styles->FNodes)
    for (THtNode* n : *styles->FNodes) StyleCSS(static_cast<THtXMLNode*>(n), false);
  // Read only after the loop, because StyleCSS sets FDefaultTableStyle when it meets that style.
  if (FDefaultTableStyle)
    if (THtXMLNode* mar = FDefaultTableStyle->NodebyName(u"w:tblPr/w:tblCellMar"))
      AddCSS(u".docbody td, .docbody th, .part td, .part th {" + CSSRuleText(CellMarginsCSS(mar)) + u"}\n");
  if (FMainPart)
    if (THtXMLNode* bg = FMainPart->NodebyName(u"w:background"))
      AddCSS(u"body{background:#" + ColorToHex(ParseColor(bg->GetAttribute(u"w:color"))) + u"}\n");
  // Element selectors rank below classes, so these sizes do not override the class rules written
  // earlier.
  AddCSS(u"body,table {font-size: 10pt;}ol,ul{padding:0px;margin:0px}\n");
  AddCSS(u".docpara{white-space:pre-wrap;tab-interval:48px;}\n");
  AddCSS(u"td,th{vertical-align:top}.sdt{display:inline}\n");
  AddCSS(u".shape {box-sizing:border-box}\n");
}

}  // namespace qv
