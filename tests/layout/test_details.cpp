// The details element and the markup-data test: a closed element lays out only its summary,
// toggling it opens it, and the summary's marker follows the state.
#include <gtest/gtest.h>

#include <string>

#include "layout/details_elements.h"
#include "layout/document.h"
#include "layout/layout_dump.h"
#include "layout/markup_images.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

// Converted to UTF-8 so the tests can search the box tree with plain narrow literals and print it
// when a check fails.
std::string Dump(THtDocument& D) { return rtl::UTF16ToUTF8(LayoutBoxTree(D)); }

// Reads the marker out of the summary's Before element, whose first child holds the text. A
// missing summary, no Before element or one without children gives an empty string, which then
// fails the comparison with the expected glyph instead of crashing.
String SummaryMarker(THtDocument& D) {
  TElement* s = AsElement(D.FindNode(u"summary"));
  if (!s || !s->Before || AsElement(s->Before)->ChildCount() == 0) return u"";
  return AsElement(s->Before)->GetChild(0)->Content();
}

TEST(Details, ClosedShowsOnlyTheSummaryAndTogglingOpensIt) {
  THtDocument doc;
  doc.Parse(u"<!doctype html><body style='margin:0;font-size:10px'><details><summary>Mehr</summary>"
            u"<p style='margin:0'>Inhalt</p></details><p id=after style='margin:0'>danach</p></body>");
  doc.CalcSize(400, 300);
  auto* d = dynamic_cast<TDetailsElement*>(doc.FindNode(u"details"));
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->IsOpen());
  // Kept until the end of the test, where the tree after two toggles must equal it in full.
  std::string closed = Dump(doc);
  EXPECT_NE(closed.find("\"Mehr\""), std::string::npos) << closed;
  EXPECT_EQ(closed.find("\"Inhalt\""), std::string::npos) << closed;
  EXPECT_EQ(SummaryMarker(doc), u"\u25B8");
  // Toggling only asks for a new layout; the box tree shows the new state once Recalc has run, so
  // each dump comes after that call.
  d->Toggle();
  EXPECT_TRUE(doc.NeedsLayout());
  doc.Recalc();
  std::string open = Dump(doc);
  EXPECT_NE(open.find("\"Inhalt\""), std::string::npos) << open;
  EXPECT_EQ(SummaryMarker(doc), u"\u25BE");
  // Closed again, the paragraph leaves the layout and what follows moves up.
  d->Toggle();
  doc.Recalc();
  EXPECT_EQ(Dump(doc), closed);
}

TEST(Details, TheOpenAttributeGivesTheFirstState) {
  THtDocument doc;
  doc.Parse(u"<!doctype html><body><details open><summary>s</summary><p>Inhalt</p></details></body>");
  doc.CalcSize(400, 300);
  EXPECT_NE(Dump(doc).find("\"Inhalt\""), std::string::npos);
}

TEST(MarkupData, SvgAndXmlButNotHtml) {
  // The length leaves out the terminating zero, so "<svg" becomes exactly four bytes.
  auto bytes = [](const char* s) { return TBytes(s, s + std::char_traits<char>::length(s)); };
  EXPECT_TRUE(IsMarkupData(bytes("<svg xmlns='x'/>")));
  EXPECT_TRUE(IsMarkupData(bytes("<?xml version='1.0'?>")));
  EXPECT_FALSE(IsMarkupData(bytes("<html><body>")));
  EXPECT_FALSE(IsMarkupData(bytes("<svg")));  // too short
  EXPECT_FALSE(IsMarkupData(bytes("\x89PNG\r\n\x1a\n")));
}

}  // namespace
