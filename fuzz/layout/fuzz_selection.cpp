// Fuzz target of hit testing, selection and copying: the first 16 bytes give two points, the
// rest, read as UTF-8 HTML, is laid out with fixed metrics and painted; then the points are hit
// tested, the text between the characters nearest to them is selected, copied as text and as
// markup (which must parse again), saved and restored (to the same positions), and words, carets
// and searches are asked for. Nothing may crash, hang or leak.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "canvas/canvas.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/layout_font.h"
#include "layout/run_chain.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "markup/html_node.h"
#include "markup/node_list.h"

using namespace qv;

namespace {

float Coordinate(const uint8_t* P, float Range) {
  uint32_t v;
  std::memcpy(&v, P, 4);
  return float(v % 100000) / 100000.0f * Range - 10;
}

// A canvas that draws nothing: painting only marks the boxes as drawn.
class TNullCanvas : public THtCanvas {
 public:
  void DrawPath(THtPen*, const THtPath*) override {}
  void FillPath(THtBrush*, const THtPath*) override {}
  void DrawString(const String&, const TRectF&, THtFont*, const THtTextStyle&, int32_t, int32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16 || size > 1 << 16) return 0;
  THtDocument doc;
  doc.CanvasClass = FixedMetricsCanvasClass();
  doc.FontCollection.reset(doc.CanvasClass->CreateFontCollection());
  try {
    doc.Parse(rtl::UTF8ToUTF16(data + 16, size - 16));
  } catch (const rtl::Exception&) {
    return 0;
  }
  doc.CalcSize(300, 400);
  try {
    TNullCanvas C;
    PaintDocument(doc, C, TPaintOptions());
  } catch (const rtl::Exception&) {
    return 0;  // a drawing call this canvas does not take
  }
  const float h = float(std::max(doc.DocumentHeight, 1)) + 20;
  const float x1 = Coordinate(data, 320), y1 = Coordinate(data + 4, h);
  const float x2 = Coordinate(data + 8, 320), y2 = Coordinate(data + 12, h);
  // Under the points.
  THtLineBlock* run = nullptr;
  doc.GetLineBlockAt(x1, y1, String(), String(), run);
  if (run && run->E->IsText()) {
    auto* t = static_cast<TTextElement*>(run->E);
    int32_t c = t->NearestSpace(x1, y1, run);
    if (c < run->Start || c > run->Start + run->Count + 2) std::abort();
    rtl::TPointF p = t->CharPoint(c, (data[0] & 1) != 0);
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) std::abort();
    t->SelectWordAt(c);
    (void)doc.GetSelectedText();
  }
  TRef<IHtNodeList> under = doc.ElementsFromPoint(x2, y2);
  for (int32_t i = 0; i < under->GetCount(); ++i)
    if (TElement* e = AsElement(under->GetNode(i))) (void)e->HitTestEx(int32_t(x2), int32_t(y2));
  // The text between the characters nearest the points.
  TElement* s = nullptr;
  TElement* e = nullptr;
  int32_t sp = 0, ep = 0;
  doc.GetNearestElement(int32_t(x1), int32_t(y1), s, sp);
  doc.GetNearestElement(int32_t(x2), int32_t(y2), e, ep);
  TDocSelection& sel = *doc.Selection;
  if (data[1] & 1)
    sel.SelectAll();
  else if (s && e) {
    sel.StartPos = s->IsText() ? sp : 0;
    sel.SetStartElement(s);
    sel.EndPos = e->IsText() ? ep : 1;
    sel.SetEndElement(e);
  }
  const String text = doc.GetSelectedText();
  const String html = doc.GetSelectedHTML();
  (void)THtmlNode::HTMLtoText(html);
  (void)sel.VisibleLength();
  (void)sel.SelectedFontCount();
  (void)sel.TopCell();
  if (!sel.Empty() && !sel.CellMode) {
    const int32_t a = sel.AbsoluteStart(), b = sel.AbsoluteEnd();
    sel.SaveSelection();
    sel.RestoreSelection();
    if (sel.Empty() || sel.AbsoluteStart() != a || sel.AbsoluteEnd() != b) {
      // A restored selection lands on the same document-wide positions.
      std::abort();
    }
  }
  THtWord w;
  int32_t words = 0;
  for (bool ok = doc.GetFirstWord(w); ok && words < 1000; ok = doc.GetNextWord(w, (data[2] & 1) != 0)) ++words;
  String letter(1, Char(u'a' + data[3] % 26));
  (void)doc.CreateSearchResult(letter, false);
  (void)doc.CreateTableofContents();
  int32_t pos = 1;
  (void)doc.FindText(letter, pos, doc.NextElement(), (data[4] & 1) != 0, false);
  return 0;
}
