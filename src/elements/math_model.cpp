// The math box classes: the tag registry, the tree helpers, token text and fonts, and the
// document object.
#include "elements/math_model.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "css/css_style_set.h"
#include "layout/layout_font.h"
#include "markup/node_list.h"
#include "rtl/exceptions.h"

namespace qv {

// Turns MathML text into a tree of boxes and starts its layout. A parse asks GetElementClass for
// the class of a tag, which comes from one registry shared by the whole program and filled on
// first use. The tree helpers then cast nodes to TMathElement unchecked, so they depend on that
// registry handing out math boxes. Calc picks a font collection, clears the fonts of the previous
// pass and hands a context down through Measure; tokens derive their own fonts from that context
// in CreateFont. Recalc needs an earlier Calc, because it reuses the canvas class stored there.
QV_DEFINE_NODE_CLASS(TMathElement, THtXMLNode)
QV_DEFINE_NODE_CLASS(TMathMrowElement, TMathElement)
QV_DEFINE_NODE_CLASS(TMathMEncloseElement, TMathMrowElement)
QV_DEFINE_NODE_CLASS(TMathTextElement, TMathElement)
QV_DEFINE_NODE_CLASS(TMathPlaceholderElement, TMathElement)
QV_DEFINE_NODE_CLASS(TMathSupElement, TMathElement)
QV_DEFINE_NODE_CLASS(TMathSubElement, TMathElement)
QV_DEFINE_NODE_CLASS(TMathSubSupElement, TMathElement)
QV_DEFINE_NODE_CLASS(TMathOverElement, TMathElement)
QV_DEFINE_NODE_CLASS(TMathUnderElement, TMathElement)
QV_DEFINE_NODE_CLASS(TMathMultiScriptsElement, TMathElement)
QV_DEFINE_NODE_CLASS(TMathFracElement, TMathElement)
QV_DEFINE_NODE_CLASS(TMathSqrtElement, TMathElement)
QV_DEFINE_NODE_CLASS(TMathRootElement, TMathSqrtElement)
QV_DEFINE_NODE_CLASS(TMathTableElement, TMathElement)
QV_DEFINE_NODE_CLASS(TMathFencedElement, TMathElement)
QV_DEFINE_NODE_CLASS(TMathDocument, TMathMrowElement)

namespace {

// A function-local static is built on first call, so a registration made during static
// initialisation of another unit finds it ready. It holds null until RegisterMathElementClass
// fills it.
std::unique_ptr<TElementClasses>& Registry() {
  static std::unique_ptr<TElementClasses> R;
  return R;
}

float ClampFontSize(float v) {
  // NaN must be caught here, since std::clamp would return it unchanged. Infinity also ends up at
  // the minimum: 5000 gives 1000, but infinity gives 1.
  if (!std::isfinite(v)) return MinMathFontSize;
  return std::clamp(v, MinMathFontSize, MaxMathFontSize);
}

// The first family of a CSS font-family value, without its quotes.
String FirstFamily(const String& V) {
  String s = V;
  size_t comma = s.find(u',');
  if (comma != String::npos) s.resize(comma);
  s = rtl::Trim(s);
  // The size test keeps a lone quote from counting as both the opening and the closing one. The
  // value "Times New Roman", serif is cut at the comma, trimmed, and leaves Times New Roman.
  if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
  return s;
}

}  // namespace

// ---- Registry ----

void RegisterMathElementClass(StringView ATag, THtNodeClass AClass) {
  auto& r = Registry();
  if (!r) {
    r = std::make_unique<TElementClasses>(&TMathElement::ClassRef);
    // The default is a math box as well, because GetElement and the walks through the tree cast
    // without a check.
    r->FDefaultClass = &TMathElement::ClassRef;
  }
  r->RegisterClass(ATag, AClass);
}

void RegisterMathElementClasses() {
  // The registrations are made once, even when a single class was registered before.
  static std::once_flag once;
  // The body must go through RegisterMathElementClass and not MathElementClasses: the latter would
  // enter this same once_flag again and deadlock.
  std::call_once(once, [] {
    RegisterMathElementClass(u"", &TMathElement::ClassRef);
    RegisterMathElementClass(u"mtext", &TMathTextElement::ClassRef);
    RegisterMathElementClass(u"mrow", &TMathMrowElement::ClassRef);
    RegisterMathElementClass(u"menclose", &TMathMEncloseElement::ClassRef);
    RegisterMathElementClass(u"mtd", &TMathMrowElement::ClassRef);
    for (const char16_t* t : {u"mi", u"mn", u"mo", u"mspace", u"ms"})
      RegisterMathElementClass(t, &TMathTextElement::ClassRef);
    RegisterMathElementClass(u"msup", &TMathSupElement::ClassRef);
    RegisterMathElementClass(u"msub", &TMathSubElement::ClassRef);
    RegisterMathElementClass(u"msubsup", &TMathSubSupElement::ClassRef);
    RegisterMathElementClass(u"munderover", &TMathSubSupElement::ClassRef);
    RegisterMathElementClass(u"mover", &TMathOverElement::ClassRef);
    RegisterMathElementClass(u"munder", &TMathUnderElement::ClassRef);
    RegisterMathElementClass(u"mmultiscripts", &TMathMultiScriptsElement::ClassRef);
    RegisterMathElementClass(u"mfrac", &TMathFracElement::ClassRef);
    RegisterMathElementClass(u"msqrt", &TMathSqrtElement::ClassRef);
    RegisterMathElementClass(u"mroot", &TMathRootElement::ClassRef);
    RegisterMathElementClass(u"mtable", &TMathTableElement::ClassRef);
    RegisterMathElementClass(u"mfenced", &TMathFencedElement::ClassRef);
    RegisterMathElementClass(u"ph", &TMathPlaceholderElement::ClassRef);
  });
}

TElementClasses& MathElementClasses() {
  RegisterMathElementClasses();
  // The dereference holds because the call above has created the registry.
  return *Registry();
}

std::unique_ptr<TMathElement> CreateEmptyRow() {
  auto r = std::make_unique<TMathMrowElement>();
  r->SetTag(u"mrow");
  r->TagType = htIdent;
  return r;
}

std::unique_ptr<TMathElement> CreateMathElement(const String& MathML) {
  // The text is read inside a row; a single element comes out as the box of its own class,
  // several stay in the row.
  std::unique_ptr<TMathElement> row = CreateEmptyRow();
  // The wrapper gives the reader a single root even when the text holds several elements or none.
  row->CreateFromXML(u"<mrow>" + MathML + u"</mrow>");
  TMathElement* only = nullptr;
  int32_t elements = 0;
  for (int32_t i = 0; i < row->ElementCount(); ++i) {
    TMathElement* c = row->GetElement(i);
    if (c && !c->FTag.empty()) {
      ++elements;
      only = c;
    }
  }
  // Children without a tag are not counted in elements but do count in ElementCount. One element
  // beside loose text therefore stays in the row, so that the text is not lost.
  if (elements == 1 && row->ElementCount() == 1) {
    // The box has to leave the row before the new owner takes it; otherwise the row would delete
    // it on return.
    row->Extract(only);
    return std::unique_ptr<TMathElement>(only);
  }
  return row;
}

// ---- TMathElement ----

TMathElement::TMathElement() = default;

THtNodeClass TMathElement::GetElementClass(const String& ATag, THtNode*) {
  return MathElementClasses().GetElementClass(ATag);
}

// Null at the top of the tree and also below a node that is no math box, which is where the upward
// walks of ScaleFactor and LocalToDocument end.
TMathElement* TMathElement::Parent() const { return dynamic_cast<TMathElement*>(FParent); }

// Null while a box is not yet in a document, for example straight after CreateMathElement, so
// callers test the result.
TMathDocument* TMathElement::Document() const { return dynamic_cast<TMathDocument*>(Root()); }

TMathElement* TMathElement::GetElement(int32_t Index) const {
  if (!FNodes || Index < 0 || Index >= FNodes->Count()) return nullptr;
  return static_cast<TMathElement*>(FNodes->GetNode(Index));
}

TMathElement* TMathElement::NextTextElement() const {
  for (THtNode* n = NextNode(); n; n = n->NextNode()) {
    auto* m = static_cast<TMathElement*>(n);
    if (m->IsText() || m->CaretBefore()) return m;
  }
  return nullptr;
}

TMathElement* TMathElement::PreviousTextElement() const {
  for (THtNode* n = PreviousNode(); n; n = n->PreviousNode()) {
    auto* m = static_cast<TMathElement*>(n);
    if (m->IsText()) return m;
  }
  return nullptr;
}

// A token inside a row cannot take the focus by itself, but the same token as the numerator of a
// fraction can, because its parent is no sequence.
bool TMathElement::CanFocus() {
  if (IsSequence() || Separate || CaretBefore()) return true;
  TMathElement* p = Parent();
  return p && !p->IsSequence();
}

bool TMathElement::Focused() const {
  TMathDocument* d = Document();
  return d && d->FocusedElement == this;
}

float TMathElement::FontHeight() const { return Font ? Font->Height() : 0; }

float TMathElement::LineUnit() const { return FontHeight() / 10; }

float TMathElement::ScaleFactor() {
  TMathElement* p = Parent();
  return p ? p->ScaleFactor() : 1.0f;
}

THtFont* TMathElement::CreateFont(const TMathCalcContext& C, THtFontStyles Style, String Family, int32_t Size) {
  if (!C.Fonts || !C.Font) return C.Font;
  // A height taken from the context is rounded to whole pixels, so 18.72 becomes 19.
  float size = Size == 0 ? float(RoundInt(C.Font->Height())) : float(Size);
  if (Family.empty()) Family = C.Font->Family();
  // This comes before the style attribute is read, so a family named there is used as written.
  if (Family == u"Cambria Math") Family = u"Cambria";
  // The element's own style attribute comes last.
  const String st = GetAttribute(u"style");
  if (!st.empty()) {
    TCSSStyleSet set;
    set.SetAsString(st);
    int32_t i;
    // A size the attribute gives in a unit that needs an element (em, %) keeps the size.
    if (set.Find(u"font-size", i)) {
      float px = set.GetPx(u"font-size");
      if (px > 0) size = px;
    }
    // The attribute can add italic or bold but does not remove a style passed in.
    if (rtl::Trim(set.GetValue(u"font-style")) == u"italic") Style.Include(hfsItalic);
    if (rtl::Trim(set.GetValue(u"font-weight")) == u"bold") Style.Include(hfsBold);
    if (set.Find(u"font-family", i)) {
      String f = FirstFamily(set.GetValue(u"font-family"));
      if (!f.empty()) Family = f;
    }
  }
  // The inner clamp bounds the size before scaling, the outer one the product. With a factor of
  // 0.5, 5000 becomes 1000 and then 500, while 1 becomes 0.5 and is raised to 1 again.
  size = ClampFontSize(ClampFontSize(size) * ScaleFactor());
  THtFont* f = C.Fonts->GetFont(Family, Style, {}, size);
  if (f) EnsureFontMetrics(*f);
  return f ? f : C.Font;
}

void TMathElement::LocalToDocument(rtl::TRectF& R) {
  for (TMathElement* e = this; e; e = e->Parent()) {
    // These are the same sums as in Moved, so caret rectangles match the painted boxes. The offset
    // by which Paint centres the formula is not included.
    const float dx = e->OuterRect.Left + e->MarginLeft, dy = e->OuterRect.Top;
    R.Left += dx;
    R.Right += dx;
    R.Top += dy;
    R.Bottom += dy;
  }
}

// ---- Token text ----

String TMathTextElement::Text() {
  String s = Value();
  for (Char& c : s)
    if (c == u'\r' || c == u'\n') c = u' ';
  // Code units up to the space (32) are dropped at the end only. Leading blanks stay, and line
  // breaks were replaced one for one, so caret positions still match the characters.
  size_t n = s.size();
  while (n > 0 && s[n - 1] < 33) --n;
  s.resize(n);
  return s;
}

// ---- TMathDocument ----

TMathMrowElement::TMathMrowElement() { MarginLeft = MarginRight = 0; }

TMathTableElement::TMathTableElement() { VAlign = vaMiddle; }

TMathDocument::TMathDocument() = default;

TMathDocument::TMathDocument(const String& AXML) {
  // Built here rather than by the base constructor, so that the children are made as boxes of
  // the registered classes.
  CreateFromXML(AXML);
}

TMathDocument::~TMathDocument() {
  // The boxes are freed by the base destructor, after this body; both pointers are unowned and
  // must not outlive them.
  Caret.Element = nullptr;
  FocusedElement = nullptr;
}

void TMathDocument::Calc(const THtCanvasClass* ACanvasClass) {
  if (!ACanvasClass) return;
  CanvasClass = ACanvasClass;
  FFonts = ACanvasClass->SharedFontCollection();
  if (!FFonts) {
    // The own collection is kept between passes and replaced only when the canvas class changes.
    if (!FOwnFonts || FOwnFontsClass != ACanvasClass) {
      FOwnFonts.reset(ACanvasClass->CreateFontCollection());
      FOwnFontsClass = ACanvasClass;
    }
    FFonts = FOwnFonts.get();
  }
  if (!FFonts) return;
  // Boxes this pass does not reach are not drawn: no font from an earlier pass stays.
  for (THtNode* n = this; n; n = n->NextNode()) static_cast<TMathElement*>(n)->Font = nullptr;
  TMathCalcContext c;
  c.CanvasClass = ACanvasClass;
  c.Fonts = FFonts;
  c.Font = FFonts->GetFont(u"Arial", THtFontStyles(), {}, ClampFontSize(float(InitialFontSize)));
  // Leaving here keeps the fonts cleared above at null, so Draw paints nothing.
  if (!c.Font) return;
  EnsureFontMetrics(*c.Font);
  Measure(c);
}

// Does nothing before the first Calc, since the canvas class is still null then.
void TMathDocument::Recalc() { Calc(CanvasClass); }

}  // namespace qv
