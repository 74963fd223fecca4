// The PDF document: the page tree in tree order with its bounds, page sizes, inheritance and
// rotation, the page matrix, the Info title, the outline with its three kinds of destination,
// the style sheet and the page blocks, text-only output and the registration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>

#include "canvas/document_converter.h"
#include "formats/engine.h"
#include "office/office_conversions.h"
#include "pdf_corpus_files.h"
#include "pdf_document_fixture.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Writes small PDF files object by object, loads them and checks the pages, outline, title, style
// sheet and HTML that come out. NestedTree and OnePage return a fixture, so that a test can still
// add objects or trailer entries before Bytes gives the file. Most tests pass those bytes to
// LoadPdf, while the last one goes through the converter registered for the extension. The outline
// is also compared with what qpdf reports for the same file. Strings pass through U8 where they
// are compared as UTF-8 or printed on failure.
std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// Catalog 1 with outline 20, Pages 2 holding page 3 and Pages 4, which holds pages 5 and 6.
TPdfFixture NestedTree() {
  TPdfFixture F;
  // In tree order the pages are objects 3, 5 and 6, with indexes 0, 1 and 2. The box of object 2
  // and the rotation of object 4 reach pages only by inheritance. The outline runs 21, its child
  // 24, then 22, 23 and 25. In the name tree "chapter.two" lies between the limits (c) and (d) of
  // object 33, reached through object 32, which has no limits of its own.
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R/Outlines 20 0 R/Names<</Dests 30 0 R>>/Dests<</chap 26 0 R>>>>")
      .Obj(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 3/MediaBox[0 0 600 800]>>")
      .Obj(3, "<</Type/Page/Parent 2 0 R>>")
      .Obj(4, "<</Type/Pages/Parent 2 0 R/Kids[5 0 R 6 0 R]/Count 2/Rotate 90>>")
      .Obj(5, "<</Type/Page/Parent 4 0 R/MediaBox[0 0 300 400]>>")
      .Obj(6, "<</Type/Page/Parent 4 0 R/Rotate 0>>")
      .Obj(20, "<</Type/Outlines/First 21 0 R>>")
      .Obj(21, "<</Title(Array)/Next 22 0 R/First 24 0 R/Dest[6 0 R/Fit]>>")
      .Obj(22, "<</Title(Action)/Next 23 0 R/A<</S/GoTo/D[6 0 R/XYZ 0 0 0]>>>>")
      .Obj(23, "<</Title(Named)/Dest(chapter.two)/Next 25 0 R>>")
      .Obj(24, "<</Title(Child <b>)/Dest[3 0 R/Fit]>>")
      // A name of the catalog's "Dests", whose value is a dictionary holding the destination.
      .Obj(25, "<</Title(Old name)/Dest/chap>>")
      .Obj(26, "<</D[5 0 R/Fit]>>")
      // A name tree two levels deep; the first kid's limits exclude the name.
      .Obj(30, "<</Kids[31 0 R 32 0 R]>>")
      .Obj(31, "<</Limits[(a)(b)]/Names[(a)[3 0 R/Fit](b)[3 0 R/Fit]]>>")
      .Obj(32, "<</Kids[33 0 R]>>")
      .Obj(33, "<</Limits[(c)(d)]/Names[(chapter.one)[5 0 R/Fit](chapter.two)[6 0 R/Fit]]>>");
  return F;
}

TEST(PdfDocument, NestedPageTreeGivesPagesInTreeOrderWithMatchingIdsAndTargets) {
  auto D = LoadPdf(NestedTree().Bytes());
  ASSERT_EQ(D->PartCount(), 3);
  // These are the dictionaries owned by the structure of D. The comparison below is by address, so
  // a page has to refer to the structure's own dictionary and not to a copy.
  const TPDFDictionary* Expected[3] = {
      static_cast<TPDFDictionary*>(static_cast<TPDFIndirectObject*>(D->Structure->GetObject(3, 0))->Value.get()),
      static_cast<TPDFDictionary*>(static_cast<TPDFIndirectObject*>(D->Structure->GetObject(5, 0))->Value.get()),
      static_cast<TPDFDictionary*>(static_cast<TPDFIndirectObject*>(D->Structure->GetObject(6, 0))->Value.get())};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(D->Pages[size_t(i)]->PageDict, Expected[i]);
    EXPECT_EQ(D->Pages[size_t(i)]->PageIndex, i);
    const std::string Html = U8(D->Parts(i)->AsHTML());
    EXPECT_NE(Html.find("id=\"pdfpage" + std::to_string(i) + "\""), std::string::npos) << Html;
  }
  // The checks below index five entries, so a shorter list has to stop the test here.
  ASSERT_EQ(D->FTOC.size(), 5u);
  // A child follows its parent directly, one level deeper. Titles are stored escaped for HTML,
  // which is why <b> appears as entities; targets name the id of a page block.
  const struct {
    const char* Title;
    int32_t Level;
    const char* Target;
  } Toc[] = {{"Array", 1, "pdfpage2"}, {"Child &lt;b&gt;", 2, "pdfpage0"}, {"Action", 1, "pdfpage2"},
             {"Named", 1, "pdfpage2"}, {"Old name", 1, "pdfpage1"}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(U8(D->FTOC[i].Title), Toc[i].Title);
    EXPECT_EQ(D->FTOC[i].Level, Toc[i].Level);
    EXPECT_EQ(U8(D->FTOC[i].Target), Toc[i].Target);
  }
}

