// Transformed boxes on the screen canvas: a matrix the screen's drawing library cannot take for
// text leaves that text out and the boxes after it painted.
#include <gtest/gtest.h>

#include <string>

#include "canvas/canvas_fmx.h"
#include "fmx/bitmap.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "rtl/strings.h"
#include "screen_pixels.h"

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace qv;
using qv::test::PixelAt;

TEST(PaintTransform, AMatrixTheScreenCannotTakeSkipsThatBoxAlone) {
  // Boxes with text under a huge or tiny scale between two coloured boxes: the boxes before and
  // after are painted on the screen canvas (whose context must not be left unusable).
  const char* transforms[] = {"scale(1e4)", "scale(1e9)", "scale(1e-9)", "matrix(1e30,0,0,1e30,0,0)",
                              "scale(1e4) rotate(30deg)"};
  for (const char* t : transforms) {
    THtDocument doc;
    doc.Parse(rtl::UTF8ToUTF16(std::string("<!doctype html><html><head><style>body{margin:0}"
                                           "#a,#c{height:20px}#a{background:#0000ff}#c{background:#ff0000}"
                                           "#b{height:20px;transform:") +
                               t + "}</style></head><body><div id=a></div><div id=b>big text</div><div id=c></div>"
                                   "<p>after</p></body></html>"));
    doc.CalcSize(200, 100);
    THtBitmapFMX bmp(200, 100, false);
    THtCanvasScene scene;
    scene.Init(TRect(0, 0, 200, 100), nullptr);
    scene.Bitmap = &bmp;
    THtCanvasFMX c;
    c.BeginScene(scene);
    TPaintOptions o;
    o.View = rtl::TRectF(0, 0, 200, 100);
    PaintDocument(doc, c, o);
    c.EndScene();
    EXPECT_EQ(PixelAt(bmp, 5, 5), 0xFF0000FFu) << t;
    EXPECT_EQ(PixelAt(bmp, 5, 45), 0xFFFF0000u) << t;
  }
}
