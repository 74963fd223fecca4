// The DOCX reader when an allocation fails: the load and the body walk (tables, fields, links and
// marks included), in HTML and in text-only mode, either raise and free what they had or give
// the result of the run without faults.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../markup/alloc_faults.h"
#include "../rtl/zip_writer.h"
#include "formats/word/docx_document.h"
#include "formats/word/docx_node.h"
#include "office/drawing/shape_library.h"
#include "office/image_converter.h"

namespace qv {
namespace {

using qvtest::EveryAllocationFails;

// Converts two packages built in memory with TDOCXDocument while allocations are made to fail, and
// compares the output through EveryAllocationFails. The first package covers text structure and
// runs in both modes, and the second covers graphics and fonts in HTML only. Each tested lambda
// loads and converts inside an inner block, so the document is already destroyed when Done is
// called, and then returns the result as a string. That string has to be the same from run to run,
// which is why the second test replaces the font data, the part that varies. Node classes and the
// image converter are registered before any lambda runs.
const std::string& Package() {
  // Built on the first call, which comes from inside the tested lambda. If building it throws, the
  // language leaves the static uninitialised and the next call builds it again. The parts refer to
  // each other: style B is based on A, numId 1 leads to abstractNum 0, the comment range 0
  // encloses the link field, and both links point at bookmark m. Changing an id in one part means
  // changing it in the others.
  static const std::string zip = qvtest::MakeZip(
      {{"[Content_Types].xml", "<Types/>"},
       {"word/document.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document><w:body>"
        "<w:p><w:r><w:rPr><w:b/><w:rFonts w:ascii=\"Arial\"/></w:rPr><w:t>bold</w:t></w:r><w:r><w:tab/></w:r></w:p>"
        "<w:sdt><w:sdtPr><w:id w:val=\"3\"/></w:sdtPr><w:sdtContent><w:r><w:sym w:font=\"Wingdings\" w:char=\"F0E0\"/></w:r>"
        "</w:sdtContent></w:sdt><mc:AlternateContent><mc:Fallback><w:r><w:t>f</w:t></w:r></mc:Fallback></mc:AlternateContent>"
        "<w:p><w:pPr><w:pStyle w:val=\"B\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>i</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>j</w:t></w:r></w:p>"
        "<w:p/><w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>k</w:t></w:r></w:p>"
        "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\"/></w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w=\"1440\"/></w:tblGrid>"
        "<w:tr><w:bookmarkStart w:id=\"1\" w:name=\"m\"/><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p/></w:tc></w:tr>"
        "<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>"
        "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>HYPERLINK \\l \"m\"</w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>l</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
        "<w:commentRangeEnd w:id=\"0\"/><w:hyperlink w:anchor=\"m\"><w:r><w:br/></w:r></w:hyperlink></w:p>"
        "<w:sectPr/></w:body></w:document>",
        true},
       {"word/styles.xml",
        "<w:styles><w:style w:type=\"paragraph\" w:styleId=\"A\"><w:rPr><w:i/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:basedOn w:val=\"A\"/><w:link w:val=\"A\"/><w:pPr><w:tabs>"
        "<w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr></w:style>"
        "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"T\"><w:tblPr><w:tblCellMar><w:left w:w=\"108\"/></w:tblCellMar></w:tblPr>"
        "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr></w:tblStylePr></w:style></w:styles>",
        true},
       {"word/numbering.xml",
        "<w:numbering><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
        "</w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%1.%2\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>",
        true},
       {"word/comments.xml", "<w:comments><w:comment w:id=\"0\"><w:p><w:r><w:t>c</w:t></w:r></w:p></w:comment></w:comments>", true},
       {"docProps/core.xml", "<cp:coreProperties><dc:title>t</dc:title></cp:coreProperties>", false}});
  // Returned by reference because the caller takes begin() and end() from two separate calls.
  // Copies would give iterators into two different strings.
  return zip;
}

TEST(DOCXAllocFaults, HTMLAndText) {
  // Both registrations come before EveryAllocationFails, so whatever they allocate stays out of
  // the tested stretch.
  RegisterDOCXNodeClasses();
  RegisterImageConverter();
  for (bool textOnly : {false, true}) {
    EveryAllocationFails([textOnly](const std::function<void()>& Done) {
      std::string out;
      {
        // The block ends the document's life before Done, so its destructor belongs to the tested
        // stretch. The result is declared outside the block and survives it.
        TDOCXDocument d;
        d.SetTextOnly(textOnly);
        d.LoadFromBytes(TBytes(Package().begin(), Package().end()));
        // The text-only document is read with AsText, the other with GetHTML. Both end as UTF-8,
        // so one string type serves for the comparison.
        out = rtl::UTF16ToUTF8(textOnly ? d.AsText(nullptr) : d.GetHTML());
      }
      Done();
      return out;
    });
  }
}

// Shapes, VML drawings, an equation and an embedded font.
TEST(DOCXAllocFaults, DrawingsEquationsAndFonts) {
  RegisterDOCXNodeClasses();
  RegisterImageConverter();
  StartShapeLibrary();
  // Opened in binary mode so that no byte of the font is translated on the way into the package.
  std::ifstream f(std::string(QV_SOURCE_DIR) + "/tests/canvas/fixtures/fmx/qvtestmono.ttf", std::ios::binary);
  std::stringstream font;
  font << f.rdbuf();
  // A font file that cannot be opened leaves the stream empty. The test then stops here instead of
  // going on with a package whose embedded font has no data.
  ASSERT_GT(font.str().size(), 1000u);
  // Static storage lets the lambda below use the package with an empty capture list. Unlike
  // Package(), it is built before any fault is raised. In DrawingML units the first shape is
  // turned by 90 degrees (5400000 / 60000) and measures 10 x 5 px (95250 / 9525 and 47625 / 9525).
  // rId1 serves both the picture fill and the VML image, while rF is resolved through the font
  // table's own relationships.
  static const std::string zip = qvtest::MakeZip(
      {{"[Content_Types].xml", "<Types/>"},
       {"word/document.xml",
        "<w:document><w:body><w:p><w:r><wps:wsp><wps:spPr><a:xfrm rot=\"5400000\"><a:off x=\"9525\" y=\"9525\"/>"
        "<a:ext cx=\"95250\" cy=\"47625\"/></a:xfrm><a:prstGeom prst=\"star5\"/><a:gradFill><a:gsLst><a:gs pos=\"0\">"
        "<a:srgbClr val=\"FF0000\"/></a:gs></a:gsLst><a:lin ang=\"0\"/></a:gradFill><a:ln w=\"12700\"/></wps:spPr>"
        "<wps:txbx><w:txbxContent><w:p><w:r><w:t>s</w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp>"
        "<wps:wsp><wps:spPr><a:prstGeom prst=\"ellipse\"/><a:blipFill><a:blip r:embed=\"rId1\"/><a:srcRect l=\"10000\"/>"
        "</a:blipFill></wps:spPr></wps:wsp></w:r></w:p>"
        "<w:p><w:r><w:pict><v:group style=\"width:100pt;height:100pt\" coordsize=\"100,100\" coordorigin=\"5,5\">"
        "<v:roundrect style=\"left:10;width:20;height:20;rotation:30\" arcsize=\"0.2\" fillcolor=\"red [1]\"/>"
        "<v:line from=\"0,0\" to=\"10pt,5pt\"/><v:shape><v:textpath string=\"ABC\"/><v:imagedata r:id=\"rId1\"/>"
        "</v:shape></v:group></w:pict></w:r></w:p>"
        "<w:p><m:oMathPara><m:oMath><m:sSup><m:e><m:r><m:t>x</m:t></m:r></m:e><m:sup><m:r><m:t>2</m:t></m:r><m:r><m:t>n</m:t>"
        "</m:r></m:sup></m:sSup><m:f><m:num><m:r><w:rPr><w:b/></w:rPr><m:t>a</m:t></m:r></m:num><m:den><m:r><m:t>b</m:t></m:r>"
        "</m:den></m:f></m:oMath></m:oMathPara></w:p></w:body></w:document>",
        true},
       {"word/_rels/document.xml.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"image\" Target=\"media/p.png\"/></Relationships>", true},
       {"word/media/p.png", "PNG", false},
       {"word/fontTable.xml", "<w:fonts><w:font w:name=\"F\"><w:embedRegular r:id=\"rF\"/></w:font></w:fonts>", true},
       {"word/_rels/fontTable.xml.rels", "<Relationships><Relationship Id=\"rF\" Type=\"font\" Target=\"fonts/f.ttf\"/></Relationships>", true},
       {"word/fonts/f.ttf", font.str(), false}});
  {
    // A plain run without faults comes first. The fault run only compares results, so it would
    // also pass if the reader skipped the drawings, the equation or the font altogether.
    TDOCXDocument d;
    d.LoadFromBytes(TBytes(zip.begin(), zip.end()));
    const String html = d.GetHTML();
    // The font gives @font-face and the equation gives the math element; the other markers belong
    // to the drawings. Each is checked on its own, so a failure names the marker that is absent.
    for (const char16_t* part : {u"@font-face", u"<math>", u"class=\"oo-shape\"", u"<line ", u"viewBox=", u"overflow:hidden"})
      EXPECT_NE(html.find(part), String::npos) << "the package exercises " << rtl::UTF16ToUTF8(part);
  }
  EveryAllocationFails([](const std::function<void()>& Done) {
    std::string out;
    {
      TDOCXDocument d;
      d.LoadFromBytes(TBytes(zip.begin(), zip.end()));
      out = rtl::UTF16ToUTF8(d.GetHTML());
    }
    Done();
    // The written font carries the time it was written: its data counts by its length.
    const size_t from = out.find("base64,", out.find("@font-face"));
    // If either search fails, both positions end as npos and the text stays as it is. Otherwise
    // the range runs from the word base64 up to the closing quote.
    const size_t to = from == std::string::npos ? from : out.find('\'', from);
    // The prefix counts too: base64,AAAA is 11 characters long and becomes 11. A font of another
    // length therefore still shows as a difference.
    if (to != std::string::npos) out.replace(from, to - from, std::to_string(to - from));
    return out;
  });
}

}  // namespace
}  // namespace qv