TEST(PdfDocument, OutlineTargetsEqualQpdfs) {
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
  // The process id in the name keeps test runs at the same time from sharing the file.
  const fs::path File = fs::path(testing::TempDir()) / ("qv_pdf_outline_" + std::to_string(getpid()) + ".pdf");
  const TBytes Bytes = NestedTree().Bytes();
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before qpdf reads it.
  std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
  std::string Json;
  // The result is not tested here: if nothing is printed, Peer stays empty and the size check
  // below fails.
  RunCommand("qpdf --json --json-key=outlines '" + File.string() + "' 2>/dev/null", Json);
  fs::remove(File);
  // Each entry is an object of its own lines (a page of null is none), its kids inside it before its title: the entries
  // are numbered as they open, which is the outline's order.
  std::vector<std::pair<std::string, int>> Peer;
  // A stack of the objects now open: the index in Peer for an outline entry, SIZE_MAX for any
  // other dictionary. Keys are taken only while an entry is on top.
  std::vector<size_t> Open;
  bool InOutlines = false;
  std::istringstream Lines(Json);
  for (std::string L; std::getline(Lines, L);) {
    // On a blank line the search gives npos, which min turns into the length, so T becomes empty
    // and substr does not throw.
    const std::string T = L.substr(std::min(L.find_first_not_of(' '), L.size()));
    int Page;
    if (T.rfind("\"outlines\"", 0) == 0) {
      InOutlines = true;
    } else if (!InOutlines) {
      continue;
    } else if (T == "{") {
      // The slot is reserved when the entry opens, because its kids are printed before its title.
      // Page -1 stays if no page is printed.
      Open.push_back(Peer.size());
      Peer.emplace_back("", -1);
    } else if (!T.empty() && T.back() == '{') {
      // A dictionary inside an entry.
      Open.push_back(SIZE_MAX);
    } else if ((T == "}" || T == "},") && !Open.empty()) {
      Open.pop_back();
    } else if (!Open.empty() && Open.back() != SIZE_MAX &&
               sscanf(T.c_str(), "\"destpageposfrom1\": %d", &Page) == 1) {
      Peer[Open.back()].second = Page;
    } else if (!Open.empty() && Open.back() != SIZE_MAX && T.rfind("\"title\": \"", 0) == 0) {
      // The text before the title is 10 characters long and the last quote ends it: "title":
      // "Named", has that quote at 15, so 5 characters are taken.
      Peer[Open.back()].first = T.substr(10, T.rfind('"') - 10);
    }
  }
  auto D = LoadPdf(Bytes);
  ASSERT_EQ(D->FTOC.size(), Peer.size()) << Json;
  for (size_t i = 0; i < Peer.size(); ++i) {
    // Text holds the title without HTML escapes, so it can equal the title from qpdf; Title could
    // not for the entry with <b>.
    EXPECT_EQ(U8(D->FTOC[i].Text), Peer[i].first);
    // qpdf gives no page for a destination dictionary ("D" inside a named destination's value).
    if (Peer[i].second >= 0) {
      // Page counts from 0 here and from 1 in the output of qpdf.
      EXPECT_EQ(D->FTOC[i].Page + 1, Peer[i].second) << Peer[i].first;
    }
  }
}

