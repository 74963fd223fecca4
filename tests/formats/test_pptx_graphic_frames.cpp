// Graphic frames on slides: DrawingML tables (grid, spans, table styles, cell borders and text),
// chart parts in the frame's box, and diagrams through their drawing parts.
#include <gtest/gtest.h>

#include <string>

#include "pptx_fixture.h"

using namespace pptxfix;

namespace {

// Xfrm and Data are pasted in as XML, so callers pass complete elements. Uri is a short word here
// and not the full namespace of the content.
std::string Frame(const std::string& Xfrm, const std::string& Data, const std::string& Uri = "table") {
  return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"f\"/><p:cNvGraphicFramePr/><p:nvPr/>"
         "</p:nvGraphicFramePr>" + Xfrm + "<a:graphic><a:graphicData uri=\"" + Uri + "\">" + Data +
         "</a:graphicData></a:graphic></p:graphicFrame>";
}

// Takes EMU, as the file format does. The expected boxes below are these values divided by 9525
// and rounded.
std::string FrameXfrm(long X, long Y, long CX, long CY) {
  return "<p:xfrm><a:off x=\"" + std::to_string(X) + "\" y=\"" + std::to_string(Y) + "\"/><a:ext cx=\"" +
         std::to_string(CX) + "\" cy=\"" + std::to_string(CY) + "\"/></p:xfrm>";
}

// Attrs is pasted straight after the tag name and must start with a space. Pr becomes the content
// of the cell's properties, such as fills and border lines.
std::string Cell(const std::string& Text, const std::string& Attrs = std::string(),
                 const std::string& Pr = std::string()) {
  return "<a:tc" + Attrs + "><a:txBody><a:bodyPr/>" + Para(Text) + "</a:txBody><a:tcPr>" + Pr + "</a:tcPr></a:tc>";
}

// The height of 370840 EMU is 38.93 pixels, which is why the tests look for rows of 39.
std::string Row(const std::string& Cells) { return "<a:tr h=\"370840\">" + Cells + "</a:tr>"; }

// Two columns of 3048000 EMU, 320 pixels each, so rows built for it should fill two grid columns.
// Pr goes before the grid, where table properties belong.
std::string Table(const std::string& Rows, const std::string& Pr = std::string()) {
  return "<a:tbl>" + Pr + "<a:tblGrid><a:gridCol w=\"3048000\"/><a:gridCol w=\"3048000\"/></a:tblGrid>" + Rows +
         "</a:tbl>";
}

// Gives the first slide's markup without the document's style block, so searches cannot match text
// in the style sheet. The at call throws if the deck gave no slide.
std::string SlideHTML(const TDeck& D) { return rtl::UTF16ToUTF8(Load(D)->Slides.at(0)->AsHTML()); }

// The opening tag of the cell whose text is Text.
std::string CellTag(const std::string& Html, const std::string& Text) {
  // Looks for the text between tags, goes back to the nearest cell start and cuts up to the end of
  // that tag. For "<td ><span>A1</span>" it gives "<td >". An absent text gives an empty string,
  // and the first match wins, so cell texts in a test should differ.
  const size_t at = Html.find(">" + Text + "<");
  if (at == std::string::npos) return std::string();
  const size_t open = Html.rfind("<td", at);
  return Html.substr(open, Html.find('>', open) - open + 1);
}

TEST(PPTXGraphicFrames, TableGridRowsAndBoxInPixels) {
  TDeck d;
  d.Slides = {Frame(FrameXfrm(457200, 1600200, 6096000, 741680),
                    Table(Row(Cell("A1") + Cell("B1")) + Row(Cell("A2") + Cell("B2"))))};
  const std::string html = SlideHTML(d);
  // 457200, 1600200 and 6096000 EMU divide evenly by 9525 into 48, 168 and 640. The height 741680
  // gives 77.87 and is rounded to 78.
  EXPECT_NE(html.find("left: 48px; top: 168px; width: 640px; height: 78px;"), std::string::npos) << html;
  EXPECT_EQ(Count(html, "<col width=\"320\"/>"), 2u) << html;
  EXPECT_EQ(Count(html, "<tr height=\"39\">"), 2u);
  EXPECT_EQ(Count(html, "</tr>"), 2u);
  for (const char* t : {"A1", "B1", "A2", "B2"}) EXPECT_NE(CellTag(html, t), "") << t;
}

TEST(PPTXGraphicFrames, SpannedCellsAndMergedCellsSkipped) {
  TDeck d;
  // With banded columns, the cell after the skipped merged cell is the row's second written cell.
  d.Extra = {{"ppt/tableStyles.xml",
              "<a:tblStyleLst" + kNS + "><a:tblStyle styleId=\"{S}\"><a:band1V><a:tcStyle><a:fill><a:solidFill>"
              "<a:srgbClr val=\"00FF00\"/></a:solidFill></a:fill></a:tcStyle></a:band1V></a:tblStyle></a:tblStyleLst>",
              true}};
  // The first row spans two columns and marks the covered cell as merged, while the second row has
  // three cells. A row span of 2 in the last row reaches past the table and is still written as
  // given.
  d.Slides = {Frame(FrameXfrm(0, 0, 6096000, 741680),
                    "<a:tbl><a:tblPr bandCol=\"1\"><a:tableStyleId>{S}</a:tableStyleId></a:tblPr><a:tblGrid>"
                    "<a:gridCol w=\"1\"/><a:gridCol w=\"1\"/><a:gridCol w=\"1\"/></a:tblGrid>" +
                        Row(Cell("Wide", " gridSpan=\"2\"") + Cell("Gone", " hMerge=\"1\"") + Cell("Next")) +
                        Row(Cell("Tall", " rowSpan=\"2\"") + Cell("Second") + Cell("Third")) + "</a:tbl>")};
  const std::string html = SlideHTML(d);
  // The exact tag also shows that the first cell has no style, so the band's fill starts at the
  // second written cell.
  EXPECT_EQ(CellTag(html, "Wide"), "<td colspan=\"2\" >");
  EXPECT_EQ(html.find("Gone"), std::string::npos);
  // Were the merged cell counted, Next would be the third cell and stay unfilled, as Third does in
  // the row below.
  EXPECT_NE(CellTag(html, "Next").find("background:#00FF00"), std::string::npos) << html;
  EXPECT_EQ(CellTag(html, "Tall"), "<td rowspan=\"2\" >");
  EXPECT_NE(CellTag(html, "Second").find("#00FF00"), std::string::npos);
  EXPECT_EQ(CellTag(html, "Third").find("#00FF00"), std::string::npos);
}

TEST(PPTXGraphicFrames, TableStylePartsByRow) {
  TDeck d;
  // Makes the cell style of one table part with a single solid colour, so the colour found in the
  // page names the part that won.
  auto Fill = [](const char* Color) {
    return std::string("<a:tcStyle><a:fill><a:solidFill><a:srgbClr val=\"") + Color +
           "\"/></a:solidFill></a:fill></a:tcStyle>";
  };
  d.Extra = {{"ppt/tableStyles.xml",
              "<a:tblStyleLst" + kNS + "><a:tblStyle styleId=\"{T}\"><a:wholeTbl><a:tcStyle><a:tcBdr><a:left><a:ln "
              "w=\"12700\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln></a:left></a:tcBdr><a:fill>"
              "<a:solidFill><a:srgbClr val=\"FFFFFF\"/></a:solidFill></a:fill></a:tcStyle></a:wholeTbl><a:band1H>" +
                  Fill("111111") + "</a:band1H><a:band2H>" + Fill("222222") +
                  "</a:band2H><a:firstRow><a:tcTxStyle b=\"on\"/>" + Fill("333333") +
                  "</a:firstRow></a:tblStyle></a:tblStyleLst>",
              true}};
  std::string rows;
  // Five rows give one header and two full turns of the two bands.
  for (int i = 0; i < 5; ++i) rows += Row(Cell("R" + std::to_string(i)) + Cell("S" + std::to_string(i)));
  d.Slides = {Frame(FrameXfrm(0, 0, 6096000, 741680),
                    Table(rows, "<a:tblPr firstRow=\"1\" bandRow=\"1\"><a:tableStyleId>{T}</a:tableStyleId></a:tblPr>"))};
  const std::string html = SlideHTML(d);
  // The header row takes its own fill and is left out of the banding, so row 1 starts with the
  // first band and row 2 gets the second.
  const char* expected[] = {"#333333", "#111111", "#222222", "#111111", "#222222"};
  for (int i = 0; i < 5; ++i) {
    const std::string tag = CellTag(html, "R" + std::to_string(i));
    EXPECT_NE(tag.find(std::string("background:") + expected[i]), std::string::npos) << i << " " << tag;
    // The whole-table border reaches every cell; its fill is replaced by the row's.
    EXPECT_NE(tag.find("border-left:solid #000000 1.33px"), std::string::npos) << tag;
  }
  // The header row's text is bold, the body's is not.
  const size_t header = html.find(">R0<"), body = html.find(">R1<");
  ASSERT_NE(header, std::string::npos);
  ASSERT_NE(body, std::string::npos);
  // The piece cut out runs from the nearest span start to the text, which is the opening tag with
  // the text's style.
  EXPECT_NE(html.substr(html.rfind("<span", header), header - html.rfind("<span", header)).find("bold"),
            std::string::npos);
  EXPECT_EQ(html.substr(html.rfind("<span", body), body - html.rfind("<span", body)).find("bold"), std::string::npos);
}

TEST(PPTXGraphicFrames, CellFillBordersAndEveryParagraph) {
  TDeck d;
  // The first cell sets its own fill and two borders, and the table has no style, so nothing here
  // can be inherited. The top line has an unreadable width and no fill.
  d.Slides = {Frame(FrameXfrm(0, 0, 6096000, 741680),
                    Table(Row("<a:tc><a:txBody><a:bodyPr/>" + Para("One") + Para("Two") + Para("Three") +
                              "</a:txBody><a:tcPr><a:lnB w=\"25400\"><a:solidFill><a:srgbClr val=\"FF0000\"/>"
                              "</a:solidFill></a:lnB><a:lnT w=\"x\"><a:noFill/></a:lnT><a:solidFill><a:srgbClr "
                              "val=\"0000FF\"/></a:solidFill></a:tcPr></a:tc>" +
                              Cell("Plain"))))};
  const std::string html = SlideHTML(d);
  for (const char* t : {">One<", ">Two<", ">Three<"}) EXPECT_NE(html.find(t), std::string::npos) << t;
  const std::string tag = CellTag(html, "One");
  EXPECT_NE(tag.find("background-color:#0000FF"), std::string::npos) << tag;
  // 25400 EMU is 2.67 pixels.
  EXPECT_NE(tag.find("border-bottom:solid #FF0000 2.67px"), std::string::npos) << tag;
  // The unreadable width becomes 0, and the missing colour leaves an empty place between two
  // spaces.
  EXPECT_NE(tag.find("border-top:solid  0px"), std::string::npos) << tag;
  // The neighbour's tag is bare, so one cell's fill and borders do not carry over to the next.
  EXPECT_EQ(CellTag(html, "Plain"), "<td >");
}

// A column chart with one series and two categories. Names and values are in the caches inside the
// chart part, so it can be drawn without the workbook the formulas refer to.
const std::string kChart =
    "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:plotArea>"
    "<c:barChart><c:barDir val=\"col\"/><c:ser><c:idx val=\"0\"/><c:tx><c:v>Sales</c:v></c:tx><c:cat><c:strRef><c:f>S!A1</c:f><c:strCache>"
    "<c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>North</c:v></c:pt><c:pt idx=\"1\"><c:v>South</c:v></c:pt>"
    "</c:strCache></c:strRef></c:cat><c:val><c:numRef><c:f>S!B1</c:f><c:numCache><c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>3</c:v></c:pt><c:pt idx=\"1\">"
    "<c:v>5</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart></c:chartSpace>";

// The frame holds just a relation id. Its box of 4572000 by 2743200 EMU is 480 by 288 pixels.
std::string ChartFrame(const std::string& Id) {
  return Frame(FrameXfrm(457200, 1600200, 4572000, 2743200),
               "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"" + Id + "\"/>",
               "chart");
}

TEST(PPTXGraphicFrames, ChartInTheFrameBox) {
  qv::StartEngine();  // installs the chart renderer
  TDeck d;
  d.Extra = {{"ppt/charts/chart7.xml", kChart, true}};
  // One good relation and two bad ones to the same kind of part. The fourth id used below,
  // rIdNone, is deliberately absent from this list.
  d.SlideRels = {Rel("rIdC", "chart", "../charts/chart7.xml") + Rel("rIdX", "chart", "../../outside/chart7.xml") +
                 Rel("rIdM", "chart", "../charts/missing.xml")};
  d.Slides = {ChartFrame("rIdC")};
  const std::string html = SlideHTML(d);
  const std::string box = "<div style=\"position: absolute; left: 48px; top: 168px; width: 480px; height: 288px;\">";
  const size_t at = html.find(box);
  ASSERT_NE(at, std::string::npos) << html;
  // The search starts at the box, so the category name must come after the box opens and not from
  // elsewhere on the slide.
  EXPECT_NE(html.find("North", at), std::string::npos) << html;
  // A target outside the package's folders, a missing part or an unknown relation draws nothing.
  for (const char* id : {"rIdX", "rIdM", "rIdNone"}) {
    d.Slides = {ChartFrame(id)};
    // Without the box's position in the page, not even an empty frame was written.
    EXPECT_EQ(SlideHTML(d).find("left: 48px"), std::string::npos) << id;
  }
}

const std::string kDgmNS = " xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"";
const std::string kDspNS = " xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\"";

// Data is the relation id of the data part. The layout, style and colour ids have no relations in
// these tests, so drawing must not depend on them. The box is 200 by 100 pixels.
std::string DiagramFrame(long X, const std::string& Data) {
  return Frame(FrameXfrm(X, 0, 1905000, 952500),
               "<dgm:relIds" + kDgmNS + " r:dm=\"" + Data + "\" r:lo=\"rIdL\" r:qs=\"rIdQ\" r:cs=\"rIdK\"/>",
               "diagram");
}

// The data part has no points to lay out. Its one useful content is the extension's relId, which
// names the relation of the slide that leads to the finished drawing.
qvtest::TZipEntryDesc DataPart(int N, const std::string& DrawingRel) {
  return {"ppt/diagrams/data" + std::to_string(N) + ".xml",
          "<dgm:dataModel" + kDgmNS + kNS + "><dgm:ptLst/><dgm:extLst><a:ext uri=\"x\"><dsp:dataModelExt" + kDspNS +
              " relId=\"" + DrawingRel + "\"/></a:ext></dgm:extLst></dgm:dataModel>",
          true};
}

// The drawing holds one rectangle of 100 by 50 pixels with the given text, which tells the test
// whose drawing was used.
qvtest::TZipEntryDesc DrawingPart(int N, const std::string& Text) {
  return {"ppt/diagrams/drawing" + std::to_string(N) + ".xml",
          "<dsp:drawing" + kDspNS + kNS + "><dsp:spTree><dsp:nvGrpSpPr><dsp:cNvPr id=\"0\" name=\"\"/>"
              "</dsp:nvGrpSpPr><dsp:grpSpPr/><dsp:sp><dsp:nvSpPr><dsp:cNvPr id=\"0\" name=\"\"/><dsp:cNvSpPr/>"
              "</dsp:nvSpPr><dsp:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"476250\"/></a:xfrm>"
              "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></dsp:spPr><dsp:txBody><a:bodyPr/>" +
              Para(Text) + "</dsp:txBody></dsp:sp></dsp:spTree></dsp:drawing>",
          true};
}

TEST(PPTXGraphicFrames, EachDiagramDrawsItsOwnDrawing) {
  TDeck d;
  d.Extra = {DataPart(1, "rIdD1"), DataPart(2, "rIdD2"), DrawingPart(1, "First drawing"),
             DrawingPart(2, "Second drawing")};
  // All four relations belong to the slide. A frame reaches its drawing by way of its data
  // relation, the data part, the relId in it and then back through this list to the drawing
  // relation.
  const std::string rels = Rel("rIdA", "diagramData", "../diagrams/data1.xml") +
                           Rel("rIdB", "diagramData", "../diagrams/data2.xml") +
                           "<Relationship Id=\"rIdD1\" Type=\"http://schemas.microsoft.com/office/2007/relationships/"
                           "diagramDrawing\" Target=\"../diagrams/drawing1.xml\"/>"
                           "<Relationship Id=\"rIdD2\" Type=\"http://schemas.microsoft.com/office/2007/relationships/"
                           "diagramDrawing\" Target=\"../diagrams/drawing2.xml\"/>";
  d.SlideRels = {rels};
  // The second frame sits 300 pixels to the right, so the two boxes can be told apart by their
  // left edge.
  d.Slides = {DiagramFrame(0, "rIdA") + DiagramFrame(9525 * 300, "rIdB")};
  std::string html = SlideHTML(d);
  const size_t first = html.find("<div style=\"position: absolute; left: 0px; top: 0px; width: 200px; height: 100px;\">");
  const size_t second = html.find("<div style=\"position: absolute; left: 300px; top: 0px; width: 200px; height: 100px;\">");
  ASSERT_NE(first, std::string::npos) << html;
  ASSERT_NE(second, std::string::npos) << html;
  EXPECT_EQ(Count(html, "First drawing"), 1u);
  EXPECT_EQ(Count(html, "Second drawing"), 1u);
  // The first text lies before the second box and the second text after it. Counting alone would
  // not notice two swapped drawings.
  EXPECT_LT(html.find("First drawing"), second);
  EXPECT_GT(html.find("Second drawing"), second);
  // The drawing is no slide box of its own.
  EXPECT_EQ(Count(html, "class=\"slide part\""), 1u);

  // Without the data part's chain, a frame draws the part's first drawing.
  d.Slides = {DiagramFrame(0, "rIdNone")};
  html = SlideHTML(d);
  // An unknown data id breaks the chain at its first step, so the drawing has to come from the
  // relations in order, where drawing1 stands first.
  EXPECT_NE(html.find("First drawing"), std::string::npos) << html;
  EXPECT_EQ(html.find("Second drawing"), std::string::npos);
}

TEST(PPTXGraphicFrames, EmbeddedObjectDrawsItsFallbackPictureInTheBox) {
  TDeck d;
  // The bytes are no picture, so the test passes only if the frame is drawn without decoding them.
  d.Extra = {{"ppt/media/image1.png", "not really a png", false}};
  d.SlideRels = {Rel("rIdP", "image", "../media/image1.png") + Rel("rIdQ", "image", "../media/missing.png")};
  // The object is given twice, as a choice and as a fallback, and only the fallback has a picture.
  // That picture's shape properties are empty, so its position and size must come from the frame.
  auto Object = [](const std::string& Id) {
    return Frame(FrameXfrm(457200, 1600200, 1905000, 952500),
                 "<mc:AlternateContent><mc:Choice Requires=\"v\"><p:oleObj r:id=\"rIdO\"/></mc:Choice><mc:Fallback>"
                 "<p:oleObj r:id=\"rIdO\"><p:embed/><p:pic><p:nvPicPr><p:cNvPr id=\"5\" name=\"\"/><p:cNvPicPr/>"
                 "<p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"" + Id + "\"/></p:blipFill><p:spPr/></p:pic>"
                 "</p:oleObj></mc:Fallback></mc:AlternateContent>",
                 "ole");
  };
  d.Slides = {Object("rIdP")};
  const std::string html = SlideHTML(d);
  // The box ends with the start of the image tag, so the picture must be the first thing in it.
  const std::string box = "<div style=\"position: absolute; left: 48px; top: 168px; width: 200px; height: 100px;\"><img";
  EXPECT_NE(html.find(box), std::string::npos) << html;
  d.Slides = {Object("rIdQ")};
  // With the picture's part missing the whole box is left out, as for a chart without its part.
  EXPECT_EQ(SlideHTML(d).find("left: 48px"), std::string::npos);
}

TEST(PPTXGraphicFrames, CorpusDecksDrawTheirTablesAndCharts) {
  const auto folder = CorpusFolder();
  // One file stands for the whole set: if it is there, the other decks are expected beside it, and
  // a missing one fails the test instead of skipping it.
  if (!std::filesystem::exists(folder / "bar-chart.pptx")) GTEST_SKIP() << "corpus not present";
  qv::StartEngine();
  auto Html = [&](const char* Name) {
    qv::TPPTXDocument doc;
    doc.LoadFromFile(rtl::UTF8ToUTF16((folder / Name).string()));
    return rtl::UTF16ToUTF8(doc.GetHTML());
  };
  // The diagram's frame holds the shapes of its drawing part.
  const std::string smart = Html("SmartArt.pptx");
  const size_t frame = smart.find("<div style=\"position: absolute; left: 213px; top: 76px;");
  ASSERT_NE(frame, std::string::npos);
  // The first shape must follow directly after the frame's opening tag, which shows that the
  // drawing is nested in the frame and not placed on the slide beside it.
  EXPECT_EQ(smart.find("<div class=\"shape\"", frame), smart.find('>', frame) + 1);
  EXPECT_NE(Html("shapes.pptx").find("<table style=\"position: absolute"), std::string::npos);
  for (const char* name : {"bar-chart.pptx", "cht-charts.pptx"}) EXPECT_NE(Html(name).find("<svg"), std::string::npos) << name;
}

}  // namespace
