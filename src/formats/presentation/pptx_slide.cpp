// One part of a presentation as HTML: its shape tree, placeholder look-up, the slide box with the
// master, layout and own backgrounds, master decorations, layout shapes and the slide's shapes,
// groups in child coordinates, and colours resolved through the master's colour map and theme.
#include <algorithm>
#include <cmath>

#include "formats/presentation/pptx_document.h"
#include "canvas/document_converter.h"
#include "foundation/checksums.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "office/metafile/metafile_image.h"
#include "office/drawing/shape_renderer.h"
#include "office/office_conversions.h"
#include "office/theme_colors.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// One shape's box. A shape whose geometry cannot be drawn (a formula that is not known, a text
// that does not read back) is left out and the rest of the deck is drawn; running out of memory
// still ends the conversion.
String DrawnShape(TPPTXShape* Shape, bool Own, TOORelations* Relations, int32_t& Counter) {
  // The handler for exhausted memory must stand before the general one, or that error could be
  // swallowed along with the drawing errors. Counter is the document's own, passed by reference,
  // so numbering continues across shapes and slides.
  try {
    return ShapeToHTML(Shape, Own, Relations, Counter, false, 0, 0);
  } catch (const rtl::EOutOfMemory&) {
    throw;
  } catch (const rtl::Exception&) {
    return String();
  }
}

// Parts above a part: slide, layout, master; anything longer is a damaged chain.
constexpr int32_t MaxPartChain = 8;

// An integer attribute within the 32-bit range; 0 when absent or not an integer.
int32_t IntAttr(const THtXMLNode* N, const char16_t* Name) {
  int64_t v;
  if (!N || !rtl::TryStrToInt64(N->GetAttribute(Name), v)) return 0;
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

bool IsTrue(const String& V) { return V == u"1" || V == u"true"; }

// The entry at Index (1-based) of a theme list; null beyond it.
THtXMLNode* ThemeStyle(const THtXMLNode* Theme, const char16_t* List, int32_t Index) {
  THtXMLNode* list = Theme ? Theme->NodebyName(List) : nullptr;
  THtXMLNode* found = nullptr;
  int32_t n = 0;
  ForEachChildElement(list, [&](THtXMLNode* c) {
    // Counting starts at 1, so index 3 picks the third element, while 0 or an index past the end
    // leaves the result null.
    if (++n == Index) found = c;
  });
  return found;
}

// A fill style selected by a style reference index: 1..999 the fill list, 1001.. the background list.
THtXMLNode* FillStyle(const THtXMLNode* Theme, int32_t Index) {
  // Indexes 0 and 1000 select no fill. Otherwise 2 is the second entry of the fill list, and 1003
  // is the third entry of the background list.
  if (Index <= 0 || Index == 1000) return nullptr;
  if (Index > 1000) return ThemeStyle(Theme, u"a:themeElements/a:fmtScheme/a:bgFillStyleLst", Index - 1000);
  return ThemeStyle(Theme, u"a:themeElements/a:fmtScheme/a:fillStyleLst", Index);
}

String ColorDiv(const String& Background) {
  return u"<div style=\"position: absolute; width: 100%; height: 100%; background: " +
         EscapeXMLAttributeValue(Background) + u"\"></div>";
}

// The gradient routines of the shape renderer, with each stop resolved in a part under a
// placeholder colour.
class TGradientShape : public TMSOShape {
 public:
  // Adapts a part to the renderer's gradient code, which wants a shape. It is created on the stack
  // for a single call and owns neither the part nor any node.
  TGradientShape(TPPTXSlide* APart, const String& APlaceholder) : FPart(APart), FPlaceholder(APlaceholder) {}
  String NamespacePrefix() override { return FPart->Prefix; }
  String PictureAsHTML(THtXMLNode*, TOORelations*, int32_t, int32_t, bool) override { return String(); }
  String ColorfromNode(THtXMLNode* N, const String&, bool, bool) override {
    // The colour held by the adapter replaces the one the renderer passes, so theme stops written
    // as phClr take the colour of the reference that selected the gradient.
    return FPart->ResolveColor(N, FPlaceholder, false, false);
  }
  TOODocument* Document() override { return static_cast<TPPTXDocument*>(FPart->Document()); }

 private:
  TPPTXSlide* FPart;
  String FPlaceholder;
};

}  // namespace

