// qvtool metafile: a picture file played by its picture player into SVG, written as it is
// (--svg) or laid out and painted through the engine (--png). A .pict or .pct file is a PICT
// file with its 512-byte header; a .wmf or .emf file, or bytes the metafile player knows as a
// Windows metafile, go to the metafile player; other bytes are taken as an embedded PICT picture.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "formats/engine.h"
#include "metafile_wmf.h"
#include "office/metafile/pict_image.h"
#include "qvtool.h"
#include "rtl/strings.h"

namespace {

enum TPictureKind { pkPictFile, pkWindowsMetafile, pkPictEmbedded };

// The extension decides first: an embedded PICT whose size word starts with 0xD7 would look
// like a placeable WMF.
TPictureKind KindOf(const std::string& File, const rtl::TBytes& Bytes) {
  std::string ext = File.substr(std::min(File.size(), File.rfind('.') == std::string::npos ? File.size() : File.rfind('.')));
  for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (ext == ".pict" || ext == ".pct") return pkPictFile;
  if (ext == ".wmf" || ext == ".emf" || qvtool::IsWindowsMetafile(Bytes)) return pkWindowsMetafile;
  return pkPictEmbedded;
}

struct TPicture {
  rtl::String SVG;
  int32_t Width = 0, Height = 0;  // the size the SVG is shown at
};

int16_t Word(const rtl::TBytes& B, size_t At) { return At + 2 <= B.size() ? int16_t(B[At] << 8 | B[At + 1]) : 0; }

// The picture played by the player of its kind; Width 0: its own size.
TPicture Play(TPictureKind Kind, rtl::TBytes Bytes, int32_t Width) {
  if (Kind == pkPictFile) Bytes.erase(Bytes.begin(), Bytes.begin() + long(std::min<size_t>(512, Bytes.size())));
  // The picture frame after the size word: top, left, bottom, right.
  const int32_t fw = Word(Bytes, 8) - Word(Bytes, 4), fh = Word(Bytes, 6) - Word(Bytes, 2);
  if (fw <= 0 || fh <= 0) throw qvtool::UsageError("the picture has no frame");
  TPicture p;
  p.Width = Width > 0 ? Width : fw;
  p.Height = std::max(1, int32_t(double(p.Width) * fh / fw + 0.5));
  p.SVG = qv::TPictImage::PICTtoHTML(Bytes, rtl::TRectF(0, 0, float(p.Width), float(p.Height)), rtl::String(), false);
  return p;
}

int RunMetafile(const qvtool::Args& args) {
  std::string file, png, svg;
  int32_t width = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--svg" && i + 1 < args.size()) {
      svg = args[++i];
    } else if (args[i] == "--png" && i + 1 < args.size()) {
      png = args[++i];
    } else if (args[i] == "--width" && i + 1 < args.size()) {
      char* end = nullptr;
      const long v = std::strtol(args[++i].c_str(), &end, 10);
      if (*end || v <= 0 || v > qv::MaxRenderSide) throw qvtool::UsageError("bad width: " + args[i]);
      width = int32_t(v);
    } else if (file.empty() && !args[i].empty() && args[i][0] != '-') {
      file = args[i];
    } else {
      throw qvtool::UsageError("unexpected argument: " + args[i]);
    }
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  if (png.empty() == svg.empty()) throw qvtool::UsageError("one of --svg OUT or --png OUT");
  qv::StartEngine();
  const rtl::TBytes bytes = qvtool::ReadFileArg(file);
  const TPictureKind kind = KindOf(file, bytes);
  if (kind == pkWindowsMetafile) {
    qvtool::MetafileOutput out;
    out.Svg = svg;
    out.Png = png;
    out.Width = width;
    return qvtool::ConvertWindowsMetafile(file, bytes, out);
  }
  const TPicture p = Play(kind, bytes, width);
  if (!svg.empty()) {
    const std::string s = rtl::UTF16ToUTF8(p.SVG);
    std::ofstream f(svg, std::ios::binary);
    f << s;
    if (!f) throw qvtool::UsageError("cannot write " + svg);
    return 0;
  }
  qv::THtDocument doc;
  doc.Parse(u"<html><body style=\"margin:0\">" + p.SVG + u"</body></html>");
  qv::TRenderOptions opt;
  opt.Width = std::min(p.Width, qv::MaxRenderSide);
  opt.Height = std::min(p.Height, qv::MaxRenderSide);
  qv::RenderToBitmap(doc, opt)->Bitmap->SaveToFile(rtl::UTF8ToUTF16(png));
  return 0;
}

}  // namespace

QVTOOL_COMMAND("metafile",
               "FILE (--svg OUT | --png OUT) [--width W]: the picture played into SVG (a .pict/.pct file after its "
               "512-byte header, a WMF or EMF picture, other bytes as an embedded PICT picture) at its frame's size "
               "or W px wide, written as it is or painted through the engine to a PNG",
               RunMetafile);
