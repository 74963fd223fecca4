// qvtool metafile for Windows metafiles: the SVG the player makes of the picture, at its own size
// or scaled to a width, and that SVG painted by the engine into a PNG.
#include "metafile_wmf.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "formats/engine.h"
#include "layout/document.h"
#include "office/metafile/metafile_image.h"
#include "qvtool.h"

namespace qvtool {

using namespace qv;

bool IsWindowsMetafile(const rtl::TBytes& Bytes) {
  if (Bytes.size() >= 1 && Bytes[0] == 0xD7) return true;
  if (Bytes.size() >= 6 && Bytes[0] == 1 && Bytes[4] == 0x00 && Bytes[5] == 0x03) return true;
  // An EMF: the header record with its signature.
  return Bytes.size() >= 44 && Bytes[0] == 1 && Bytes[1] == 0 && Bytes[2] == 0 && Bytes[3] == 0 &&
         std::memcmp(Bytes.data() + 40, " EMF", 4) == 0;
}

int ConvertWindowsMetafile(const std::string& File, const rtl::TBytes& Bytes, const MetafileOutput& Out) {
  String svg;
  TRect own;
  int64_t height = 0;
  {
    rtl::TPointerStream S(Bytes.data(), int64_t(Bytes.size()));
    THtEMFImage image(S);
    svg = image.AsSVG(TRect(), String());
    own = image.Bounds;
    height = std::abs(int64_t(own.Bottom) - own.Top);
  }
  if (!svg.empty() && Out.Width > 0) {
    // R = (0, 0, W, W x height / width of the picture's own bounds).
    const int64_t w = std::abs(int64_t(own.Right) - own.Left), h = std::abs(int64_t(own.Bottom) - own.Top);
    const int64_t H = w > 0 ? int64_t(Out.Width) * h / w : 0;
    height = H;
    rtl::TPointerStream S(Bytes.data(), int64_t(Bytes.size()));
    THtEMFImage image(S);
    svg = image.AsSVG(TRect(0, 0, Out.Width, int32_t(std::min<int64_t>(H, MaxRenderSide))), String());
  }
  if (svg.empty()) {
    std::fprintf(stderr, "qvtool metafile: %s: the picture cannot be played\n", PrintablePath(File).c_str());
    return 2;
  }
  if (!Out.Svg.empty()) {
    std::ofstream f(Out.Svg, std::ios::binary);
    f << rtl::UTF16ToUTF8(svg);
    if (!f) throw UsageError("cannot write " + Out.Svg);
  }
  if (!Out.Png.empty()) {
    StartEngine();
    THtDocument doc;
    doc.Parse(u"<html><body style=\"margin:0\">" + svg + u"</body></html>");
    TRenderOptions opt;
    opt.Width = Out.Width > 0 ? Out.Width : std::max<int32_t>(1, std::abs(own.Right - own.Left));
    opt.Height = int32_t(std::clamp<int64_t>(height, 1, MaxRenderSide));
    RenderToBitmap(doc, opt)->Bitmap->SaveToFile(rtl::UTF8ToUTF16(Out.Png));
  }
  return 0;
}

}  // namespace qvtool
