#include "layout/element.h"

#include <algorithm>
#include <cmath>

#include "css/css_style_getters.h"
#include "css/css_style_sheet.h"
#include "css/css_user_agent_sheet.h"
#include "layout/document.h"
#include "layout/element_registry.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/footnote_marks.h"
#include "layout/overflow_scroll.h"
#include "layout/layout_font.h"
#include "layout/text_element.h"
#include "markup/attributes.h"
#include "markup/node_list.h"
#include "rtl/exceptions.h"
#include "rtl/length_limits.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TElement, TStyledHTMLNode)

int64_t MidIndex(int64_t A, int64_t B) {
  int64_t s = A + B;
  int64_t h = s / 2;
  // An odd sum is a half of a ten-thousandth: round it to the even neighbour.
  if (s % 2 != 0) {
    int64_t lo = s < 0 ? h - 1 : h;
    h = (lo % 2 == 0) ? lo : lo + 1;
  }
  return h;
}

namespace {
// The style an element's constructor gives it, made when the element's style is first read.
TBaseElementStyle* MakeElementStyle(TStyledHTMLNode* Owner) {
  TBaseElementStyle* s = TElementStyle::ClassRef.Create();
  s->FElement = Owner;
  return s;
}
}  // namespace

// The style is made on first use: the rest of a long page that is never styled holds none.
TElement::TElement() { FStyle.SetPending(this, &MakeElementStyle); }

TElement::TElement(TNoOwnStyle) {}

TElement::~TElement() {
  Flags.Include(efDestroying);
  FreePseudoElements();
  // The document forgets every reference it holds to the element (hover, drag, sizing, queued
  // events) before anything of it is gone.
  if (Document && Document != this && !Document->Flags.Contains(efDestroying)) Document->ElementDestroyed(this);
  // The children are freed by the node's own destructor without recursion; runs point into
  // flows of this subtree only, so the flow goes first.
  SelfFlow.reset();
}

TElementStyleClass TElement::ElementStyleClass() { return &TElementStyle::ClassRef; }

TElementStyle* TElement::Style() const { return static_cast<TElementStyle*>(FStyle.get()); }

// ---- Tree ----------------------------------------------------------------------------------

TElement* TElement::GetParent() const { return AsElement(FParent); }

int32_t TElement::ChildCount() const { return FNodes ? FNodes->Count() : 0; }

TElement* TElement::GetChild(int32_t I) const { return static_cast<TElement*>(FNodes->GetNode(I)); }

THtNodeClass TElement::GetElementClass(const String& ATag, THtNode*) {
  return ElementClassRegistry().GetElementClass(ATag);
}

bool TElement::QuirksMode() { return Document && Document->FQuirksMode; }

bool TElement::InPagedDocument() const { return Document && Document->Paged; }

namespace {
// The flows around Owner emptied, for runs that could not be taken out alone: the next layout
// is a whole one, and nothing reads them before it.
void ResetFlowsAround(TElement* Owner, TElement* Child) {
  if (Owner->SelfFlow) Owner->SelfFlow->Reset();
  if (TElement* c = AsElement(Owner->Container); c && c->SelfFlow) c->SelfFlow->Reset();
  if (Child)
    if (TElement* c = AsElement(Child->Container); c && c != Child && c->SelfFlow) c->SelfFlow->Reset();
  if (Owner->Document) {
    Owner->Document->MarkNeedsLayout();
    if (Owner->Document->SelfFlow) Owner->Document->SelfFlow->Reset();
  }
}

// The runs of E's subtree that its container's flow chains: E's own (an inline's open and
// close runs hold its content's between them) and a footnote's mark behind its block.
bool TakeOutOfContainerFlow(TElement* E) {
  if (E->LineBlocks.Count() == 0) return true;  // laid out in no flow since it came
  THtLineBlock* first = E->FirstRun();
  // Taken out before (moved since the layout).
  if (first->Line < 0 && !first->NextBlock && !first->PreviousBlock) return true;
  // Floats hand their room to the blocks around; positioned boxes are placed by their
  // containing block: those lay out whole.
  if (E->Flags.Contains(efHasFloatElements) || E->Flags.Contains(efHasOutOfFlowElements) ||
      (E->FStyle && (E->IsFloated() || E->IsOutOfFlow())))
    return false;
  auto* c = AsElement(E->Container);
  TFlow* f = c && c != E ? c->SelfFlow.get() : nullptr;
  if (!f) return false;
  THtLineBlock* last = E->LineBlocks.GetBlock(E->LineBlocks.Count() - 1);
  if (TElement* m = FootnoteMark(E); m && m->LineBlocks.Count() > 0 && last->NextBlock == m->FirstRun())
    last = m->LineBlocks.GetBlock(m->LineBlocks.Count() - 1);
  if (!f->TakeOut(first, last)) return false;
  if (c->Document) c->Document->RunsTakenOut(c);
  return true;
}
}  // namespace

