// Editing operations of the DOCX paragraph, run and drawing nodes: property elements created in
// front, effective run properties (own, else the run style's) and the run properties an HTML
// span's computed style writes, and a picture added as DrawingML with its part and relationship.
#include <gtest/gtest.h>

#include "../css/styled_tree_fixture.h"
#include "docx_fixture.h"
#include "formats/word/docx_paragraph.h"
#include "formats/word/docx_pictures.h"
#include "formats/word/docx_runs.h"
#include "office/oo_relations.h"

using namespace qv;

namespace {

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// Sizes in w:sz are half-points, so Big means 16 points. Emph sets italic, a colour and a shading
// but neither bold nor underline, so those can only come from the run itself.
const std::string kStyles =
    "<?xml version=\"1.0\"?><w:styles" + docxfix::kNS +
    ">"
    "<w:style w:type=\"character\" w:styleId=\"Emph\"><w:rPr><w:i/><w:color w:val=\"FF0000\"/><w:shd w:fill=\"00FF00\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:rPr><w:sz w:val=\"32\"/></w:rPr></w:style>"
    "</w:styles>";

// rId1 is taken by the styles part, which is why a picture added to such a document gets rId2.
const std::string kRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// A document whose body is Body, with the styles above and one relationship (rId1).
std::unique_ptr<TDOCXDocument> Doc(const std::string& Body) {
  return docxfix::Load(docxfix::Package(docxfix::DocumentXML(Body), {{"word/styles.xml", kStyles, false},
                                                                     {"word/_rels/document.xml.rels", kRels, false}}));
}

// The Index-th child of the body's Para-th child.
template <class T>
T* BodyChild(TDOCXDocument& D, int Para, int Index) {
  THtXMLNode* p = D.Body()->GetNode(Para);
  // A negative Index returns the paragraph itself instead of one of its children. The result is
  // null when the node is of another class than T, so a wrong index shows up as a null pointer.
  return dynamic_cast<T*>(Index < 0 ? p : p->GetNode(Index));
}

// Paragraph 0 holds the run with a style and paragraph 1 the plain one. Tests append their own
// paragraphs after these, starting at index 2.
const std::string kBody =
    "<w:p><w:r><w:rPr><w:rStyle w:val=\"Emph\"/><w:u w:val=\"single\"/></w:rPr><w:t>styled</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>plain</w:t></w:r></w:p>";

}  // namespace

TEST(DOCXNodeEdit, PropsAreCreatedAsFirstChild) {
  auto d = Doc(kBody);
  auto* run = BodyChild<TDOCXRNode>(*d, 1, 0);
  ASSERT_NE(run, nullptr);
  // Reading Props already changes the tree: the plain run has no w:rPr, so one is made. It goes in
  // front of the existing w:t because the format wants the properties first.
  THtXMLNode* props = run->Props();
  EXPECT_EQ(run->GetNode(0), props);
  EXPECT_EQ(props->Tag(), u"w:rPr");
  EXPECT_EQ(run->Props(), props);  // found again, not made twice
  auto* para = BodyChild<TDOCXPNode>(*d, 1, -1);
  para->SetStyleName(u"Big");
  EXPECT_EQ(para->GetNode(0)->Tag(), u"w:pPr");
  EXPECT_EQ(para->StyleName(), u"Big");
  run->SetStyleName(u"Emph");
  EXPECT_EQ(run->StyleName(), u"Emph");
  // A span added to the paragraph is a run that has its empty w:rPr from the start, so properties
  // can be set before it has any text.
  THtXMLNode* span = para->AddSpan();
  EXPECT_NE(dynamic_cast<TDOCXRNode*>(span), nullptr);
  EXPECT_EQ(span->Code(), u"<w:r><w:rPr/></w:r>");
  EXPECT_EQ(para->AddLineBreak(true)->Code(), u"<w:br w:type=\"column\"/>");
  EXPECT_EQ(para->AddLineBreak(false)->Code(), u"<w:br/>");
}

