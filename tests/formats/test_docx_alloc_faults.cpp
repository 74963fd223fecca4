// The DOCX reader when an allocation fails: the load and the body walk (tables, fields, links and
// marks included), in HTML and in text-only mode, either raise and free what they had or give
// the result of the run without faults.
#include <gtest/gtest.h>

#include <string>

#include "../markup/alloc_faults.h"
#include "../rtl/zip_writer.h"
#include "formats/word/docx_document.h"
#include "formats/word/docx_node.h"
#include "office/image_converter.h"

namespace qv {
namespace {

using qvtest::EveryAllocationFails;

const std::string& Package() {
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
  return zip;
}

TEST(DOCXAllocFaults, HTMLAndText) {
  RegisterDOCXNodeClasses();
  RegisterImageConverter();
  for (bool textOnly : {false, true}) {
    EveryAllocationFails([textOnly](const std::function<void()>& Done) {
      std::string out;
      {
        TDOCXDocument d;
        d.SetTextOnly(textOnly);
        d.LoadFromBytes(TBytes(Package().begin(), Package().end()));
        out = rtl::UTF16ToUTF8(textOnly ? d.AsText(nullptr) : d.GetHTML());
      }
      Done();
      return out;
    });
  }
}

}  // namespace
}  // namespace qv
