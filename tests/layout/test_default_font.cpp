// The document's default font family, measured with the screen canvas: text under no
// font-family rule is set in the document's DefaultFontName.
#include <gtest/gtest.h>

#include <string>

#include "canvas/canvas_fmx.h"
#include "canvas/screen_canvas.h"
#include "layout/document.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

// The laid-out width of the text of the element with id "t" in Body.
float TextWidth(const std::string& Body, const String& DefaultFont = String()) {
  THtDocument doc;
  EXPECT_EQ(doc.CanvasClass, THtCanvasFMX::ClassRef());
  if (!DefaultFont.empty()) doc.DefaultFontName = DefaultFont;
  doc.Parse(rtl::UTF8ToUTF16("<!doctype html><body style='margin:0;font-size:20px'>" + Body + "</body>"));
  doc.CalcSize(800, 600);
  TElement* e = doc.GetElementbyId(u"t");
  if (!e || e->ChildCount() == 0) return -1;
  auto* t = dynamic_cast<TTextElement*>(e->GetChild(0));
  return t && t->FirstRun() ? t->FirstRun()->LogicalWidth : -1;
}

}  // namespace

TEST(DefaultFont, TextWithoutARuleIsSetInTheDocumentsDefault) {
  const std::string text = "Summer mammoths";
  const float plain = TextWidth("<span id=t>" + text + "</span>");
  const float serif = TextWidth("<span id=t style=\"font-family:'Times New Roman'\">" + text + "</span>");
  const float sans = TextWidth("<span id=t style='font-family:Arial'>" + text + "</span>");
  ASSERT_GT(plain, 0);
  EXPECT_FLOAT_EQ(plain, serif);
  EXPECT_GT(std::abs(plain - sans), 5) << plain << " " << sans;
  // A host's default takes its place; an inherited keyword falls back to it too.
  EXPECT_FLOAT_EQ(TextWidth("<span id=t>" + text + "</span>", u"Arial"), sans);
  EXPECT_FLOAT_EQ(TextWidth("<div style='font-family:Arial'><span id=t style='font-family:inherit'>" + text +
                            "</span></div>"),
                  serif);
}
