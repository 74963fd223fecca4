// THtPreviewFrameFMX: the page buttons, the thumbnails and the two rulers.
#include <cmath>
#include <limits>

#include "layout/document.h"
#include "layout/element.h"
#include "rtl/exceptions.h"
#include "viewer/print_preview_frame.h"
#include "viewer/ruler.h"

namespace qv {

int32_t PageAfterStep(const String& PageText, int32_t Step, int32_t Count) {
  // A whole number: optional sign, then digits; anything else is the runtime's conversion error.
  size_t i = 0;
  const size_t n = PageText.size();
  while (i < n && PageText[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (PageText[i] == u'-' || PageText[i] == u'+')) negative = PageText[i++] == u'-';
  const size_t digits = i;
  int64_t v = 0;
  // Capping after every digit keeps v * 10 + 9 well inside 64 bits however long the number is:
  // "99999999999" ends as 2147483647.
  for (; i < n && PageText[i] >= u'0' && PageText[i] <= u'9'; ++i)
    v = std::min<int64_t>(v * 10 + (PageText[i] - u'0'), std::numeric_limits<int32_t>::max());
  size_t end = i;
  while (end < n && PageText[end] == u' ') ++end;
  // The first test catches an empty field or a lone sign, the second anything left after the
  // trailing spaces, such as "3 4" or "2x".
  if (i == digits || end != n)
    throw rtl::EConvertError(u"'" + PageText + u"' is not a valid integer value");
  int64_t page = (negative ? -v : v) + Step;
  // The lower bound comes before the upper one, so that a Count of 0 still gives 0: "1" with Step
  // -1 becomes 0, then 1, and stays 1 unless there are no pages.
  if (page <= 0) page = 1;
  if (page > Count) page = Count;
  return int32_t(page);
}

void THtPreviewFrameFMX::ScrollPreviewTo(const String& Id) {
  THtDocument* d = PreviewPanel.Doc();
  if (!d) return;
  // The first element with the id wins; when none has it, neither the view nor the rulers change.
  for (TElement* e = d->NextElement(); e; e = e->NextElement())
    if (!e->IsText() && e->GetAttribute(u"id") == Id) {
      PreviewPanel.ScrollIntoTop(e);
      VRuler.Repaint();
      HRuler.Repaint();
      return;
    }
}

void THtPreviewFrameFMX::PrevPageBtnClick(fmx::TControl* Sender) {
  // Any sender but PrevPageBtn steps forward. A conversion error leaves here before the field or
  // the view has changed.
  const int32_t page = PageAfterStep(PageEdit.Text(), Sender == &PrevPageBtn ? -1 : 1, PageCount());
  PageEdit.SetText(rtl::UTF8ToUTF16(std::to_string(page)));
  if (page > 0) ScrollPreviewTo(u"page" + rtl::UTF8ToUTF16(std::to_string(page)));
}

void THtPreviewFrameFMX::ThumbPanelElementClick(TElement* Sender) {
  if (!Sender) return;
  const String id = Sender->GetAttribute(u"id");
  if (id.empty() || id == u"container") return;
  ScrollPreviewTo(id);
}

void THtPreviewFrameFMX::VRulerPaint(fmx::TCanvas& Canvas, const rtl::TRectF& ARect) {
  // At 96 DPI and Zoom 100 a centimetre is 96 / 2.54, about 37.8 pixels; at Zoom 50 it is half
  // that.
  DrawVertRuler(Canvas, ARect, 25, float(DPI), PreviewPanel.OffsetY, float(Zoom) / 100, 0);
}

void THtPreviewFrameFMX::HRulerPaint(fmx::TCanvas& Canvas, const rtl::TRectF& ARect) {
  DrawHorzRuler(Canvas, ARect, std::round(VRuler.Width()) + 25, float(DPI), PreviewPanel.OffsetX,
                float(Zoom) / 100, PreviewPanel.BoundsRect().Left);
}

}  // namespace qv
