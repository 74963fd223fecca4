// Image dictionaries and data on a fixed page: the first bytes choose the size, the sample width,
// the colour space, the filter, a Decode array, a colour-key or soft mask and whether the image
// is a stencil; the rest are its samples. The page is drawn once with the image as an XObject
// (drawn twice, in two fill colours) and once as an inline image. The page block must come out
// with exactly one svg element and no number that is not finite.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/pdf/pdf_document.h"
#include "foundation/fast_string.h"
#include "office/image_converter.h"
#include "rtl/exceptions.h"

namespace {

std::string File(const std::string& Content, const std::string& Image, const std::string& Mask) {
  const std::string Objects[] = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 300 200]>>",
      "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</XObject<</Im0 5 0 R>>"
      "/ColorSpace<</CS0[/Indexed/DeviceRGB 3<FF000000FF000000FF808080>]>>>>>>",
      "<</Length " + std::to_string(Content.size()) + ">>\nstream\n" + Content + "\nendstream",
      Image,
      Mask,
  };
  std::string T = "%PDF-1.7\n";
  std::string XRef = "xref\n0 7\n0000000000 65535 f\r\n";
  for (int i = 0; i < 6; ++i) {
    char Entry[24];
    snprintf(Entry, sizeof Entry, "%010zu 00000 n\r\n", T.size());
    XRef += Entry;
    T += std::to_string(i + 1) + " 0 obj\n" + Objects[i] + "\nendobj\n";
  }
  const size_t Start = T.size();
  return T + XRef + "trailer\n<</Size 7/Root 1 0 R>>\nstartxref\n" + std::to_string(Start) + "\n%%EOF\n";
}

void Check(const std::string& Pdf) {
  using namespace qv;
  TPDFDocument D;
  D.FOutputBudget = int64_t(8) << 20;
  D.LoadFromBytes(TBytes(Pdf.begin(), Pdf.end()));
  if (D.PartCount() != 1) std::abort();
  TFastString Out(65536);
  D.Pages[0]->WriteHTML(Out);
  // Numbers are looked at outside the pictures' Base64 text, which may spell anything.
  String Html = Out.AsString();
  for (size_t p = Html.find(u"base64,"); p != String::npos; p = Html.find(u"base64,", p)) {
    const size_t End = Html.find(u'"', p);
    Html.erase(p, End == String::npos ? String::npos : End - p);
  }
  for (const char16_t* Bad : {u"nan", u"inf"})
    if (Html.find(Bad) != String::npos) std::abort();
  size_t Svg = 0;
  for (size_t p = Html.find(u"<svg"); p != String::npos; p = Html.find(u"<svg", p + 1)) ++Svg;
  if (Svg != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool Registered = (qv::RegisterImageConverter(), true);
  (void)Registered;
  if (size < 8 || size > 1 << 16) return 0;
  static const char* Spaces[] = {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "/CS0", "[/Separation/S/DeviceRGB<</FunctionType 2/Domain[0 1]/C1[1 0 0]>>]",
                                 "[/DeviceN[/A/B]/DeviceCMYK<</FunctionType 2/Domain[0 1 0 1]>>]", "[/Lab<<>>]", ""};
  static const char* Filters[] = {"", "/Filter/DCTDecode", "/Filter/JPXDecode", "/Filter/CCITTFaxDecode",
                                  "/Filter/JBIG2Decode", "/Filter/ASCIIHexDecode", "/Filter/RunLengthDecode", "/Filter/Unknown"};
  static const int Bits[] = {1, 2, 4, 8, 16, 0, 3, 32};
  const int W = 1 + data[0] % 40, H = 1 + data[1] % 40;
  std::string Dict = "/Type/XObject/Subtype/Image/Width " + std::to_string(data[7] == 255 ? 1 << 20 : W) + "/Height " +
                     std::to_string(H) + "/BitsPerComponent " + std::to_string(Bits[data[2] % 8]);
  if (*Spaces[data[3] % 8]) Dict += std::string("/ColorSpace") + Spaces[data[3] % 8];
  Dict += Filters[data[4] % 8];
  if (data[5] & 1) Dict += "/Decode[1 0 1 0 1 0 1 0]";
  if (data[5] & 2) Dict += "/ImageMask true";
  if (data[5] & 4) Dict += "/Mask[0 100 0 100 0 100]";
  if (data[5] & 8) Dict += "/SMask 6 0 R";
  if (data[5] & 16) Dict += "/Mask 6 0 R";
  const std::string Samples(reinterpret_cast<const char*>(data + 8), size - 8);
  const std::string Image = "<<" + Dict + "/Length " + std::to_string(Samples.size()) + ">>\nstream\n" + Samples + "\nendstream";
  const std::string Mask = "<</Type/XObject/Subtype/Image/Width " + std::to_string(1 + data[6] % 50) +
                           "/Height 3/BitsPerComponent " + std::to_string(Bits[data[6] % 5]) + "/ColorSpace/DeviceGray" +
                           (data[6] & 0x80 ? "/ImageMask true" : "") + "/Length 12>>\nstream\n" +
                           std::string("\x00\xFF\x80\x40\x00\xFF\x80\x40\x00\xFF\x80\x40", 12) + "\nendstream";
  try {
    Check(File("1 0 0 rg q 100 0 0 50 10 10 cm /Im0 Do Q 0 0 1 rg q 0 50 -100 0 200 10 cm /Im0 Do Q", Image, Mask));
    std::string Inline = "q 50 0 0 50 0 0 cm BI /W " + std::to_string(W) + " /H " + std::to_string(H) + " /BPC " +
                         std::to_string(Bits[data[2] % 8]) + (data[3] & 1 ? " /CS /RGB" : " /CS /G") +
                         (data[5] & 2 ? " /IM true" : "") + " ID\n" + Samples + "\nEI Q";
    Check(File(Inline, Image, Mask));
  } catch (const rtl::Exception&) {
    // A file the reader refuses is a clear error, not a fault.
  }
  return 0;
}