TPPTXSlide::TPPTXSlide(TPPTXDocument* ADocument, const String& APrefix) : Prefix(APrefix), FDocument(ADocument) {
  // The size is copied once, so the document's slide size must be known before any part is
  // created.
  Width = float(ADocument->SlideWidth);
  Height = float(ADocument->SlideHeight);
  FPageWidth = Width;
  FPageHeight = Height;
}

TPPTXSlide::~TPPTXSlide() = default;

THtOfficeDocument* TPPTXSlide::Document() { return FDocument; }

bool TPPTXSlide::GetDrawGraphics() { return FDocument->GetDrawGraphics(); }

// The topmost part above this one: the master for a slide or a layout, null for a master itself.
// If a layout has no parent, its slides get the layout here, which is why AsHTML compares Parent
// with the result before treating it as a layout.
TPPTXSlide* TPPTXSlide::Master() const {
  TPPTXSlide* m = nullptr;
  int32_t n = 0;
  for (TPPTXSlide* p = Parent; p && n < MaxPartChain; p = p->Parent, ++n) m = p;
  return m;
}

const THtXMLNode* TPPTXSlide::ThemeNode() const {
  const TPPTXSlide* m = Master();
  // A master has no part above it, so it uses its own theme when it has one.
  if (!m && Theme) m = this;
  if (m && m->Theme) return m->Theme.get();
  return FDocument->FThemePart.get();
}

// Follows the same choice as ThemeNode. The two must stay in step, because a picture id inside a
// theme fill resolves only in the relations of that same theme.
TOORelations* TPPTXSlide::ThemeRels() const {
  const TPPTXSlide* m = Master();
  if (!m && Theme) m = this;
  if (m && m->Theme) return m->ThemeRelations.get();
  return FDocument->FThemeRelations.get();
}

bool TPPTXSlide::FindRelation(const String& Text, THtXMLNode*& Relation) const {
  Relation = nullptr;
  ForEachChildElement(Relations.get(), [&](THtXMLNode* r) {
    // Matches any part of the relation type, so callers can give its short closing word instead of
    // the full type. The first match is returned, and Relation is null when there is none.
    if (!Relation && r->GetAttribute(u"Type").find(Text) != String::npos) Relation = r;
  });
  return Relation != nullptr;
}

// ---- The shape tree ----

void TPPTXSlide::ReadShapes() {
  // Parent must be set and its shapes already read, since placeholders are linked during this
  // pass. Each call appends to Shapes, so it is meant to run once for a part.
  if (!Node) return;
  THtXMLNode* tree = Node->NodebyName(Prefix + u"cSld/" + Prefix + u"spTree");
  // Slides, layouts and masters keep the tree under cSld; a diagram drawing has it directly under
  // its root.
  if (!tree) tree = Node->NodebyName(Prefix + u"spTree");
  ForEachChildElement(tree, [&](THtXMLNode* c) {
    // Every child gets a record, even those that are no shapes, such as the tree's own properties.
    // They do no harm because ShapeAsHTML returns nothing for tags it does not know.
    Shapes.push_back(std::make_unique<TPPTXShape>(this));
    ReadShape(Shapes.back().get(), c, 0);
  });
}

