// Worksheet drawings: shapes, connectors, groups, pictures and chart anchors hung on their
// anchor cells, in workbooks built here.
#include <gtest/gtest.h>

#include <filesystem>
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

// A workbook with one sheet and one drawing. A test changes the fields first, then calls Load, and
// after that reads cells or the document. Bytes must stay untouched once loaded, since the stream
// points into it; being declared after both, the document is destroyed before them.
struct TBook {
  std::string Drawing;      // the anchors of xl/drawings/drawing1.xml
  std::string DrawingPart;  // the whole part instead, when not empty
  // The targets cover the ways a relation can name a part: relative to the drawing, absolute from
  // the package root, climbing out above the root, and absolute to a name the package does not
  // hold.
  std::string DrawingRels = "<Relationship Id=\"rIdImg\" Target=\"../media/image1.png\"/>"
                            "<Relationship Id=\"rIdChart\" Target=\"/xl/charts/chart1.xml\"/>"
                            "<Relationship Id=\"rIdUp\" Target=\"../../../../etc/passwd\"/>"
                            "<Relationship Id=\"rIdAbs\" Target=\"/etc/passwd\"/>";
  // This id is what the drawing element of the sheet refers to. The rId1 of the workbook is a
  // different relation, as ids count within their own part.
  std::string SheetRels = "<Relationship Id=\"rId1\" Target=\"../drawings/drawing1.xml\"/>";
  bool TextOnly = false, Embed = true;
  String Prefix;
  std::string Bytes;
  std::unique_ptr<rtl::TPointerStream> Stream;
  std::unique_ptr<TXLSXDocument> Doc;

  TXLSXDocument& Load() {
    // Started here so that a test also works when it is run alone. Load is called by many tests in
    // one process, so the call has to bear being repeated.
    StartShapeLibrary();
    // The sheet data holds A1 alone. Cells such as B2 that the tests look at exist after loading
    // because an anchor was hung on them.
    std::vector<qvtest::TZipEntryDesc> e = {
        {"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>", true},
        {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>", true},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
                                     "<drawing r:id=\"rId1\"/></worksheet>", true},
        {"xl/worksheets/_rels/sheet1.xml.rels", "<Relationships>" + SheetRels + "</Relationships>", true},
        {"xl/drawings/drawing1.xml", DrawingPart.empty() ? "<xdr:wsDr>" + Drawing + "</xdr:wsDr>" : DrawingPart, true},
        {"xl/drawings/_rels/drawing1.xml.rels", "<Relationships>" + DrawingRels + "</Relationships>", true},
        {"xl/media/image1.png", "PNGDATA", false},
        {"xl/charts/chart1.xml", "<c:chartSpace><c:chart><c:plotArea/></c:chart></c:chartSpace>", true},
    };
    Bytes = qvtest::MakeZip(e);
    Stream = std::make_unique<rtl::TPointerStream>(Bytes.data(), int64_t(Bytes.size()));
    Doc = std::make_unique<TXLSXDocument>();
    // All the options go in before LoadDocument, which already reads the drawing and is affected
    // by them.
    if (TextOnly) Doc->SetTextOnly(true);
    Doc->FEmbedImages = Embed;
    Doc->FImageURLPrefix = Prefix;
    Doc->FStream = Stream.get();
    Doc->FStreamSize = int64_t(Bytes.size());
    Doc->LoadDocument();
    return *Doc;
  }
  // The row comes first and both count from zero; a cell that neither the data nor an anchor made
  // throws.
  const TExcelCell& Cell(int R, int C) { return Doc->FParts.at(0)->Rows.at(size_t(R)).Cells.at(size_t(C)); }
};

// Columns and rows count from zero in an anchor, unlike in a cell reference: column 1, row 1 is
// B2. The offsets are in EMU, 9525 to a pixel.
std::string Pos(const char* Tag, int Col, int Row, long ColOff = 0, long RowOff = 0) {
  return std::string("<xdr:") + Tag + "><xdr:col>" + std::to_string(Col) + "</xdr:col><xdr:colOff>" + std::to_string(ColOff) +
         "</xdr:colOff><xdr:row>" + std::to_string(Row) + "</xdr:row><xdr:rowOff>" + std::to_string(RowOff) + "</xdr:rowOff></xdr:" +
         Tag + ">";
}

