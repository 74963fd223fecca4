/*
 * Checks the preset shape library from start and shutdown, through lookup by name, to the guide
 * values of its definitions. The library is process-wide state, so each test starts it before
 * relying on it, and the one that shuts it down starts it again before it ends. The guide tests go
 * through PresetShape, which builds a TOOShape from a definition's text, sizes it and evaluates
 * its guides.
 */
#include "office/drawing/shape_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "office/drawing/oo_shape.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace qv {
namespace {

// Nodes with an empty tag, such as text between elements, are left out, so counts and positions
// refer to elements.
std::vector<String> ElementTags(const THtXMLNode* n) {
  std::vector<String> tags;
  for (int32_t i = 0; i < n->GetCount(); ++i)
    if (!n->GetNode(i)->Tag().empty()) tags.push_back(n->GetNode(i)->Tag());
  return tags;
}

TEST(DrawingLibrary, UseBeforeTheOfficeStartIsAnAssertionFailure) {
  // Another test in the same process may have started the library already; shutting it down first
  // reaches the unstarted state.
  FinishShapeLibrary();
  try {
    GetShapeLibrary();
    FAIL() << "no exception";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().starts_with(u"Assertion fehlgeschlagen"));
  }
  StartShapeLibrary();
  EXPECT_NE(GetShapeLibrary(), nullptr);
}

TEST(DrawingLibrary, LooksUpPresetsByExactName) {
  StartShapeLibrary();
  TOOShapeLibrary* lib = GetShapeLibrary();
  EXPECT_EQ(lib, GetShapeLibrary());
  EXPECT_EQ(lib->Root()->Tag(), u"presetShapeDefinitons");
  const std::vector<String> tags = ElementTags(lib->Root());
  ASSERT_EQ(tags.size(), 187u);
  EXPECT_EQ(tags.front(), u"accentBorderCallout1");
  EXPECT_EQ(tags.back(), u"wedgeRoundRectCallout");

  const THtXMLNode* rect = lib->ShapeDefinition(u"rect");
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(ElementTags(rect), (std::vector<String>{u"cxnLst", u"rect", u"pathLst"}));
  // Lookup is case-sensitive and covers the presets below the root, so the root's own tag gives
  // null just as an empty name does.
  EXPECT_EQ(lib->ShapeDefinition(u"Rect"), nullptr);
  EXPECT_EQ(lib->ShapeDefinition(u"presetShapeDefinitons"), nullptr);
  EXPECT_EQ(lib->ShapeDefinition(String()), nullptr);
}

// A preset's definition text, evaluated over a 120 x 60 pixel shape.
std::unique_ptr<TOOShape> PresetShape(const String& Name) {
  StartShapeLibrary();
  const THtXMLNode* def = GetShapeLibrary()->ShapeDefinition(Name);
  if (!def) return nullptr;
  auto s = std::make_unique<TOOShape>(def->Code(), String());
  s->Bounds = {0, 0, 120, 60};
  // A pixel is 9525 EMU at 96 dpi, which makes this 1143000 x 571500 EMU. The size is set before
  // InitGuides because guides such as wd12 depend on it.
  s->Width = 120 * 9525.0f;
  s->Height = 60 * 9525.0f;
  s->InitGuides();
  return s;
}

TEST(DrawingLibrary, PresetsThatUseHd10AndWd12GetTheirValues) {
  auto tri = PresetShape(u"rtTriangle");
  ASSERT_NE(tri, nullptr);
  const THtXMLNode* r = tri->Root->NodebyName(u"rect");
  ASSERT_NE(r, nullptr);
  // In numbers, l is 1143000 / 12 = 95250 EMU and r is seven times that, 666750.
  EXPECT_DOUBLE_EQ(tri->Operand(r->GetAttribute(u"l")), 120 * 9525.0 / 12);
  EXPECT_DOUBLE_EQ(tri->Operand(r->GetAttribute(u"r")), 120 * 9525.0 * 7 / 12);

  for (const char16_t* name : {u"flowChartManualInput", u"flowChartPunchedTape"}) {
    auto s = PresetShape(name);
    ASSERT_NE(s, nullptr) << rtl::UTF16ToUTF8(name);
    const THtXMLNode* pos = s->Root->NodebyName(u"cxnLst")->GetNode(0)->NodebyName(u"pos");
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->GetAttribute(u"y"), u"hd10");
    EXPECT_DOUBLE_EQ(s->Operand(pos->GetAttribute(u"y")), 60 * 9525.0 / 10) << rtl::UTF16ToUTF8(name);
  }
}

TEST(DrawingLibrary, EveryPresetEvaluatesToFiniteGuides) {
  StartShapeLibrary();
  const THtXMLNode* root = GetShapeLibrary()->Root();
  for (int32_t i = 0; i < root->GetCount(); ++i) {
    const THtXMLNode* def = root->GetNode(i);
    if (def->Tag().empty()) continue;
    auto s = PresetShape(def->Tag());
    ASSERT_NE(s, nullptr);
    for (const auto& [name, g] : s->Guides) EXPECT_TRUE(std::isfinite(g.Value)) << rtl::UTF16ToUTF8(def->Tag() + u" " + name);
  }
}

}  // namespace
}  // namespace qv