void TPPTXSlide::ReadShape(TPPTXShape* Shape, THtXMLNode* N, int32_t Depth) {
  Shape->Node = N;
  if (N->Tag() == u"mc:AlternateContent") {
    // The first shape of the choice, else of the fallback.
    for (const char16_t* branch : {u"mc:Choice", u"mc:Fallback"}) {
      // Only elements that can be drawn are accepted. If neither branch has one, Node stays the
      // mc:AlternateContent element, and ShapeAsHTML writes nothing for it.
      THtXMLNode* found = nullptr;
      ForEachChildElement(N->NodebyName(branch), [&](THtXMLNode* c) {
        if (found) return;
        const String& t = c->Tag();
        if (t == Prefix + u"sp" || t == Prefix + u"grpSp" || t == Prefix + u"pic" || t == Prefix + u"cxnSp" ||
            t == Prefix + u"graphicFrame")
          found = c;
      });
      if (found) {
        Shape->Node = found;
        break;
      }
    }
  }
  THtXMLNode* node = Shape->Node;
  THtXMLNode* ph = nullptr;
  if (node->Tag() == Prefix + u"sp")
    ph = node->NodebyName(Prefix + u"nvSpPr/" + Prefix + u"nvPr/" + Prefix + u"ph");
  else if (node->Tag() == Prefix + u"pic")
    ph = node->NodebyName(Prefix + u"nvPicPr/" + Prefix + u"nvPr/" + Prefix + u"ph");
  if (ph) {
    Shape->PlaceholderType = ph->GetAttribute(u"type");
    Shape->PlaceholderIndex = ph->GetAttribute(u"idx");
  }
  const String type = Shape->PlaceholderType, index = Shape->PlaceholderIndex;
  // The search goes from near to far: the parent, then the topmost part when that is a different
  // one, and last a plain title in the parent for a centred title. A slide's ctrTitle over a
  // layout that has only a title thus still inherits from it, unless the master offers a ctrTitle.
  if (Parent && (!type.empty() || !index.empty())) {
    TPPTXShape* found = Parent->FindPlaceholder(type, index);
    TPPTXSlide* master = Master();
    if (!found && master && master != Parent) found = master->FindPlaceholder(type, index);
    if (!found && type == u"ctrTitle") found = Parent->FindPlaceholder(u"title", index);
    Shape->Placeholder = found;
    // A shape that gives only an index learns its type here. With idx="1" matching a layout
    // placeholder of type "body", the shape becomes "body" too and gets the body text styles.
    if (type.empty() && found) Shape->PlaceholderType = found->PlaceholderType;
  }
  // Children below the depth limit are not read, which bounds the recursion on deeply nested
  // input. GroupAsHTML stops at the same limit.
  if (node->Tag() == Prefix + u"grpSp" && Depth < TMSOShape::MaxGroupDepth)
    ForEachChildElement(node, [&](THtXMLNode* c) {
      auto child = std::make_unique<TPPTXShape>(this);
      child->Parent = Shape;
      // The plain pointer is taken before the move; the shape itself stays where it is when its
      // owner goes into Children.
      TPPTXShape* s = child.get();
      Shape->Children.push_back(std::move(child));
      ReadShape(s, c, Depth + 1);
    });
}

TPPTXShape* TPPTXSlide::FindPlaceholder(const String& Type, const String& Index) const {
  if (Type.empty() && Index.empty()) return nullptr;
  // An empty type or index matches anything, so one of them alone is enough to find a placeholder.
  auto Matches = [&](const TPPTXShape* s) {
    return (s->PlaceholderType == Type || Type.empty()) && (Index.empty() || s->PlaceholderIndex == Index);
  };
  for (const auto& s : Shapes) {
    if (Matches(s.get())) return s.get();
    // Looks one level into groups; placeholders nested deeper are not considered.
    for (const auto& c : s->Children)
      if (Matches(static_cast<TPPTXShape*>(c.get()))) return static_cast<TPPTXShape*>(c.get());
  }
  // Second try by type alone, for numbering that differs between parts: a body with idx 10 still
  // finds a body with idx 1 when no shape matches both values.
  for (const auto& s : Shapes)
    if (s->PlaceholderType == Type) return s.get();
  return nullptr;
}