// The column comes before the row here, the other way round than in Cell. TwoCell(1, 5, 7, 14,
// ...) starts at B6, which is read back as Cell(5, 1).
std::string TwoCell(int C1, int R1, int C2, int R2, const std::string& Body) {
  return "<xdr:twoCellAnchor>" + Pos("from", C1, R1) + Pos("to", C2, R2) + Body + "<xdr:clientData/></xdr:twoCellAnchor>";
}

// The default size is 952500 / 9525 = 100 by 476250 / 9525 = 50 pixels. Extra is put after the
// fill, still inside the shape properties, which is where an outline belongs.
std::string Rect(const std::string& Colour, long CX = 952500, long CY = 476250, const std::string& Extra = "") {
  return "<xdr:sp><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + std::to_string(CX) + "\" cy=\"" + std::to_string(CY) +
         "\"/></a:xfrm><a:prstGeom prst=\"rect\"/><a:solidFill><a:srgbClr val=\"" + Colour + "\"/></a:solidFill>" + Extra +
         "</xdr:spPr></xdr:sp>";
}

// In pixels the picture stands at (10, 0) and measures 20 by 10. That place matters inside a
// group; in an anchor of its own the picture fills the anchor instead.
const std::string Picture = "<xdr:pic><xdr:nvPicPr/><xdr:blipFill><a:blip r:embed=\"rIdImg\"/></xdr:blipFill>"
                            "<xdr:spPr><a:xfrm><a:off x=\"95250\" y=\"0\"/><a:ext cx=\"190500\" cy=\"95250\"/></a:xfrm>"
                            "<a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:pic>";

TEST(XLSXDrawing, RectangleWithOutlineAtB2) {
  TBook b;
  b.Drawing = TwoCell(1, 1, 3, 4, Rect("FF0000", 952500, 476250,
                                       "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln>"));
  TXLSXDocument& d = b.Load();
  const TExcelCell& c = b.Cell(1, 1);
  // The end cell counts in full even with an offset of zero: columns 1 to 3 make three, rows 1 to
  // 4 make four.
  EXPECT_EQ(c.AnchorCols(), 3);
  EXPECT_EQ(c.AnchorRows(), 4);
  // The outline is 12700 EMU wide, which is one point or 12700 / 9525 = 1.33 pixels. Half of it,
  // 0.67, is what the shape is moved left and up by in the next check.
  EXPECT_NE(c.AnchorHTML().find(u"background: #FF0000;border: solid #000000 1.33px;"), String::npos) << U8(c.AnchorHTML());
  // Anchor-relative at the offsets: the border straddles the edge.
  EXPECT_NE(c.AnchorHTML().find(u"left:-0.67px;top:-0.67px;"), String::npos);
  // The sheet places it in the drawing box of B2.
  const String html = d.AsHTML();
  // The box is as wide as the covered columns, 3 * 64 = 192 pixels.
  const size_t box = html.find(u"<div style=\"position:absolute;width:192px;");
  ASSERT_NE(box, String::npos) << U8(html);
  // The fill has to come after the box opens, otherwise the shape was written somewhere else in
  // the sheet.
  EXPECT_LT(box, html.find(u"background: #FF0000"));
}

