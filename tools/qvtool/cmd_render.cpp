// qvtool render: lays a document out and paints it to a PNG (the screen canvas over a cairo
// image surface) or an SVG (the SVG canvas). Plain text without markup becomes a pre-wrap page.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "canvas/canvas_fmx.h"
#include "canvas/svg_canvas.h"
#include "elements/svg_root.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/paging.h"
#include "canvas/meta_canvas.h"
#include "layout/document_pager.h"
#include "pdf_exporter.h"
#include "qvtool.h"
#include "rtl/codepage.h"
#include "rtl/strings.h"

namespace {

// The document is paged into recorded pages (A4 unless its @page rule or first section says
// otherwise, with its running headers, footers and footnotes) and the recording is handed to
// the "PDF" exporter.
int WritePdf(qv::THtDocument& Doc, const std::string& Out) {
  qvtool::RegisterPdfExporter();
  qv::THtMetaCanvas meta;
  qv::TDocumentPager pager(Doc);
  pager.GeneratePagesForPrint(meta, 0, 0, false);
  rtl::TBytesStream S;
  meta.SavetoPDFStream(S);
  rtl::TBytes B = S.Bytes();
  std::ofstream f(Out, std::ios::binary);
  f.write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
  if (!f) throw qvtool::UsageError("cannot write " + Out);
  return 0;
}

// The largest side of a PNG, in device pixels.
constexpr int32_t MaxPngSide = 16384;

int32_t ParseSize(const std::string& s) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || v <= 0 || v > MaxPngSide) throw qvtool::UsageError("bad size: " + s);
  return int32_t(v);
}

float ParseScale(const std::string& s) {
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end || !(v >= 0.1 && v <= 8)) throw qvtool::UsageError("bad scale: " + s);
  return float(v);
}

bool HasMarkup(const std::string& Text, const std::string& File) {
  std::string ext = File.size() > 4 ? File.substr(File.rfind('.') == std::string::npos ? 0 : File.rfind('.')) : "";
  for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".htm" || ext == ".html" || ext == ".xhtml" || ext == ".svg" || ext == ".xml") return true;
  size_t i = Text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  return i != std::string::npos && Text[i] == '<';
}

bool IsSvgFile(const std::string& File) {
  size_t dot = File.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = File.substr(dot);
  for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".svg";
}

qv::String EscapeText(const qv::String& s) {
  qv::String r;
  for (char16_t c : s) {
    if (c == u'<') r += u"&lt;";
    else if (c == u'&') r += u"&amp;";
    else if (c == u'>') r += u"&gt;";
    else r += c;
  }
  return r;
}

int RunRender(const qvtool::Args& args) {
  std::string file, png, svg, pdf;
  bool widthGiven = false;
  int32_t w = 800, h = 0;
  float scale = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--width" && i + 1 < args.size()) w = ParseSize(args[++i]), widthGiven = true;
    else if (args[i] == "--height" && i + 1 < args.size()) h = ParseSize(args[++i]);
    else if (args[i] == "--scale" && i + 1 < args.size()) scale = ParseScale(args[++i]);
    else if (args[i] == "--png" && i + 1 < args.size()) png = args[++i];
    else if (args[i] == "--svg" && i + 1 < args.size()) svg = args[++i];
    else if (args[i] == "--pdf" && i + 1 < args.size()) pdf = args[++i];
    else if (file.empty() && !args[i].empty() && args[i][0] != '-') file = args[i];
    else throw qvtool::UsageError("unexpected argument: " + args[i]);
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  // The system's font map reads the font configuration on a thread of its own: started now, that
  // runs while the file is read and parsed.
  fmx::TFontMap::System();
  if (int(!png.empty()) + int(!svg.empty()) + int(!pdf.empty()) != 1)
    throw qvtool::UsageError("one of --png OUT, --svg OUT or --pdf OUT");
  rtl::TBytes bytes = qvtool::ReadFileArg(file);
  std::string text(bytes.begin(), bytes.end());

  qv::THtDocument doc;
  if (IsSvgFile(file)) {
    qv::LoadSVGDocument(doc, rtl::UTF8ToUTF16(file));
  } else if (HasMarkup(text, file)) {
    doc.LoadfromFile(rtl::UTF8ToUTF16(file));
  } else {
    // Byte-order mark, else UTF-8, else Windows-1252, as documents are read.
    qv::String decoded = rtl::DecodeText(bytes.data(), bytes.size());
    doc.Parse(u"<!doctype html><html><body><pre style=\"white-space:pre-wrap\">" + EscapeText(decoded) +
              u"</pre></body></html>");
  }
  if (!pdf.empty()) return WritePdf(doc, pdf);
  doc.CalcSize(w, h > 0 ? h : 600);
  // A standalone SVG file is shown at the size of its svg element unless a size is given.
  if (IsSvgFile(file) && !widthGiven && h <= 0 && pdf.empty())
    if (qv::TElement* e = qv::FirstSVGElement(doc)) {
      w = std::clamp(int32_t(std::ceil(e->GetRealLeft() + e->OuterRect.Right)), 1, MaxPngSide);
      h = std::clamp(int32_t(std::ceil(e->GetRealTop() + e->OuterRect.Bottom)), 1, MaxPngSide);
      doc.CalcSize(w, h);
    }
  float docH = std::max({doc.OuterRect.Bottom, float(doc.DocumentHeight), 1.0f});
  int32_t H = h > 0 ? h : int32_t(std::min<float>(std::ceil(docH), float(MaxPngSide)));
  int32_t DW = std::min(int32_t(std::lround(float(w) * scale)), MaxPngSide);
  int32_t DH = std::min(int32_t(std::lround(float(H) * scale)), MaxPngSide);
  DW = std::max(DW, 1), DH = std::max(DH, 1);

  qv::TPaintOptions opt;
  opt.View = rtl::TRectF(0, 0, float(w), float(H));
  qv::THtCanvasScene scene;
  scene.Init(qv::TRect(0, 0, DW, DH), nullptr);
  scene.Scale = scale;

  if (!png.empty()) {
    qv::THtBitmapFMX bmp(DW, DH, false);
    qv::THtCanvasFMX c;
    scene.Bitmap = &bmp;
    // The scene's scale is the zoom: BeginScene applies it.
    c.BeginScene(scene);
    qv::PaintDocument(doc, c, opt);
    c.EndScene();
    bmp.Bitmap->SaveToFile(rtl::UTF8ToUTF16(png));
  } else {
    qv::THtSVGCanvas c;
    c.BeginPaging(float(DW) * 25.4f / 96, float(DH) * 25.4f / 96, 96, qv::coPortrait);
    c.BeginScene(scene);
    qv::PaintDocument(doc, c, opt);
    c.EndScene();
    c.EndPaging();
    std::string s = rtl::UTF16ToUTF8(c.SVGPage(0)->SVG);
    std::ofstream f(svg, std::ios::binary);
    f << s;
    if (!f) throw qvtool::UsageError("cannot write " + svg);
  }
  return 0;
}

}  // namespace

QVTOOL_COMMAND("render",
               "FILE [--width W] [--height H] [--scale S] (--png OUT | --svg OUT | --pdf OUT): lays the document out "
               "W px wide (800) and paints it to a PNG through the screen canvas (W x H device px times S; "
               "without --height the whole document, at most 16384 px), to an SVG, or to a PDF of A4 pages "
               "(laid out inside the margins of the document's @page rule, else 15 px, with running headers, footers "
               "and footnotes); plain text becomes a pre-wrap page",
               RunRender);
