// The shapes of real documents through the shape renderer: every shape and connector of the
// slides and drawing parts of a few packages, with their text bodies, must give HTML that nests
// properly and keeps the shapes' texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "drawing_shapes.h"
#include "office/drawing/shape_library.h"
#include "office/drawing/shape_renderer.h"
#include "rtl/stream.h"
#include "rtl/strings.h"
#include "rtl/zip_file.h"

namespace qv {
namespace {

// Read back as XML: line breaks are the only void elements, the no-break space the only entity.
void ExpectNests(String HTML, const String& Where) {
  // XML accepts neither an unclosed br nor the name nbsp, so both are rewritten first. No
  // replacement contains the text searched for, so the loops end. The root element is added
  // because a fragment may have several top elements or none.
  for (size_t i; (i = HTML.find(u"<br>")) != String::npos;) HTML.replace(i, 4, u"<br/>");
  for (size_t i; (i = HTML.find(u"&nbsp;")) != String::npos;) HTML.replace(i, 6, u"&#160;");
  EXPECT_NO_THROW(THtXMLNode(u"<root>" + HTML + u"</root>")) << rtl::UTF16ToUTF8(Where);
}

// Groups match neither tag, so the search goes on into them and finds their members. It does not
// go into a shape that was found. The pointers in Out belong to the tree under N.
void CollectShapes(THtXMLNode* N, const String& Prefix, std::vector<THtXMLNode*>& Out) {
  for (int32_t i = 0; i < N->GetCount(); ++i) {
    THtXMLNode* c = N->GetNode(i);
    if (c->Tag() == Prefix + u"sp" || c->Tag() == Prefix + u"cxnSp")
      Out.push_back(c);
    else if (!c->Tag().empty())
      CollectShapes(c, Prefix, Out);
  }
}

struct TDrawn {
  int32_t Shapes = 0;
  String Text;  // the HTML of every shape
};

TDrawn DrawPackage(const std::filesystem::path& File) {
  rtl::TFileStream stream(rtl::UTF8ToUTF16(File.string()), rtl::fmOpenRead);
  TZipFile zip;
  zip.Open(&stream);
  StartShapeLibrary();
  auto doc = TestDocument();
  // Reads and parses one zip entry by its index; the caller owns the tree it gets back.
  auto Part = [&](int32_t i) {
    TBytes bytes;
    zip.Read(i, bytes);
    return std::make_unique<THtXMLNode>(rtl::UTF8ToUTF16(bytes.data(), bytes.size()));
  };
  // The theme gets a pass of its own, since zip entries can come in any order and it has to be in
  // the document before the first shape is rendered.
  for (int32_t i = 0; i < zip.FileCount(); ++i)
    if (zip.FileName(i) == u"ppt/theme/theme1.xml" || zip.FileName(i) == u"xl/theme/theme1.xml") doc->FThemePart = Part(i);
  TDrawn drawn;
  int32_t counter = 0;
  for (int32_t i = 0; i < zip.FileCount(); ++i) {
    const String name = zip.FileName(i);
    const bool slide = name.starts_with(u"ppt/slides/slide"), sheet = name.starts_with(u"xl/drawings/drawing");
    if (!(slide || sheet) || !name.ends_with(u".xml")) continue;
    // The shapes below point into this tree, so it must live until the end of this pass of the
    // loop.
    std::unique_ptr<THtXMLNode> part = Part(i);
    std::vector<THtXMLNode*> shapes;
    CollectShapes(part.get(), slide ? u"p:" : u"xdr:", shapes);
    for (THtXMLNode* node : shapes) {
      std::unique_ptr<TMSOShape> shape;
      if (slide) {
        // The class follows the kind of part, a slide or a sheet drawing. The test shape needs
        // some XML to be built from; its node is then replaced by the real one below.
        shape = std::make_unique<TTestShape>(doc.get(), u"<p:sp/>");
      } else {
        shape = std::make_unique<TXLSXShape>(doc.get());
      }
      shape->Node = node;
      // The counter is shared by all shapes of the package, so it is not reset for each part.
      const String html = ShapeToHTML(shape.get(), true, nullptr, counter, false, 0, 0);
      ExpectNests(html, name);
      drawn.Text += html;
      ++drawn.Shapes;
      // Each paragraph is also rendered by itself, which checks the nesting even where the shape's
      // HTML leaves its text out. Only a:p children are numbered, from 1; the body properties do
      // not count. This output is checked but not added to Text.
      if (THtXMLNode* body = shape->NodebyName(shape->NamespacePrefix() + u"txBody"))
        for (int32_t k = 0, n = 0; k < body->GetCount(); ++k)
          if (body->GetNode(k)->Tag() == u"a:p") ExpectNests(shape->ParagraphAsHTML(body->GetNode(k), nullptr, ++n, nullptr), name);
    }
  }
  return drawn;
}

TEST(DrawingCorpusShapes, ShapesOfPackagesRenderAsNestedHTML) {
  const char* env = std::getenv("QV_CORPUS");
  if (!env || !std::filesystem::is_directory(env)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  const std::filesystem::path corpus(env);
  const TDrawn shapes = DrawPackage(corpus / "pptx" / "shapes.pptx");
  // Each p:sp and p:cxnSp counts, whether or not it holds a geometry of its own.
  EXPECT_EQ(shapes.Shapes, 17);
  EXPECT_NE(shapes.Text.find(u"class=\"oo-shape\""), String::npos);
  const TDrawn freeform = DrawPackage(corpus / "pptx" / "shp-freeform.pptx");
  EXPECT_EQ(freeform.Shapes, 0);
  const TDrawn sheet = DrawPackage(corpus / "xlsx" / "WithDrawing.xlsx");
  EXPECT_EQ(sheet.Shapes, 1);
  // The sentence must appear in one piece, so the renderer may not split it with markup.
  EXPECT_NE(sheet.Text.find(u"Sheet with various pictures"), String::npos) << rtl::UTF16ToUTF8(sheet.Text);
}

}  // namespace
}  // namespace qv