String TPPTXSlide::Title() const {
  // The title or centred title names the slide; any other title-like placeholder (a subtitle)
  // only when the slide has neither.
  const TPPTXShape* other = nullptr;
  for (const auto& s : Shapes) {
    const String t = rtl::AsciiLowerCase(s->PlaceholderType);
    // Ends the search even if the title has no text, so a subtitle does not stand in for an empty
    // title.
    if (t == u"title" || t == u"ctrtitle") return s->PlainText();
    if (!other && t.find(u"title") != String::npos) other = s.get();
  }
  return other ? other->PlainText() : String();
}

// ---- The slide ----

String TPPTXSlide::AsHTML() {
  // A missing attribute means shown; only "0" or "false" hides the parts above.
  const String show = Node ? Node->GetAttribute(u"showMasterSp") : String();
  const bool masterShown = show != u"0" && show != u"false";
  TPPTXSlide* master = Master();
  // False when the parent is itself the topmost part, so its background and shapes are not drawn
  // once as master and again as layout.
  const bool layout = Parent && Parent != master;
  const String index = rtl::IntToStr(Index);
  String r = u"<div class=\"slide part\" style=\"position: relative; overflow: hidden; width: " +
             rtl::IntToStr(FDocument->SlideWidth) + u"px; height: " + rtl::IntToStr(FDocument->SlideHeight) +
             u"px;\" id=\"slide" + index + u"\" _toc_id=\"slide" + index + u"\">\n";
  // The boxes are absolutely placed, so later output covers earlier output. All backgrounds come
  // first, from the master down to the slide, then master shapes, layout shapes and finally the
  // slide's own shapes.
  if (master && masterShown) r += master->BackgroundAsHTML();
  if (layout) r += Parent->BackgroundAsHTML();
  r += BackgroundAsHTML();
  if (master && masterShown)
    for (const auto& s : master->Shapes)
      if (s->IsUserDrawn() || s->HasCustomGeometry() || (s->Node && s->Node->Tag() == master->Prefix + u"pic"))
        r += master->ShapeAsHTML(s.get(), false);
  if (layout && masterShown)
    for (const auto& s : Parent->Shapes) r += Parent->ShapeAsHTML(s.get(), false);
  for (const auto& s : Shapes) r += ShapeAsHTML(s.get(), true);
  return r + u"</div>\n";
}

// Shape must belong to this part, since its tag is compared with this part's Prefix and its ids
// are resolved in this part's Relations. Unknown tags give an empty string, including the tree's
// property elements.
String TPPTXSlide::ShapeAsHTML(TPPTXShape* Shape, bool Own, int32_t Depth) {
  if (!Shape->Node || Shape->IsHidden()) return String();
  const String& tag = Shape->Node->Tag();
  if (tag == Prefix + u"sp" || tag == Prefix + u"pic" || tag == Prefix + u"cxnSp")
    return DrawnShape(Shape, Own, Relations.get(), FDocument->FSVGCounter);
  if (tag == Prefix + u"grpSp") return GroupAsHTML(Shape, Depth);
  if (tag == Prefix + u"graphicFrame") return GraphicFrameAsHTML(Shape);
  return String();
}

