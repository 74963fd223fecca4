/*
 * Gives fieldset, label, comment, frame and frameset nodes their behaviour on top of the common
 * element. A fieldset finds its legend during layout and, when its border is drawn, clips out a
 * notch computed from the legend's size. A label looks up its control afresh for a press, release
 * or hover change and passes the state on. Framesets keep lengths along one axis, and positions
 * are counted over child frames alone. The registration at the end ties the tags to these classes.
 */
#include "elements/fieldset_label_frame.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "canvas/canvas.h"
#include "canvas/path.h"
#include "css/css_style_getters.h"
#include "elements/form_controls.h"
#include "layout/document.h"
#include "layout/element_registry.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TFieldSetElement, TElement)
QV_DEFINE_NODE_CLASS(THtLabelElement, TElement)
QV_DEFINE_NODE_CLASS(THtCommentElement, TElement)
QV_DEFINE_NODE_CLASS(TFrameElement, TElement)
QV_DEFINE_NODE_CLASS(TFrameSetElement, TFrameElement)

namespace {

// Compares ASCII letters without regard to case; Tag itself must be given in lower case, since
// just the node's side is folded.
bool IsTag(const THtNode* N, const char16_t* Tag) {
  const String& t = N->Tag();
  const size_t n = std::char_traits<char16_t>::length(Tag);
  if (t.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t c = t[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    if (c != Tag[i]) return false;
  }
  return true;
}

// The length in px, 0 when auto or not finite.
float LengthPx(TMeasure M) {
  if (M.GetAuto()) return 0;
  const float v = M.Px();
  return std::isfinite(v) ? v : 0;
}

}  // namespace

// ---- Fieldset ----

void TFieldSetElement::CalcBoxes(TFlow* Flow) {
  Legend = nullptr;
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (TElement* c = GetChild(i); c && IsTag(c, u"legend")) {
      Legend = c;
      break;
    }
  TElement::CalcBoxes(Flow);
}

bool TFieldSetElement::LegendNotch(float& Start, float& End, float& Height) {
  if (!Legend || !Legend->FStyle || Legend->Hidden() || Legend->GetParent() != this) return false;
  const float w = Legend->CalcWidth(), h = Legend->CalcHeight();
  if (!(w > 0) || !std::isfinite(w) || !std::isfinite(h)) return false;
  TMeasure left = Legend->FStyle->Left();
  if (!left.GetAuto()) {
    Start = LengthPx(left);
    End = Start + w;
  } else {
    const bool rtl = FStyle && Direction(*FStyle) == cdRTL;
    // An auto left is worked out from the right edge, with 3 px of room on each side of the
    // legend. With InnerWidth 200, BorderLeft 1, padding 10, Right 150 and w 40, End is 64 and
    // Start 18.
    End = InnerWidth + BorderLeft + (rtl ? GetPaddingRight() : GetPaddingLeft()) - LengthPx(Legend->FStyle->Right()) + 3;
    Start = End - w - 6;
  }
  Height = h;
  return true;
}

bool TFieldSetElement::BeforeDrawBorder(THtCanvas& C, const rtl::TRectF& Box, const THtDrawInfo& DI) {
  float start = 0, end = 0, h = 0;
  if (!LegendNotch(start, end, h)) return false;
  const float L = Box.Left, T = Box.Top, R = Box.Right, B = Box.Bottom;
  std::unique_ptr<THtPath> p(C.NewPath());
  if (!p) return false;
  p->BeginPath();
  // The clip outline runs 100 px outside the box and dips down to T + h between start and end, so
  // just that stretch of the border is cut away.
  p->MoveTo(L - 100, T - 100);
  p->LineTo(L + start, T - 100);
  p->LineTo(L + start, T + h);
  p->LineTo(L + end, T + h);
  p->LineTo(L + end, T - 100);
  p->LineTo(R + 100, T - 100);
  p->LineTo(R + 100, B + 100);
  p->LineTo(L - 100, B + 100);
  p->CloseFigure();
  p->EndPath();
  // On true the canvas is left with a saved state and the clip in place, which must be restored
  // after the border is drawn; on false it is untouched.
  C.SaveState();
  C.IntersectClip(p.get());
  return true;
}

// ---- Label ----

TElement* THtLabelElement::Target() {
  TElement* t = nullptr;
  // A non-empty "for" decides alone: when no node has that id, the inputs inside the label are not
  // tried.
  const String id = GetAttribute(u"for");
  if (!id.empty()) {
    if (Document)
      for (THtNode* n = Document->NextNode(); n; n = n->NextNode())
        if (n->GetAttribute(u"id") == id) {
          t = AsElement(n);
          break;
        }
  } else if (THtNode* n = FindNode(u"input")) {
    t = AsElement(n);
  }
  // A label never stands for a label (itself included).
  if (!t || t == this || dynamic_cast<THtLabelElement*>(t)) return nullptr;
  return t;
}

bool THtLabelElement::ForwardPress(bool Down) {
  static thread_local int depth = 0;
  if (depth > 0) return false;
  TElement* t = Target();
  if (!t) return false;
  const bool active = t->FStyle && t->FStyle->CurrentPC.Contains(pcActive);
  // A release counts only if the target is active, so a press begun elsewhere and released on the
  // label does not toggle a check box.
  if (Down == active) return false;
  ++depth;
  t->SetPseudoClass(pcActive, Down, false);
  // Last use of t: PointerPress can run change handlers that free the target.
  if (auto* in = dynamic_cast<TInputElement*>(t)) in->PointerPress(Down);
  --depth;
  return true;
}

void THtLabelElement::DoMouseDown(int32_t X, int32_t Y, bool Down, bool& Ignore, TShiftState Shift) {
  // A press on the control itself (inside the label) reaches it already.
  TElement* t = Target();
  TElement* hit = Document ? Document->Event.Target : nullptr;
  const bool onTarget = t && hit && (hit == t || hit->HasAsParent(t));
  if (!onTarget) ForwardPress(Down);
  TElement::DoMouseDown(X, Y, Down, Ignore, Shift);
}

void THtLabelElement::MouseEnter() {
  TElement::MouseEnter();
  HoverChanged(true);
}

void THtLabelElement::MouseLeave() {
  TElement::MouseLeave();
  HoverChanged(false);
}

void THtLabelElement::HoverChanged(bool Hover) {
  if (TElement* t = Target()) t->SetPseudoClass(pcHover, Hover, false);
}

void THtLabelElement::StyleChanged(bool Full) {
  TElement::StyleChanged(Full);
  if (Document) Document->InvalidatePaint();
}

// ---- Comment ----

THtCommentElement::THtCommentElement() {}

bool THtCommentElement::CalcStyle(TCSSStyleSheet* Styles) {
  const bool r = TElement::CalcStyle(Styles);
  // Set after the base class has computed the style, so a style rule cannot make the comment
  // visible.
  if (FStyle) FStyle->FDisplay = dsNone;
  return r;
}

// ---- Frames ----

void TFrameElement::ParseAttribute(const String& Param, const String& Value) {
  // The tag is checked because framesets inherit this method too.
  if (IsTag(this, u"frame") && (Param == u"src" || Param == u"SRC")) {
    // The address is kept as the node's content; the page is not loaded.
    SetContent(Value);
    return;
  }
  TElement::ParseAttribute(Param, Value);
}

void TFrameElement::UserSizeChanged(int32_t OldW, int32_t OldH) {
  if (GetUserWidth() == OldW && GetUserHeight() == OldH) return;
  if (auto* fs = dynamic_cast<TFrameSetElement*>(GetParent())) fs->UpdateSize(this, OldW, OldH);
}

void TFrameSetElement::ParseAttribute(const String& Param, const String& Value) {
  String n = Param;
  for (char16_t& c : n)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  if (n != u"rows" && n != u"cols") {
    TFrameElement::ParseAttribute(Param, Value);
    return;
  }
  IsRows = n == u"rows";
  // Rows holds the lengths of one axis, whichever attribute set them; a later "rows" or "cols"
  // replaces the earlier list.
  Rows.clear();
  size_t i = 0;
  while (i <= Value.size() && Rows.size() < MaxFramesetItems) {
    size_t j = Value.find(u',', i);
    if (j == String::npos) j = Value.size();
    String item = Value.substr(i, j - i);
    while (!item.empty() && (item.back() == u' ' || item.back() == u'\t')) item.pop_back();
    size_t k = 0;
    while (k < item.size() && (item[k] == u' ' || item[k] == u'\t')) ++k;
    item.erase(0, k);
    if (!item.empty()) {
      // Empty items are skipped, so "100,,*" yields two lengths. The measure points at a base
      // inside this object, which must therefore stay at its address.
      TMeasure m;
      m.Init(FStyle.get());
      m.Parse(item);
      // Percentages refer to the frameset's inner height (rows) or width (columns).
      m.Parent = IsRows ? &FBaseH : &FBaseW;
      Rows.push_back(m);
    }
    i = j + 1;
  }
}

// Other children, such as text between the frames, are not counted; a nested frameset is, as it
// derives from TFrameElement.
int32_t TFrameSetElement::FrameIndex(TElement* E) {
  int32_t k = 0;
  for (int32_t i = 0; i < ChildCount(); ++i) {
    TElement* c = GetChild(i);
    if (!dynamic_cast<TFrameElement*>(c)) continue;
    if (c == E) return k;
    ++k;
  }
  return -1;
}

int32_t TFrameSetElement::FrameSize(TElement* E) {
  const int32_t i = FrameIndex(E);
  return i >= 0 && i < int32_t(Sizes.size()) ? Sizes[size_t(i)] : 0;
}

int32_t TFrameSetElement::FrameLeft(TElement* E) {
  const int32_t i = FrameIndex(E);
  if (i < 0) return 0;
  int64_t r = 0;
  for (int32_t k = 0; k < i && k < int32_t(Sizes.size()); ++k) r += Sizes[size_t(k)];
  return int32_t(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

void TFrameSetElement::UpdateSize(TElement* E, int32_t W, int32_t H) {
  const int32_t i = FrameIndex(E);
  if (i < 0 || i + 1 >= int32_t(Sizes.size())) return;
  const int32_t v = IsRows ? H : W;
  if (v == 0) return;
  // The next frame takes up the difference, keeping the sum: sizes 100 and 200 with v 130 become
  // 130 and 170. The last frame has no neighbour and is left alone.
  Sizes[size_t(i) + 1] += Sizes[size_t(i)] - v;
  Sizes[size_t(i)] = v;
}

void RegisterFormAndFrameKinds() {
  RegisterElementClass(u"frameset", &TFrameSetElement::ClassRef);
  RegisterElementClass(u"frame", &TFrameElement::ClassRef);
  RegisterElementClass(u"label", &THtLabelElement::ClassRef);
  RegisterElementClass(u"!", &THtCommentElement::ClassRef);
  RegisterElementClass(u"fieldset", &TFieldSetElement::ClassRef);
  RegisterFormControlKinds();
}

}  // namespace qv