// FontStyles packs four flags: bit 0 bold, bit 1 italic, bit 2 underline and bit 3 strike. An
// element on the run decides its own flag even when it says "off"; a flag the run does not mention
// comes from the character style.
TEST(DOCXNodeEdit, EffectivePropertiesOwnElseStyle) {
  auto d = Doc(kBody +
               "<w:p><w:r><w:rPr><w:rStyle w:val=\"Emph\"/><w:i w:val=\"0\"/><w:color w:val=\"auto\"/><w:highlight w:val=\"none\"/>"
               "<w:b w:val=\"false\"/><w:strike/></w:rPr></w:r></w:p>"
               "<w:p><w:r><w:rPr><w:highlight w:val=\"yellow\"/><w:b/><w:u w:val=\"none\"/></w:rPr></w:r></w:p>");
  auto* styled = BodyChild<TDOCXRNode>(*d, 0, 0);
  // Italic from the style, underline from the run: read apart.
  EXPECT_EQ(styled->FontStyles(), 0b0110);
  // Colours are ARGB with full alpha, and 0 stands for no colour set. That keeps "auto", which is
  // opaque black 0xFF000000, apart from a run with no colour at all.
  EXPECT_EQ(styled->Color(), 0xFFFF0000u);
  EXPECT_EQ(styled->Highlight(), 0xFF00FF00u);  // the style's shading
  auto* own = BodyChild<TDOCXRNode>(*d, 2, 0);
  EXPECT_EQ(own->FontStyles(), 0b1000);  // own "0" and "false" switch the style's and the bold off
  EXPECT_EQ(own->Color(), 0xFF000000u);  // auto
  EXPECT_EQ(own->Highlight(), 0u);       // none wins over the style's shading
  auto* yellow = BodyChild<TDOCXRNode>(*d, 3, 0);
  EXPECT_EQ(yellow->Highlight(), ParseColor(u"yellow"));
  EXPECT_EQ(yellow->FontStyles(), 0b0001);
  auto* plain = BodyChild<TDOCXRNode>(*d, 1, 0);
  EXPECT_EQ(plain->Color(), 0u);
  EXPECT_EQ(plain->Highlight(), 0u);
  EXPECT_EQ(plain->FontStyles(), 0);
}

TEST(DOCXNodeEdit, FontSizeFallsBackToTheParagraph) {
  auto d = Doc("<w:p><w:r><w:t>a</w:t></w:r></w:p>"
               "<w:p><w:pPr><w:rPr><w:sz w:val=\"28\"/></w:rPr></w:pPr><w:r><w:t>b</w:t></w:r></w:p>"
               "<w:p><w:pPr><w:pStyle w:val=\"Big\"/></w:pPr><w:r><w:t>c</w:t></w:r></w:p>"
               "<w:p><w:r><w:rPr><w:sz w:val=\"21\"/></w:rPr><w:t>d</w:t></w:r></w:p>");
  // The values are half of w:sz: 28 gives 14, the 32 of style Big gives 16, and 21 gives 10.5. The
  // first run finds no size on itself or its paragraph and gets the default of 10.
  const float expected[] = {10, 14, 16, 10.5f};
  // Where the paragraph has a w:pPr, that is child 0 and the run is child 1.
  const int runIndex[] = {0, 1, 1, 0};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(BodyChild<TDOCXRNode>(*d, i, runIndex[i])->FontSize(), expected[i]) << i;
}

TEST(DOCXNodeEdit, RunOutsideAParagraphHasNoPara) {
  auto d = Doc("<w:r><w:t>loose</w:t></w:r>");
  auto* run = dynamic_cast<TDOCXRNode*>(d->Body()->GetNode(0));
  ASSERT_NE(run, nullptr);
  // Caught by hand because the message is checked too, which EXPECT_THROW would not allow.
  try {
    run->Para();
    FAIL() << "no exception";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"w:r element do not have w:p parent");
  }
  // The size needs the paragraph when neither the run nor its style has one.
  EXPECT_THROW(run->FontSize(), rtl::Exception);
}

