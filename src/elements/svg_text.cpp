/*
 * Places the characters of an SVG text element on one line and then draws, selects and hit-tests
 * them from that placement. PlaceRuns walks the text element's subtree once, moves a pen along,
 * and leaves one run per text node plus the bounding box OuterRect. The runs live in the text
 * element alone, so a tspan draws nothing itself and looks up its runs there. A changed attribute
 * clears BoxesReady; MarkShape places the runs again, or DrawShape does if that has not happened
 * yet. Each run keeps its owner, from which font, paint and visibility are taken.
 */
#include "elements/svg_text.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "css/css_style_getters.h"
#include "elements/svg_root.h"
#include "foundation/geometry_colour.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "layout/text_overlays.h"
#include "rtl/length_limits.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TSVGTextElement, TSVGBaseElement)

namespace {
constexpr float kMaxCoord = 1.0e9f;
// Keeps a dx entry usable in sums: a value that is not finite becomes 0, and a huge one stops at
// the limit.
float Coord(float v) { return std::clamp(rtl::FiniteOr(v, 0.0f), -kMaxCoord, kMaxCoord); }
// Characters of one text element at most; the rest is not laid out.
constexpr size_t kMaxTextLength = 1u << 20;
// PlaceRuns stops its walk when this many runs are placed.
constexpr size_t kMaxRuns = 100000;

// The nearest xml:space attribute decides, searched from E upwards. The search ends at the first
// ancestor that is neither text nor tspan, so a value set further out has no effect here.
bool Preserve(const TElement* E) {
  for (const TElement* p = E; p; p = p->GetParent()) {
    if (!AsSVGText(const_cast<TElement*>(p))) break;
    String v = const_cast<TElement*>(p)->GetAttribute(u"xml:space");
    if (!v.empty()) return v == u"preserve";
  }
  return false;
}
}  // namespace

TSVGTextElement* AsSVGText(THtNode* E) { return dynamic_cast<TSVGTextElement*>(E); }

bool TSVGTextElement::IsTSpan() const { return rtl::SameText(FTag, u"tspan"); }

void TSVGTextElement::ParseAttribute(const String& Param, const String& Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  if (Param == u"xml:space" && Value == u"preserve") {
    SetSVGDeclaration(*this, u"white-space", u"nowrap");
  } else if (Param == u"dx") {
    DXList.clear();
    // Only a value with a blank or comma counts as a list: "3 1 2" gives three entries, while "3"
    // leaves DXList empty and the shift comes from the style's DX.
    if (Value.find(u' ') != String::npos || Value.find(u',') != String::npos) DXList = ReadNumberList(Value, kMaxTextLength);
  }
  // The runs depend on position, font and spacing, so after any attribute they count as outdated.
  BoxesReady = false;
}