void TElement::TakeRunsOut(TElement* E) {
  if (!E || E->LineBlocks.Count() == 0) return;
  TElement* p = E->GetParent();
  if (!TakeOutOfContainerFlow(E)) ResetFlowsAround(p ? p : E, E);
}

void TElement::DeleteChild(THtNode* E) {
  if (TElement* c = AsElement(E); c && c->LineBlocks.Count() > 0 && !TakeOutOfContainerFlow(c))
    ResetFlowsAround(this, c);
  // Elements that are freed are no ends of the document's selection any more.
  if (Document) Document->SelectionSubtreeFreed(AsElement(E), true);
  TStyledHTMLNode::DeleteChild(E);
}

void TElement::DeleteAllChildren() {
  if (ChildCount() > 0) {
    bool out = true;
    for (int32_t i = 0; i < ChildCount() && out; ++i)
      if (TElement* c = GetChild(i); c && c->LineBlocks.Count() > 0) out = TakeOutOfContainerFlow(c);
    if (!out) ResetFlowsAround(this, nullptr);
  }
  if (ChildCount() > 0 && Document) Document->SelectionSubtreeFreed(this, false);
  TStyledHTMLNode::DeleteAllChildren();
}

THtNode* TElement::CreateChild(THtNodeClass NodeClass) {
  THtNode* n = TStyledHTMLNode::CreateChild(NodeClass);
  if (auto* e = AsElement(n)) {
    e->Document = Document;
    if (Document) e->Index = Document->GenIndex();
    // A child without a style object of its own (text) reads this element's, once it reads one.
    if (!e->FStyle.Owned()) {
      if (FStyle) e->FStyle.SharePending(this);
      else e->FStyle.Share(nullptr);
    }
  }
  return n;
}

THtNode* TElement::AddChild(THtNodeClass NodeClass) {
  THtNode* n = TStyledHTMLNode::AddChild(NodeClass);
  if (auto* e = AsElement(n)) {
    if (Document) e->Index = Document->GenIndex();
    if (Flags.Contains(efStyleCalculated)) e->FindContainer();
  }
  return n;
}

void TElement::SetParent(THtNode* Value) {
  // A laid-out element that moves leaves the flow that chained it at its old place.
  if (LineBlocks.Count() > 0 && !TakeOutOfContainerFlow(this)) {
    auto* p = AsElement(Value);
    ResetFlowsAround(p ? p : this, this);
  }
  FParent = Value;
  auto* p = AsElement(Value);
  if (p) {
    THtDocument* old = Document;
    Document = p->Document;
    // A detached subtree that joins a document hands it to every descendant, iteratively.
    if (!old && Document && FNodes) {
      THtNode* end = nullptr;
      for (const THtNode* a = this; a && !end; a = a->FParent) end = a->FNextSibling;
      for (THtNode* n = NextNode(); n && n != end; n = n->NextNode())
        if (auto* e = AsElement(n)) {
          e->Document = Document;
          e->Flags.Exclude(efStyleCalculated);
        }
    }
  }
  Flags.Exclude(efPseudoCalculated);
  StyleChanged(true);
}

