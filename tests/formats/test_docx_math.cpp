// Office Math equations of the DOCX reader as MathML.
#include <gtest/gtest.h>

#include <string>

#include "docx_fixture.h"

namespace {

using qv::String;

// Wraps Office Math markup in a paragraph, converts it through the DOCX fixture and compares the
// MathML that comes out. MathRun builds the runs and MathOf cuts the equations out of the body's
// HTML. The last test works on the whole HTML instead, because it counts nested equations.
std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

const std::string kNS = " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

// Text is placed in the XML unescaped, so callers pass entities such as "a&lt;b". Props goes ahead
// of the m:t.
std::string MathRun(const std::string& Text, const std::string& Props = std::string()) {
  return "<m:r>" + Props + "<m:t>" + Text + "</m:t></m:r>";
}

// The math elements the paragraph holds: from the first <math> to the last </math>.
String MathOf(const std::string& Math) {
  const String html = docxfix::BodyHTML("<w:p" + kNS + ">" + Math + "</w:p>");
  const size_t from = html.find(u"<math>"), to = html.rfind(u"</math>");
  // Without an equation the whole HTML is returned behind a note, so a failed comparison shows
  // what was written instead.
  if (from == String::npos || to == String::npos) return u"(no math) " + html;
  // 7 is the length of "</math>", which keeps the closing tag in the result.
  return html.substr(from, to + 7 - from);
}

TEST(DOCXMath, ScriptsFractionsAndRuns) {
  // A superscript of one run is written bare, as <mi>2</mi>, while two runs are held together by
  // an mrow, since msup takes exactly two children. Bases, subscripts and both parts of a fraction
  // have their mrow even around one run. Property elements such as m:sSupPr and m:fPr leave
  // nothing in the output.
  struct TCase {
    std::string Math;
    const char16_t* Expected;
  } cases[] = {
      {"<m:oMath><m:sSup><m:sSupPr><m:ctrlPr/></m:sSupPr><m:e>" + MathRun("x") + "</m:e><m:sup>" + MathRun("2") + "</m:sup></m:sSup></m:oMath>",
       u"<math><msup><mrow><mi>x</mi></mrow><mi>2</mi></msup></math>"},
      {"<m:oMath><m:sSup><m:e>" + MathRun("e") + "</m:e><m:sup>" + MathRun("i") + MathRun("&#960;") + "</m:sup></m:sSup></m:oMath>",
       u"<math><msup><mrow><mi>e</mi></mrow><mrow><mi>i</mi><mi>\u03C0</mi></mrow></msup></math>"},
      {"<m:oMath><m:sSub><m:e>" + MathRun("a") + "</m:e><m:sub>" + MathRun("n") + "</m:sub></m:sSub></m:oMath>",
       u"<math><msub><mrow><mi>a</mi></mrow><mrow><mi>n</mi></mrow></msub></math>"},
      {"<m:oMath><m:f><m:fPr><m:type m:val=\"bar\"/></m:fPr><m:num>" + MathRun("a") + "</m:num><m:den>" + MathRun("b") + "</m:den></m:f></m:oMath>",
       u"<math><mfrac><mrow><mi>a</mi></mrow><mrow><mi>b</mi></mrow></mfrac></math>"},
      {"<m:oMath>" + MathRun("a&lt;b") + "</m:oMath>", u"<math><mi>a&lt;b</mi></math>"},
      {"<m:oMathPara><m:oMath>" + MathRun("x") + "</m:oMath><m:oMath>" + MathRun("y") + "</m:oMath></m:oMathPara>",
       u"<math><mi>x</mi></math><math><mi>y</mi></math>"},
  };
  for (const TCase& c : cases) EXPECT_EQ(MathOf(c.Math), c.Expected) << c.Math;
}

TEST(DOCXMath, RunFontsAreStyledAndCambriaMathShownAsCambria) {
  const String math = MathOf("<m:oMath>" + MathRun("x", "<w:rPr><w:rFonts w:ascii=\"Cambria Math\" w:hAnsi=\"Cambria Math\"/></w:rPr>") + "</m:oMath>");
  EXPECT_NE(math.find(u"<mi style=\""), String::npos) << U8(math);
  EXPECT_NE(math.find(u"Cambria"), String::npos) << U8(math);
  // The check for "Cambria" alone would also pass on "Cambria Math", so the full name has to be
  // ruled out separately.
  EXPECT_EQ(math.find(u"Cambria Math"), String::npos) << U8(math);
}

TEST(DOCXMath, DeeplyNestedEquationsStayWithinTheReadersDepth) {
  std::string math;
  // All 1,000 levels must survive, each as its own math element, so a lower nesting bound in the
  // reader would break this test.
  for (int i = 0; i < 1000; ++i) math += "<m:oMath>";
  math += MathRun("x");
  for (int i = 0; i < 1000; ++i) math += "</m:oMath>";
  const String html = docxfix::BodyHTML("<w:p" + kNS + ">" + math + "</w:p>");
  size_t n = 0;
  for (size_t at = html.find(u"<math>"); at != String::npos; at = html.find(u"<math>", at + 1)) ++n;
  EXPECT_EQ(n, 1000u);
  // The run sits in the innermost equation, directly before the closing tags.
  EXPECT_NE(html.find(u"<mi>x</mi></math></math>"), String::npos);
}

}  // namespace