TEST(XLSXDrawing, ShapesAndPicturesAtOneCellAreAllKept) {
  TBook b;
  // A picture is put between shapes on purpose: if pictures and shapes were gathered separately,
  // or a later anchor replaced an earlier one, the order checked below would not hold.
  b.Drawing = TwoCell(0, 0, 1, 1, Rect("111111")) + TwoCell(0, 0, 1, 1, Rect("222222")) +
              TwoCell(0, 0, 1, 1, Picture) + TwoCell(0, 0, 1, 1, Rect("333333"));
  b.Load();
  const String& h = b.Cell(0, 0).AnchorHTML();
  const size_t a = h.find(u"#111111"), c = h.find(u"#222222"), p = h.find(u"<img style=\"width:100%; max-height:100%\" src=\"data:"),
               d = h.find(u"#333333");
  // These are asserted because the comparisons that follow would mean nothing with npos among the
  // positions.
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
  // The prefix holds a quote to show that it is escaped within the src attribute. It is joined to
  // the file name as it stands, without a slash in between, and the folder of the target is
  // dropped: pics/&quot;x and image1.png.
  b.Prefix = u"pics/\"x";
  b.Drawing = TwoCell(0, 0, 1, 1, Picture) +
              TwoCell(2, 2, 3, 3, "<xdr:pic><xdr:blipFill><a:blip r:embed=\"rIdUp\"/></xdr:blipFill></xdr:pic>") +
              TwoCell(4, 4, 5, 5, "<xdr:pic><xdr:blipFill><a:blip r:embed=\"rIdAbs\"/></xdr:blipFill></xdr:pic>") +
              TwoCell(6, 6, 7, 7, "<xdr:pic><xdr:blipFill><a:blip r:embed=\"rIdNone\"/></xdr:blipFill></xdr:pic>");
  b.Load();
  EXPECT_EQ(b.Cell(0, 0).AnchorHTML(),
            u"<img style=\"width:100%; max-height:100%\" loading=\"lazy\" src=\"pics/&quot;ximage1.png\">");
  // A target above the package root, one that names no part of the package and an id without a
  // relation give no HTML at all, so none of these paths reaches the output.
  EXPECT_EQ(b.Cell(2, 2).AnchorHTML(), u"");
  EXPECT_EQ(b.Cell(4, 4).AnchorHTML(), u"");
  EXPECT_EQ(b.Cell(6, 6).AnchorHTML(), u"");
  // The anchor still covers its cells, 6 to 7 in both directions, though it has nothing to show.
  EXPECT_EQ(b.Cell(6, 6).AnchorCols(), 2);
}

TEST(XLSXDrawing, ChartAnchorCoversItsCells) {
  TBook b;
  // The anchor runs from B2 to H15, so it covers 7 columns, 1 to 7, and 14 rows, 1 to 14.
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
  // Searching backwards from position 0 can match just the very start, so the svg is the first
  // thing in the cell. Its size is not that of the covered cells, which would be 7 * 64 = 448 by
  // 14 * 20 = 280. The search from 1 then shows that the second chart added none.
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
  // The width of 1905000 / 9525 = 200 pixels fills 200 / 64 = 3.125 columns, which is rounded up
  // to 4.
  EXPECT_EQ(one.AnchorCols(), 4);
  // 40 pixels end exactly on the edge of the second row, and the row beyond that edge is not
  // counted.
  EXPECT_EQ(one.AnchorRows(), 2);
  // At (100, 30) over A1, 50 x 10: three columns, two rows; the shape stands at the position.
  const TExcelCell& abs = b.Cell(0, 0);
  EXPECT_NE(abs.AnchorHTML().find(u"width: 50px; height:10px;left:100px;top:30px;"), String::npos) << U8(abs.AnchorHTML());
  // The right edge lies at 100 + 50 = 150 pixels, within the third column of 64, and the lower one
  // at 30 + 10 = 40, the end of the second row. The cells are counted from A1, not from where the
  // shape begins.
  EXPECT_EQ(abs.AnchorCols(), 3);
  EXPECT_EQ(abs.AnchorRows(), 2);
}

