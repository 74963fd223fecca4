/*
 * Walks the element tree in document order and appends to one string as it goes. Text elements are
 * handed to TextLines, which groups consecutive runs of equal Line and passes turned ones to
 * TurnedTextLine; both move the same run index forward, so each run is visited once. Num and Quote
 * bring numbers and text into a uniform form that keeps every entry on one line.
 */
#include "layout/layout_dump.h"

#include <algorithm>
#include <cmath>

#include "layout/document.h"
#include "layout/text_element.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// NaN and infinity print as 0.00, and a tiny negative such as -0.001 loses the sign that rounding
// would leave on a zero.
String Num(float v) {
  if (!std::isfinite(v)) v = 0;
  String s = rtl::FormatFloat(u"0.00", double(v));
  return s == u"-0.00" ? String(u"0.00") : s;
}

String Box(float x, float y, float w, float h) {
  return Num(x) + u" " + Num(y) + u" " + Num(w) + u" " + Num(h);
}

String Quote(const String& s) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  String r;
  for (Char c : s) {
    switch (c) {
      case u'"': r += u"\\\""; break;
      case u'\\': r += u"\\\\"; break;
      case u'\n': r += u"\\n"; break;
      case u'\r': r += u"\\r"; break;
      case u'\t': r += u"\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          r += u"\\u00";
          r += kHex[(c >> 4) & 15];
          r += kHex[c & 15];
        } else {
          r += c;
        }
    }
  }
  return r;
}

// One line of turned (vertical) text from run I on: the union of the run rectangles of the
// line; I moves past them.
void TurnedTextLine(TTextElement& t, int32_t& I, const String& indent, String& out) {
  const float ox = t.GetRealLeft(), oy = t.GetRealTop();
  const int32_t n = t.LineBlocks.Count(), line = t.LineBlocks.GetBlock(I)->Line;
  // Starts inside out, so the first run's rectangle replaces all four sides.
  rtl::TRectF u(1e30f, 1e30f, -1e30f, -1e30f);
  String text;
  for (; I < n && t.LineBlocks.GetBlock(I)->Line == line; ++I) {
    THtLineBlock* c = t.LineBlocks.GetBlock(I);
    if (c->Flags.Contains(trfBlank) && c->LogicalWidth <= 0) continue;
    const rtl::TRectF r = c->R();
    u = rtl::TRectF(std::min(u.Left, r.Left), std::min(u.Top, r.Top), std::max(u.Right, r.Right),
                    std::max(u.Bottom, r.Bottom));
    text += t.RunText(*c);
  }
  if (text.empty()) return;
  out += indent + u"#text " + Box(ox + u.Left, oy + u.Top, u.Width(), u.Height()) + u" \"" + Quote(text) + u"\"\n";
}

void TextLines(TTextElement& t, const String& indent, String& out) {
  const float ox = t.GetRealLeft(), oy = t.GetRealTop();
  int32_t n = t.LineBlocks.Count();
  int32_t i = 0;
  while (i < n) {
    THtLineBlock* b = t.LineBlocks.GetBlock(i);
    if (b->Turned) {
      TurnedTextLine(t, i, indent, out);
      continue;
    }
    int32_t line = b->Line;
    float l = 1e30f, r = -1e30f, top = b->Top, h = b->LogicalHeight;
    String text;
    bool any = false;
    for (; i < n && t.LineBlocks.GetBlock(i)->Line == line; ++i) {
      THtLineBlock* c = t.LineBlocks.GetBlock(i);
      // A blank whose width was taken away is left out, so it neither stretches the box nor adds a
      // space to the text.
      if (c->Flags.Contains(trfBlank) && c->LogicalWidth <= 0) continue;
      l = std::min(l, c->Left);
      // Runs at 0 with width 20 and at 20 with width 30 give l = 0 and r = 50, printed as width
      // 50.
      r = std::max(r, c->Left + c->LogicalWidth);
      top = c->Top;
      h = c->LogicalHeight;
      text += t.RunText(*c);
      any = true;
    }
    // A line of nothing but collapsed blanks prints nothing; i is already past it.
    if (!any) continue;
    out += indent + u"#text " + Box(ox + l, oy + top, r - l, h) + u" \"" + Quote(text) + u"\"\n";
  }
}

}  // namespace

String LayoutBoxTree(THtDocument& Doc) {
  String out;
  // Pre-order without recursion; depth from the parent chain kept on a stack.
  struct TItem {
    TElement* E;
    int32_t Depth;
  };
  std::vector<TItem> stack{{&Doc, 0}};
  while (!stack.empty()) {
    TItem it = stack.back();
    stack.pop_back();
    TElement* e = it.E;
    // Children are pushed only further down, so skipping an element here drops its whole subtree.
    if (e->Hidden()) continue;
    String indent(size_t(it.Depth) * 2, u' ');
    if (auto* t = dynamic_cast<TTextElement*>(e)) {
      if (t->IsLineBreak()) {
        if (THtLineBlock* b = t->FirstRun())
          out += indent + u"br " +
                 Box(t->GetRealLeft() + b->Left, t->GetRealTop() + b->Top, b->LogicalWidth, b->LogicalHeight) +
                 u"\n";
      } else {
        TextLines(*t, indent, out);
      }
      continue;
    }
    if (e->FTag.empty()) continue;
    rtl::TRectF r = e->GetBoundingClientRect();
    String tag = rtl::AsciiLowerCase(e->FTag);
    String id = e->GetAttribute(u"id");
    if (!id.empty()) tag += u"#" + id;
    out += indent + tag + u" " + Box(r.Left, r.Top, r.Width(), r.Height()) + u"\n";
    // Pushed last to first, because the stack returns the latest entry first: of three children,
    // index 0 is popped next, and its subtree is finished before index 1.
    for (int32_t i = e->ChildCount(); i-- > 0;)
      if (auto* c = AsElement(e->FNodes->GetNode(i))) stack.push_back({c, it.Depth + 1});
  }
  return out;
}

}  // namespace qv
