// Painting through the document's back buffer: the same pixels as a plain pass, one buffer kept
// while the size stays, nothing of an earlier pass left behind, no buffer for paged documents.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "canvas/screen_canvas.h"
#include "fmx/bitmap.h"
#include "fmx/canvas.h"
#include "layout/document.h"
#include "layout/document_buffer.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

constexpr uint32_t kBlue = 0xFF0000FFu;

// A target of W x H filled with blue, painted with Doc through the screen canvas.
std::vector<uint32_t> Paint(THtDocument& Doc, int32_t W, int32_t H) {
  fmx::TBitmap target(W, H);
  {
    fmx::TCanvas c(target.Surface());
    c.BeginScene();
    c.Clear(kBlue);
    c.EndScene();
  }
  fmx::TCanvas canvas(target.Surface());
  THtCanvasScene scene;
  scene.Init(TRect(0, 0, W, H), &canvas);
  THtCanvasFMX surface;
  TPaintOptions o;
  o.View = rtl::TRectF(0, 0, float(W), float(H));
  PaintDocumentScene(Doc, surface, scene, o);
  std::vector<uint32_t> px;
  fmx::TBitmapData d;
  if (!target.Map(fmx::TMapAccess::Read, d)) return px;
  for (int32_t y = 0; y < H; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(d.GetScanline(y));
    px.insert(px.end(), row, row + W);
  }
  target.Unmap(d);
  return px;
}

const char16_t* kPage =
    u"<!doctype html><body style='margin:0'><div id=a style='margin:10px;width:50px;height:30px;"
    u"background:#f00;border:3px solid #0a0;border-radius:8px'></div><p style='margin:0 20px'>Text</p></body>";

}  // namespace

TEST(DocumentBuffer, SamePixelsAsAPlainPassThroughOneBuffer) {
  THtDocument plain, buffered;
  plain.Parse(kPage);
  buffered.Parse(kPage);
  buffered.DoubleBuffered = true;
  plain.CalcSize(120, 90);
  buffered.CalcSize(120, 90);
  const std::vector<uint32_t> want = Paint(plain, 120, 90);
  EXPECT_EQ(plain.B, nullptr);
  ASSERT_EQ(want.size(), 120u * 90u);
  EXPECT_EQ(want[0], kBlue);       // the default background is transparent
  EXPECT_NE(want[20 * 120 + 30], kBlue);  // the box
  EXPECT_EQ(Paint(buffered, 120, 90), want);
  ASSERT_NE(buffered.B, nullptr);
  EXPECT_EQ(buffered.B->Width(), 120);
  EXPECT_EQ(buffered.B->Height(), 90);
  THtBitmap* b = buffered.B.get();
  Paint(buffered, 120, 90);
  EXPECT_EQ(buffered.B.get(), b);  // the same size keeps the buffer
  Paint(buffered, 100, 60);
  EXPECT_EQ(buffered.B->Width(), 100);
  EXPECT_EQ(buffered.B->Height(), 60);
}

TEST(DocumentBuffer, NothingOfAnEarlierPassShows) {
  for (bool transparent : {false, true}) {
    THtDocument doc;
    doc.DoubleBuffered = true;
    doc.Transparent = transparent;
    doc.Parse(kPage);
    doc.CalcSize(120, 90);
    EXPECT_NE(Paint(doc, 120, 90)[20 * 120 + 30], kBlue);
    doc.GetElementbyId(u"a")->SetAttribute(u"style", u"display:none");
    doc.MarkChanged();
    doc.CalcSize(120, 90);
    EXPECT_EQ(Paint(doc, 120, 90)[20 * 120 + 30], kBlue) << transparent;
  }
}

TEST(DocumentBuffer, PagedDocumentsPaintWithoutABuffer) {
  THtDocument doc;
  doc.DoubleBuffered = true;
  doc.Parse(kPage);
  doc.CalcSize(120, 90);
  doc.Paged = true;
  EXPECT_NE(Paint(doc, 120, 90)[20 * 120 + 30], kBlue);
  EXPECT_EQ(doc.B, nullptr);
}