TEST(XLSXDrawing, GroupsDrawTheirMembersAndPictures) {
  TBook b;
  // The member sits at (200, 100) in pixels, exactly the child offset of the outer group, and
  // measures 10 by 10.
  const std::string member = "<xdr:sp><xdr:spPr><a:xfrm><a:off x=\"1905000\" y=\"952500\"/><a:ext cx=\"95250\" cy=\"95250\"/></a:xfrm>"
                             "<a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:sp>";
  // The inner group has no properties of its own, so its member must be moved by the outer group's
  // offset alone. Shifting it twice or not at all would take it away from (0, 0).
  b.Drawing = TwoCell(1, 1, 4, 4, "<xdr:grpSp><xdr:grpSpPr><a:xfrm><a:chOff x=\"1905000\" y=\"952500\"/></a:xfrm></xdr:grpSpPr>" + member +
                                      "<xdr:grpSp>" + member + "</xdr:grpSp>" + Picture + "</xdr:grpSp>");
  b.Load();
  const String& h = b.Cell(1, 1).AnchorHTML();
  // Members shift by the child offset: 200 - 200 = 0, 100 - 100 = 0.
  size_t n = 0;
  // One is added to the position after a match, so that the next search does not find the same
  // place again.
  for (size_t at = 0; (at = h.find(u"width: 10px; height:10px;left:0px;top:0px;", at)) != String::npos; ++at) ++n;
  EXPECT_EQ(n, 2u) << U8(h);
  // The picture of the group stands at its own place, 10 - 200 pixels across.
  EXPECT_NE(h.find(u"width: 20px; height:10px;left:-190px;top:-100px;"), String::npos) << U8(h);
  // Within a group the picture gets its own size in pixels, not the 100% width of a picture
  // standing alone in an anchor.
  EXPECT_NE(h.find(u"<img style=\"position:absolute;left:0px;top:0px;width:20px;height:10px\" src=\"data:image/bitmap;base64,"),
            String::npos);
}

TEST(XLSXDrawing, DeepGroupsStopAtTheBound) {
  TBook b;
  std::string g = Rect("ABCDEF");
  // Wrapping starts from the inside, so the rectangle ends up 200 groups deep, and the other one
  // 10 deep. The bound lies somewhere between; the test does not pin it down.
  for (int i = 0; i < 200; ++i) g = "<xdr:grpSp>" + g + "</xdr:grpSp>";
  std::string shallow = Rect("FEDCBA");
  for (int i = 0; i < 10; ++i) shallow = "<xdr:grpSp>" + shallow + "</xdr:grpSp>";
  b.Drawing = TwoCell(0, 0, 1, 1, g) + TwoCell(0, 0, 1, 1, shallow);
  b.Load();
  EXPECT_EQ(b.Cell(0, 0).AnchorHTML().find(u"#ABCDEF"), String::npos);
  // Both anchors are hung on A1 with the deep one first, so this also shows that giving up on one
  // anchor leaves the next untouched.
  EXPECT_NE(b.Cell(0, 0).AnchorHTML().find(u"#FEDCBA"), String::npos);
}

TEST(XLSXDrawing, AShapeWithAnUnknownFormulaIsLeftOut) {
  TBook b;
  // The point of the path refers to the guide g, whose formula has an operator that does not
  // exist, so the outline cannot be worked out.
  b.Drawing = TwoCell(0, 0, 1, 1, "<xdr:sp><xdr:spPr><a:custGeom><a:gdLst><a:gd name=\"g\" fmla=\"bogus 1\"/></a:gdLst><a:pathLst>"
                                  "<a:path><a:moveTo><a:pt x=\"g\" y=\"0\"/></a:moveTo></a:path></a:pathLst></a:custGeom></xdr:spPr></xdr:sp>") +
              TwoCell(0, 0, 1, 1, Rect("00FF00"));
  b.Load();
  const String& h = b.Cell(0, 0).AnchorHTML();
  EXPECT_EQ(h.find(u"oo-shape"), String::npos);
  EXPECT_NE(h.find(u"#00FF00"), String::npos);
  // The first and the last shape are found at the same place, so there is a single one. It is the
  // rectangle, whose colour was found above; not even an empty shape is left behind for the other.
  EXPECT_EQ(h.find(u"<div class=\"shape\""), h.rfind(u"<div class=\"shape\""));
}