// Rebuilds all runs from scratch. Without an SVG style it returns with no runs and BoxesReady
// unchanged.
void TSVGTextElement::PlaceRuns(const THtCanvasClass& C) {
  Runs.clear();
  TSVGElementStyle* s = SVG();
  if (!s) return;
  const bool preserve = Preserve(this);
  // The runs in document order, with the tspan of each and the shifts tspans make.
  struct TItem {
    TElement* E;
    int32_t Depth;
  };
  std::vector<TItem> stack;
  // Children are pushed last to first, so that popping from the back yields document order; the
  // pen and the blank collapsing rely on that order.
  for (int32_t i = ChildCount(); i-- > 0;)
    if (TElement* c = GetChild(i)) stack.push_back({c, 1});
  const float x0 = LenPx(s->X, true), y0 = LenPx(s->Y, false);
  // With a dx list the shifts go in per character below, so the style's single DX must not be
  // added as well.
  float penX = x0 + (DXList.empty() ? LenPx(s->DX(), true) : 0.0f);
  float penY = y0 + LenPx(s->DY(), false);
  size_t total = 0;
  // This flag lives across text nodes: "a " followed by " b" in the next tspan still yields one
  // blank between them.
  bool lastSpace = true;  // collapsing: a leading blank goes
  std::vector<TSVGTextElement*> pending;  // tspans met since the last run
  auto ownerOf = [&](TElement* n) -> TSVGTextElement* { return AsSVGText(n->GetParent()); };
  while (!stack.empty() && Runs.size() < kMaxRuns) {
    TItem it = stack.back();
    stack.pop_back();
    TElement* e = it.E;
    if (auto* t = AsSVGText(e)) {
      // A tspan that is not displayed or is nested too deeply is dropped with its whole subtree,
      // and the pen stays where it was.
      if (!t->Displayed() || it.Depth > MaxSVGDrawDepth) continue;
      // A tspan's own position and shifts hold from its first character on.
      TSVGElementStyle* ts = t->SVG();
      if (ts) {
        // The own position replaces the pen before the shifts are added: x 50 with dx 5 starts at
        // 55.
        if (!ts->X.GetAuto()) penX = t->LenPx(ts->X, true);
        if (!ts->Y.GetAuto()) penY = t->LenPx(ts->Y, false);
        if (!ts->DX().GetAuto() && t->DXList.empty()) penX += t->LenPx(ts->DX(), true);
        if (!ts->DY().GetAuto()) penY += t->LenPx(ts->DY(), false);
      }
      for (int32_t i = t->ChildCount(); i-- > 0;)
        if (TElement* c = t->GetChild(i)) stack.push_back({c, it.Depth + 1});
      continue;
    }
    auto* node = dynamic_cast<TTextElement*>(e);
    if (!node) continue;
    TSVGTextElement* owner = ownerOf(node);
    if (!owner) continue;
    String raw = node->Content();
    String text;
    text.reserve(raw.size());
    for (Char c : raw) {
      // Line breaks and tabs become blanks in both modes. A break and two blanks between "a" and
      // "b" give one blank when collapsing and three when preserving.
      if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
      if (!preserve && c == u' ') {
        if (lastSpace) continue;
        lastSpace = true;
      } else {
        lastSpace = false;
      }
      text += c;
    }
    // The limit counts the characters of all runs together; the node that crosses it keeps only
    // what still fits, and later ones become empty and are skipped.
    if (total + text.size() > kMaxTextLength) text.resize(kMaxTextLength - std::min(total, kMaxTextLength));
    total += text.size();
    if (text.empty()) continue;
    THtFont* font = owner->GetFont();
    if (!font) continue;
    THtTextStyle style;
    TSVGTextRun r;
    r.Node = node;
    // The node's characters are selected and copied as the picture shows them.
    node->TextFlags.Include(tfPictureText);
    if (node->Text.empty()) node->Text = raw;
    r.Owner = owner;
    r.Text = text;
    r.Ascent = font->Ascent;
    r.Descent = font->Descent;
    r.Baseline = penY;
    r.X = penX;
    // Per-character advances of a dx list: the shift before each character of the owner.
    const std::vector<float>& dx = owner->DXList;
    // The list is indexed by the owner's characters, continuing over its earlier runs. In "ab", a
    // tspan "c", then "d", the "d" takes the text's entry 2. Characters past the end of the list
    // get no shift.
    if (!dx.empty()) {
      size_t before = 0;
      for (const TSVGTextRun& o : Runs)
        if (o.Owner == owner) before += o.Text.size();
      float w = 0;
      for (size_t k = 0; k < text.size(); ++k) {
        float d = before + k < dx.size() ? Coord(dx[before + k]) : 0;
        float cw = rtl::FiniteOr(C.MeasureString(text, font, style, 1, int32_t(k + 1), 1), 0.0f);
        r.Advances.push_back(d);
        // The shifts count towards the width, so the pen ends behind the last character: shifts 0
        // and 4 with two characters of 10 give 24.
        w += d + cw;
      }
      r.Width = w;
    } else {
      r.Width = rtl::FiniteOr(C.MeasureString(text, font, style, 1, 1, int32_t(text.size())), 0.0f);
    }
    penX += r.Width;
    Runs.push_back(std::move(r));
  }
  // A trailing blank goes too.
  if (!preserve && !Runs.empty()) {
    TSVGTextRun& l = Runs.back();
    if (!l.Text.empty() && l.Text.back() == u' ') {
      THtFont* font = l.Owner->GetFont();
      THtTextStyle style;
      float sw = font ? rtl::FiniteOr(C.MeasureString(u" ", font, style, 1, 1, 1), 0.0f) : 0;
      l.Text.pop_back();
      if (!l.Advances.empty()) l.Advances.pop_back();
      l.Width = std::max(0.0f, l.Width - sw);
    }
  }
  // The anchor moves the whole line by its width.
  float W = 0;
  // The extent runs from the leftmost to the rightmost edge, since a tspan's own x can put a later
  // run left of an earlier one.
  if (!Runs.empty()) {
    float left = Runs.front().X, right = Runs.front().X;
    for (const TSVGTextRun& r : Runs) left = std::min(left, r.X), right = std::max(right, r.X + r.Width);
    W = right - left;
  }
  // With x 100 and a width of 40, taMiddle starts the line at 80 and taEnd at 60.
  const float A = s->TextAnchor == taEnd ? -W : (s->TextAnchor == taMiddle ? -W / 2 : 0);
  // The box starts inside out, so the first run sets all four sides.
  rtl::TRectF box(2147483648.0f, 2147483648.0f, -2147483648.0f, -2147483648.0f);
  for (TSVGTextRun& r : Runs) {
    r.X += A;
    box.Left = std::min(box.Left, r.X);
    box.Top = std::min(box.Top, r.Baseline - r.Ascent);
    box.Right = std::max(box.Right, r.X + r.Width);
    box.Bottom = std::max(box.Bottom, r.Baseline + r.Descent);
  }
  // Text without runs gets an empty box at its position, not the inverted start values.
  if (Runs.empty()) box = rtl::TRectF(x0, y0, x0, y0);
  OuterRect = box;
  BoxesReady = true;
}