String TPPTXSlide::GroupAsHTML(TPPTXShape* Shape, int32_t Depth) {
  // Repeats the limit of ReadShape, so the recursion is bounded here as well.
  if (Depth >= TMSOShape::MaxGroupDepth) return String();
  Shape->IsGroup = true;
  bool flipH = false, flipV = false;
  int32_t rot = 0;
  if (THtXMLNode* xfrm = Shape->FindNode(Prefix + u"grpSpPr/a:xfrm")) {
    const THtXMLNode* off = xfrm->NodebyName(u"a:off");
    const THtXMLNode* ext = xfrm->NodebyName(u"a:ext");
    const THtXMLNode* chOff = xfrm->NodebyName(u"a:chOff");
    const THtXMLNode* chExt = xfrm->NodebyName(u"a:chExt");
    // Edges as sums in 64 bits, clamped to the 32-bit range.
    auto Edge = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const int32_t x = IntAttr(off, u"x"), y = IntAttr(off, u"y");
    Shape->Bounds = TRect(x, y, Edge(int64_t(x) + std::max(0, IntAttr(ext, u"cx"))),
                          Edge(int64_t(y) + std::max(0, IntAttr(ext, u"cy"))));
    // The child rectangle is the coordinate space in which the group's children give their
    // positions. It has to be stored before the children are drawn below.
    const int32_t cx = IntAttr(chOff, u"x"), cy = IntAttr(chOff, u"y");
    Shape->ChildBounds = TRect(cx, cy, Edge(int64_t(cx) + std::max(0, IntAttr(chExt, u"cx"))),
                               Edge(int64_t(cy) + std::max(0, IntAttr(chExt, u"cy"))));
    flipH = IsTrue(xfrm->GetAttribute(u"flipH"));
    flipV = IsTrue(xfrm->GetAttribute(u"flipV"));
    rot = IntAttr(xfrm, u"rot");
  }
  // The box is still in EMU at this point; Px converts its edges afterwards.
  const TRectF box = TMSOShape::MapToGroup(
      Shape, TRectF(float(Shape->Bounds.Left), float(Shape->Bounds.Top), float(Shape->Bounds.Right),
                    float(Shape->Bounds.Bottom)));
  // There are 9525 EMU to a pixel at 96 dpi, so 952500 gives 100. Clamping before rounding keeps
  // extreme values within what llround can return.
  auto Px = [](double emu) { return int64_t(std::llround(std::clamp(emu / 9525.0, -1e9, 1e9))); };
  // Width and height are written as differences of rounded edges, which keeps the right edge on
  // its own rounded pixel: edges at 10.4 and 20.6 become 10 and 21, a width of 11, where rounding
  // the width alone would give 10.
  const int64_t left = Px(box.Left), top = Px(box.Top);
  String r = u"<div class=\"groupshape\" style=\"position: absolute; left: " + rtl::IntToStr(left) + u"px; top:" +
             rtl::IntToStr(top) + u"px;width:" + rtl::IntToStr(Px(box.Right) - left) + u"px;height:" +
             rtl::IntToStr(Px(box.Bottom) - top) + u"px;";
  // The transform sits on the group's div, so it carries all the children with it. Rotation is
  // stored in 60000ths of a degree, and the integer division gives whole degrees: 5400000 becomes
  // 90.
  if (flipH && flipV)
    r += u"transform: scale(-1, -1);";
  else if (flipH)
    r += u"transform: scale(-1, 1);";
  else if (flipV)
    r += u"transform: scale(1, -1);";
  else if (rot != 0)
    r += u"transform: rotate(" + rtl::IntToStr(rot / 60000) + u"deg); transform-origin: 50% 50%;";
  r += u"\">";
  for (auto& c : Shape->Children) {
    auto* child = static_cast<TPPTXShape*>(c.get());
    // Children are drawn directly and not through ShapeAsHTML, so the checks for a missing node
    // and for hidden shapes have to be repeated here.
    if (!child->Node || child->IsHidden()) continue;
    const String& tag = child->Node->Tag();
    if (tag == Prefix + u"sp" || tag == Prefix + u"pic" || tag == Prefix + u"cxnSp")
      r += DrawnShape(child, true, Relations.get(), FDocument->FSVGCounter);
    else if (tag == Prefix + u"grpSp")
      r += GroupAsHTML(child, Depth + 1);
  }
  return r + u"</div>";
}