void TElement::Detach(TElement* E) {
  if (E->FParent && E->FParent->FNodes) E->FParent->FNodes->RemoveItem(E);
  E->FParent = nullptr;
  if (!E->FStyle.Owned()) E->FStyle.Share(nullptr);  // text read its parent's style
}

TElement* TElement::Previous() const {
  if (!FParent || !FParent->FNodes) return nullptr;
  return AsElement(PreviousSibling());
}

TElement* TElement::Next() const { return AsElement(FNextSibling); }

TElement* TElement::NextElement() const {
  if (FNodes && FNodes->Count() > 0) return GetChild(0);
  for (const THtNode* n = this; n; n = n->FParent)
    if (n->FNextSibling) return AsElement(n->FNextSibling);
  return nullptr;
}

TElement* TElement::PreviousElement() const {
  TElement* p = Previous();
  if (!p) return GetParent();
  while (p->ChildCount() > 0) p = p->GetChild(p->ChildCount() - 1);
  return p;
}

TElement* TElement::CommonParentWith(TElement* AElement) const {
  if (!AElement) return nullptr;
  for (TElement* p = GetParent(); p; p = p->GetParent())
    if (AElement->HasAsParent(p)) return p;
  return nullptr;
}

int32_t TElement::AbsoluteTagIndex() const {
  if (!Document || this == Document) return 0;
  int32_t n = 0;
  for (TElement* e = Document->NextElement(); e; e = e->NextElement()) {
    if (!e->FTag.empty()) ++n;
    if (e == this) return n;
  }
  return n;
}

namespace {
// The last element of E's subtree in document order.
TElement* LastDescendant(TElement* E) {
  while (E->ChildCount() > 0) E = E->GetChild(E->ChildCount() - 1);
  return E;
}
// The element after E's subtree in document order, looked for at most Levels ancestors up;
// Found is false when the walk gave up (a long chain), true when the answer is certain.
TElement* AfterSubtree(TElement* E, int32_t Levels, bool& Found) {
  Found = true;
  int32_t i = 0;
  for (THtNode* n = E; n; n = n->FParent, ++i) {
    if (i >= Levels) {
      Found = false;
      return nullptr;
    }
    if (n->FNextSibling) return AsElement(n->FNextSibling);
  }
  return nullptr;
}
}  // namespace

void TElement::CheckChild(TElement* E) const {
  if (!E || E->FParent != this || !FNodes || FNodes->IndexOfNode(E) < 0)
    throw rtl::Exception(u"Element not found");
}

TElement* TElement::Add(TElement* E) {
  if (!E) return nullptr;
  if (E->FParent) Detach(E);
  // The key: behind the last element of this subtree, before what follows the subtree.
  // The walk up for what follows the subtree is bounded, so that appending to the end of a
  // long chain costs no more than to a short one; when it gives up, the document renumbers.
  TElement* last = LastDescendant(this);
  bool found = true;
  TElement* after = AfterSubtree(this, 64, found);
  int64_t key = after ? MidIndex(last->Index, after->Index) : last->Index + 10000;
  GetNodes()->Add(E);
  E->SetParent(this);
  E->Index = key;
  if (Document && (!found || (after && (key == last->Index || key == after->Index)) ||
                   E->ChildCount() > 0))
    Document->MarkNeedsReindex();
  // The container depends on the display; before the first style pass the pass finds it.
  if (E->Flags.Contains(efStyleCalculated)) E->FindContainer();
  return E;
}

