// Worksheet drawings: shapes, connectors, groups, pictures and chart anchors hung on their
// anchor cells, in workbooks built here.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../rtl/zip_writer.h"
#include "formats/engine.h"
#include "formats/spreadsheet/xlsx_document.h"
#include "office/drawing/shape_library.h"
#include "rtl/stream.h"

namespace qv {
namespace {

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

struct TBook {
  std::string Drawing;  // the anchors of xl/drawings/drawing1.xml
  std::string DrawingRels = "<Relationship Id=\"rIdImg\" Target=\"../media/image1.png\"/>"
                            "<Relationship Id=\"rIdChart\" Target=\"/xl/charts/chart1.xml\"/>"
                            "<Relationship Id=\"rIdUp\" Target=\"../../../../etc/passwd\"/>"
                            "<Relationship Id=\"rIdAbs\" Target=\"/etc/passwd\"/>";
  std::string SheetRels = "<Relationship Id=\"rId1\" Target=\"../drawings/drawing1.xml\"/>";
  bool TextOnly = false, Embed = true;
  String Prefix;
  std::string Bytes;
  std::unique_ptr<rtl::TPointerStream> Stream;
  std::unique_ptr<TXLSXDocument> Doc;

  TXLSXDocument& Load() {
    StartShapeLibrary();
    std::vector<qvtest::TZipEntryDesc> e = {
        {"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>", true},
        {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>", true},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
                                     "<drawing r:id=\"rId1\"/></worksheet>", true},
        {"xl/worksheets/_rels/sheet1.xml.rels", "<Relationships>" + SheetRels + "</Relationships>", true},
        {"xl/drawings/drawing1.xml", "<xdr:wsDr>" + Drawing + "</xdr:wsDr>", true},
        {"xl/drawings/_rels/drawing1.xml.rels", "<Relationships>" + DrawingRels + "</Relationships>", true},
        {"xl/media/image1.png", "PNGDATA", false},
        {"xl/charts/chart1.xml", "<c:chartSpace><c:chart><c:plotArea/></c:chart></c:chartSpace>", true},
    };
    Bytes = qvtest::MakeZip(e);
    Stream = std::make_unique<rtl::TPointerStream>(Bytes.data(), int64_t(Bytes.size()));
    Doc = std::make_unique<TXLSXDocument>();
    if (TextOnly) Doc->SetTextOnly(true);
    Doc->FEmbedImages = Embed;
    Doc->FImageURLPrefix = Prefix;
    Doc->FStream = Stream.get();
    Doc->FStreamSize = int64_t(Bytes.size());
    Doc->LoadDocument();
    return *Doc;
  }
  const TExcelCell& Cell(int R, int C) { return Doc->FParts.at(0)->Rows.at(size_t(R)).Cells.at(size_t(C)); }
};

std::string Pos(const char* Tag, int Col, int Row, long ColOff = 0, long RowOff = 0) {
  return std::string("<xdr:") + Tag + "><xdr:col>" + std::to_string(Col) + "</xdr:col><xdr:colOff>" + std::to_string(ColOff) +
         "</xdr:colOff><xdr:row>" + std::to_string(Row) + "</xdr:row><xdr:rowOff>" + std::to_string(RowOff) + "</xdr:rowOff></xdr:" +
         Tag + ">";
}

std::string TwoCell(int C1, int R1, int C2, int R2, const std::string& Body) {
  return "<xdr:twoCellAnchor>" + Pos("from", C1, R1) + Pos("to", C2, R2) + Body + "<xdr:clientData/></xdr:twoCellAnchor>";
}

std::string Rect(const std::string& Colour, long CX = 952500, long CY = 476250, const std::string& Extra = "") {
  return "<xdr:sp><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + std::to_string(CX) + "\" cy=\"" + std::to_string(CY) +
         "\"/></a:xfrm><a:prstGeom prst=\"rect\"/><a:solidFill><a:srgbClr val=\"" + Colour + "\"/></a:solidFill>" + Extra +
         "</xdr:spPr></xdr:sp>";
}

const std::string Picture = "<xdr:pic><xdr:nvPicPr/><xdr:blipFill><a:blip r:embed=\"rIdImg\"/></xdr:blipFill>"
                            "<xdr:spPr><a:xfrm><a:off x=\"95250\" y=\"0\"/><a:ext cx=\"190500\" cy=\"95250\"/></a:xfrm>"
                            "<a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:pic>";

TEST(XLSXDrawing, RectangleWithOutlineAtB2) {
  TBook b;
  b.Drawing = TwoCell(1, 1, 3, 4, Rect("FF0000", 952500, 476250,
                                       "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln>"));
  TXLSXDocument& d = b.Load();
  const TExcelCell& c = b.Cell(1, 1);
  EXPECT_EQ(c.AnchorCols(), 3);
  EXPECT_EQ(c.AnchorRows(), 4);
  EXPECT_NE(c.AnchorHTML().find(u"background: #FF0000;border: solid #000000 1.33px;"), String::npos) << U8(c.AnchorHTML());
  // Anchor-relative at the offsets: the border straddles the edge.
  EXPECT_NE(c.AnchorHTML().find(u"left:-0.67px;top:-0.67px;"), String::npos);
  // The sheet places it in the drawing box of B2.
  const String html = d.AsHTML();
  const size_t box = html.find(u"<div style=\"position:absolute;width:192px;");
  ASSERT_NE(box, String::npos) << U8(html);
  EXPECT_LT(box, html.find(u"background: #FF0000"));
}

TEST(XLSXDrawing, ShapesAndPicturesAtOneCellAreAllKept) {
  TBook b;
  b.Drawing = TwoCell(0, 0, 1, 1, Rect("111111")) + TwoCell(0, 0, 1, 1, Rect("222222")) +
              TwoCell(0, 0, 1, 1, Picture) + TwoCell(0, 0, 1, 1, Rect("333333"));
  b.Load();
  const String& h = b.Cell(0, 0).AnchorHTML();
  const size_t a = h.find(u"#111111"), c = h.find(u"#222222"), p = h.find(u"<img style=\"width:100%; max-height:100%\" src=\"data:"),
               d = h.find(u"#333333");
  ASSERT_NE(a, String::npos);
  ASSERT_NE(c, String::npos);
  ASSERT_NE(p, String::npos);
  ASSERT_NE(d, String::npos);
  EXPECT_LT(a, c);
  EXPECT_LT(c, p);
  EXPECT_LT(p, d);
  // "PNGDATA" in Base64.
  EXPECT_NE(h.find(u"src=\"data:image/bitmap;base64,UE5HREFUQQ==\">"), String::npos) << U8(h);
}

TEST(XLSXDrawing, PicturesByNameOnlyFromThePackage) {
  TBook b;
  b.Embed = false;
  b.Prefix = u"pics/\"x";
  b.Drawing = TwoCell(0, 0, 1, 1, Picture) +
              TwoCell(2, 2, 3, 3, "<xdr:pic><xdr:blipFill><a:blip r:embed=\"rIdUp\"/></xdr:blipFill></xdr:pic>") +
              TwoCell(4, 4, 5, 5, "<xdr:pic><xdr:blipFill><a:blip r:embed=\"rIdAbs\"/></xdr:blipFill></xdr:pic>") +
              TwoCell(6, 6, 7, 7, "<xdr:pic><xdr:blipFill><a:blip r:embed=\"rIdNone\"/></xdr:blipFill></xdr:pic>");
  b.Load();
  EXPECT_EQ(b.Cell(0, 0).AnchorHTML(),
            u"<img style=\"width:100%; max-height:100%\" loading=\"lazy\" src=\"pics/&quot;ximage1.png\">");
  EXPECT_EQ(b.Cell(2, 2).AnchorHTML(), u"");
  EXPECT_EQ(b.Cell(4, 4).AnchorHTML(), u"");
  EXPECT_EQ(b.Cell(6, 6).AnchorHTML(), u"");
  EXPECT_EQ(b.Cell(6, 6).AnchorCols(), 2);
}

TEST(XLSXDrawing, ChartAnchorCoversItsCells) {
  TBook b;
  b.Drawing = TwoCell(1, 1, 7, 14, "<xdr:graphicFrame><a:graphic><a:graphicData><c:chart r:id=\"rIdChart\"/></a:graphicData>"
                                   "</a:graphic></xdr:graphicFrame>");
  // A second chart whose relation is missing draws nothing.
  b.Drawing += TwoCell(1, 1, 7, 14, "<xdr:graphicFrame><a:graphic><a:graphicData><c:chart r:id=\"rIdNone\"/></a:graphicData>"
                                    "</a:graphic></xdr:graphicFrame>");
  StartEngine();  // installs the chart renderer
  b.Load();
  EXPECT_EQ(b.Cell(1, 1).AnchorCols(), 7);
  EXPECT_EQ(b.Cell(1, 1).AnchorRows(), 14);
  // The absolute target "/xl/charts/chart1.xml" is the package's part, drawn once at 400 x 300.
  const std::string html = U8(b.Cell(1, 1).AnchorHTML());
  EXPECT_EQ(html.rfind("<svg", 0), 0u) << html;
  EXPECT_NE(html.find("width=\"400\""), std::string::npos) << html;
  EXPECT_NE(html.find("height=\"300\""), std::string::npos) << html;
  EXPECT_EQ(html.find("<svg", 1), std::string::npos) << html;
}

TEST(XLSXDrawing, OneCellAndAbsoluteAnchors) {
  TBook b;
  // 200 x 40 pixels from C3 cover four 64-pixel columns and two 20-pixel rows.
  b.Drawing = "<xdr:oneCellAnchor>" + Pos("from", 2, 2) + "<xdr:ext cx=\"1905000\" cy=\"381000\"/>" + Rect("00AA00") +
              "</xdr:oneCellAnchor>"
              "<xdr:absoluteAnchor><xdr:pos x=\"952500\" y=\"285750\"/><xdr:ext cx=\"476250\" cy=\"95250\"/>" +
              Rect("0000AA", 476250, 95250) + "</xdr:absoluteAnchor>";
  b.Load();
  const TExcelCell& one = b.Cell(2, 2);
  EXPECT_NE(one.AnchorHTML().find(u"#00AA00"), String::npos);
  EXPECT_EQ(one.AnchorCols(), 4);
  EXPECT_EQ(one.AnchorRows(), 2);
  // At (100, 30) over A1, 50 x 10: three columns, two rows; the shape stands at the position.
  const TExcelCell& abs = b.Cell(0, 0);
  EXPECT_NE(abs.AnchorHTML().find(u"width: 50px; height:10px;left:100px;top:30px;"), String::npos) << U8(abs.AnchorHTML());
  EXPECT_EQ(abs.AnchorCols(), 3);
  EXPECT_EQ(abs.AnchorRows(), 2);
}

TEST(XLSXDrawing, GroupsDrawTheirMembersAndPictures) {
  TBook b;
  const std::string member = "<xdr:sp><xdr:spPr><a:xfrm><a:off x=\"1905000\" y=\"952500\"/><a:ext cx=\"95250\" cy=\"95250\"/></a:xfrm>"
                             "<a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:sp>";
  b.Drawing = TwoCell(1, 1, 4, 4, "<xdr:grpSp><xdr:grpSpPr><a:xfrm><a:chOff x=\"1905000\" y=\"952500\"/></a:xfrm></xdr:grpSpPr>" + member +
                                      "<xdr:grpSp>" + member + "</xdr:grpSp>" + Picture + "</xdr:grpSp>");
  b.Load();
  const String& h = b.Cell(1, 1).AnchorHTML();
  // Members shift by the child offset: 200 - 200 = 0, 100 - 100 = 0.
  size_t n = 0;
  for (size_t at = 0; (at = h.find(u"width: 10px; height:10px;left:0px;top:0px;", at)) != String::npos; ++at) ++n;
  EXPECT_EQ(n, 2u) << U8(h);
  // The picture of the group stands at its own place, 10 - 200 pixels across.
  EXPECT_NE(h.find(u"width: 20px; height:10px;left:-190px;top:-100px;"), String::npos) << U8(h);
  EXPECT_NE(h.find(u"<img style=\"position:absolute;left:0px;top:0px;width:20px;height:10px\" src=\"data:image/bitmap;base64,"),
            String::npos);
}

TEST(XLSXDrawing, DeepGroupsStopAtTheBound) {
  TBook b;
  std::string g = Rect("ABCDEF");
  for (int i = 0; i < 200; ++i) g = "<xdr:grpSp>" + g + "</xdr:grpSp>";
  std::string shallow = Rect("FEDCBA");
  for (int i = 0; i < 10; ++i) shallow = "<xdr:grpSp>" + shallow + "</xdr:grpSp>";
  b.Drawing = TwoCell(0, 0, 1, 1, g) + TwoCell(0, 0, 1, 1, shallow);
  b.Load();
  EXPECT_EQ(b.Cell(0, 0).AnchorHTML().find(u"#ABCDEF"), String::npos);
  EXPECT_NE(b.Cell(0, 0).AnchorHTML().find(u"#FEDCBA"), String::npos);
}

TEST(XLSXDrawing, AShapeWithAnUnknownFormulaIsLeftOut) {
  TBook b;
  b.Drawing = TwoCell(0, 0, 1, 1, "<xdr:sp><xdr:spPr><a:custGeom><a:gdLst><a:gd name=\"g\" fmla=\"bogus 1\"/></a:gdLst><a:pathLst>"
                                  "<a:path><a:moveTo><a:pt x=\"g\" y=\"0\"/></a:moveTo></a:path></a:pathLst></a:custGeom></xdr:spPr></xdr:sp>") +
              TwoCell(0, 0, 1, 1, Rect("00FF00"));
  b.Load();
  const String& h = b.Cell(0, 0).AnchorHTML();
  EXPECT_EQ(h.find(u"oo-shape"), String::npos);
  EXPECT_NE(h.find(u"#00FF00"), String::npos);
  EXPECT_EQ(h.find(u"<div class=\"shape\""), h.rfind(u"<div class=\"shape\""));
}

TEST(XLSXDrawing, AlternateContentDrawsItsFirstChoiceOnce) {
  TBook b;
  b.Drawing = "<mc:AlternateContent><mc:Choice Requires=\"a14\">" + TwoCell(0, 0, 1, 1, Rect("0A0A0A")) +
              "</mc:Choice><mc:Fallback>" + TwoCell(0, 0, 1, 1, Rect("0A0A0A")) + "</mc:Fallback></mc:AlternateContent>";
  b.Load();
  const String& h = b.Cell(0, 0).AnchorHTML();
  ASSERT_NE(h.find(u"#0A0A0A"), String::npos);
  EXPECT_EQ(h.find(u"#0A0A0A"), h.rfind(u"#0A0A0A"));
}

TEST(XLSXDrawing, MissingPartsAndTextOnlyDrawNothing) {
  const std::string body = TwoCell(1, 1, 2, 2, Rect("FF0000"));
  for (int kase = 0; kase < 3; ++kase) {
    TBook b;
    b.Drawing = body;
    if (kase == 0) b.SheetRels = "<Relationship Id=\"rId1\" Target=\"../drawings/missing.xml\"/>";
    if (kase == 1) b.SheetRels = "";
    if (kase == 2) b.TextOnly = true;
    b.Load();
    const auto& rows = b.Doc->FParts.at(0)->Rows;
    const bool drawn = rows.size() > 1 && rows[1].Cells.size() > 1 && !rows[1].Cells[1].AnchorHTML().empty();
    EXPECT_FALSE(drawn) << kase;
  }
}

TEST(XLSXDrawing, ManyAnchorsAtOneCell) {
  TBook b;
  for (int i = 0; i < 3000; ++i) b.Drawing += TwoCell(0, 0, 1, 1, Rect("123456"));
  b.Load();
  const String& h = b.Cell(0, 0).AnchorHTML();
  size_t n = 0;
  for (size_t at = 0; (at = h.find(u"#123456", at)) != String::npos; ++at) ++n;
  EXPECT_EQ(n, 3000u);
}

}  // namespace
}  // namespace qv
