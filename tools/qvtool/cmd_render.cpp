// qvtool render: opens a file through the engine's front door, lays it out and paints it to a
// PNG (the screen canvas over a cairo image surface), an SVG (the SVG canvas) or a PDF (paged).
// --password P answers the password request of an encrypted file once; a file that no password
// opens ends with "File is encrypted".
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/engine.h"
#include "password_event.h"
#include "qvtool.h"
#include "rtl/strings.h"

namespace {

using qv::MaxRenderSide;

// Whether FILE is an SVG picture whose markup holds no text or foreign object element.
bool PictureWithoutText(const std::string& File) {
  if (File.size() <= 4 || !rtl::SameText(rtl::UTF8ToUTF16(File.substr(File.size() - 4)), u".svg")) return false;
  std::ifstream in(File, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find("<text") == std::string::npos && text.find("<foreignObject") == std::string::npos &&
         text.find("<svg:text") == std::string::npos;
}

int32_t ParseSize(const std::string& s) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || v <= 0 || v > MaxRenderSide) throw qvtool::UsageError("bad size: " + s);
  return int32_t(v);
}

float ParseScale(const std::string& s) {
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end || !(v >= 0.1 && v <= 8)) throw qvtool::UsageError("bad scale: " + s);
  return float(v);
}

int RunRender(const qvtool::Args& args) {
  std::string file, png, svg, pdf, password;
  bool widthGiven = false, transparent = false, whole = false, havePassword = false;
  int32_t w = 800, h = 0;
  float scale = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--width" && i + 1 < args.size()) w = ParseSize(args[++i]), widthGiven = true;
    else if (args[i] == "--height" && i + 1 < args.size()) h = ParseSize(args[++i]);
    else if (args[i] == "--scale" && i + 1 < args.size()) scale = ParseScale(args[++i]);
    else if (args[i] == "--png" && i + 1 < args.size()) png = args[++i];
    else if (args[i] == "--transparent") transparent = true;
    else if (args[i] == "--whole-layout") whole = true;
    else if (args[i] == "--svg" && i + 1 < args.size()) svg = args[++i];
    else if (args[i] == "--pdf" && i + 1 < args.size()) pdf = args[++i];
    else if (args[i] == "--password" && i + 1 < args.size()) password = args[++i], havePassword = true;
    else if (file.empty() && !args[i].empty() && args[i][0] != '-') file = args[i];
    else throw qvtool::UsageError("unexpected argument: " + args[i]);
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  // The system's font map reads the font configuration on a thread of its own: started now, that
  // runs while the file is read and parsed. A standalone SVG picture needs fonts only for text
  // and foreign content: one without either reads no font configuration (a map needed after all
  // is made when first asked for).
  if (!PictureWithoutText(file)) fmx::TFontMap::StartSystem();
  if (int(!png.empty()) + int(!svg.empty()) + int(!pdf.empty()) != 1)
    throw qvtool::UsageError("one of --png OUT, --svg OUT or --pdf OUT");
  qv::TOpenOptions openOptions;
  if (havePassword) openOptions.OnPassword = qvtool::PasswordOnce(password);
  std::unique_ptr<qv::THtDocument> doc = qv::OpenDocument(rtl::UTF8ToUTF16(file), openOptions);
  if (!pdf.empty()) {
    rtl::TBytesStream S;
    qv::RenderToPDF(*doc, S);
    rtl::TBytes B = S.Bytes();
    std::ofstream f(pdf, std::ios::binary);
    f.write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
    if (!f) throw qvtool::UsageError("cannot write " + pdf);
    qvtool::LeaveToExit(std::move(doc));
    return 0;
  }
  qv::TRenderOptions opt;
  opt.Width = widthGiven ? w : 0;
  opt.Height = h;
  opt.Scale = scale;
  opt.Transparent = transparent;
  qv::TRenderView view;
  if (!png.empty()) {
    // A picture of the view's height needs the document only as far down as the view.
    opt.FirstScreenOnly = h > 0 && !whole;
    qv::RenderToBitmap(*doc, opt, &view)->Bitmap->SaveToFile(rtl::UTF8ToUTF16(png));
  } else {
    std::string s = rtl::UTF16ToUTF8(qv::RenderToSVG(*doc, opt, &view));
    std::ofstream f(svg, std::ios::binary);
    f << s;
    if (!f) throw qvtool::UsageError("cannot write " + svg);
  }
  if (view.HeightCapped)
    std::fprintf(stderr, "qvtool render: the document is taller than %d px; the picture shows its top (--height H chooses)\n",
                 MaxRenderSide);
  qvtool::LeaveToExit(std::move(doc));
  return 0;
}

}  // namespace

QVTOOL_COMMAND("render",
               "FILE [--width W] [--height H] [--scale S] [--password P] (--png OUT [--transparent] [--whole-layout] | --svg OUT | --pdf OUT): opens "
               "FILE as the viewer does, lays the document out "
               "W px wide (800) and paints it to a PNG through the screen canvas (W x H device px times S, on white "
               "unless --transparent; without --height the whole document, at most 16384 px; with --height only the part "
               "of the document the picture shows is laid out, unless --whole-layout), to an SVG, or to a PDF "
               "of A4 pages "
               "(laid out inside the margins of the document's @page rule, else 15 px, with running headers, footers "
               "and footnotes); plain text becomes a pre-wrap page; --password P answers an encrypted file's password request",
               RunRender);