TElement* TElement::InsertAfter(TElement* EAfter, TElement* E) {
  if (!E) return nullptr;
  // The reference is checked before E is touched: a bad reference leaves E where it was.
  if (EAfter) CheckChild(EAfter);
  if (E == EAfter) return E;
  if (E->FParent) Detach(E);
  TElement* from = EAfter ? EAfter : this;
  TElement* next = from->NextElement();
  int64_t key = next ? MidIndex(from->Index, next->Index) : from->Index + 10000;
  if (EAfter)
    FNodes->Insert(FNodes->IndexOfNode(EAfter) + 1, E);
  else
    GetNodes()->Insert(0, E);
  E->Index = key;
  if (Document && ((next && (key == from->Index || key == next->Index)) || E->ChildCount() > 0))
    Document->MarkNeedsReindex();
  E->SetParent(this);
  // The container depends on the display; before the first style pass the pass finds it.
  if (E->Flags.Contains(efStyleCalculated)) E->FindContainer();
  return E;
}

TElement* TElement::InsertBefore(TElement* EBefore, TElement* E) {
  if (!E) return nullptr;
  CheckChild(EBefore);
  if (E == EBefore) return E;
  if (E->FParent) Detach(E);
  TElement* prev = EBefore->PreviousElement();
  int64_t key = prev ? MidIndex(prev->Index, EBefore->Index) : EBefore->Index - 10000;
  FNodes->Insert(FNodes->IndexOfNode(EBefore), E);
  E->Index = key;
  if (Document && ((prev && (key == prev->Index || key == EBefore->Index)) || E->ChildCount() > 0))
    Document->MarkNeedsReindex();
  E->SetParent(this);
  // The container depends on the display; before the first style pass the pass finds it.
  if (E->Flags.Contains(efStyleCalculated)) E->FindContainer();
  return E;
}

void TElement::ClampBoxSides() {
  for (float* v : {&MarginLeft, &MarginRight, &MarginTop, &MarginBottom, &BorderLeft, &BorderRight,
                   &BorderTop, &BorderBottom, &FPaddingLeft, &FPaddingRight, &PaddingTop, &PaddingBottom})
    *v = rtl::ClampLength(*v);
}

TElement* TElement::InsertHTML(const String& HTML) {
  THtNodeClass cls = GetElementClass(u"div", nullptr);
  auto* div = AsElement(cls ? cls->Create() : nullptr);
  if (!div) return nullptr;
  div->SetTag(u"div");
  div->TagType = htIdent;
  InsertAfter(nullptr, div);
  div->Parse(HTML);
  TElement* first = div->ChildCount() > 0 ? div->GetChild(0) : nullptr;
  div->MoveChildrentoParent(true);
  DeleteChild(div);
  if (Document) {
    Document->MarkNeedsReindex();
    Document->RecalcStyles();
  }
  return first;
}

void TElement::SetPseudoClass(TCSSPseudoClass PClass, bool Add, bool Recursive) {
  // Text reads its parent's style: the pseudo-classes are the parent's.
  if (OwnStyle()) FStyle->ApplyPseudoClass(PClass, Add);
  if (!Recursive) return;
  THtNode* end = nullptr;
  for (const THtNode* a = this; a && !end; a = a->FParent) end = a->FNextSibling;
  for (THtNode* n = NextNode(); n && n != end; n = n->NextNode())
    if (TElement* e = AsElement(n); e && e->OwnStyle()) e->FStyle->ApplyPseudoClass(PClass, Add);
}

void TElement::SetTextFlag(uint8_t TextFlag, bool Value, bool RecursiveUp, bool RecursiveDown,
                           TStyledHTMLNode* StopElement) {
  auto apply = [&](TElement* e) {
    if (!e->IsText() || TextFlag > 15) return;
    auto* t = static_cast<TTextElement*>(e);
    if (Value)
      t->TextFlags.Include(THtTextFlag(TextFlag));
    else
      t->TextFlags.Exclude(THtTextFlag(TextFlag));
  };
  apply(this);
  if (this == StopElement) return;
  if (RecursiveUp)
    for (TElement* p = GetParent(); p; p = p->GetParent()) apply(p);
  if (!RecursiveDown) return;
  THtNode* end = nullptr;
  for (const THtNode* a = this; a && !end; a = a->FParent) end = a->FNextSibling;
  for (THtNode* n = NextNode(); n && n != end; n = n->NextNode())
    if (TElement* e = AsElement(n)) apply(e);
}