// ApplyHTMLSpanStyle compares the span's computed style with the run's effective properties and
// writes what differs, including an explicit "off" for what the span lacks. Most cases set
// 13.3333px, which equals the default 10 points, so that size stays out of the result.
TEST(DOCXNodeEdit, SpanStyleWritesOnlyDifferences) {
  struct {
    const char16_t* CSS;
    int Para;               // 0 the styled run, 1 the plain one
    const char16_t* Has;    // expected in the run's w:rPr
    // Searched as plain text: "w:i " with its space matches a w:i that has attributes, and "Align"
    // catches both w:vertAlign and w:textAlignment.
    const char16_t* HasNot; // never in it
  } cases[] = {
      // 16px is 12pt against the default 10pt.
      {u"font-size:16px", 1, u"<w:sz w:val=\"24\"/>", nullptr},
      // 13.333px is 10pt: equal, nothing written.
      {u"font-size:13.3333px", 1, nullptr, u"w:sz"},
      // The style's colour again: no colour; another one is written.
      {u"font-size:13.3333px;color:#ff0000", 0, nullptr, u"w:color"},
      {u"font-size:13.3333px;color:#0000ff", 0, u"<w:color w:val=\"#0000ff\"/>", nullptr},
      {u"font-size:13.3333px;background-color:#00ff00", 0, nullptr, u"w:fill"},
      {u"font-size:13.3333px;background-color:#123456", 1, u"<w:shd w:fill=\"#123456\"/>", nullptr},
      // Italic and underline from style and run: only the bold the span adds.
      {u"font-size:13.3333px;font-style:italic;text-decoration:underline;font-weight:bold", 0, u"<w:b w:val=\"1\"/>", u"w:i "},
      // The span is upright without underline: both written off.
      {u"font-size:13.3333px", 0, u"<w:i w:val=\"0\"/>", nullptr},
      {u"font-size:13.3333px", 0, u"<w:u w:val=\"none\"/>", nullptr},
      {u"font-size:13.3333px;text-decoration:line-through", 1, u"<w:strike w:val=\"1\"/>", nullptr},
      {u"font-size:13.3333px;vertical-align:super", 1, u"<w:vertAlign w:val=\"superscript\"/>", nullptr},
      {u"font-size:13.3333px;vertical-align:sub", 1, u"<w:vertAlign w:val=\"subscript\"/>", nullptr},
      {u"font-size:13.3333px;vertical-align:middle", 1, u"<w:textAlignment w:val=\"center\"/>", nullptr},
      {u"font-size:13.3333px;vertical-align:top", 1, u"<w:textAlignment w:val=\"top\"/>", nullptr},
      {u"font-size:13.3333px", 1, nullptr, u"Align"},
      {u"font-size:13.3333px;font-family:Quux", 1, u"<w:rFonts w:ascii=\"Quux\"/>", nullptr},
  };
  for (const auto& c : cases) {
    // The call changes the run, so each case starts from a newly loaded document.
    auto d = Doc(kBody);
    test::TStyledTree tree(u"<span id=s>x</span>", u"#s{" + String(c.CSS) + u"}");
    auto* run = BodyChild<TDOCXRNode>(*d, c.Para, 0);
    run->ApplyHTMLSpanStyle(tree.Style(u"s"));
    // This is the run's own w:rPr. What the style Emph defines is not in it, so finding w:color or
    // w:fill here would mean that the call wrote it.
    const String props = run->Props()->Code();
    if (c.Has) {
      EXPECT_NE(props.find(c.Has), String::npos) << U8(c.CSS) << "\n" << U8(props);
    }
    if (c.HasNot) {
      EXPECT_EQ(props.find(c.HasNot), String::npos) << U8(c.CSS) << "\n" << U8(props);
    }
  }
}

TEST(DOCXNodeEdit, SettersWriteTheirElements) {
  auto d = Doc(kBody);
  auto* run = BodyChild<TDOCXRNode>(*d, 1, 0);
  // 10.75 points are 21.5 half-points, which w:sz cannot hold. Rounding to the even neighbour
  // gives 22, so the getter below returns 11 and not 10.75.
  run->SetFontSize(10.75f);  // 21.5 half-points, halves to even
  run->SetColor(0xFF102030);
  run->SetHighlight(0xFFA0B0C0);
  run->SetFontName(u"Mono");
  run->SetFontStyles(0b1001);
  run->SetVerticalAlign(vaTextTop);  // writes nothing
  // The whole element is compared, which also fixes the order: the properties stand in the order
  // of the calls, and the vertical alignment has left no trace.
  EXPECT_EQ(run->Props()->Code(),
            u"<w:rPr><w:sz w:val=\"22\"/><w:color w:val=\"#102030\"/><w:shd w:fill=\"#a0b0c0\"/><w:rFonts w:ascii=\"Mono\"/>"
            u"<w:b w:val=\"1\"/><w:strike w:val=\"1\"/></w:rPr>");
  // The setters' values read back through the getters.
  EXPECT_FLOAT_EQ(run->FontSize(), 11);
  EXPECT_EQ(run->Color(), 0xFF102030u);
  EXPECT_EQ(run->Highlight(), 0xFFA0B0C0u);
  EXPECT_EQ(run->FontStyles(), 0b1001);
  // Clearing the flags has to undo the bold and strike written above, not just skip them.
  run->SetFontStyles(0);
  EXPECT_EQ(run->FontStyles(), 0);
  EXPECT_EQ(run->AddLineBreak()->Code(), u"<w:br/>");
}