String TPPTXSlide::BackgroundAsHTML() {
  // A part without a background returns nothing, which lets the background drawn before it show
  // through.
  THtXMLNode* bg = Node ? Node->NodebyName(Prefix + u"cSld/" + Prefix + u"bg") : nullptr;
  if (!bg) return String();
  // The part's own properties are tried before the theme reference. A width and height of 0 make
  // PictureAsHTML use the slide's size.
  if (THtXMLNode* blip = bg->NodebyName(Prefix + u"bgPr/a:blipFill/a:blip"))
    return PictureAsHTML(blip, Relations.get(), 0, 0, String());
  if (THtXMLNode* g = bg->NodebyName(Prefix + u"bgPr/a:gradFill")) return ColorDiv(CSSGradient(g, String()));
  if (THtXMLNode* f = bg->NodebyName(Prefix + u"bgPr/a:solidFill")) return ColorDiv(ResolveColor(f, String(), false, false));
  THtXMLNode* ref = bg->NodebyName(Prefix + u"bgRef");
  if (!ref) return String();
  // The reference's own colour stands for phClr in the theme's fill. With idx="1001" and the
  // scheme colour bg1, the first background fill is taken and its phClr becomes the colour of bg1.
  const String c = ref->NodebyName(u"a:schemeClr") ? ResolveColor(ref, String(), true, false) : String();
  THtXMLNode* style = FillStyle(ThemeNode(), IntAttr(ref, u"idx"));
  if (!style) return String();
  if (style->Tag() == u"a:blipFill") {
    THtXMLNode* first = nullptr;
    ForEachChildElement(style, [&](THtXMLNode* e) {
      if (!first) first = e;
    });
    // The fill comes from the theme, so its picture id belongs to the theme's relations and not to
    // those of this part.
    return first ? PictureAsHTML(first, ThemeRels(), 0, 0, String()) : String();
  }
  if (style->Tag() == u"a:gradFill") return ColorDiv(CSSGradient(style, c));
  if (style->Tag() == u"a:solidFill") return ColorDiv(ResolveColor(style, c, false, false));
  return String();
}

// ---- Colours ----

String TPPTXSlide::CSSGradient(THtXMLNode* GradFill, const String& PlaceholderColor) {
  TGradientShape shape(this, PlaceholderColor);
  return TMSOShape::CSSGradient(&shape, GradFill);
}

String TPPTXSlide::SVGGradient(THtXMLNode* GradFill, const String& PlaceholderColor) {
  TGradientShape shape(this, PlaceholderColor);
  // Advancing the counter first gives each gradient a number of its own, so definitions from
  // different shapes do not share one in the same page.
  return TMSOShape::SVGGradient(&shape, GradFill, ++FDocument->FSVGCounter);
}