// ---- Style --------------------------------------------------------------------------------

bool TElement::Hidden() const {
  if (Depth > MaxElementDepth) return true;
  if (!FStyle) return true;
  // Text reads its parent's style but is inline; comments and directives are not shown.
  if (Flags.Contains(efText)) return TagType == htComment || TagType == htDirective;
  return FStyle->FDisplay == dsNone;
}

TDisplayStyle TElement::DisplayOf() const {
  return Hidden() ? dsNone : Flags.Contains(efText) ? dsInline : FStyle->FDisplay;
}

bool TElement::IsAtomicInline() const {
  TDisplayStyle d = DisplayOf();
  return d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable;
}

void TElement::ParseOwnStyle() {
  if (Flags.Contains(efSelfStyleProcessed)) return;
  if (THtAttributes* a = Attributes())
    for (int32_t i = 0; i < a->Count; ++i) ParseAttribute(a->GetName(i), a->GetValue(i));
  FreeSelfStyleSheet();
  // An own sheet only when there is something in it; elements with the same style attribute
  // and presentational attributes share one.
  const String style = GetAttribute(u"style");
  if (!FVirtualSelfStyle.empty()) {
    if (!(SelfStyleSheet = SharedSelfStyle(style, FVirtualSelfStyle))) BuildSelfStyleSheet();
  } else if (!style.empty() && !(SelfStyleSheet = SharedSelfStyle(style))) {
    BuildSelfStyleSheet();
  }
  UpdateClassHashes();
  Flags.Include(efSelfStyleProcessed);
}

bool TElement::CalcStyle(TCSSStyleSheet* Styles) {
  TElement* parent = GetParent();
  Depth = parent ? parent->Depth + 1 : 0;
  if (!FStyle) CreateStyle();
  TBaseElementStyle& s = *FStyle;
  const bool transitions = SaveTransitionValues();
  ResetStyle(false);
  if (Depth > MaxElementDepth) {
    s.FDisplay = dsNone;
    Flags.Include(efStyleCalculated);
    return true;
  }
  if (FTag == u"!" || FTag == u"?" || (!FTag.empty() && TagType != htIdent && TagType != htScript &&
                                       TagType != htStyle && TagType != htUnknown)) {
    s.FDisplay = dsNone;
    Flags.Include(efStyleCalculated);
    return true;
  }
  // A second body is demoted; the document's own body stays.
  if (rtl::SameText(FTag, u"body") && Document && Document->BodyElement != this && parent &&
      !rtl::SameText(parent->FTag, u"foreignobject"))
    SetTag(u"xbody");
  if (!Flags.Contains(efPseudoCalculated)) CalcStructuralPseudoClasses();
  if (FContent.empty() && ChildCount() == 0)
    s.CurrentPC.Include(pcEmpty);
  else
    s.CurrentPC.Exclude(pcEmpty);
  if (parent && parent->FStyle)
    s.Inherit(*parent->FStyle);
  else
    s.IntFontSize = Document ? Document->RootFontSize() : 16;
  ParseOwnStyle();
  int32_t width = Document && Document->ClientWidth > 0 ? Document->ClientWidth : 800;
  const int32_t deviceWidth = Document ? Document->MediaDeviceWidth(width) : width;
  TCSSWeightList wl;
  TCSSStyleSheet& ua = DefaultStyleSheet();
  if (ua.Main) ua.GetElementSelectors(this, wl, ua.Main.get(), TCSSPseudo(), cmScreen, width, deviceWidth);
  if (Styles && Styles->Main)
    Styles->GetElementSelectors(this, wl, Styles->Main.get(), TCSSPseudo(), cmScreen, width, deviceWidth);
  if (SelfStyleSheet) SelfStyleSheet->GetAllSelectors(wl);
  s.AssignProps(wl, false);
  // The document sheet holds the keyframes; elements styled without it are not animated.
  ApplyCSSAnimation(Styles);
  if (transitions) {
    ApplyTransitions();
    s.FLastProps.clear();
  }
  if (TagType == htScript || TagType == htStyle || rtl::SameText(FTag, u"head") ||
      rtl::SameText(FTag, u"title") || rtl::SameText(FTag, u"meta") || rtl::SameText(FTag, u"link"))
    s.FDisplay = dsNone;
  float px = FontSize(s).Px();
  if (!std::isfinite(px) || px < 0) px = 0;
  if (px > rtl::kMaxLength) px = rtl::kMaxLength;
  s.IntFontSize = s.Zoom != 0 ? px / s.Zoom : px;
  AdjustComputedStyle();
  const bool visible = s.FDisplay != dsNone && s.Visibility != cvHidden &&
                       (!parent || parent->Flags.Contains(efVisible));
  if (visible)
    Flags.Include(efVisible);
  else
    Flags.Exclude(efVisible);
  // Vertical writing turns the element's lines and its box sides.
  if (WritingMode(s) != wmHorizontalTB)
    Flags.Include(efVertical);
  else
    Flags.Exclude(efVertical);
  Flags.Include(efStyleCalculated);
  UpdatePseudoElements();
  return true;
}