TEST(XLSXDrawing, AlternateContentDrawsItsFirstChoiceOnce) {
  TBook b;
  // The choice and the fallback hold the same rectangle, so drawing both would show its colour
  // twice.
  b.Drawing = "<mc:AlternateContent><mc:Choice Requires=\"a14\">" + TwoCell(0, 0, 1, 1, Rect("0A0A0A")) +
              "</mc:Choice><mc:Fallback>" + TwoCell(0, 0, 1, 1, Rect("0A0A0A")) + "</mc:Fallback></mc:AlternateContent>";
  b.Load();
  const String& h = b.Cell(0, 0).AnchorHTML();
  // Without this the next check would also hold for a colour that is not there, as npos equals
  // npos.
  ASSERT_NE(h.find(u"#0A0A0A"), String::npos);
  EXPECT_EQ(h.find(u"#0A0A0A"), h.rfind(u"#0A0A0A"));
}

TEST(XLSXDrawing, MissingPartsAndTextOnlyDrawNothing) {
  const std::string body = TwoCell(1, 1, 2, 2, Rect("FF0000"));
  for (int kase = 0; kase < 3; ++kase) {
    TBook b;
    b.Drawing = body;
    // The three cases are a relation to a part that is not in the package, a drawing id without
    // any relation, and a sound drawing in text mode. The load must go through in all of them.
    if (kase == 0) b.SheetRels = "<Relationship Id=\"rId1\" Target=\"../drawings/missing.xml\"/>";
    if (kase == 1) b.SheetRels = "";
    if (kase == 2) b.TextOnly = true;
    b.Load();
    const auto& rows = b.Doc->FParts.at(0)->Rows;
    // The sizes are tested before indexing, because without an anchor nothing makes the row or the
    // cell of B2. Calling Cell here would throw where an absent cell is a good result.
    const bool drawn = rows.size() > 1 && rows[1].Cells.size() > 1 && !rows[1].Cells[1].AnchorHTML().empty();
    EXPECT_FALSE(drawn) << kase;
  }
}

TEST(XLSXDrawing, ManyAnchorsAtOneCell) {
  TBook b;
  // Far more anchors than a usual sheet has at one cell; none may be lost or merged with a
  // neighbour, although they are identical.
  for (int i = 0; i < 3000; ++i) b.Drawing += TwoCell(0, 0, 1, 1, Rect("123456"));
  b.Load();
  const String& h = b.Cell(0, 0).AnchorHTML();
  size_t n = 0;
  for (size_t at = 0; (at = h.find(u"#123456", at)) != String::npos; ++at) ++n;
  EXPECT_EQ(n, 3000u);
}

// A drawing part written with the given prefixes ("" for the default namespace) and their
// declarations: one-cell and absolute anchors holding pictures and a two-cell anchor holding a
// chart.
struct TNaming {
  // The name just marks failure messages.
  const char* Name;
  std::string X, A, C, R;  // prefixes with their colon
  std::string RootDeclarations;
  bool InnerDeclarations;  // a:, c: and r: declared where they are used
  std::string Extra;       // anchors that must not be drawn
};

