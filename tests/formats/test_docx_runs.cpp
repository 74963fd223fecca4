// Runs and text pieces of a DOCX body: spans and their classes, tabs, symbols, check boxes, the
// comment tooltip and field results.
#include <gtest/gtest.h>

#include "docx_fixture.h"
#include "formats/word/docx_runs.h"

using namespace qv;

// A run without w:rPr whose content yields no text ends in the filler &#8203;, while a run with no
// children gives nothing. Symbol codes are hexadecimal: F0E0 loses its F000 offset and becomes E0,
// 224, but F000 itself stays 61440 instead of turning into character zero. Symbol's F061 is mapped
// to the Greek alpha, 945.
TEST(DOCXRuns, RunsAndPieces) {
  struct {
    // HTML is the complete expected output, so a stray span or filler fails the row. In the font
    // name, quotes and angle brackets must come out as CSS escapes such as \27, or they would end
    // the string or the attribute.
    const char *Body, *HTML;
  } cases[] = {
      // No properties: the text alone; an empty w:rPr the same, without the filler.
      {"<w:r><w:t>plain</w:t></w:r>", "plain"},
      {"<w:r><w:rPr/><w:t>a&amp;b</w:t></w:r>", "a&amp;b"},
      {"<w:r><w:rPr/><w:tab/></w:r>", "&#9;"},
      // Bold only: a span without class.
      {"<w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r>", "<span style=\"font-weight:bold;\">bold</span>"},
      // Only a tab: the tab and the zero-width filler.
      {"<w:r><w:tab/></w:r>", "&#9;&#8203;"},
      {"<w:r></w:r>", ""},
      // Symbols.
      {"<w:r><w:sym w:font=\"Wingdings\" w:char=\"F0E0\"/></w:r>", "<span style=\"font-family: 'Wingdings'\">&#224;</span>&#8203;"},
      {"<w:r><w:sym w:font=\"Wingdings\" w:char=\"F000\"/></w:r>", "<span style=\"font-family: 'Wingdings'\">&#61440;</span>&#8203;"},
      {"<w:r><w:sym w:font=\"Symbol\" w:char=\"F061\"/></w:r>", "<span style=\"font-family: Cambria\">&#945;</span>&#8203;"},
      {"<w:r><w:sym w:font=\"x'&quot;&gt;&lt;script\" w:char=\"41\"/></w:r>",
       "<span style=\"font-family: 'x\\27 \\22 \\3e \\3c script'\">&#65;</span>&#8203;"},
      // Legacy check boxes.
      {"<w:r><w:checkBox><w:checked w:val=\"0\"/></w:checkBox></w:r>", "&#9744;&#8203;"},
      {"<w:r><w:checkBox><w:checked/></w:checkBox></w:r>", "&#9745;&#8203;"},
      {"<w:r><w:checkBox/></w:r>", "&#9744;&#8203;"},
      {"<w:r><w14:checkbox><w14:checked w14:val=\"1\"/></w14:checkbox></w:r>", "&#8203;"},
      // Instruction text never reaches the body.
      {"<w:r><w:instrText>PAGEREF _Toc1</w:instrText></w:r>", "&#8203;"},
  };
  // The body is printed on failure, since the rows have no names.
  for (const auto& c : cases) EXPECT_EQ(docxfix::BodyHTML(c.Body), rtl::UTF8ToUTF16(c.HTML)) << c.Body;
}

// The letters a, b and g stand for alpha, beta and gamma in the Symbol font. The text is rewritten
// to those Unicode letters, so the font has to change with it.
TEST(DOCXRuns, SymbolFontTextBecomesGreekInCambria) {
  const String html = docxfix::BodyHTML("<w:r><w:rPr><w:rFonts w:ascii=\"Symbol\"/></w:rPr><w:t>abg</w:t></w:r>");
  EXPECT_NE(html.find(u"\u03b1\u03b2\u03b3</span>"), String::npos) << rtl::UTF16ToUTF8(html);
  // The style rules belong to the document, which BodyHTML does not hand out, so the same body is
  // loaded again.
  auto d = docxfix::Load(docxfix::Package(docxfix::DocumentXML("<w:r><w:rPr><w:rFonts w:ascii=\"Symbol\"/></w:rPr><w:t>abg</w:t></w:r>")));
  // The font goes into a shared class of the indexer, whose rule names Cambria.
  EXPECT_NE(d->GetCSS().find(u"Cambria"), String::npos) << rtl::UTF16ToUTF8(d->GetCSS());
  EXPECT_EQ(d->GetCSS().find(u"Symbol"), String::npos);
}

