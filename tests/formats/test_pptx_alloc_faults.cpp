// The presentation reader when an allocation fails: it raises and frees what it had, or gives
// the result of the run without failures.
#include <gtest/gtest.h>

#include <string>

#include "markup/alloc_faults.h"
#include "office/drawing/shape_library.h"
#include "pptx_fixture.h"

using namespace pptxfix;

namespace qv {
namespace {

TEST(PPTXAllocFaults, DeckToHTML) {
  StartShapeLibrary();
  TDeck d;
  d.MasterExtra += "<p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr sz=\"4400\"/></a:lvl1pPr></p:titleStyle></p:txStyles>";
  d.MasterBg = "<p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>";
  d.Layout = Shape("<p:ph type=\"title\"/>", Xfrm(9525, 9525, 952500, 95250), "");
  d.Slides = {Shape("<p:ph type=\"title\"/>", "", Para("Title")) +
              "<p:grpSp><p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"95250\" cy=\"95250\"/><a:chOff x=\"0\" "
              "y=\"0\"/><a:chExt cx=\"190500\" cy=\"190500\"/></a:xfrm></p:grpSpPr>" +
              Shape("", Xfrm(0, 0, 95250, 95250), Para("star", "<a:pPr><a:buAutoNum type=\"arabicPeriod\"/></a:pPr>"),
                    "<a:prstGeom prst=\"star5\"/><a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill>") +
              "</p:grpSp><p:pic><p:nvPicPr><p:cNvPr id=\"3\" name=\"p\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
              "<a:blip r:embed=\"rIdP\"/><a:srcRect l=\"10000\"/></p:blipFill><p:spPr>" +
              Xfrm(0, 0, 95250, 95250) + "</p:spPr></p:pic>"};
  d.SlideRels = {"<Relationship Id=\"rIdP\" Type=\"" + kRelBase + "image\" Target=\"../media/image1.png\"/>"};
  d.Extra = {{"ppt/media/image1.png", "PNG", false}};
  static const std::string zip = Package(d);
  qvtest::EveryAllocationFails([](const std::function<void()>& Done) {
    std::string html;
    {
      TPPTXDocument doc;
      doc.LoadFromBytes(TBytes(zip.begin(), zip.end()));
      html = rtl::UTF16ToUTF8(doc.GetHTML());
    }
    Done();
    return html;
  });
  // The deck is there to fail in: the star, its numbered text, the picture and the title.
  const std::string html = rtl::UTF16ToUTF8(Load(zip)->GetHTML());
  EXPECT_NE(html.find("shape-type=\"star5\""), std::string::npos) << html;
  EXPECT_NE(html.find(">1.</span>"), std::string::npos);
  EXPECT_NE(html.find("<img"), std::string::npos);
  EXPECT_NE(html.find("font-size:44pt"), std::string::npos);
}

}  // namespace
}  // namespace qv
