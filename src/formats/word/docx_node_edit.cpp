// Editing operations of the paragraph, run and drawing nodes: the HTML writer builds a document
// tree with them and writes only the run properties in which the HTML differs from what the run
// already has (its own or its style's).
#include <cmath>
#include <cstdint>

#include "css/css_computed_style.h"
#include "css/css_style_getters.h"
#include "formats/word/docx_document.h"
#include "formats/word/docx_paragraph.h"
#include "formats/word/docx_pictures.h"
#include "formats/word/docx_runs.h"
#include "markup/colour_values.h"
#include "office/office_exceptions.h"
#include "office/oo_relations.h"
#include "rtl/numbers.h"

namespace qv {

using rtl::IntToStr;
using rtl::StrToIntDef;

namespace {

// These strings are identifiers that readers of the format compare character by character, so they
// must stay exactly as they are.
const char16_t* const kDrawingMain = u"http://schemas.openxmlformats.org/drawingml/2006/main";
const char16_t* const kDrawingPicture = u"http://schemas.openxmlformats.org/drawingml/2006/picture";
const char16_t* const kImageRelation = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// The child tagged Tag, created through the node's tag map and made the first child when missing.
THtXMLNode* FirstChildProps(THtXMLNode* Node, const char16_t* Tag) {
  if (THtXMLNode* p = Node->NodebyName(Tag)) return p;
  THtXMLNode* p = Node->Add(Tag);
  // Add puts the new element last, but WordprocessingML wants the properties ahead of the content.
  // Extract takes the node out of the list without freeing it, so the same node can go back in at
  // index 0.
  Node->Extract(p);
  Node->InsertNode(0, p);
  return p;
}

// Pixels as EMU (9525 a pixel), rounded halves to even, in decimal.
String Emu(float Px) { return IntToStr(int64_t(std::nearbyint(double(Px) * 9525.0))); }

// The style's w:rPr of a DOCX node; null without a style or run properties there.
THtXMLNode* StyleRunProps(TDOCXNode* Node) {
  THtXMLNode* style = StyleNode(Node);
  return style ? style->NodebyName(u"w:rPr") : nullptr;
}

// A missing w:val counts as on, as in a bare w:b element. The value "none" is there for w:u, whose
// on state is a line style such as "single".
bool FlagValueOn(THtXMLNode* E) {
  const String v = E->GetAttribute(u"w:val");
  return v != u"0" && v != u"none" && v != u"false";
}

// The tolerance is a ten-thousandth of the smaller magnitude, but at least 0.0001. Sizes 10 and
// 10.0005 are equal (tolerance 0.001); 11 and 11.01 are not (0.0011).
bool SameSingle(float A, float B) {
  float e = std::fmin(std::fabs(A), std::fabs(B)) * 0.0001f;
  if (e < 0.0001f) e = 0.0001f;
  return std::fabs(A - B) <= e;
}

}  // namespace

// ---- Paragraph ----

THtXMLNode* TDOCXPNode::Props() { return FirstChildProps(this, u"w:pPr"); }

void TDOCXPNode::SetStyleName(const String& Value) { Props()->SetNode(u"w:pStyle/@w:val", Value); }

THtXMLNode* TDOCXPNode::AddSpan() {
  THtXMLNode* r = Add(u"w:r");
  // Created while the run is still empty, so it is the first child and Props later finds it in
  // place.
  r->Add(u"w:rPr");
  return r;
}

THtXMLNode* TDOCXPNode::AddLineBreak(bool Column) {
  THtXMLNode* br = Add(u"w:br");
  if (Column) br->SetAttr(u"w:type", u"column");
  return br;
}

// ---- Run ----

THtXMLNode* TDOCXRNode::Props() { return FirstChildProps(this, u"w:rPr"); }

void TDOCXRNode::SetStyleName(const String& Value) { Props()->GetCreateNode(u"w:rStyle")->SetAttr(u"w:val", Value); }

THtXMLNode* TDOCXRNode::AddLineBreak() { return Add(u"w:br"); }

// Climbs through all ancestors because a run may sit inside another element, such as a hyperlink,
// within its paragraph. It throws instead of returning null, so callers use the result unchecked.
THtXMLNode* TDOCXRNode::Para() {
  for (THtXMLNode* p = Parent(); p; p = p->Parent())
    if (p->Tag() == u"w:p") return p;
  throw EHtOfficeException(u"w:r element do not have w:p parent");
}

namespace {

// The property element Name of the run's own w:rPr, else of its style's w:rPr.
THtXMLNode* EffectiveProp(TDOCXRNode* Run, const char16_t* Name) {
  // An own property hides the style's even when it switches something off: w:b with "0" on the run
  // is what gets returned, not the style's bold. A w:rPr that lacks Name falls through to the
  // style.
  if (THtXMLNode* own = Run->NodebyName(u"w:rPr"))
    if (THtXMLNode* e = own->NodebyName(Name)) return e;
  if (THtXMLNode* st = StyleRunProps(Run)) return st->NodebyName(Name);
  return nullptr;
}

}  // namespace

// Gives 0 for no background. A w:highlight, own or from the style, is looked at before w:shd, so
// w:shd counts only when neither place has a highlight.
uint32_t TDOCXRNode::Highlight() {
  if (THtXMLNode* h = EffectiveProp(this, u"w:highlight")) {
    const String v = h->GetAttribute(u"w:val");
    if (v == u"auto" || v == u"none") return 0;
    return ParseColor(v);
  }
  if (THtXMLNode* s = EffectiveProp(this, u"w:shd")) return ParseColor(s->GetAttribute(u"w:fill"));
  return 0;
}

uint32_t TDOCXRNode::Color() {
  THtXMLNode* c = EffectiveProp(this, u"w:color");
  if (!c) return 0;
  const String v = c->GetAttribute(u"w:val");
  // "auto" is reported as opaque black, which keeps it apart from 0, the result for a run without
  // a colour.
  return v == u"auto" ? 0xFF000000u : ParseColor(v);
}

String TDOCXRNode::FontName() {
  // Rebuilds RunStyle on every call, so the answer includes properties changed since the last one.
  // The name comes back in its CSS form, not as the raw w:ascii text.
  ParseRunStyle(this);
  return RunStyle.GetValue(u"font-family");
}

float TDOCXRNode::FontSize() {
  // w:sz counts half points, so "21" is 10.5. Text that is no number gives 0. Without a size on
  // the run or its style the paragraph is asked, and then a run outside a w:p makes Para throw.
  if (THtXMLNode* sz = EffectiveProp(this, u"w:sz")) return float(StrToIntDef(sz->GetAttribute(u"w:val"), 0)) / 2;
  return ParaFontSize(Para());
}

// Looks at the paragraph's own w:pPr/w:rPr first, then at its style's w:rPr, and settles on 10
// points when neither has a w:sz.
float TDOCXRNode::ParaFontSize(THtXMLNode* P) {
  if (THtXMLNode* ppr = P->NodebyName(u"w:pPr"))
    if (THtXMLNode* rpr = ppr->NodebyName(u"w:rPr"))
      if (THtXMLNode* sz = rpr->NodebyName(u"w:sz")) return float(StrToIntDef(sz->GetAttribute(u"w:val"), 0)) / 2;
  if (TDOCXNode* dp = AsDOCXNode(P))
    if (THtXMLNode* st = StyleRunProps(dp))
      if (THtXMLNode* sz = st->NodebyName(u"w:sz")) return float(StrToIntDef(sz->GetAttribute(u"w:val"), 0)) / 2;
  return 10;
}

// Bit i stands for kNames[i]: bold is 1, italic 2, underline 4, strike 8. SetFontStyles lists its
// tags in the same order, and the two must stay in step.
uint8_t TDOCXRNode::FontStyles() {
  static const char16_t* const kNames[4] = {u"w:b", u"w:i", u"w:u", u"w:strike"};
  uint8_t r = 0;
  for (int i = 0; i < 4; ++i)
    if (THtXMLNode* e = EffectiveProp(this, kNames[i]))
      if (FlagValueOn(e)) r |= uint8_t(1u << i);
  return r;
}

void TDOCXRNode::SetHighlight(uint32_t C) { Props()->GetCreateNode(u"w:shd")->SetAttr(u"w:fill", ColorToHTML(C)); }

void TDOCXRNode::SetColor(uint32_t C) { Props()->GetCreateNode(u"w:color")->SetAttr(u"w:val", ColorToHTML(C)); }

void TDOCXRNode::SetFontName(const String& Name) { Props()->GetCreateNode(u"w:rFonts")->SetAttr(u"w:ascii", Name); }

void TDOCXRNode::SetFontSize(float Size) {
  // Stored in half points, with halves rounded to even: 10.5 becomes "21", and 11.25 becomes 22.5
  // and then "22".
  Props()->GetCreateNode(u"w:sz")->SetAttr(u"w:val", IntToStr(int64_t(std::nearbyint(double(Size) * 2))));
}

void TDOCXRNode::SetFontStyles(uint8_t Flags) {
  // Only bits that differ from the effective state are written. With Flags 3 on a run that is
  // already bold, the difference is 2 and just w:i is set. Returning on no difference comes before
  // Props, which would otherwise create an empty w:rPr.
  const uint8_t diff = uint8_t((Flags ^ FontStyles()) & 0x0F);
  if (!diff) return;
  THtXMLNode* props = Props();
  static const struct {
    const char16_t* Tag;
    const char16_t* On;
    const char16_t* Off;
  } kFlags[4] = {{u"w:b", u"1", u"0"}, {u"w:i", u"1", u"0"}, {u"w:u", u"single", u"none"}, {u"w:strike", u"1", u"0"}};
  // Switching off writes an explicit value instead of removing the element, because a missing
  // element would let the style's setting through again.
  for (int i = 0; i < 4; ++i)
    if (diff & (1u << i)) props->GetCreateNode(kFlags[i].Tag)->SetAttr(u"w:val", (Flags & (1u << i)) ? kFlags[i].On : kFlags[i].Off);
}

void TDOCXRNode::SetVerticalAlign(TVAlign Align) {
  const char16_t* tag = nullptr;
  const char16_t* val = nullptr;
  switch (Align) {
    case vaTop: tag = u"w:textAlignment", val = u"top"; break;
    case vaBottom: tag = u"w:textAlignment", val = u"bottom"; break;
    case vaMiddle: tag = u"w:textAlignment", val = u"center"; break;
    case vaSub: tag = u"w:vertAlign", val = u"subscript"; break;
    case vaSuper: tag = u"w:vertAlign", val = u"superscript"; break;
    // Leaves before Props is called, so an alignment without a counterpart here creates no empty
    // w:rPr.
    default: return;
  }
  Props()->GetCreateNode(tag)->SetAttr(u"w:val", val);
}

// The run should already be in its paragraph: the size comparison may need Para, which throws
// without a w:p above. Each value is compared with the effective one, so what the run's style
// already provides is not written again.
void TDOCXRNode::ApplyHTMLSpanStyle(TBaseElementStyle& Style) {
  const String family = Style.FontFamily();
  if (family != FontName()) SetFontName(family);
  // CSS pixels to points at 96 to the inch: 16 px is 12 pt.
  const float size = qv::FontSize(Style).Px() * 72 / 96;
  if (!SameSingle(size, FontSize())) SetFontSize(size);
  const uint32_t color = TextColor(Style);
  // A colour of 0 means the HTML sets none, and the run keeps what it has.
  if (color != 0 && color != Color()) SetColor(color);
  const uint32_t background = BackgroundColor(Style);
  if (background != 0 && background != Highlight()) SetHighlight(background);
  THtFontStyles ts = TextStyle(Style);
  uint8_t flags = 0;
  // Relies on the first four THtFontStyle values being bold, italic, underline and strike in that
  // order. Higher bits can make the comparison below fail, but SetFontStyles masks them out.
  for (int i = 0; i < 8; ++i)
    if (ts.Contains(THtFontStyle(i))) flags |= uint8_t(1u << i);
  if (flags != FontStyles()) SetFontStyles(flags);
  const TVAlign va = VerticalAlign(Style);
  if (va != vaBaseLine) SetVerticalAlign(va);
}

// ---- Drawing ----

int32_t TDOCXDrawingNode::FloatKind() {
  // Right is tested before left, and left before bottom; 0 means no float. AddPicture gives 1 and
  // 2 a square wrap and everything else top-and-bottom.
  if (FloatRight()) return 2;
  if (FloatLeft()) return 1;
  if (FloatBottom()) return 3;
  return 0;
}

// The placement must be settled beforehand, since IsInline and FloatKind choose the frame element
// and its wrapping here. The order of the calls is the order of the elements, which the DrawingML
// schema fixes. Without a document the XML is still built, but no part or relation is stored.
THtXMLNode* TDOCXDrawingNode::AddPicture(const String& Name, const TBytes& Data, const rtl::TRectF& Rect) {
  TDOCXDocument* doc = Document();
  TOORelations* rels = doc ? doc->Relations() : nullptr;
  const String relId = rels ? rels->GenRelID() : String(u"rId1");
  // Drops the three letters of "rId": "rId7" gives "7", which serves as the id of both the frame
  // and the picture.
  const String num = relId.substr(3);
  const bool inl = IsInline();
  THtXMLNode* a = GetCreateNode(inl ? u"wp:inline" : u"wp:anchor");
  for (const char16_t* d : {u"distL", u"distR", u"distB", u"distT"}) a->SetAttr(d, u"0");
  // A picture 200 pixels wide gets cx "1905000". The same two strings are used for the frame's
  // extent and the shape's size, so they cannot differ.
  const String cx = Emu(Rect.Right - Rect.Left), cy = Emu(Rect.Bottom - Rect.Top);
  THtXMLNode* extent = a->GetCreateNode(u"wp:extent");
  extent->SetAttr(u"cx", cx);
  extent->SetAttr(u"cy", cy);
  THtXMLNode* effect = a->GetCreateNode(u"wp:effectExtent");
  for (const char16_t* d : {u"r", u"b", u"t", u"l"}) effect->SetAttr(d, u"0");
  if (!inl) {
    const int32_t kind = FloatKind();
    a->GetCreateNode(kind == 1 || kind == 2 ? u"wp:wrapSquare" : u"wp:wrapTopAndBottom");
  }
  THtXMLNode* docPr = a->GetCreateNode(u"wp:docPr");
  docPr->SetAttr(u"id", num);
  docPr->SetAttr(u"name", Name);
  THtXMLNode* locks = a->Add(u"wp:cNvGraphicFramePr")->Add(u"a:graphicFrameLocks");
  locks->SetAttr(u"noChangeAspect", u"1");
  locks->SetAttr(u"xmlns:a", kDrawingMain);
  THtXMLNode* graphic = a->Add(u"a:graphic");
  graphic->SetAttr(u"xmlns:a", kDrawingMain);
  THtXMLNode* data = graphic->Add(u"a:graphicData");
  data->SetAttr(u"uri", kDrawingPicture);
  THtXMLNode* pic = data->Add(u"pic:pic");
  pic->SetAttr(u"xmlns:pic", kDrawingPicture);
  if (doc) {
    THtFileCatalogItem* item = doc->RegisterPart(u"word/media/" + Name, nullptr, true);
    item->Data = Data;
    doc->EnsureContentType(Name);
  }
  // The target is relative to the folder of the main part, so it lacks the "word/" with which the
  // part itself is registered. It carries the same relId as the a:blip below, which is how the
  // picture finds its data.
  if (rels) rels->AddRelation(kImageRelation, u"media/" + Name, relId);
  THtXMLNode* nv = pic->Add(u"pic:nvPicPr");
  THtXMLNode* cNvPr = nv->Add(u"pic:cNvPr");
  cNvPr->SetAttr(u"id", num);
  cNvPr->SetAttr(u"name", Name);
  nv->Add(u"pic:cNvPicPr");
  THtXMLNode* fill = pic->Add(u"pic:blipFill");
  fill->Add(u"a:blip")->SetAttr(u"r:embed", relId);
  fill->Add(u"a:srcRect");
  fill->Add(u"a:stretch/a:fillRect");
  THtXMLNode* sp = pic->Add(u"pic:spPr");
  THtXMLNode* xfrm = sp->Add(u"a:xfrm");
  THtXMLNode* off = xfrm->Add(u"a:off");
  off->SetAttr(u"x", Emu(Rect.Left));
  off->SetAttr(u"y", Emu(Rect.Top));
  THtXMLNode* ext = xfrm->Add(u"a:ext");
  ext->SetAttr(u"cx", cx);
  ext->SetAttr(u"cy", cy);
  THtXMLNode* geom = sp->Add(u"a:prstGeom");
  geom->SetAttr(u"prst", u"rect");
  geom->Add(u"a:avLst");
  // Null for an inline picture, which takes no relative size. These elements follow a:graphic in
  // an anchor, hence their place at the end.
  if (THtXMLNode* anchor = NodebyName(u"wp:anchor")) {
    anchor->GetCreateNode(u"wp14:sizeRelH")->SetAttr(u"relativeFrom", u"page");
    anchor->SetNode(u"wp14:sizeRelH/wp14:pctWidth", u"0");
    anchor->GetCreateNode(u"wp14:sizeRelV")->SetAttr(u"relativeFrom", u"page");
    anchor->SetNode(u"wp14:sizeRelV/wp14:pctHeight", u"0");
  }
  return pic;
}

}  // namespace qv
