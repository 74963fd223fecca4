// The shapes of real documents: every preset and custom geometry of the drawing parts of a few
// packages is drawn, and the svg must parse with finite paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "office/drawing/oo_shape.h"
#include "office/drawing/shape_library.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "rtl/zip_file.h"

namespace qv {
namespace {

// The shape size of the element holding a geometry: the a:ext of its shape properties.
void ShapeSize(const THtXMLNode* Geometry, float& W, float& H) {
  // The size stays 100 by 100 pixels when the parent has no a:xfrm or that has no a:ext. W and H
  // are therefore set on each way out.
  W = H = 100;
  const THtXMLNode* props = Geometry->Parent();
  const THtXMLNode* xfrm = props ? props->NodebyName(u"a:xfrm") : nullptr;
  const THtXMLNode* ext = xfrm ? xfrm->NodebyName(u"a:ext") : nullptr;
  if (!ext) return;
  // The extent is divided by 9525 to give pixels. A missing or unreadable value counts as 952500,
  // which is 100 pixels again.
  W = float(rtl::StrToIntDef(ext->GetAttribute(u"cx"), 952500)) / 9525.0f;
  H = float(rtl::StrToIntDef(ext->GetAttribute(u"cy"), 952500)) / 9525.0f;
}

// Gathers the geometries in document order. Out receives plain pointers into the tree, so the tree
// must outlive it. A geometry that was found is not searched further.
void Collect(const THtXMLNode* N, std::vector<const THtXMLNode*>& Out) {
  for (int32_t i = 0; i < N->GetCount(); ++i) {
    const THtXMLNode* c = N->GetNode(i);
    // Nodes without a tag cannot be or hold a geometry.
    if (c->Tag().empty()) continue;
    if (c->Tag() == u"a:prstGeom" || c->Tag() == u"a:custGeom")
      Out.push_back(c);
    else
      Collect(c, Out);
  }
}

// Returns how many geometries were drawn. Custom is added to and never reset, so a caller that
// passes the same variable again gets a running total. A preset with no definition fails the test
// and is left out of the count.
int32_t DrawPackage(const std::filesystem::path& File, int32_t& Custom) {
  rtl::TFileStream stream(rtl::UTF8ToUTF16(File.string()), rtl::fmOpenRead);
  TZipFile zip;
  zip.Open(&stream);
  StartShapeLibrary();
  // The counter is handed by reference to each AsSVG call and runs on through the whole package
  // instead of starting again with each part.
  int32_t drawn = 0, counter = 0;
  for (int32_t i = 0; i < zip.FileCount(); ++i) {
    const String name = zip.FileName(i);
    if (!(name.starts_with(u"ppt/slides/slide") || name.starts_with(u"xl/drawings/drawing")) || !name.ends_with(u".xml"))
      continue;
    TBytes bytes;
    zip.Read(i, bytes);
    // The part owns the nodes that the geometry pointers and AdjustValues refer to, so it has to
    // live until the last shape of this entry is drawn.
    THtXMLNode part(rtl::UTF8ToUTF16(bytes.data(), bytes.size()));
    std::vector<const THtXMLNode*> geometries;
    Collect(&part, geometries);
    for (const THtXMLNode* g : geometries) {
      float w, h;
      ShapeSize(g, w, h);
      std::unique_ptr<TOOShape> shape;
      if (g->Tag() == u"a:custGeom") {
        // A freeform brings its whole geometry in the document, with tags prefixed a:. A preset
        // only names a definition in the library, whose tags have no prefix, and the document adds
        // the adjust values.
        shape = std::make_unique<TOOShape>(g->Code(), u"a:");
        ++Custom;
      } else {
        const THtXMLNode* def = GetShapeLibrary()->ShapeDefinition(g->GetAttribute(u"prst"));
        EXPECT_NE(def, nullptr) << rtl::UTF16ToUTF8(g->GetAttribute(u"prst"));
        if (!def) continue;
        shape = std::make_unique<TOOShape>(def->Code(), String());
        shape->AdjustValues = g->NodebyName(u"a:avLst");
      }
      const String svg = shape->AsSVG(0, 0, w, h, u"#4472C4", u"#000000", u"1px", counter, 0, 0, 0, 0, String(),
                                      u"<div>text</div>", 0);
      THtXMLNode tree(svg);
      EXPECT_EQ(tree.Tag(), u"svg");
      int32_t paths = 0;
      for (int32_t k = 0; k < tree.GetCount(); ++k) {
        if (tree.GetNode(k)->Tag() != u"path") continue;
        ++paths;
        const String d = tree.GetNode(k)->GetAttribute(u"d");
        // A division by zero or an overflow in a guide formula would show up as nan or inf in the
        // path data.
        EXPECT_EQ(d.find(u"nan"), String::npos);
        EXPECT_EQ(d.find(u"inf"), String::npos);
      }
      EXPECT_GT(paths, 0) << rtl::UTF16ToUTF8(name);
      ++drawn;
    }
  }
  return drawn;
}

TEST(DrawingCorpus, ShapesOfPackagesDrawAsParsableSVG) {
  const char* env = std::getenv("QV_CORPUS");
  // Without the folder of sample documents the test is skipped, not failed, so the suite runs on
  // machines that lack it.
  if (!env || !std::filesystem::is_directory(env)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  const std::filesystem::path corpus(env);
  int32_t custom = 0;
  // 14 presets (rect, ellipse, arrows, connectors) and one freeform.
  EXPECT_EQ(DrawPackage(corpus / "pptx" / "shapes.pptx", custom), 15);
  // The same variable goes into the next two calls, so it is checked here, while it holds the
  // count of the first package alone.
  EXPECT_EQ(custom, 1);
  // Its one slide holds an empty shape tree: nothing to draw.
  EXPECT_EQ(DrawPackage(corpus / "pptx" / "shp-freeform.pptx", custom), 0);
  EXPECT_EQ(DrawPackage(corpus / "xlsx" / "WithDrawing.xlsx", custom), 6);
}

}  // namespace
}  // namespace qv