// The id is prefixed with "s_", its space becomes an underscore, and the quote and the bracket
// become their hexadecimal codes, _22 and _3E. Left raw, they would close the class attribute.
TEST(DOCXRuns, StyleIdBecomesASafeClassName) {
  const String html = docxfix::BodyHTML("<w:r><w:rPr><w:rStyle w:val=\"Strong Emph&quot;&gt;\"/></w:rPr><w:t>s</w:t></w:r>");
  EXPECT_EQ(html, u"<span class=\"s_Strong_Emph_22_3E\">s</span>");
}

// The comment text is set by hand in place of an open comment range. The abbr takes the place of
// the span: the bold run carries its style on the abbr, and the plain run, which otherwise gets no
// tag, is wrapped too.
TEST(DOCXRuns, RunInCommentRangeIsAnAbbr) {
  RegisterDOCXNodeClasses();
  TDOCXDocument d;
  d.FCommentText = u"a \"note\" <here>";
  auto t = THtXMLNode::CreateWithTag(u"<w:document><w:body><w:r><w:t>x</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>y</w:t></w:r></w:body></w:document>",
                                     &d, &TDOCXRootNode::ClassRef);
  // The 64 is no upper limit, as the expected text is longer.
  TFastString out(64);
  dynamic_cast<TDOCXNode*>(t.get())->AsHTML(out);
  EXPECT_EQ(out.AsString(),
            u"<abbr title=\"a &quot;note&quot; &lt;here&gt;\">x</abbr>"
            u"<abbr title=\"a &quot;note&quot; &lt;here&gt;\" style=\"font-weight:bold;\">y</abbr>");
}

// The first word of the instruction decides, after leading spaces and with case respected. PAGEREF
// must not match as PAGE, because its result is text the reader needs.
TEST(DOCXRuns, PageAndFormFieldResultsAreLeftOutButNotPageReferences) {
  RegisterDOCXNodeClasses();
  struct {
    const char16_t* Instruction;
    bool Hidden;
  } cases[] = {{u" PAGE ", true},        {u"NUMPAGES \\* Arabic", true}, {u"FORMTEXT", true},
               {u"FORMCHECKBOX", true},  {u" PAGEREF _Toc1 \\h ", false}, {u"page", false},
               {u"HYPERLINK \"x\"", false}};
  for (const auto& c : cases) {
    TDOCXDocument d;
    auto field = THtXMLNode::CreateWithTag(u"<w:fldChar/>", nullptr, &TDOCXNode::ClassRef);
    field->SetContent(c.Instruction);
    // The document gets a plain pointer; the local variable keeps ownership and must outlive the
    // conversion.
    d.FCurrentField = static_cast<TDOCXNode*>(field.get());
    auto t = THtXMLNode::CreateWithTag(u"<w:document><w:r><w:t>7</w:t></w:r></w:document>", &d, &TDOCXRootNode::ClassRef);
    TFastString out(64);
    dynamic_cast<TDOCXNode*>(t.get())->AsHTML(out);
    EXPECT_EQ(out.AsString(), c.Hidden ? u"" : u"7") << rtl::UTF16ToUTF8(c.Instruction);
  }
}

// The pieces are joined without a separator, so " PAGE" and "REF x " give " PAGEREF x ". Judged by
// its first piece alone, this field would pass for PAGE and lose its result.
TEST(DOCXRuns, InstructionPiecesCollectIntoTheOpenField) {
  RegisterDOCXNodeClasses();
  TDOCXDocument d;
  auto field = THtXMLNode::CreateWithTag(u"<w:fldChar/>", nullptr, &TDOCXNode::ClassRef);
  // The field must be open before the tree is built: the pieces are collected during parsing, and
  // no conversion is run here.
  d.FCurrentField = static_cast<TDOCXNode*>(field.get());
  auto t = THtXMLNode::CreateWithTag(
      u"<w:document><w:r><w:instrText> PAGE</w:instrText></w:r><w:r><w:instrText>REF x </w:instrText></w:r></w:document>", &d,
      &TDOCXRootNode::ClassRef);
  EXPECT_EQ(field->Content(), u" PAGEREF x ");
}