TEST(DOCXNodeEdit, InlinePictureSizesIdsAndPackage) {
  auto d = Doc("<w:p><w:r><w:drawing><wp:inline/></w:drawing></w:r></w:p>");
  auto* drawing = dynamic_cast<TDOCXDrawingNode*>(d->Body()->GetNode(0)->GetNode(0)->GetNode(0));
  ASSERT_NE(drawing, nullptr);
  const TBytes bytes = {1, 2, 3};
  // These three bytes are no real picture, so the size has to come from the rectangle: 96 * 9525 =
  // 914400 and 48 * 9525 = 457200 EMUs.
  THtXMLNode* pic = drawing->AddPicture(u"image2.png", bytes, rtl::TRectF(0, 0, 96, 48));
  EXPECT_EQ(pic->Tag(), u"pic:pic");
  const String code = drawing->Code();
  for (const char16_t* part :
       {u"<wp:inline distB=\"0\" distL=\"0\" distR=\"0\" distT=\"0\"><wp:extent cx=\"914400\" cy=\"457200\"/>",
        u"<wp:docPr id=\"2\" name=\"image2.png\"/>", u"<pic:cNvPr id=\"2\" name=\"image2.png\"/>", u"<a:blip r:embed=\"rId2\"/>",
        u"<a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" cy=\"457200\"/>", u"<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>",
        u"graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""})
    EXPECT_NE(code.find(part), String::npos) << U8(part) << "\n" << U8(code);
  // An inline picture sits in the line like a character, so it has no wrapping element and no wp14
  // relative sizes; the anchored form below has both.
  EXPECT_EQ(code.find(u"wrap"), String::npos);
  EXPECT_EQ(code.find(u"wp14:"), String::npos);
  EXPECT_EQ(d->Relations()->Target(u"rId2"), u"media/image2.png");
  EXPECT_NE(d->Relations()->Code().find(u"relationships/image\""), String::npos);
  TObject* item = nullptr;
  // The relationship's target is relative to word/, while the catalog wants the full path.
  // Relationship, catalog entry and content type must all be there for a reader to find and accept
  // the picture.
  ASSERT_TRUE(d->FPartCatalog->TryGetValue(u"word/media/image2.png", item));
  EXPECT_EQ(static_cast<THtFileCatalogItem*>(item)->Data, bytes);
  EXPECT_TRUE(static_cast<THtFileCatalogItem*>(item)->CreatedHere);
  EXPECT_NE(d->FContentTypes->Code().find(u"Extension=\"png\""), String::npos) << U8(d->FContentTypes->Code());
}

// An anchor aligned left or right lets text flow beside the picture, so it gets wrapSquare. With a
// plain offset, or no anchor to start from, text goes above and below it.
TEST(DOCXNodeEdit, AnchoredPictureWrapsByAlignment) {
  struct {
    const char* Anchor;
    const char16_t* Wrap;
  } cases[] = {
      {"", u"<wp:wrapTopAndBottom/>"},
      {"<wp:anchor><wp:positionH relativeFrom=\"leftMargin\"><wp:align>left</wp:align></wp:positionH></wp:anchor>", u"<wp:wrapSquare/>"},
      {"<wp:anchor><wp:positionH relativeFrom=\"rightMargin\"><wp:align>right</wp:align></wp:positionH></wp:anchor>", u"<wp:wrapSquare/>"},
      {"<wp:anchor><wp:positionH relativeFrom=\"page\"><wp:posOffset>0</wp:posOffset></wp:positionH></wp:anchor>", u"<wp:wrapTopAndBottom/>"},
  };
  for (const auto& c : cases) {
    auto d = Doc(std::string("<w:p><w:r><w:drawing>") + c.Anchor + "</w:drawing></w:r></w:p>");
    auto* drawing = dynamic_cast<TDOCXDrawingNode*>(d->Body()->GetNode(0)->GetNode(0)->GetNode(0));
    ASSERT_NE(drawing, nullptr);
    // The rectangle holds edges, not a size: 30 - 10 = 20 pixels wide and 60 - 20 = 40 high, so
    // 190500 by 381000 EMUs. Its corner at 10, 20 becomes the offset 95250, 190500.
    drawing->AddPicture(u"image2.gif", {7}, rtl::TRectF(10, 20, 30, 60));
    const String code = drawing->Code();
    EXPECT_NE(code.find(c.Wrap), String::npos) << c.Anchor << "\n" << U8(code);
    for (const char16_t* part : {u"<wp:extent cx=\"190500\" cy=\"381000\"/>", u"<a:off x=\"95250\" y=\"190500\"/>",
                                 u"<wp14:sizeRelH relativeFrom=\"page\"><wp14:pctWidth>0</wp14:pctWidth></wp14:sizeRelH>",
                                 u"<wp14:sizeRelV relativeFrom=\"page\"><wp14:pctHeight>0</wp14:pctHeight></wp14:sizeRelV>"})
      EXPECT_NE(code.find(part), String::npos) << U8(part) << "\n" << U8(code);
    // Even the empty w:drawing of the first case becomes an anchored picture; the inline form is
    // used when a wp:inline is already there, as in the test above.
    EXPECT_EQ(code.find(u"wp:inline"), String::npos);
  }
}