// N is the element around a colour, not the colour itself. The result is a CSS colour, an empty
// string when there is none, or a complete gradient when a fill reference leads to a theme
// gradient. NoReference reads the reference's own colour child and so keeps the recursive calls
// from following the same reference again.
String TPPTXSlide::ResolveColor(THtXMLNode* N, const String& PlaceholderColor, bool NoReference, bool Gradient) {
  if (!N) return String();
  String placeholder = PlaceholderColor;
  THtXMLNode* n = N;
  if (!NoReference && n->Tag() == u"a:fillRef" && !n->GetAttribute(u"idx").empty()) {
    THtXMLNode* style = FillStyle(ThemeNode(), IntAttr(n, u"idx"));
    // Index 0, or one beyond the theme's list, means no fill, and the reference's colour is then
    // not used either.
    if (!style) return String();
    // Only a gradient is taken from the theme here. For any other style, n remains the reference
    // and the loop below reads the reference's own colour.
    if (style->Tag() == u"a:gradFill") {
      placeholder = ResolveColor(n, String(), true, false);
      return Gradient ? SVGGradient(style, placeholder) : CSSGradient(style, placeholder);
    }
  } else if (!NoReference && n->Tag() == u"a:lnRef" && !n->GetAttribute(u"idx").empty()) {
    const int32_t idx = IntAttr(n, u"idx");
    if (idx == 0) return String();
    const THtXMLNode* style = ThemeStyle(ThemeNode(), u"a:themeElements/a:fmtScheme/a:lnStyleLst", idx);
    // The search moves to the theme line's fill, with the reference's colour standing for phClr.
    // If the theme has no such line or no solid fill in it, n stays the reference and its own
    // colour is used.
    if (THtXMLNode* fill = style ? style->NodebyName(u"a:solidFill") : nullptr) {
      if (n->NodebyName(u"a:schemeClr")) placeholder = ResolveColor(n, String(), true, false);
      n = fill;
    }
  }
  THtXMLNode* element = nullptr;
  String result;
  ForEachChildElement(n, [&](THtXMLNode* c) {
    // The first recognised colour element ends the search, even when its value turns out to be
    // unusable.
    if (element) return;
    const String& tag = c->Tag();
    if (tag == u"a:srgbClr") {
      const String v = c->GetAttribute(u"val");
      // Text that is not made of hex digits gives an empty colour, so it does not reach the style.
      result = IsHexColorDigits(v) ? u"#" + v : String();
    } else if (tag == u"a:schemeClr") {
      const String v = c->GetAttribute(u"val");
      if (v == u"phClr") {
        result = placeholder;
      } else {
        String name = v;
        int32_t depth = 0;
        // The nearest part with a mapping for the name decides. A slide normally reaches the map
        // of its master: tx1 mapped to dk1 makes the theme's dk1 the colour. A name that no map
        // lists is looked up in the theme unchanged.
        for (const TPPTXSlide* p = this; p && depth < MaxPartChain; p = p->Parent, ++depth)
          if (THtXMLNode* map = p->Node ? p->Node->NodebyName(p->Prefix + u"clrMap") : nullptr) {
            const String mapped = map->GetAttribute(v);
            if (!mapped.empty()) {
              name = mapped;
              break;
            }
          }
        result = TOODocument::ThemeSchemeColor(ThemeNode(), name);
      }
    } else if (tag == u"a:prstClr") {
      const String v = c->GetAttribute(u"val");
      result = IsColorName(v) ? v : String();
    } else if (tag == u"a:sysClr") {
      const String last = c->GetAttribute(u"lastClr"), v = c->GetAttribute(u"val");
      // The stored last colour is preferred to the system name. When it is present but malformed
      // the result is empty; the name is not tried.
      result = !last.empty() ? (IsHexColorDigits(last) ? u"#" + last : String()) : (IsColorName(v) ? v : String());
    } else {
      // Other children are passed without setting element, so a colour that follows them is still
      // found.
      return;
    }
    element = c;
  });
  if (!element || result.empty()) return String();
  // The element's modifiers apply to the resolved base. For phClr the placeholder colour already
  // contains the modifiers of its reference, and those of the theme entry are added on top.
  return TOODocument::ModifiedColor(result, element);
}

// ---- Pictures ----