void TElement::CalcStructuralPseudoClasses() {
  TCSSPseudo& pc = FStyle->CurrentPC;
  for (TCSSPseudoClass c : {pcFirstChild, pcLastChild, pcOnlyChild, pcFirstOfType, pcLastOfType, pcOnlyOfType})
    pc.Exclude(c);
  if (rtl::SameText(FTag, u"a") && HasAttribute(u"href"))
    pc.Include(pcLink);
  else
    pc.Exclude(pcLink);
  THtNodeList* list = FParent ? FParent->FNodes : nullptr;
  if (list && list->Count() > 0) {
    if (list->Count() == 1) {
      for (TCSSPseudoClass c : {pcFirstChild, pcLastChild, pcOnlyChild, pcFirstOfType, pcLastOfType, pcOnlyOfType})
        pc.Include(c);
    } else {
      THtNode* first = nullptr;
      THtNode* last = nullptr;
      for (int32_t i = 0; i < list->Count() && !first; ++i)
        if (!list->GetNode(i)->FTag.empty()) first = list->GetNode(i);
      for (int32_t i = list->Count(); i-- > 0 && !last;)
        if (!list->GetNode(i)->FTag.empty()) last = list->GetNode(i);
      if (first == this) {
        pc.Include(pcFirstChild);
        pc.Include(pcFirstOfType);
      }
      if (last == this) {
        pc.Include(pcLastChild);
        pc.Include(pcLastOfType);
      }
      if (first == this && last == this) pc.Include(pcOnlyChild);
      pc.Include(pcOnlyOfType);
      for (int32_t i = 0; i < list->Count(); ++i) {
        THtNode* c = list->GetNode(i);
        if (c == this) {
          if (pc.Contains(pcOnlyOfType)) pc.Include(pcFirstOfType);
          continue;
        }
        if (c->FTag == FTag) {
          pc.Exclude(pcOnlyOfType);
          break;
        }
      }
    }
  }
  Flags.Include(efPseudoCalculated);
}