std::string DrawingPartIn(const TNaming& N) {
  const std::string x = N.X, a = N.A, c = N.C, r = N.R;
  // With inner declarations the a namespace is declared on blip and on graphic, c on chart, and r
  // on both blip and chart. The reader then has to follow declarations made deep in the part, not
  // just those of the root.
  const std::string aDecl = N.InnerDeclarations ? " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"" : "";
  const std::string cDecl = N.InnerDeclarations ? " xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"" : "";
  const std::string rDecl =
      N.InnerDeclarations ? " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"" : "";
  // Does what Pos does, with the given prefix and with offsets of zero.
  auto P = [&](const char* Tag, int Col, int Row) {
    return "<" + x + Tag + "><" + x + "col>" + std::to_string(Col) + "</" + x + "col><" + x + "colOff>0</" + x + "colOff><" +
           x + "row>" + std::to_string(Row) + "</" + x + "row><" + x + "rowOff>0</" + x + "rowOff></" + x + Tag + ">";
  };
  // The picture has no shape properties, so it brings neither a place nor a size of its own. Its
  // HTML can therefore be the same in the one-cell and in the absolute anchor.
  const std::string pic = "<" + x + "pic><" + x + "blipFill><" + a + "blip" + aDecl + rDecl + " " + r + "embed=\"rIdImg\"/></" + x +
                          "blipFill></" + x + "pic>";
  return "<" + x + "wsDr " + N.RootDeclarations + ">" +
         // 200 x 40 pixels from C3: four columns, two rows.
         "<" + x + "oneCellAnchor>" + P("from", 2, 2) + "<" + x + "ext cx=\"1905000\" cy=\"381000\"/>" + pic + "<" + x +
         "clientData/></" + x + "oneCellAnchor>" +
         // B6 to H15.
         "<" + x + "twoCellAnchor>" + P("from", 1, 5) + P("to", 7, 14) + "<" + x + "graphicFrame><" + a + "graphic" + aDecl + "><" +
         a + "graphicData><" + c + "chart" + cDecl + rDecl + " " + r + "id=\"rIdChart\"/></" + a + "graphicData></" + a + "graphic></" +
         x + "graphicFrame><" + x + "clientData/></" + x + "twoCellAnchor>" +
         // At (100, 30) over A1, 50 x 10: three columns, two rows.
         "<" + x + "absoluteAnchor><" + x + "pos x=\"952500\" y=\"285750\"/><" + x + "ext cx=\"476250\" cy=\"95250\"/>" + pic + "<" +
         x + "clientData/></" + x + "absoluteAnchor>" + N.Extra + "</" + x + "wsDr>";
}

TEST(XLSXDrawing, AnchorsPlaceAlikeWhateverPrefixTheDrawingBinds) {
  const std::string sd = "\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\"";
  // A template in which %a, %c and %r stand for the prefixes; Declare puts the wanted ones in.
  const std::string all = " xmlns:%a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                          " xmlns:%c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\""
                          " xmlns:%r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  auto Declare = [&](const std::string& A, const std::string& C, const std::string& R) {
    std::string d = all;
    d.replace(d.find("%a"), 2, A);
    d.replace(d.find("%c"), 2, C);
    d.replace(d.find("%r"), 2, R);
    return d;
  };
  // Anchors in another namespace under the usual prefix are not the drawing's.
  const std::string foreign = "<xdr:twoCellAnchor><xdr:from><xdr:col>9</xdr:col><xdr:row>9</xdr:row></xdr:from><xdr:to><xdr:col>10"
                              "</xdr:col><xdr:row>10</xdr:row></xdr:to><xdr:pic><xdr:blipFill><a:blip r:embed=\"rIdImg\"/>"
                              "</xdr:blipFill></xdr:pic></xdr:twoCellAnchor>";
  // The second naming turns the usual prefixes against the reader: xdr and a are bound to another
  // namespace, and the drawing itself uses s and g. Code that goes by the prefix would miss the
  // real anchors and draw the foreign one at J10. The third leaves the drawing's own elements
  // without a prefix.
  const TNaming namings[] = {
      {"xdr", "xdr:", "a:", "c:", "r:", "xmlns:xdr=" + sd + Declare("a", "c", "r"), false, ""},
      {"other", "s:", "g:", "k:", "rel:",
       "xmlns:s=" + sd + Declare("g", "k", "rel") + " xmlns:xdr=\"urn:example:other\" xmlns:a=\"urn:example:other\"", false,
       foreign},
      {"default", "", "a:", "c:", "r:", "xmlns=" + sd, true, ""},
  };
  StartEngine();  // installs the chart renderer
  // The HTML is kept as a copy, since the book it comes from is gone at the end of each round.
  struct TPlaced {
    int Cols, Rows;
    String HTML;
  };
  std::vector<std::vector<TPlaced>> placed;
  for (const TNaming& n : namings) {
    TBook b;
    b.DrawingPart = DrawingPartIn(n);
    b.Load();
    std::vector<TPlaced> cells;
    // These pairs are row first: C3 with the one-cell anchor, B6 with the chart, A1 with the
    // absolute anchor.
    for (auto [row, col] : {std::pair{2, 2}, std::pair{5, 1}, std::pair{0, 0}}) {
      const TExcelCell& c = b.Cell(row, col);
      cells.push_back({c.AnchorCols(), c.AnchorRows(), c.AnchorHTML()});
    }
    EXPECT_EQ(cells[0].Cols, 4) << n.Name;
    EXPECT_EQ(cells[0].Rows, 2) << n.Name;
    EXPECT_EQ(U8(cells[0].HTML), "<img style=\"width:100%; max-height:100%\" src=\"data:image/bitmap;base64,UE5HREFUQQ==\">")
        << n.Name;
    // From column 1 to 7 there are 7 columns, and from row 5 to 14 there are 10 rows, both ends
    // counted.
    EXPECT_EQ(cells[1].Cols, 7) << n.Name;
    EXPECT_EQ(cells[1].Rows, 10) << n.Name;
    EXPECT_EQ(U8(cells[1].HTML).rfind("<svg", 0), 0u) << n.Name << U8(cells[1].HTML);
    EXPECT_EQ(cells[2].Cols, 3) << n.Name;
    EXPECT_EQ(cells[2].Rows, 2) << n.Name;
    EXPECT_EQ(cells[2].HTML, cells[0].HTML) << n.Name;
    const auto& rows = b.Doc->FParts.at(0)->Rows;
    // J10 is where the foreign anchor starts. Again the sizes come first, as the cell need not
    // exist.
    EXPECT_FALSE(rows.size() > 9 && rows[9].Cells.size() > 9 && !rows[9].Cells[9].AnchorHTML().empty()) << n.Name;
    placed.push_back(std::move(cells));
  }
  // The checks above look at parts of the HTML or at its start; here the whole of it, charts
  // included, must equal that of the usual prefixes.
  for (size_t i = 1; i < placed.size(); ++i)
    for (size_t k = 0; k < placed[i].size(); ++k) EXPECT_EQ(placed[i][k].HTML, placed[0][k].HTML) << namings[i].Name << k;
}

