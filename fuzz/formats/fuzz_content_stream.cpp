// Random content streams on a fixed page whose resources hold fonts, colour spaces (Indexed,
// ICC-based, Separation, DeviceN, Lab, an Indexed space over itself), patterns, a graphics
// state and a form. The page block must come out, parse as HTML with exactly one svg element
// under the page div, and hold no number that is not finite.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/pdf/pdf_document.h"
#include "foundation/fast_string.h"
#include "markup/html_node.h"
#include "rtl/exceptions.h"

namespace {

std::string PageFile(const uint8_t* data, size_t size) {
  const std::string Content(reinterpret_cast<const char*>(data), size);
  std::string Objects[] = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 300 200]>>",
      "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"
      "/F2<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H>>>>"
      "/ColorSpace<</CS0[/Indexed/DeviceRGB 1<FF000000FF00>]/CS1[/ICCBased 5 0 R]/CS2[/Separation/Spot/DeviceCMYK 6 0 R]"
      "/CS3[/DeviceN[/Cyan/Black]/DeviceCMYK 6 0 R]/CS4[/Lab<</WhitePoint[0.95 1 1.09]>>]/CS5 7 0 R/CS6/DeviceGray>>"
      "/Pattern<</P0<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 1]"
      "/Function 6 0 R>>>>>>/ExtGState<</GS0<</ca 0.5/BM/Multiply>>>>/XObject<</X0 8 0 R>>>>>>",
      "<</Length " + std::to_string(Content.size()) + ">>\nstream\n" + Content + "\nendstream",
      "<</N 4/Length 0>>\nstream\n\nendstream",
      "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[1 1 1 1]/N 1>>",
      "[/Indexed 7 0 R 1<0001>]",
      "<</Type/XObject/Subtype/Form/BBox[0 0 10 10]/Length 10>>\nstream\n0 0 5 5 re\nendstream",
  };
  std::string T = "%PDF-1.7\n";
  std::string XRef = "xref\n0 9\n0000000000 65535 f\r\n";
  for (int i = 0; i < 8; ++i) {
    char Entry[24];
    snprintf(Entry, sizeof Entry, "%010zu 00000 n\r\n", T.size());
    XRef += Entry;
    T += std::to_string(i + 1) + " 0 obj\n" + Objects[i] + "\nendobj\n";
  }
  const size_t Start = T.size();
  return T + XRef + "trailer\n<</Size 9/Root 1 0 R>>\nstartxref\n" + std::to_string(Start) + "\n%%EOF\n";
}

int32_t Count(const qv::THtNode* N, const char16_t* Tag) {
  int32_t n = N->Tag() == Tag ? 1 : 0;
  for (int32_t i = 0; i < N->GetCount(); ++i) n += Count(N->GetNode(i), Tag);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  if (size > 1 << 16) return 0;
  const std::string File = PageFile(data, size);
  TPDFDocument D;
  D.FOutputBudget = int64_t(8) << 20;
  D.LoadFromBytes(TBytes(File.begin(), File.end()));
  if (D.PartCount() != 1) std::abort();
  TFastString Out(65536);
  D.Pages[0]->WriteHTML(Out);
  const String Html = Out.AsString();
  for (const char16_t* Bad : {u"nan", u"inf"})
    if (Html.find(Bad) != String::npos) std::abort();
  THtmlNode Root;
  Root.Parse(Html);
  if (Count(&Root, u"svg") != 1 || Count(&Root, u"div") != 1) std::abort();
  return 0;
}