String TPPTXSlide::PictureAsHTML(THtXMLNode* Blip, TOORelations* Rels, int32_t AWidth, int32_t AHeight,
                                 const String& ExtraStyle) {
  if (!Blip || !Rels) return String();
  const String id = Blip->GetAttribute(u"r:embed");
  if (id.empty()) return String();
  const String target = Rels->Target(id);
  if (target.empty()) return String();
  const size_t slash = target.rfind(u'/');
  // The last segment of the target is the name by which pictures are requested by URL:
  // "../media/image3.png" gives "image3.png".
  const String name = slash == String::npos ? target : target.substr(slash + 1);
  // When graphics are not to be drawn, raster pictures are dropped here, before anything is read
  // from the package.
  if (!FDocument->GetDrawGraphics() && !name.ends_with(u".WMF") && !name.ends_with(u".EMF")) return String();
  TBytes bytes;
  String kind;
  // Only entries of the package are drawn: an external or missing target draws nothing.
  if (!FDocument->ReadMedia(Rels->RelativetoAbsolute(target), bytes, kind)) return String();
  // A size of 0 stands for the whole slide, as the backgrounds ask for.
  const int32_t w = AWidth == 0 ? FDocument->SlideWidth : AWidth;
  const int32_t h = AHeight == 0 ? FDocument->SlideHeight : AHeight;
  // Metafiles become inline SVG and return here, so the colour change, opacity and cropping below
  // concern raster pictures only. This is also the one place where ExtraStyle is used.
  if (kind == u"EMF" || kind == u"WMF")
    return THtEMFImage::MetafiletoSVG(bytes, TRect(0, 0, w, h), u"position: absolute;" + ExtraStyle,
                                      !FDocument->GetDrawGraphics());
  // Recolouring needs the picture's bytes, and ReadMedia reads raster bytes only when pictures are
  // embedded.
  if (FDocument->FEmbedImages)
    if (THtXMLNode* change = Blip->NodebyName(u"a:clrChange")) {
      // The "to" colour is fully transparent when its colour element carries an alpha of 0.
      bool transparent = false;
      ForEachChildElement(change->NodebyName(u"a:clrTo"), [&](THtXMLNode* c) {
        if (THtXMLNode* a = c->NodebyName(u"a:alpha")) transparent = transparent || IntAttr(a, u"val") == 0;
      });
      const String from = ResolveColor(change->NodebyName(u"a:clrFrom"), String(), false, false);
      // All three conditions are needed: a fully transparent target, a source colour that
      // resolves, and an image converter to rewrite the picture. Otherwise the picture is kept as
      // it is.
      if (transparent && !from.empty() && THtDocumentConverter::ImageConverter())
        FDocument->MakeTransparent(bytes, kind, ParseColor(from));
    }
  // This piece starts inside an open style attribute: it may add an opacity, then closes the style
  // with a quotation mark and leaves the src value open. Both endings below close that value, so
  // nothing may be put between them. An amt of 50000 gives an opacity of 0.5.
  String source;
  if (THtXMLNode* alpha = Blip->NodebyName(u"a:alphaModFix"))
    if (alpha->HasAttribute(u"amt")) source = u"opacity:" + DrawingNumber(IntAttr(alpha, u"amt") / 100000.0) + u";";
  if (FDocument->FEmbedImages)
    source += u"\" src=\"data:image/" + kind + u";base64," + EncodeBase64(bytes);
  else
    source += u"\" loading=\"lazy\" src=\"" + EscapeXMLAttributeValue(FDocument->FImageURLPrefix + name);
  TRectF crop;
  if (Blip->Parent() && SourceRect(Blip->Parent(), crop)) {
    // The outer div is the visible window and the larger image is shifted beneath it. For w = 200
    // with Left 10 and Right 20, l is 20 and r is 40, so the image is 260 wide and starts at -20;
    // the div's hidden overflow cuts off both sides.
    const double l = w * crop.Left / 100.0, r = w * crop.Right / 100.0;
    const double t = h * crop.Top / 100.0, b = h * crop.Bottom / 100.0;
    String out = u"<div style=\"position:absolute;max-width:100%;max-height:100%;overflow:hidden;";
    if (w != 0) out += u"width:" + rtl::IntToStr(w) + u"px;";
    if (h != 0) out += u"height:" + rtl::IntToStr(h) + u"px;";
    out += u"\"><img style=\"position:relative;left:" + DrawingNumber(-l) + u"px;top:" + DrawingNumber(-t) + u"px;";
    if (w != 0 && h != 0)
      out += u"width:" + DrawingNumber(w + l + r) + u"px;height:" + DrawingNumber(h + t + b) + u"px;";
    else
      out += u"width:100%;height:100%;";
    return out + source + u"\"/></div>";
  }
  String out = u"<img style=\"position:absolute;max-width:100%;max-height:100%; ";
  if (w != 0) out += u"width:" + rtl::IntToStr(w) + u"px;";
  if (h != 0) out += u"height:" + rtl::IntToStr(h) + u"px;";
  return out + source + u"\"/>";
}

}  // namespace qv