void TElement::AdjustComputedStyle() {
  TBaseElementStyle& s = *FStyle;
  // Paging: a footnote (float: footnote) leaves the flow like a running element; the page
  // furniture lays it out at the foot of its page.
  if (Float(s) == fFootNote) {
    s.FPosition = epRunning;
    AddClass(u"footnote");
  }
  // Floated and absolutely placed boxes are blocks.
  const bool floated = IsFloated();
  const bool placed = s.FPosition == epAbsolute || s.FPosition == epFixed || s.FPosition == epRunning;
  if (floated || placed) {
    TDisplayStyle d = s.FDisplay;
    if (d != dsInlineBlock && d != dsNone && d != dsTable && d != dsTableCell && d != dsFlex &&
        d != dsInlineFlex)
      s.FDisplay = dsBlock;
    if (s.FDisplay == dsInlineBlock || s.FDisplay == dsInlineFlex || s.FDisplay == dsInlineTable)
      s.FDisplay = dsBlock;
  }
  TElement* p = GetParent();
  TDisplayStyle pd = p && p->FStyle ? p->FStyle->FDisplay : dsBlock;
  // Row groups outside a table are blocks; a cell that is no table cell element flows as an
  // inline block.
  if (s.FDisplay == dsTableRowGroup && pd != dsTable && pd != dsInlineTable) s.FDisplay = dsBlock;
  if (s.FDisplay == dsTableCell && !dynamic_cast<ITableCell*>(this)) {
    s.FDisplay = dsInlineBlock;
    Flags.Include(efTableCell);
  }
  if (s.FDisplay == dsInline && pd == dsFlex) s.FDisplay = dsInlineBlock;
  // A replaced element is one atomic box in its line.
  if (s.FDisplay == dsInline && IsReplacedElement()) s.FDisplay = dsInlineBlock;
}

THtFont* TElement::GetFont() {
  TElementStyle* s = Style();
  if (!s || !Document) return nullptr;
  return s->GetFont(*Document->FontCollection);
}

// ---- Geometry -----------------------------------------------------------------------------

const float* TElement::ViewportWidthBase() {
  return Document && Document != this ? Document->ViewportWidthBase() : nullptr;
}

const float* TElement::ViewportHeightBase() {
  return Document && Document != this ? Document->ViewportHeightBase() : nullptr;
}

// The content-box origin of each container, summed up the container chain without recursion.
float TElement::GetRealLeft() {
  float x = 0;
  TStyledHTMLNode* c = Container;
  for (int32_t guard = 0; c && guard < 1 << 20; ++guard) {
    x += c->InnerRect().Left;
    // The content of a scrolled box moves by its offset.
    if (c->Flags.Contains(efHasOverflow))
      if (TElement* e = AsElement(c); e && e->OverflowData) x -= float(e->OverflowData->HOffset());
    if (c->Container == c) break;
    c = c->Container;
  }
  return x;
}

float TElement::GetRealTop() {
  float y = 0;
  TStyledHTMLNode* c = Container;
  for (int32_t guard = 0; c && guard < 1 << 20; ++guard) {
    y += c->InnerRect().Top + c->VDelta;
    if (c->Flags.Contains(efHasOverflow))
      if (TElement* e = AsElement(c); e && e->OverflowData) y -= float(e->OverflowData->VOffset());
    if (c->Container == c) break;
    c = c->Container;
  }
  return y;
}

rtl::TPointF TElement::ClienttoDocument(rtl::TPointF P) {
  return rtl::TPointF(P.X + GetRealLeft() + OuterRect.Left, P.Y + GetRealTop() + OuterRect.Top);
}

int32_t TElement::StartLine() {
  THtLineBlock* b = FirstRun();
  return b ? b->Line : 0;
}

int32_t TElement::EndLine() {
  int32_t n = LineBlocks.Count();
  if (n == 0) return StartLine();
  int32_t i = n - 1;
  while (i > 0 && LineBlocks.GetBlock(i)->Flags.Contains(trfSpace)) --i;
  return LineBlocks.GetBlock(i)->Line;
}

}  // namespace qv