namespace {

// The selection behind the selected characters of a run (a run placed by a dx list is covered
// whole when any of it is selected).
void DrawRunSelection(THtCanvas& C, const TSVGTextRun& R, THtFont* Font, float Top) {
  TTextElement* t = R.Node;
  THtDocument* doc = t ? t->Document : nullptr;
  if (!doc || !doc->EnableSelection || !doc->Selection || doc->Selection->Empty() || doc->HideSelection) return;
  // Called for its effect on the node: the flag and SelStart and SelEnd are read only afterwards.
  t->GetSelectionRange();
  if (!t->TextFlags.Contains(tfInSelection)) return;
  const int32_t n = int32_t(std::min<size_t>(R.Text.size(), 1 << 30));
  // Positions count from 1 and both ends are included.
  int32_t first = 1, last = n;
  // The run holds the node's characters one for one unless white space collapsed.
  if (R.Advances.empty() && R.Text.size() == t->Text.size()) {
    first = std::max(1, t->SelStart);
    last = std::min(n, t->SelEnd);
  }
  if (last < first) return;
  THtTextStyle ts;
  auto prefix = [&](int32_t k) {
    return k <= 0 ? 0.0f : rtl::FiniteOr(C.MeasureString(R.Text, Font, ts, 1, 1, k), 0.0f);
  };
  // For characters 3 to 5 of 8 the left edge is the width of the first 2 and the right edge that
  // of the first 5. At the run's ends 0 and the stored width are used, so the rectangle meets its
  // edges exactly.
  const float x1 = first == 1 ? 0 : prefix(first - 1), x2 = last == n ? R.Width : prefix(last);
  if (x2 - x1 <= 0) return;
  C.FillRectangle(C.GetBrush(SelectionFillColor()),
                  rtl::TRectF(R.X + x1, Top, R.X + x2, Top + Font->Ascent + Font->Descent));
}

}  // namespace

