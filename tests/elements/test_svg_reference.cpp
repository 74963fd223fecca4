// The SVG fixtures rendered through the screen canvas, compared with rsvg-convert's rendering
// of the same files by SSIM (tools/svg_compare.py): at least 0.97, and 0.95 for text, whose
// glyphs the two rasterise only nearly alike (their baselines agree). Skipped with one line when
// rsvg-convert or python3 with numpy is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "canvas/canvas_fmx.h"
#include "canvas/screen_canvas.h"
#include "elements/element_kinds.h"
#include "elements/svg_root.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "rtl/strings.h"

using namespace qv;

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

std::string Python() {
  for (const char* p : {"/usr/bin/python3", "python3"}) {
    std::string cmd = std::string(p) + " -c 'import numpy' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return p;
  }
  return "";
}

bool HaveRsvg() { return std::system("rsvg-convert --version >/dev/null 2>&1") == 0; }

// Renders the file at its svg element's size, as qvtool render does.
void Render(const std::string& File, const std::string& Png, int32_t& W, int32_t& H) {
  THtDocument doc;
  LoadSVGDocument(doc, rtl::UTF8ToUTF16(File));
  doc.CalcSize(800, 600);
  TElement* svg = FirstSVGElement(doc);
  ASSERT_NE(svg, nullptr) << File;
  W = int32_t(std::ceil(svg->GetRealLeft() + svg->OuterRect.Right));
  H = int32_t(std::ceil(svg->GetRealTop() + svg->OuterRect.Bottom));
  doc.CalcSize(W, H);
  THtBitmapFMX bmp(W, H, false);
  bmp.FillRect(TRect(0, 0, W, H), 0xFFFFFFFFu);
  THtCanvasFMX c;
  THtCanvasScene scene;
  scene.Init(TRect(0, 0, W, H), nullptr);
  scene.Bitmap = &bmp;
  c.BeginScene(scene);
  TPaintOptions opt;
  opt.View = rtl::TRectF(0, 0, float(W), float(H));
  PaintDocument(doc, c, opt);
  c.EndScene();
  bmp.Bitmap->SaveToFile(rtl::UTF8ToUTF16(Png));
}

TEST(SVGReference, FixturesMatchRsvgBySSIM) {
  const std::string py = Python();
  if (py.empty() || !HaveRsvg()) GTEST_SKIP() << "rsvg-convert or python3-numpy is not installed";
  RegisterElementKinds();
  const std::string dir = std::string(QV_TEST_DIR) + "/fixtures/svg";
  const std::string tool = std::string(QV_SOURCE_DIR) + "/tools/svg_compare.py";
  const std::filesystem::path tmp = std::filesystem::temp_directory_path() / ("qv_svg_ref_" + std::to_string(getpid()));
  std::filesystem::create_directories(tmp);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".svg") continue;
    ++files;
    const std::string name = entry.path().stem().string();
    const std::string ours = (tmp / (name + ".q.png")).string(), ref = (tmp / (name + ".r.png")).string();
    int32_t W = 0, H = 0;
    Render(entry.path().string(), ours, W, H);
    std::string cmd = "rsvg-convert -b white -w " + std::to_string(W) + " -h " + std::to_string(H) + " -o '" + ref +
                      "' '" + entry.path().string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    cmd = py + " '" + tool + "' --ssim '" + ours + "' '" + ref + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[64] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    ASSERT_GT(n, 0u) << cmd;
    const double ssim = std::atof(buf);
    const double minimum = name.rfind("text", 0) == 0 ? 0.95 : 0.97;
    EXPECT_GE(ssim, minimum) << name;
    std::printf("%-22s SSIM %.4f\n", name.c_str(), ssim);
  }
  std::filesystem::remove_all(tmp);
  EXPECT_GE(files, 8);
}

}  // namespace
