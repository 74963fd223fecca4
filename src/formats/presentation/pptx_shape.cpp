// TPPTXShape: the presentation's answers to the shape renderer. Nodes a slide shape lacks come
// from the layout or master placeholder it inherits from; run and paragraph properties are
// gathered from the presentation's default text style, the master's text styles and the
// placeholder's list style at the paragraph's own list level.
#include <algorithm>

#include "fonts/pdf_encodings.h"
#include "formats/presentation/pptx_document.h"
#include "markup/attributes.h"
#include "markup/html_tree_builder.h"
#include "office/symbol_font_map.h"
#include "rtl/numbers.h"
#include "canvas/cmap.h"

namespace qv {

namespace {

// Placeholders above a shape: its layout's and its master's; longer chains are damaged.
constexpr int32_t MaxPlaceholderChain = 8;
// DrawingML list levels.
constexpr int32_t MaxListLevel = 9;

// Font names can put quotation marks into a style, which would end the attribute early if they
// were not escaped.
String StyleText(const TCSSStyleSet& S) { return EscapeXMLAttributeValue(S.AsString()); }

bool IsTrue(const String& V) { return V == u"1" || V == u"true"; }

// The non-visual properties element of a shape (p:nvSpPr, p:nvPicPr, p:nvGrpSpPr ...).
THtXMLNode* NonVisual(const THtXMLNode* Node, const String& Prefix) {
  // Matching the start and the end of the tag lets one search serve every kind of shape: with
  // prefix "p:", p:nvSpPr, p:nvPicPr and p:nvCxnSpPr all fit. The first match is kept.
  THtXMLNode* found = nullptr;
  ForEachChildElement(Node, [&](THtXMLNode* c) {
    const String& t = c->Tag();
    if (!found && t.starts_with(Prefix + u"nv") && t.ends_with(u"Pr")) found = c;
  });
  return found;
}

}  // namespace

TPPTXShape::TPPTXShape(TPPTXSlide* AOwner) { Owner = AOwner; }

// The cast holds because the constructor accepts only a TPPTXSlide as owner.
TPPTXSlide* TPPTXShape::Part() const { return static_cast<TPPTXSlide*>(Owner); }

String TPPTXShape::NamespacePrefix() { return Part()->Prefix; }

TOODocument* TPPTXShape::Document() { return Part()->FDocument; }

String TPPTXShape::ColorfromNode(THtXMLNode* ColorNode, const String& PlaceholderColor, bool SkipReferences,
                                 bool Gradient) {
  return Part()->ResolveColor(ColorNode, PlaceholderColor, false, Gradient);
}

// The nearest shape that has the node supplies all of it; nothing is merged with the nodes further
// up. The step limit also ends a chain that loops.
THtXMLNode* TPPTXShape::FindNode(const String& Path, TOORelations** Relations) {
  const TPPTXShape* s = this;
  for (int32_t n = 0; s && n < MaxPlaceholderChain; s = static_cast<const TPPTXShape*>(s->Placeholder), ++n)
    if (THtXMLNode* found = s->NodebyName(Path)) {
      // Relation ids mean something only within one part, so a node found in the layout must be
      // resolved with the layout's relations. When nothing is found the caller's pointer is left
      // as it was.
      if (Relations) *Relations = s->Part()->Relations.get();
      return found;
    }
  return nullptr;
}

// Looks under nvSpPr only, so the answer is false for pictures, connectors and groups.
// TPPTXSlide::AsHTML uses it to choose the master shapes to draw.
bool TPPTXShape::IsUserDrawn() const {
  const String p = Part()->Prefix;
  const THtXMLNode* nv = Node ? Node->NodebyName(p + u"nvSpPr/" + p + u"nvPr") : nullptr;
  return nv && IsTrue(nv->GetAttribute(u"userDrawn"));
}

bool TPPTXShape::HasCustomGeometry() const {
  return Node && static_cast<THtNode*>(Node)->FindNode(u"a:custGeom") != nullptr;
}

bool TPPTXShape::IsHidden() const {
  const String p = Part()->Prefix;
  const THtXMLNode* nv = NonVisual(Node, p);
  const THtXMLNode* c = nv ? nv->NodebyName(p + u"cNvPr") : nullptr;
  return c && IsTrue(c->GetAttribute(u"hidden"));
}

String TPPTXShape::PlainText() const {
  String r;
  ForEachChildElement(Node ? Node->NodebyName(Part()->Prefix + u"txBody") : nullptr, [&](THtXMLNode* p) {
    if (p->Tag() == u"a:p") r += p->TextContent() + u" ";
  });
  return rtl::Trim(r);
}

// Looks at no more than two placeholders, which covers a slide shape over its layout's and its
// master's.
String TPPTXShape::InheritedType() const {
  if (!PlaceholderType.empty()) return PlaceholderType;
  const auto* p = static_cast<const TPPTXShape*>(Placeholder);
  if (!p) return String();
  if (!p->PlaceholderType.empty()) return p->PlaceholderType;
  const auto* pp = static_cast<const TPPTXShape*>(p->Placeholder);
  return pp ? pp->PlaceholderType : String();
}

String TPPTXShape::LevelName() const { return u"a:lvl" + rtl::IntToStr(FLevel) + u"pPr"; }

// The reference element itself is handed on. ResolveColor gives only a:fillRef and a:lnRef a theme
// look-up, so for a:fontRef it reads the colour child directly.
String TPPTXShape::FontRefColor() {
  THtXMLNode* ref = NodebyName(Part()->Prefix + u"style/a:fontRef");
  return ref ? Part()->ResolveColor(ref, String(), false, false) : String();
}

void TPPTXSlide::ApplyTextStyles(TCSSStyleSet& Style, TPPTXShape* Shape, const String& PathTail) {
  // The element name is built from the type, "title" giving p:titleStyle and "body" p:bodyStyle,
  // so without a type there is nothing to look for.
  if (Shape->PlaceholderType.empty()) return;
  TPPTXSlide* chain[8];
  int32_t n = 0;
  // Collected from this part upwards and then walked backwards. For a slide, chain holds slide,
  // layout, master; n becomes 3 and the loop visits 2, 1, 0, so the part nearest the shape writes
  // last and wins.
  for (TPPTXSlide* p = this; p && n < 8; p = p->Parent) chain[n++] = p;
  while (n-- > 0) {
    TPPTXSlide* p = chain[n];
    if (THtXMLNode* props = p->Node ? p->Node->NodebyName(p->Prefix + u"txStyles/" + p->Prefix +
                                                           Shape->PlaceholderType + u"Style/" + PathTail)
                                    : nullptr)
      Shape->RunStyle(Style, props);
  }
}

// Sources are applied from the most general to the most specific, each writing over the one
// before: presentation default, text styles by type, the master's title, body or other style, the
// placeholder's list style and the font reference colour. Reordering them changes which value
// wins.
void TPPTXShape::DefaultRunStyle(TCSSStyleSet& Style) {
  TPPTXSlide* part = Part();
  TPPTXDocument* doc = part->FDocument;
  const String level = LevelName();
  if (doc->FMainPart) RunStyle(Style, doc->FMainPart->NodebyName(u"p:defaultTextStyle/" + level + u"/a:defRPr"));
  part->ApplyTextStyles(Style, this, level + u"/a:defRPr");
  if (TPPTXSlide* master = part->Master(); master && master->Node) {
    // The inherited type is used, so a shape that names no type still gets the master style of its
    // placeholder. Any named type that is not a title takes the body style.
    const String type = InheritedType();
    const char16_t* list = type == u"ctrTitle" || type == u"title" ? u"p:txStyles/p:titleStyle/"
                           : !type.empty()                         ? u"p:txStyles/p:bodyStyle/"
                                                                   : u"p:txStyles/p:otherStyle/";
    RunStyle(Style, master->Node->NodebyName(list + level + u"/a:defRPr"));
  }
  if (auto* ph = static_cast<TPPTXShape*>(Placeholder)) {
    const String path = u"p:txBody/a:lstStyle/" + level + u"/a:defRPr";
    THtXMLNode* props = ph->NodebyName(path);
    // The second placeholder is asked only when the nearer one lacks this level; the two are not
    // combined.
    if (!props && ph->Placeholder) props = ph->Placeholder->NodebyName(path);
    RunStyle(Style, props);
  }
  const String color = FontRefColor();
  if (!color.empty()) Style.SetValue(u"color", color);
}

String TPPTXShape::ParagraphAsHTML(THtXMLNode* A, TOORelations* Relations, int32_t Number, const TCSSStyleSet* Extra) {
  TPPTXSlide* part = Part();
  TPPTXDocument* doc = part->FDocument;
  THtXMLNode* pPr = A->NodebyName(u"a:pPr");
  // The file counts levels from 0 and the style names from 1: lvl="2" gives 3 and a:lvl3pPr. A
  // missing or unreadable value gives 1, and 12 is held at 9. This must come before LevelName and
  // DefaultRunStyle, which both read FLevel.
  FLevel = std::clamp(rtl::StrToIntDef(pPr ? pPr->GetAttribute(u"lvl") : String(), 0), 0, MaxListLevel - 1) + 1;
  const String level = LevelName();

  TCSSStyleSet R;
  if (doc->FMainPart) ParagraphStyle(R, doc->FMainPart->NodebyName(u"p:defaultTextStyle/" + level));
  if (TPPTXSlide* master = part->Master(); master && master->Node) {
    if (PlaceholderType == u"ctrTitle" || PlaceholderType == u"title" || PlaceholderType == u"subTitle")
      ParagraphStyle(R, master->Node->NodebyName(u"p:txStyles/p:titleStyle/" + level));
    else if (PlaceholderType == u"body")
      ParagraphStyle(R, master->Node->NodebyName(u"p:txStyles/p:bodyStyle/" + level));
  }
  if (Placeholder) ParagraphStyle(R, Placeholder->NodebyName(u"p:txBody/a:lstStyle/" + level));
  // Applied last, so the paragraph's own properties win over the presentation, master and
  // placeholder levels.
  ParagraphStyle(R, pPr);

  String bullet;
  const bool hasBullet = ParagraphBullet(pPr, Number, bullet);

  TCSSStyleSet S;
  DefaultRunStyle(S);
  // Puts the default run size on the paragraph's div; the bullet also falls back to it when no run
  // reports a size.
  R.SetValue(u"font-size", S.GetValue(u"font-size"));
  String result = u"<div style=\"" + StyleText(R) + u"\">";
  String body, firstSize;
  ForEachChildElement(A, [&](THtXMLNode* c) {
    const String& tag = c->Tag();
    String size;
    if (tag == u"a:r" || tag == u"a:fld") {
      body += RunsAsHTML(c, Relations, &S, Extra, size);
    } else if (tag == u"a:br") {
      body += u"<br>";
    } else if (tag == u"a:endParaRPr") {
      // S is altered here for the end-of-paragraph mark. DrawingML places a:endParaRPr last in the
      // paragraph, so no later run sees the change.
      if (Extra) S.Assign(*Extra);
      RunStyle(S, c);
      body += RunsAsHTML(c, Relations, &S, Extra, size);
    }
    // Keeps the first size that a run reports, for the bullet to match.
    if (firstSize.empty()) firstSize = size;
  });
  body += u" ";

  if (hasBullet) {
    TCSSStyleSet B;
    // Built afresh instead of copied from S, which the end-of-paragraph properties may have
    // changed.
    DefaultRunStyle(B);
    B.SetValue(u"font-size", firstSize.empty() ? R.GetValue(u"font-size") : firstSize);
    String text = EscapeHTMLText(bullet);
    if (THtXMLNode* font = pPr->NodebyName(u"a:buFont")) {
      const String face = font->GetAttribute(u"typeface");
      const String family = face.empty() ? String() : doc->ThemeFont(face);
      if (!face.empty()) B.SetValue(u"font-family", DrawingCSSString(family));
      // Charset 2 marks a symbol font, whose characters are positions in that font. They are
      // translated to Unicode and written as numeric references in place of the escaped text, and
      // the family becomes Arial because the codes no longer belong to the symbol font.
      if (font->GetAttribute(u"charset") == u"2") {
        text.clear();
        for (Char c : bullet) {
          const uint32_t code = family == u"Wingdings" ? WingdingsMap().Decode(c) : uint32_t(SymboltoUnicode(c));
          text += u"&#" + rtl::IntToStr(int64_t(code)) + u";";
        }
        B.SetValue(u"font-family", u"Arial");
      }
    }
    result += u"<span style=\"" + StyleText(B) + u"\">" + text + u"</span>";
  }
  // Back to the first level, so a call to DefaultRunStyle outside a paragraph does not use the
  // level of the last one written.
  FLevel = 1;
  return result + body + u"</div>";
}

String TPPTXShape::PictureAsHTML(THtXMLNode* Blip, TOORelations* Relations, int32_t Width, int32_t Height, bool) {
  return Part()->PictureAsHTML(Blip, Relations, Width, Height, String());
}

}  // namespace qv
