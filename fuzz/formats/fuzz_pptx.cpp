// Fuzzes the presentation reader: a fixed package of one master, one layout and one slide whose
// slide part is the fuzz data, with a picture among the slide's relations. Every package loads or
// fails with the readers' exceptions; a loaded one writes its HTML, which the HTML parser must
// read to the end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../../tests/rtl/zip_writer.h"
#include "formats/presentation/pptx_document.h"
#include "markup/html_parser.h"
#include "office/drawing/shape_library.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"

namespace {

// Shared by the master and the layout, so a slide placeholder of type title, or of type body with
// idx 1, has a counterpart on both levels. Offsets and sizes are in EMU, 9525 to a CSS pixel: the
// title sits at 1,1 and measures 100 by 10. Its list style asks for 20 pt (sz 2000) against the 44
// pt of the master's title style. The a: and p: prefixes are not declared here, so the text must
// stand inside a root element that carries them.
const char* const kPlaceholders =
    "<p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg><p:spTree>"
    "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"t\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr>"
    "<p:spPr><a:xfrm><a:off x=\"9525\" y=\"9525\"/><a:ext cx=\"952500\" cy=\"95250\"/></a:xfrm></p:spPr>"
    "<p:txBody><a:bodyPr/><a:lstStyle><a:lvl1pPr><a:defRPr sz=\"2000\"/></a:lvl1pPr></a:lstStyle><a:p/></p:txBody></p:sp>"
    "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"b\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"body\" idx=\"1\"/></p:nvPr></p:nvSpPr>"
    "<p:spPr><a:xfrm><a:off x=\"9525\" y=\"95250\"/><a:ext cx=\"952500\" cy=\"952500\"/></a:xfrm></p:spPr></p:sp>"
    "</p:spTree></p:cSld>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (qv::StartShapeLibrary(), true);
  (void)started;
  // The limit is 262144 bytes. An empty input passes and gives an empty slide part.
  if (size > 1 << 18) return 0;
  // Built with an explicit length, so zero bytes in the input reach the slide part.
  const std::string slide(reinterpret_cast<const char*>(data), size);
  // Starts with a space because it is joined directly to an element name. The slide part does not
  // get it: the input has to bring its own declarations.
  const std::string ns =
      " xmlns:a=\"a\" xmlns:r=\"r\" xmlns:p=\"p\"";
  // The relations form a chain: presentation to slide, slide to layout, layout to master, master
  // to theme. A target that no longer matches its part name would break it. The EMF bytes need
  // their explicit length, since a plain literal would end at the first zero.
  const std::string zip = qvtest::MakeZip(
      {{"ppt/presentation.xml", "<p:presentation" + ns + "><p:sldMasterIdLst><p:sldMasterId r:id=\"rId1\"/>"
                                "</p:sldMasterIdLst><p:sldIdLst><p:sldId r:id=\"rId2\"/></p:sldIdLst><p:sldSz "
                                "cx=\"9144000\" cy=\"6858000\"/></p:presentation>"},
       {"ppt/_rels/presentation.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Type=\"x/slideMaster\" Target=\"slideMasters/slideMaster1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"x/slide\" Target=\"slides/slide1.xml\"/></Relationships>"},
       {"ppt/slideMasters/slideMaster1.xml",
        "<p:sldMaster" + ns + ">" + kPlaceholders +
            "<p:clrMap bg1=\"lt1\" tx1=\"dk1\"/><p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr sz=\"4400\"/>"
            "</a:lvl1pPr></p:titleStyle></p:txStyles></p:sldMaster>"},
       {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Type=\"x/theme\" Target=\"../theme/theme1.xml\"/></Relationships>"},
       {"ppt/slideLayouts/slideLayout1.xml", "<p:sldLayout" + ns + ">" + kPlaceholders + "</p:sldLayout>"},
       {"ppt/slideLayouts/_rels/slideLayout1.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Type=\"x/slideMaster\" Target=\"../slideMasters/slideMaster1.xml\"/>"
        "</Relationships>"},
       {"ppt/slides/slide1.xml", slide},
       {"ppt/slides/_rels/slide1.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Type=\"x/slideLayout\" Target=\"../slideLayouts/slideLayout1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"x/image\" Target=\"../media/image1.png\"/>"
        "<Relationship Id=\"rId3\" Type=\"x/image\" Target=\"../media/image2.emf\"/></Relationships>"},
       {"ppt/media/image1.png", "\x89PNG"},
       {"ppt/media/image2.emf", std::string("\x01\0\0\0", 4)},
       {"ppt/theme/theme1.xml",
        "<a:theme" + ns + "><a:themeElements><a:clrScheme><a:dk1><a:srgbClr val=\"000000\"/></a:dk1><a:lt1><a:srgbClr "
        "val=\"FFFFFF\"/></a:lt1></a:clrScheme><a:fmtScheme><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/>"
        "</a:solidFill></a:fillStyleLst><a:bgFillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
        "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>"}});
  for (int embed = 0; embed < 2; ++embed) {
    rtl::TPointerStream s(zip.data(), int64_t(zip.size()));
    qv::TPPTXDocument d;
    // Set before loading, so that the load and the writing run under the same setting.
    d.FEmbedImages = embed != 0;
    try {
      d.LoadFromStream(s);
    } catch (const rtl::Exception&) {
      // Leaves both passes: a package refused with pictures not embedded is not tried again with
      // them embedded.
      return 0;
    }
    // Outside the try block, so an exception thrown while writing or parsing the HTML ends the run
    // as a failure.
    qv::THtmlParser parser(d.GetHTML(), false);
    while (parser.NextItem()) {
    }
  }
  return 0;
}
