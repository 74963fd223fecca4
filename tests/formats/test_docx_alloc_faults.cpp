// The DOCX reader when an allocation fails: the load and the body walk, in HTML and in text-only
// mode, either raise and free what they had or give the result of the run without faults.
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
        "<w:sectPr/></w:body></w:document>",
        true},
       {"word/comments.xml", "<w:comments><w:comment><w:p><w:r><w:t>c</w:t></w:r></w:p></w:comment></w:comments>", true},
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