TEST(PdfDocument, AttributesAreInheritedAlongTheWholeParentChain) {
  auto D = LoadPdf(NestedTree().Bytes());
  ASSERT_EQ(D->PartCount(), 3);
  // Page 3 takes the root's media box; page 5 its own box and the rotation of its parent;
  // page 6 the root's box and its own rotation 0.
  const struct {
    double W, H;
    int32_t Rotate;
  } Want[] = {{600, 800, 0}, {300, 400, 90}, {600, 800, 0}};
  for (size_t i = 0; i < 3; ++i) {
    const TPDFPage& P = *D->Pages[i];
    EXPECT_DOUBLE_EQ(P.BoxWidth, Want[i].W);
    EXPECT_DOUBLE_EQ(P.BoxHeight, Want[i].H);
    EXPECT_EQ(P.Rotate, Want[i].Rotate);
    // 90 is the only quarter turn in this table, so the test for it is enough.
    const bool Swap = Want[i].Rotate == 90;
    // Points become pixels at 96 to 72: the box of 300 by 400, turned by 90, gives a page 533.33
    // wide and 400 high.
    EXPECT_NEAR(P.Width, (Swap ? Want[i].H : Want[i].W) * 96 / 72, 0.01);
    EXPECT_NEAR(P.Height, (Swap ? Want[i].W : Want[i].H) * 96 / 72, 0.01);
  }
}

// No ancestor holds a box or a rotation, so what a test sees comes from PageEntries or from the
// defaults.
TPdfFixture OnePage(const std::string& PageEntries) {
  TPdfFixture F;
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R>>")
      .Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
      .Obj(3, "<</Type/Page/Parent 2 0 R " + PageEntries + ">>");
  return F;
}

TEST(PdfDocument, PageSizeRotationAndBoxes) {
  const struct {
    const char* Entries;
    // Boxes are normalised, so swapped corners give the same size. A crop box is cut to the media
    // box: 10 to 300 is 290 wide, 20 to 792 is 772 high; one wholly outside is ignored. A side is
    // capped at 1.0e6, and an empty box or one with a non-number gives 595.275 by 841.875.
    double BoxW, BoxH;
    // Rotations are brought into 0 to 270 in quarter turns: -270 and 450 become 90, -90 becomes
    // 270, and 100 drops to 90.
    int32_t Rotate;
  } Cases[] = {
      {"/MediaBox[0 0 612 792]", 612, 792, 0},
      {"/MediaBox[612 792 0 0]", 612, 792, 0},
      {"/MediaBox[0 0 612 792]/CropBox[10 20 300 900]", 290, 772, 0},
      {"/MediaBox[0 0 612 792]/CropBox[700 800 900 900]", 612, 792, 0},
      {"/MediaBox[0 0 612 792]/Rotate -270", 612, 792, 90},
      {"/MediaBox[0 0 612 792]/Rotate -90", 612, 792, 270},
      {"/MediaBox[0 0 612 792]/Rotate 450", 612, 792, 90},
      {"/MediaBox[0 0 612 792]/Rotate 100", 612, 792, 90},
      {"/MediaBox[0 0 612 792]/Rotate 180", 612, 792, 180},
      {"/MediaBox[0 0 123456789012.5 50]", 1.0e6, 50, 0},
      {"/MediaBox[0 0 0 0]", 595.275, 841.875, 0},
      {"/MediaBox[0 0 (x) 5]", 595.275, 841.875, 0},
  };
  for (const auto& C : Cases) {
    auto D = LoadPdf(OnePage(C.Entries).Bytes());
    ASSERT_EQ(D->PartCount(), 1) << C.Entries;
    const TPDFPage& P = *D->Pages[0];
    EXPECT_NEAR(P.BoxWidth, C.BoxW, 1e-6) << C.Entries;
    EXPECT_NEAR(P.BoxHeight, C.BoxH, 1e-6) << C.Entries;
    EXPECT_EQ(P.Rotate, C.Rotate) << C.Entries;
    EXPECT_TRUE(std::isfinite(P.Width) && std::isfinite(P.Height)) << C.Entries;
  }
}