// The chart fixtures, whose drawings are written with the default namespace: each workbook
// converts to one svg, drawn with one shape per value.
TEST(XLSXDrawing, ChartFixturesConvertToOneSvgEach) {
  struct TCase {
    const char* File;
    const char* Shape;  // the class of one drawn value, "" when values are drawn as one path
    size_t Shapes;
  };
  const TCase cases[] = {{"column.xlsx", "bar-face", 8}, {"horizontal-bar.xlsx", "bar-face", 8}, {"stacked-bar.xlsx", "bar-face", 8},
                         {"bar-3d.xlsx", "bar-end", 8},  {"pie.xlsx", "sector-top", 4},           {"pie-3d.xlsx", "sector-top", 4},
                         {"line.xlsx", "", 0},           {"area.xlsx", "", 0},                    {"bubble.xlsx", "", 0},
                         {"bar-and-line.xlsx", "", 0}};
  // Bubbles stand at their x values and name no category.
  StartEngine();
  // The fixtures belong to the source tree, so there is no skip as for the corpus: a missing one
  // makes the test fail.
  const std::filesystem::path dir = std::filesystem::path(QV_SOURCE_DIR) / "tests" / "office" / "chart_fixtures";
  for (const TCase& k : cases) {
    const std::string html = U8(ConvertFile(rtl::UTF8ToUTF16((dir / k.File).string())));
    size_t svgs = 0;
    for (size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 1)) ++svgs;
    EXPECT_EQ(svgs, 1u) << k.File;
    // An empty class means there is nothing to count; such a chart is checked for its single svg
    // and, except for the bubbles, for its category label.
    if (*k.Shape) {
      size_t shapes = 0;
      // The closing quote is part of the search, so a longer class name that merely starts the
      // same is not counted.
      const std::string cls = std::string("class=\"") + k.Shape + "\"";
      for (size_t at = html.find(cls); at != std::string::npos; at = html.find(cls, at + 1)) ++shapes;
      EXPECT_EQ(shapes, k.Shapes) << k.File;
    }
    if (std::string(k.File) != "bubble.xlsx") {
      EXPECT_NE(html.find(">North<"), std::string::npos) << k.File;
    }
  }
}

}  // namespace
}  // namespace qv
