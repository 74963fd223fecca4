// Annotations in the page output: links around the runs they cover, free text and form fields.
#include <gtest/gtest.h>

#include <string>

#include "pdf_page_fixture.h"

namespace qv {
namespace {

// Three pages; the first shows "AA" at (10, 50) and "AA" at (100, 20) in 10-point Helvetica
// under the annotations given, the third is object 9.
TPdfFixture AnnotFixture(const std::string& Annots, const std::string& CatalogExtra = "") {
  // BT resets the text matrix, so the second Td counts from the page origin and not from the first
  // run.
  const std::string Content = "BT /F1 10 Tf 10 50 Td (AA) Tj ET BT /F1 10 Tf 100 20 Td (AA) Tj ET";
  TPdfFixture F;
  // CatalogExtra goes inside the catalog dictionary and Annots is inserted as written, so the
  // caller supplies the array brackets and can also pass something that is no array. Objects 8 and
  // 9 are the second and third kids, which links name by zero-based index as pdfpage1 and
  // pdfpage2.
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R" + CatalogExtra + ">>")
      .Obj(2, "<</Type/Pages/Kids[3 0 R 8 0 R 9 0 R]/Count 3>>")
      .Obj(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>"
              "/Annots " + Annots + ">>")
      .Obj(4, "<</Length " + std::to_string(Content.size()) + ">>\nstream\n" + Content + "\nendstream")
      .Obj(5, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>")
      .Obj(8, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]>>")
      .Obj(9, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]>>");
  return F;
}

// Takes the first page of a fixture through loading, content processing and output, and keeps the
// text layer as UTF-8 for searching. The order counts: the form field switch is set before the
// output is built, the contents are loaded before the processor is given them, and the records are
// written after the run and before the text is read.
struct TAnnotPage {
  std::unique_ptr<TPDFDocument> Document;
  std::string Text;
  explicit TAnnotPage(const TPdfFixture& F, bool Editable = false) {
    Document = LoadPdf(F.Bytes());
    Document->EditableFormFields = Editable;
    // at() throws if the fixture loaded without pages, so a broken fixture fails its test instead
    // of reading past the vector.
    TPDFPage* P = Document->Pages.at(0).get();
    TPDFOutput Output(Document.get(), P);
    P->LoadContents();
    TPDFProcessor Processor(P->ContentData, P, P->GetResources(), &Output);
    Processor.Run(P->PageMatrix);
    Output.WriteRecords();
    Text = U8Text(Output.TextLayer.AsString());
  }
};

// Target is added raw inside the dictionary, so it brings its own key, as in "/Dest[9 0 R/Fit]".
std::string Link(const std::string& Rect, const std::string& Target) {
  return "<</Type/Annot/Subtype/Link/Rect[" + Rect + "]" + Target + ">>";
}

TEST(PdfAnnotations, LinkTargets) {
  struct TCase {
    const char* Target;
    const char* Href;  // empty: no link
  } Cases[] = {
      {"/Dest[9 0 R/XYZ 0 0 0]", "#pdfpage2"},
      {"/A<</S/GoTo/D[8 0 R/Fit]>>", "#pdfpage1"},
      {"/A<</S/URI/URI<FEFF0068007400740070003A002F002F0061002E00650078002F00E4>>>", "http://a.ex/\xC3\xA4"},
      // Without a mark the bytes are PDFDocEncoding: 0x93 is the fi ligature.
      {"/A<</S/URI/URI(http://a.ex/\\223)>>", "http://a.ex/\xEF\xAC\x81"},
      {"/A<</S/URI/URI(mailto:x@a.ex)>>", "mailto:x@a.ex"},
      {"/Dest/chap", "#pdfpage2"},
      {"/A<</S/GoTo/D(sect)>>", "#pdfpage1"},
      {"/A<</S/URI/URI(javascript:alert\\(1\\))>>", ""},
      {"/A<</S/URI/URI(file:///etc/passwd)>>", ""},
      {"/A<</S/Launch/F(run.sh)>>", ""},
      {"/A<</S/GoToR/F(other.pdf)/D[0/Fit]>>", ""},
      {"/Dest/nowhere", ""},
  };
  // Two ways to name a destination: chap is a name looked up in the catalog's Dests dictionary,
  // sect a string looked up in the name tree under Names. They lead to different pages, so mixing
  // them up would show in the href.
  const std::string Names = "/Dests<</chap[9 0 R/Fit]>>/Names<</Dests<</Names[(sect)[8 0 R/Fit]]>>>>";
  for (const TCase& C : Cases) {
    // The rectangle spans x 5 to 30 and y 45 to 60, which takes in the run at (10, 50) but not the
    // one at (100, 20). That is why one anchor is expected and not two.
    TAnnotPage P(AnnotFixture("[" + Link("5 45 30 60", C.Target) + "]", Names));
    // The pattern runs on into the text element, so the anchor has to open directly before the run
    // it covers.
    const std::string Open = std::string("<a href=\"") + C.Href + "\"><text ";
    if (*C.Href) {
      EXPECT_EQ(Occurrences(P.Text, Open), 1u) << C.Target << "\n" << P.Text;
      EXPECT_EQ(Occurrences(P.Text, "</a>"), 1u) << C.Target;
    } else {
      // A refused or unresolved target must leave no anchor at all; one with an empty href would
      // fail here too.
      EXPECT_EQ(Occurrences(P.Text, "<a "), 0u) << C.Target << "\n" << P.Text;
    }
  }
}

TEST(PdfAnnotations, LinksCoverOnlyRunsTheyOverlapAndTheLaterWins) {
  // One rectangle over both runs; one that only touches the first run's left edge.
  TAnnotPage Both(AnnotFixture("[" + Link("0 0 200 100", "/Dest[9 0 R/Fit]") + "]"));
  EXPECT_EQ(Occurrences(Both.Text, "<a href=\"#pdfpage2\"><text "), 2u) << Both.Text;
  // The rectangle ends at x = 10, exactly where the first run starts. A shared edge is no overlap;
  // the next case reaches 0.1 further and gets its link.
  TAnnotPage Edge(AnnotFixture("[" + Link("0 40 10 60", "/Dest[9 0 R/Fit]") + "]"));
  EXPECT_EQ(Occurrences(Edge.Text, "<a "), 0u) << Edge.Text;
  TAnnotPage Over(AnnotFixture("[" + Link("0 40 10.1 60", "/Dest[9 0 R/Fit]") + "]"));
  EXPECT_EQ(Occurrences(Over.Text, "<a "), 1u) << Over.Text;
  // The first link covers only the run at (10, 50), the second covers both. That run must go to
  // pdfpage2 as well, so the later annotation replaces the earlier one and does not nest in it.
  TAnnotPage Later(AnnotFixture("[" + Link("5 45 30 60", "/Dest[8 0 R/Fit]") + Link("0 0 200 100", "/Dest[9 0 R/Fit]") +
                                "]"));
  EXPECT_EQ(Occurrences(Later.Text, "<a href=\"#pdfpage2\">"), 2u) << Later.Text;
  EXPECT_EQ(Occurrences(Later.Text, "#pdfpage1"), 0u) << Later.Text;
}

TEST(PdfAnnotations, AnnotsThatAreNoArrayLeaveThePage) {
  // A bare dictionary stands where the array belongs. Both text runs must still come out.
  TAnnotPage P(AnnotFixture("<</Subtype/Link>>"));
  EXPECT_EQ(Occurrences(P.Text, "<text "), 2u) << P.Text;
}

// On the page 100 points high, at 4/3 pixels a point, this rectangle gives the numbers expected
// below: left 10 * 4/3 = 13.33, top (100 - 30) * 4/3 = 93.33 and width 60 * 4/3 = 80.
std::string Widget(const std::string& Entries) {
  return "<</Type/Annot/Subtype/Widget/Rect[10 10 70 30]" + Entries + ">>";
}

// Expected is a whole element or just the fragment that matters. A text field without a value
// appears only when editable, as an input; otherwise a value is shown as a paragraph. Choice and
// signature fields give nothing here even with a value, while a field without a type is still
// written. In DA, size 12 becomes 16px and size 0 writes no font-size.
TEST(PdfAnnotations, FormFields) {
  struct TCase {
    const char* Entries;
    bool Editable;
    const char* Expected;  // empty: no field
  } Cases[] = {
      {"/FT/Tx/T(name)", false, ""},
      {"/FT/Tx/T(name)", true,
       "<input type=\"text\" class=\"pdfformfield\" name=\"name\" style=\"margin:0;position:absolute;left:13.33px;"
       "top:93.33px;width:80px;\" value=\"\"/>"},
      {"/FT/Tx/T(a\"b)/V(x<y)", false,
       "<p class=\"pdfformfield\" name=\"a&quot;b\" style=\"margin:0;position:absolute;left:13.33px;top:93.33px;"
       "width:80px;\">x&lt;y</p>"},
      {"/FT/Tx/V(q\"><b)", true, "value=\"q&quot;&gt;&lt;b\"/>"},
      {"/T(plain)/V(v)", false, "name=\"plain\""},
      {"/FT/Ch/T(c)/V(v)", false, ""},
      {"/FT/Sig/T(s)/V(v)", false, ""},
      {"/FT/Btn/T(b)/MK<</CA(Send)>>", false, "\">Send</button>"},
      {"/FT/Tx/V(v)/DA(/Helv 0 Tf 1 0 0 rg)", false, "width:80px;color:#ff0000;\">v</p>"},
      {"/FT/Tx/V(v)/DA(/Helv 12 Tf 0 g)", false, "width:80px;font-size:16px;color:#000000;\">v</p>"},
      // Inherited along the Parent chain, with the dotted name; a chain that loops ends.
      {"/T(kid)/Parent<</FT/Tx/T(form)/V(held)>>", false, "name=\"form.kid\" style"},
  };
  for (const TCase& C : Cases) {
    TAnnotPage P(AnnotFixture("[" + Widget(C.Entries) + "]"), C.Editable);
    if (*C.Expected)
      EXPECT_NE(P.Text.find(C.Expected), std::string::npos) << C.Entries << "\n" << P.Text;
    else
      EXPECT_EQ(Occurrences(P.Text, "pdfformfield"), 0u) << C.Entries << "\n" << P.Text;
  }
}

TEST(PdfAnnotations, AFieldWhoseParentChainLoopsEndsAtTheRepeat) {
  // The widget has to be an indirect object here, so that its parent can point back to it.
  TPdfFixture F = AnnotFixture("[10 0 R]");
  // Object 10 names 11 as its parent and 11 names 10. The walk must stop on meeting 10 again, with
  // each partial name used once and the outermost first: top.kid.
  F.Obj(10, Widget("/T(kid)/V(v)/Parent 11 0 R")).Obj(11, "<</T(top)/Parent 10 0 R>>");
  TAnnotPage P(F);
  EXPECT_NE(P.Text.find("name=\"top.kid\" style"), std::string::npos) << P.Text;
}

TEST(PdfAnnotations, FreeTextShowsItsRichTextConfined) {
  TAnnotPage P(AnnotFixture("[<</Subtype/FreeText/Rect[10 10 70 40]/RC(<body class=\"x\" style=\"color:red\">"
                            "<p onclick=\"bad\\(\\)\">note</p><script>bad\\(\\)</script></body>)>>]"));
  // The body element becomes a div that keeps its class, with the output's own classes added after
  // it. The position is written ahead of the body's own style.
  EXPECT_NE(P.Text.find("<div class=\"x ann xfreetext\" style=\"position:absolute;left:13px;top:68px;color:red\">"),
            std::string::npos)
      << P.Text;
  EXPECT_NE(P.Text.find(">note</p>"), std::string::npos) << P.Text;
  // The word occurs both in the onclick attribute and in the script, so one search shows that
  // neither got through.
  EXPECT_EQ(P.Text.find("bad"), std::string::npos) << P.Text;
  // Rich text in UTF-16 with its mark.
  TAnnotPage Wide(AnnotFixture("[<</Subtype/FreeText/Rect[10 10 70 40]/RC<FEFF003C0062006F00640079003E003C0070003E00FC006200650072003C002F0070003E003C002F0062006F00640079003E>>>]"));
  // The literal is split because b and e are hex digits and would otherwise be read as part of the
  // \xBC escape.
  EXPECT_NE(Wide.Text.find("<p>\xC3\xBC" "ber</p></div>"), std::string::npos) << Wide.Text;
  // Rich text without a body element produces no free text block at all.
  TAnnotPage None(AnnotFixture("[<</Subtype/FreeText/Rect[10 10 70 40]/RC(<p>no body</p>)>>]"));
  EXPECT_EQ(None.Text.find("xfreetext"), std::string::npos) << None.Text;
}

}  // namespace
}  // namespace qv