TEST(PdfDocument, PageMatrixMapsTheBoxCornersOntoThePage) {
  const struct {
    const char* Entries;
  } Cases[] = {{"/MediaBox[-50 100 562 892]"}, {"/MediaBox[0 0 612 792]/Rotate 90"},
               {"/MediaBox[0 0 612 792]/Rotate 180"}, {"/MediaBox[10 10 622 802]/Rotate 270"}};
  for (const auto& C : Cases) {
    auto D = LoadPdf(OnePage(C.Entries).Bytes());
    const TPDFPage& P = *D->Pages[0];
    auto* A = P.MediaBox;
    ASSERT_NE(A, nullptr);
    // The box is read back from the page, so the corners are in PDF space, where y grows upwards.
    const float X1 = float(A->Items(0)->GetAsNumber()), Y1 = float(A->Items(1)->GetAsNumber());
    const float X2 = float(A->Items(2)->GetAsNumber()), Y2 = float(A->Items(3)->GetAsNumber());
    // Every corner of the box lands on a corner of the page.
    for (TPointF Corner : {TPointF(X1, Y1), TPointF(X2, Y1), TPointF(X1, Y2), TPointF(X2, Y2)}) {
      const TPointF Q = P.PageMatrix.TransformPoint(Corner);
      // Each coordinate must lie on an edge of the page, within half a pixel. This alone would
      // also accept a mirrored or wrongly turned page, which the check of the single corner rules
      // out.
      const bool OnX = std::fabs(Q.X) < 0.5f || std::fabs(Q.X - P.Width) < 0.5f;
      const bool OnY = std::fabs(Q.Y) < 0.5f || std::fabs(Q.Y - P.Height) < 0.5f;
      EXPECT_TRUE(OnX && OnY) << C.Entries << " (" << Corner.X << "," << Corner.Y << ") -> (" << Q.X << "," << Q.Y
                              << ")";
    }
    // The top left corner of the box turns clockwise with the page: to the top right at 90,
    // the bottom right at 180, the bottom left at 270.
    const TPointF O = P.PageMatrix.TransformPoint(TPointF(X1, Y2));
    const TPointF Want = P.Rotate == 0    ? TPointF(0, 0)
                         : P.Rotate == 90 ? TPointF(P.Width, 0)
                         : P.Rotate == 180 ? TPointF(P.Width, P.Height)
                                           : TPointF(0, P.Height);
    EXPECT_NEAR(O.X, Want.X, 0.5) << C.Entries;
    EXPECT_NEAR(O.Y, Want.Y, 0.5) << C.Entries;
  }
}

TEST(PdfDocument, FirstPageRotatedBy90GivesTheSwappedPageSize) {
  auto D = LoadPdf(OnePage("/MediaBox[0 0 595 842]/Rotate 90").Bytes());
  const String Html = D->GetHTML();
  const String Css = D->GetCSS();
  // The style sheet gets the unrounded sizes, 842 * 96 / 72 = 1122.67 and 793.33, while the page
  // block below holds whole pixels, 1123 and 793.
  const String Size = PageSizeCSS(float(842 * 96.0 / 72), float(595 * 96.0 / 72));
  EXPECT_NE(Css.find(u"@page {size:" + Size + u"; margin:0}"), String::npos) << U8(Css);
  // Searching backwards from position 0 can match only at the start, so the HTML must open with
  // the style sheet.
  EXPECT_EQ(Html.rfind(u"<style>" + Css + u"</style>", 0), 0u);
  EXPECT_NE(Html.find(u"style=\"width:1123px;height:793px;\""), String::npos) << U8(Html);
  EXPECT_NE(Html.find(u"orientation=\"landscape\""), String::npos);
}

TEST(PdfDocument, InfoTitleDecodesUtf16AndPdfDocEncoding) {
  // The bytes FE FF mark big-endian UTF-16. Without them the string is PDFDocEncoding, where octal
  // 200 is the bullet; a zero byte is expected as a space. A name is accepted as a title too.
  const struct {
    const char* Title;
    String Want;
  } Cases[] = {{"<FEFF004100e9263A>", u"A\u00e9\u263a"}, {"(A\\200B\\0C)", u"A\u2022B C"}, {"/Name", u"Name"}};
  for (const auto& C : Cases) {
    TPdfFixture F = OnePage("/MediaBox[0 0 10 10]");
    F.Obj(9, std::string("<</Title") + C.Title + ">>");
    // The trailer is extended before Bytes is called, so the file written already refers to object
    // 9.
    F.Trailer += " /Info 9 0 R";
    auto D = LoadPdf(F.Bytes());
    EXPECT_EQ(U8(D->FTitle), U8(C.Want)) << C.Title;
  }
}

