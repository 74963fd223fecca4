// qvtool meta --svg/--png: plays a recorded page (the byte form of a meta list) on the SVG canvas or on the
// screen canvas over a cairo image surface, headlessly.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "canvas/canvas_fmx.h"
#include "canvas/meta_canvas.h"
#include "canvas/meta_records.h"
#include "canvas/svg_canvas.h"
#include "fmx/image_limits.h"
#include "qvtool.h"
#include "rtl/exceptions.h"

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// LeakSanitizer finds these hooks by their C names; this one keeps its summary of matched
// suppressions out of the tool's output.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace qvtool {
int RunMetaRender(const Args& a);
}

namespace {

using namespace qv;

// Moves i on to the value, so the caller's loop then steps past both words. The whole word must be
// a number above 0 and up to 100000: "0.5" passes, while "2x", "", "nan" and "inf" are refused.
float NumberArg(const qvtool::Args& a, size_t& i, const char* Name) {
  if (i + 1 >= a.size()) throw qvtool::UsageError(std::string(Name) + " needs a value");
  char* end = nullptr;
  double v = std::strtod(a[++i].c_str(), &end);
  if (end == a[i].c_str() || *end || !std::isfinite(v) || v <= 0 || v > 100000)
    throw qvtool::UsageError(std::string(Name) + ": not a positive number: " + qvtool::PrintablePath(a[i]));
  return float(v);
}

// The result of fclose counts as well, because buffered bytes may reach the disk only then. The
// file is closed even after a short write, before the exception is thrown.
void WriteFile(const std::string& Path, const std::string& Bytes) {
  FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + qvtool::PrintablePath(Path));
  bool ok = std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
  if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + qvtool::PrintablePath(Path));
}

}  // namespace

// Called by the meta command when --svg or --png is given.
int qvtool::RunMetaRender(const qvtool::Args& a) {
  std::string File, Svg, Png;
  float Scale = 1, W = 794, H = 1123;
  bool HaveW = false, HaveH = false;
  // An --svg or --png without a value falls through to the unknown option branch. Only a double
  // dash marks an option here, so a name such as "-page" is taken as the file.
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--svg" && i + 1 < a.size()) Svg = a[++i];
    else if (a[i] == "--png" && i + 1 < a.size()) Png = a[++i];
    else if (a[i] == "--scale") Scale = NumberArg(a, i, "--scale");
    else if (a[i] == "--width") { W = NumberArg(a, i, "--width"); HaveW = true; }
    else if (a[i] == "--height") { H = NumberArg(a, i, "--height"); HaveH = true; }
    else if (a[i].rfind("--", 0) == 0) throw qvtool::UsageError("unknown option " + qvtool::PrintablePath(a[i]));
    else if (File.empty()) File = a[i];
    else throw qvtool::UsageError("one file only");
  }
  // The two empty() results are equal when both outputs or neither are given, so exactly one gets
  // through.
  if (File.empty() || (Svg.empty() == Png.empty())) throw qvtool::UsageError("FILE and one of --svg OUT or --png OUT");
  if (HaveW != HaveH) throw qvtool::UsageError("--width and --height go together");
  TBytes Bytes = qvtool::ReadFileArg(File);
  const THtCanvasClass* FMX = THtCanvasFMX::ClassRef();
  std::unique_ptr<THtFontCollection> Fonts(FMX->CreateFontCollection());
  THtMetaList List(true);
  try {
    TBytesStream S(Bytes);
    List.LoadfromStream(S, FMX, Fonts.get());
  } catch (const rtl::Exception& e) {
    // Flushed first so that earlier output keeps its place ahead of the message when both streams
    // go to one terminal or file.
    std::fflush(stdout);
    std::fprintf(stderr, "qvtool meta: %s: %s\n", qvtool::PrintablePath(File).c_str(),
                 rtl::UTF16ToUTF8(e.Message()).c_str());
    return 2;
  }
  // The view port stays in unscaled page pixels for both outputs; Scale enters only through
  // SetScreenScale and the bitmap's size.
  THtCanvasScene Scene;
  Scene.ViewPort = TRect(0, 0, int32_t(std::lround(W)), int32_t(std::lround(H)));
  Scene.ClipRect = Scene.ViewPort;
  if (!Svg.empty()) {
    THtSVGCanvas C;
    // Pixels at 96 per inch become millimetres: the default 794 x 1123 gives about 210.1 x 297.1.
    C.BeginPaging(float(W * 25.4 / 96), float(H * 25.4 / 96), 96, coPortrait);
    C.BeginScene(Scene);
    List.Play(C, 1);
    C.EndScene();
    // Read after EndScene. With no page the string is empty, the search for ">" fails and the
    // exception below is thrown before any file is opened.
    String Page = C.PageCount() ? C.SVGPage(0)->SVG : String();
    size_t Root = Page.find(u'>');
    if (Root == String::npos) throw std::runtime_error("no page was written");
    // The first ">" ends the root's opening tag, so the style element becomes the root's first
    // child and the file needs no outside style sheet. white-space:pre keeps runs of spaces in the
    // text from collapsing.
    Page.insert(Root + 1, u"<style>text {white-space:pre}" + C.Style() + u"</style>");
    WriteFile(Svg, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + rtl::UTF16ToUTF8(Page) + "\n");
    return 0;
  }
  // Rounded up so that a partial last row or column still gets a pixel: 1123 at scale 1.5 is
  // 1684.5 and gives 1685. The product is taken in double, where it can't overflow, and checked
  // before the bitmap is allocated.
  double DW = std::ceil(double(W) * Scale), DH = std::ceil(double(H) * Scale);
  if (DW > 32767 || DH > 32767 || DW * DH > double(fmx::ImagePixelBudget()))
    throw qvtool::UsageError("the image would exceed the pixel budget");
  THtBitmapFMX B(int32_t(DW), int32_t(DH), false);
  THtCanvasFMX C;
  C.SetScreenScale(Scale);
  // The scene only points at B, which therefore has to be set before BeginScene and stay alive
  // until the file is saved.
  Scene.Bitmap = &B;
  C.BeginScene(Scene);
  List.Play(C, 1);
  C.EndScene();
  B.Bitmap->SaveToFile(rtl::UTF8ToUTF16(Png));
  return 0;
}