void TSVGTextElement::DrawShape(TSVGDrawContext& Ctx, const TSVGPaint& P) {
  if (IsTSpan()) return;  // the text element draws its tspans' characters
  Flags.Include(efCompletelyDrawn);
  THtCanvas& C = Ctx.C;
  if (!BoxesReady) PlaceRuns(*C.ClassType());
  if (Runs.empty()) return;
  if (!SVGInView(C, OuterRect)) return;
  // The paint of each run: that of its tspan, inherited along the tspans from the text's.
  std::vector<std::pair<TSVGTextElement*, TSVGPaint>> paints{{this, P}};
  auto paintOf = [&](TSVGTextElement* owner) -> TSVGPaint {
    for (auto& pp : paints)
      if (pp.first == owner) return pp.second;
    // The tspans from the owner up to this element are collected, then walked from the outermost
    // inwards, because each one's paint builds on that of its parent.
    std::vector<TSVGTextElement*> chain;
    for (TSVGTextElement* t = owner; t && t != this && chain.size() < size_t(MaxSVGDrawDepth);
         t = AsSVGText(t->GetParent()))
      chain.push_back(t);
    TSVGPaint cur = P;
    for (size_t k = chain.size(); k-- > 0;) {
      // PaintFor reads the parent's paint from the shared context, so the old value is put back at
      // once for the caller.
      TSVGPaint saved = Ctx.Parent;
      Ctx.Parent = cur;
      TSVGPaint np = chain[k]->PaintFor(Ctx);
      Ctx.Parent = saved;
      TSVGElementStyle* ts = chain[k]->SVG();
      // Opacity multiplies down the chain: 0.5 on the text and 0.5 on a tspan give 0.25.
      np.Opacity = cur.Opacity * (ts ? std::clamp(rtl::FiniteOr(Opacity(*ts), 0.0f), 0.0f, 1.0f) : 1.0f);
      if (ts) ts->CalculatedOpacity = np.Opacity;
      cur = np;
    }
    paints.push_back({owner, cur});
    return cur;
  };
  for (const TSVGTextRun& r : Runs) {
    TSVGPaint rp = paintOf(r.Owner);
    TSVGElementStyle* s = r.Owner->SVG();
    THtFont* font = r.Owner->GetFont();
    // Tested per owner: a hidden tspan is left out while its neighbours keep their places.
    if (!s || !font || s->Visibility != cvVisible) continue;
    uint32_t col = 0;
    if (!rp.FillUrl.empty()) {
      // The canvas paints text in one colour: a gradient fill gives its first stop's.
      if (THtBrush* b = r.Owner->GetFillBrush(C, rp, OuterRect))
        col = b->GradientColors.empty() ? b->Color() : b->GradientColors[b->GradientColors.size() / 2];
    } else {
      col = SVGFillColor(*s, rp.Fill, 1);
    }
    THtPen* pen = r.Owner->GetStrokePen(C, rp);
    if ((col >> 24) == 0 && !pen) continue;
    THtTextStyle ts;
    ts.Color = col;
    ts.DecorationColor = col;
    ts.Opacity = 1;
    const float top = r.Baseline - font->Ascent;
    DrawRunSelection(C, r, font, top);
    if (r.Advances.empty()) {
      rtl::TRectF R(r.X, top, r.X + r.Width, top + font->Ascent + font->Descent);
      if ((col >> 24) != 0)
        C.DrawStringEx(r.Text, R, font, ts, TSingleArray(), nullptr, pen, 1, int32_t(r.Text.size()));
    } else {
      if ((col >> 24) == 0) continue;
      float x = r.X;
      THtTextStyle ms;
      // One box per character, placed after its shift: a run at 10 with shifts 0 and 4 and
      // characters 6 wide has boxes at 10 and 20.
      std::vector<rtl::TRectF> boxes(r.Text.size());
      for (size_t k = 0; k < r.Text.size(); ++k) {
        x += k < r.Advances.size() ? r.Advances[k] : 0;
        float cw = rtl::FiniteOr(C.MeasureString(r.Text, font, ms, 1, int32_t(k + 1), 1), 0.0f);
        boxes[k] = rtl::TRectF(x, top, x + cw, top + font->Ascent + font->Descent);
        x += cw;
      }
      C.DrawPlacedChars(r.Text, boxes, font, ts);
    }
  }
}

void TSVGTextElement::MarkShape(TSVGWalk&, float) {
  if (IsTSpan() || BoxesReady) return;
  // Measured as the document's text is, by its canvas class.
  const THtCanvasClass* cc = Document && Document->CanvasClass ? Document->CanvasClass : DefaultLayoutCanvasClass();
  PlaceRuns(*cc);
}

void TSVGTextElement::GetStats(TSVGStats& Stats) {
  TSVGBaseElement::GetStats(Stats);
  ++Stats.Texts;
}

bool TSVGTextElement::ContainsPoint(float X, float Y) {
  if (!Displayed()) return false;
  UntransformPoint(X, Y);
  // A tspan holds no runs, so the enclosing text element is found and its runs searched for those
  // this tspan owns. Right and bottom edges are excluded, so touching runs do not both match.
  if (IsTSpan()) {
    TSVGTextElement* text = nullptr;
    for (TElement* p = GetParent(); p; p = p->GetParent())
      if (auto* t = AsSVGText(p); t && !t->IsTSpan()) {
        text = t;
        break;
      }
    if (!text) return false;
    for (const TSVGTextRun& r : text->Runs)
      if (r.Owner == this && X >= r.X && X < r.X + r.Width && Y >= r.Baseline - r.Ascent && Y < r.Baseline + r.Descent)
        return true;
    return false;
  }
  // The text element answers for its whole box, gaps between runs included.
  return X >= OuterRect.Left && Y >= OuterRect.Top && X < OuterRect.Right && Y < OuterRect.Bottom;
}

}  // namespace qv