TEST(PdfDocument, SelfContainingTreesAndOutlinesEnd) {
  TPdfFixture F;
  // Objects 2 and 4 list themselves and each other, and object 3 is listed twice; pages 3 and 5
  // must each come out once. Objects 3 and 4 are also each other's parent, so the search for
  // inherited entries has to end as well. The outline loops through both Next and First.
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R/Outlines 20 0 R>>")
      .Obj(2, "<</Type/Pages/Kids[3 0 R 2 0 R 4 0 R 3 0 R]>>")
      .Obj(3, "<</Type/Page/Parent 4 0 R/MediaBox[0 0 10 10]>>")
      .Obj(4, "<</Type/Pages/Parent 3 0 R/Kids[2 0 R 4 0 R 5 0 R]>>")
      .Obj(5, "<</Type/Page/Parent 4 0 R>>")
      .Obj(20, "<</First 21 0 R>>")
      .Obj(21, "<</Title(a)/Next 22 0 R/First 21 0 R>>")
      .Obj(22, "<</Title(b)/Next 21 0 R/First 20 0 R/Dest[99 0 R]>>");
  auto D = LoadPdf(F.Bytes());
  ASSERT_EQ(D->PartCount(), 2);
  EXPECT_EQ(D->Pages[1]->PageIndex, 1);
  ASSERT_EQ(D->FTOC.size(), 2u);
  // Object 99 does not exist, so the entry is kept with page -1 and not dropped.
  EXPECT_EQ(U8(D->FTOC[1].Target), "pdfpage-1");
}

TEST(PdfDocument, WideAndDeepTreesStayBounded) {
  // 100000 kids in one node, and a chain of Pages nodes deeper than the walk goes.
  std::string Kids;
  TPdfFixture F;
  for (int i = 0; i < 100000; ++i) Kids += "3 0 R ";
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R>>").Obj(2, "<</Type/Pages/Kids[" + Kids + " 10 0 R]>>").Obj(3, "<</Type/Page>>");
  // Objects 10 to 109 each hold the next one as their only kid, and the page 110 ends the chain.
  for (int i = 10; i < 10 + 100; ++i) F.Obj(i, "<</Type/Pages/Kids[" + std::to_string(i + 1) + " 0 R]>>");
  F.Obj(110, "<</Type/Page>>");
  auto D = LoadPdf(F.Bytes());
  // The repeated kid is one page; the page at depth 101 is below the bound.
  EXPECT_EQ(D->PartCount(), 1);
}

TEST(PdfDocument, TextOnlyAsTextStopsWhenTheCallbackDeclines) {
  TPdfFixture F;
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R>>")
      .Obj(2, "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]>>")
      .Obj(3, "<</Type/Page>>")
      .Obj(4, "<</Type/Page>>")
      .Obj(5, "<</Type/Page>>");
  // The callback returns true while Calls is below Stop. With 1 it declines on the first call,
  // with 2 on the second, and 99 is never reached, so all three pages are given.
  for (int Stop : {1, 2, 99}) {
    TPDFDocument D;
    // Text-only is chosen before the file is loaded, which is why this test does not use LoadPdf.
    D.SetTextOnly(true);
    D.LoadFromBytes(F.Bytes());
    int Calls = 0;
    D.AsText([&](TObject* Sender, TFastString&) {
      EXPECT_EQ(Sender, &D);
      return ++Calls < Stop;
    });
    EXPECT_EQ(Calls, std::min(Stop, 3));
  }
}

TEST(PdfDocument, EmptyAndBrokenFilesLoadWithoutPages) {
  // An empty file, a bare header, and a catalog whose page tree is an object that does not exist:
  // each must load without an exception and have no pages.
  for (const char* Text : {"", "%PDF-1.4\n", "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 5 0 R>>endobj\ntrailer<</Root 1 0 R>>"}) {
    const std::string S = Text;
    auto D = LoadPdf(TBytes(S.begin(), S.end()));
    EXPECT_EQ(D->PartCount(), 0) << Text;
  }
}

TEST(PdfDocument, ConverterIsRegisteredForPdf) {
  StartEngine();
  IHtDocumentConverterRef C = THtDocumentConverter::GetConverter(u".pdf");
  // Stops here if the lookup finds no converter, since C is used below.
  ASSERT_TRUE(C);
  EXPECT_EQ(C->DocumentClass(), DocumentClassToken(&TPDFDocument::ClassRef));
  // The bytes are kept in a named variable because the stream is given a pointer to them.
  const TBytes Bytes = OnePage("/MediaBox[0 0 612 792]").Bytes();
  rtl::TPointerStream S(Bytes.data(), int64_t(Bytes.size()));
  const String Html = C->StreamtoHTML(S, nullptr);
  EXPECT_NE(Html.find(u"id=\"pdfpage0\""), String::npos);
}

}  // namespace
}  // namespace qv
