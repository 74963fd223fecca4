// Graphic frames of a presentation part: DrawingML tables with their table styles, and chart
// parts through the office document's chart renderer, and diagrams through their drawing parts.
// An embedded object draws its fallback picture; other frame contents draw nothing.
#include <algorithm>
#include <cmath>

#include "formats/presentation/pptx_document.h"
#include "markup/attributes.h"
#include "office/office_conversions.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// An integer attribute within the 32-bit range; 0 when absent or not an integer.
int32_t IntAttribute(const THtXMLNode* N, const char16_t* Name) {
  // Table measures pass through here, so a column width or row height that is missing or malformed
  // becomes 0 and the table is still written.
  int64_t v;
  if (!N || !rtl::TryStrToInt64(N->GetAttribute(Name), v)) return 0;
  // The clamp keeps a large number at the range's end instead of letting it wrap: 3000000000
  // becomes 2147483647, not a negative width.
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Covers the spellings met in table properties, table styles and merge flags; an absent attribute
// reads as empty and so counts as off.
bool IsOn(const String& V) { return V == u"1" || V == u"true" || V == u"on"; }

// A pixel value with at most two decimals.
String Decimals(double V) { return rtl::FormatFloat(u"0.##", V); }

// Halves round away from zero, so 12.5 gives 13 and -12.5 gives -13. The work is done in double
// because a float cannot hold the upper 32-bit limit exactly.
int32_t Rounded(float V) { return int32_t(std::clamp<double>(std::lround(double(V)), INT32_MIN, INT32_MAX)); }

// Compares N with the parent's last element of whatever tag, so N must have a parent. Every call
// walks all the siblings.
bool IsLastChild(const THtXMLNode* N) {
  const THtXMLNode* last = nullptr;
  ForEachChildElement(N->Parent(), [&](THtXMLNode* c) { last = c; });
  return last == N;
}

// The state of the cell being written: its text style R, its box style Q and the table's style
// with the flags of its table properties.
class TTableCellContext {
 public:
  // TableAsHTML hands in the table properties only when it has found a style, so the flags stay
  // false whenever there are no style parts for them to select.
  TTableCellContext(TPPTXShape* AShape, THtXMLNode* AStyle, THtXMLNode* TablePr) : Shape(AShape), Style(AStyle) {
    if (!TablePr) return;
    FirstRow = IsOn(TablePr->GetAttribute(u"firstRow"));
    LastRow = IsOn(TablePr->GetAttribute(u"lastRow"));
    BandRow = IsOn(TablePr->GetAttribute(u"bandRow"));
    FirstCol = IsOn(TablePr->GetAttribute(u"firstCol"));
    LastCol = IsOn(TablePr->GetAttribute(u"lastCol"));
    BandCol = IsOn(TablePr->GetAttribute(u"bandCol"));
  }

  // R goes to ParagraphAsHTML as the extra text style of the cell's paragraphs, and Q becomes the
  // style attribute of the td. One context serves the whole table, so both must be cleared before
  // each cell.
  TCSSStyleSet R, Q;
  TPPTXShape* Shape;
  THtXMLNode* Style;
  bool FirstRow = false, LastRow = false, BandRow = false, FirstCol = false, LastCol = false, BandCol = false;
  bool IsLastRow = false, IsLastColumn = false;
  THtXMLNode* Cell = nullptr;

  // The whole-table part, then the first of the row, column and band parts that applies.
  void ApplyTableStyle(int32_t RowIndex, int32_t CellIndex) {
    // Without a table style the cell keeps only its own fill and its own lines, which TableAsHTML
    // adds afterwards.
    if (!Style) return;
    if (THtXMLNode* whole = Style->NodebyName(u"a:wholeTbl")) ApplyTableStyleElement(whole);
    // Succeeds only when the flag applies and the style really has that part. A flag whose part is
    // absent therefore falls through to the next test: with firstRow on but no a:firstRow in the
    // style, row 0 goes on to the last-row and band tests.
    auto Try = [&](bool Applies, const char16_t* Name) {
      if (!Applies) return false;
      THtXMLNode* part = Style->NodebyName(Name);
      if (part) ApplyTableStyleElement(part);
      return part != nullptr;
    };
    if (Try(RowIndex == 0 && FirstRow, u"a:firstRow")) return;
    if (Try(IsLastRow && LastRow, u"a:lastRow")) return;
    // The row index is zero-based and counts the header row. With a header in row 0, row 1 takes
    // a:band1H, row 2 a:band2H and row 3 a:band1H again.
    if (Try(BandRow, RowIndex % 2 == 1 ? u"a:band1H" : u"a:band2H")) return;
    if (Try(CellIndex == 0 && FirstCol, u"a:firstCol")) return;
    if (Try(IsLastColumn && LastCol, u"a:lastCol")) return;
    Try(BandCol, CellIndex % 2 == 1 ? u"a:band1V" : u"a:band2V");
  }

  void ApplyTableStyleElement(THtXMLNode* Part) {
    // Each part writes over what an earlier part left in R and Q, which is why the whole-table
    // part has to be applied first.
    if (THtXMLNode* text = Part->NodebyName(u"a:tcTxStyle")) {
      if (IsOn(text->GetAttribute(u"b"))) R.SetValue(u"font-weight", u"bold");
      // The a:tcTxStyle element itself is passed, not its colour, because ResolveColor searches
      // the children of the node it is given.
      if (text->NodebyName(u"a:schemeClr")) R.SetValue(u"color", Shape->ColorfromNode(text, String(), false));
    }
    // A part with a border element replaces the borders as a set. The four sides are emptied
    // first, so a side this part does not name does not keep the line of the whole-table part.
    if (THtXMLNode* borders = Part->NodebyName(u"a:tcStyle/a:tcBdr")) {
      for (const char16_t* side : {u"border-left", u"border-right", u"border-top", u"border-bottom"})
        Q.SetValue(side, u"");
      ForEachChildElement(borders, [&](THtXMLNode* c) {
        const String& tag = c->Tag();
        // Only the four outer sides have a CSS counterpart here; other children, such as the
        // inside lines, are passed over. Dropping the two characters of "a:" turns "a:left" into
        // "border-left".
        if (tag != u"a:left" && tag != u"a:top" && tag != u"a:right" && tag != u"a:bottom") return;
        if (THtXMLNode* ln = c->NodebyName(u"a:ln")) Q.SetValue(u"border-" + tag.substr(2), BorderValue(ln));
      });
    }
    if (THtXMLNode* fill = Part->NodebyName(u"a:tcStyle/a:fill/a:solidFill"))
      Q.SetValue(u"background", Shape->ColorfromNode(fill, String(), false));
  }

  // Must run after ApplyTableStyle, so that a line given on the cell itself replaces the one its
  // table style set for the same side.
  void CellBorders() {
    THtXMLNode* pr = Cell->NodebyName(u"a:tcPr");
    ForEachChildElement(pr, [&](THtXMLNode* c) {
      const String& tag = c->Tag();
      // Children that are not one of the four edge lines, such as fills and diagonals, get no side
      // and are skipped.
      const char16_t* side = tag == u"a:lnL"   ? u"border-left"
                             : tag == u"a:lnR" ? u"border-right"
                             : tag == u"a:lnT" ? u"border-top"
                             : tag == u"a:lnB" ? u"border-bottom"
                                               : nullptr;
      if (side) Q.SetValue(side, BorderValue(c));
    });
  }

 private:
  // "solid" + the line's colour when it has a solid fill + its width in px.
  String BorderValue(THtXMLNode* Line) {
    // At 9525 EMU to the pixel, a line with w="12700" and a solid fill of 4472C4 gives "solid
    // #4472C4 1.33px".
    String color;
    if (THtXMLNode* fill = Line->NodebyName(u"a:solidFill")) color = Shape->ColorfromNode(fill, String(), false);
    int64_t w = 0;
    // A missing or unreadable width counts as 0, which gives a border of 0px.
    if (!rtl::TryStrToInt64(Line->GetAttribute(u"w"), w)) w = 0;
    return u"solid " + color + u" " + Decimals(EMUtoPixelsF(float(w))) + u"px";
  }
};

}  // namespace

// The frame's content decides what is drawn, and the first kind found wins: table, diagram, chart,
// then the object's fallback picture. ReadShape links placeholders only for sp and pic shapes, so
// for a frame FindNode ends at its own node and R becomes this part's relations.
String TPPTXSlide::GraphicFrameAsHTML(TPPTXShape* Shape) {
  TOORelations* R = nullptr;
  THtXMLNode* xfrm = Shape->FindNode(Prefix + u"xfrm", &R);
  // The transform is the only source of position and size, so a frame without one is left out.
  if (!xfrm) return String();
  // The chart and the fallback picture are placed at the fractional box, while the table and the
  // diagram get the rounded values.
  const TRectF box = TMSOShape::ShapeRect(Shape, xfrm);
  const int32_t left = Rounded(box.Left), top = Rounded(box.Top);
  const int32_t width = Rounded(box.Width()), height = Rounded(box.Height());

  if (THtXMLNode* table = Shape->FindNode(u"a:graphic/a:graphicData/a:tbl", &R))
    return TableAsHTML(Shape, table, Relations.get(), left, top, width, height);
  if (THtXMLNode* ids = Shape->FindNode(u"a:graphic/a:graphicData/dgm:relIds", &R))
    return DiagramAsHTML(ids, R, left, top, width, height);
  if (THtXMLNode* chart = Shape->FindNode(u"a:graphic/a:graphicData/c:chart", &R)) {
    // The chart part, resolved against the folder of the part that holds the frame and read
    // only from the package.
    const String target = R ? R->Target(chart->GetAttribute(u"r:id")) : String();
    const String path = target.empty() ? String() : R->RelativetoAbsolute(target);
    // Checked before loading, so a chart target that is no entry of the package draws nothing, not
    // even an empty box.
    if (path.empty() || FDocument->EntryIndex(path) < 0) return String();
    // The chart tree is needed only while ChartAsHTML builds its string, and it is released on
    // return.
    std::unique_ptr<THtXMLNode> space = FDocument->LoadXML(path);
    return u"<div style=\"position: absolute; left: " + Decimals(box.Left) + u"px; top: " + Decimals(box.Top) +
           u"px; width: " + Decimals(box.Width()) + u"px; height: " + Decimals(box.Height()) + u"px;\">" +
           FDocument->ChartAsHTML(space.get(), width, height) + u"</div>";
  }
  if (THtXMLNode* blip = Shape->FindNode(
          u"a:graphic/a:graphicData/mc:AlternateContent/mc:Fallback/p:oleObj/p:pic/p:blipFill/a:blip", &R)) {
    // An embedded object's fallback picture fills the frame's box, whatever kind of picture it is.
    String style;
    // Two steps up from the blip: its parent is p:blipFill and the next is p:pic, whose p:spPr
    // holds the fill to show behind the picture.
    THtXMLNode* pic = blip->Parent() ? blip->Parent()->Parent() : nullptr;
    if (THtXMLNode* fill = pic ? pic->NodebyName(u"p:spPr/a:solidFill") : nullptr) {
      const String color = Shape->ColorfromNode(fill, String(), false);
      // PictureAsHTML uses this extra style only in its metafile branch, so the background appears
      // behind EMF and WMF pictures.
      if (!color.empty()) style = u"background: " + color + u";";
    }
    const String picture = PictureAsHTML(blip, R, width, height, style);
    // Avoids leaving an empty positioned box when the picture has no usable relation or package
    // entry.
    if (picture.empty()) return String();
    return u"<div style=\"position: absolute; left: " + Decimals(box.Left) + u"px; top: " + Decimals(box.Top) +
           u"px; width: " + rtl::IntToStr(width) + u"px; height: " + rtl::IntToStr(height) + u"px;\">" + picture +
           u"</div>";
  }
  return String();
}

// Finds the drawing part that holds the diagram's finished shapes, reads it as a temporary part
// and draws its shapes inside the frame's box. The layout rules of the diagram are not evaluated.
String TPPTXSlide::DiagramAsHTML(THtXMLNode* RelIds, TOORelations* Rels, int32_t Left, int32_t Top, int32_t Width,
                                 int32_t Height) {
  if (!Rels) return String();
  // The frame's data part names its drawing part through its extension's relation (among the
  // frame's part relations); a package without that chain draws the part's first drawing.
  String target;
  const String data = Rels->Target(RelIds->GetAttribute(u"r:dm"));
  const String dataPath = data.empty() ? String() : Rels->RelativetoAbsolute(data);
  // The data part is optional on this path: if it is not in the package, target stays empty and
  // the search by relation type below takes over.
  if (!dataPath.empty() && FDocument->EntryIndex(dataPath) >= 0) {
    std::unique_ptr<THtXMLNode> model = FDocument->LoadXML(dataPath);
    THtXMLNode* ext = nullptr;
    ForEachChildElement(model ? model->NodebyName(u"dgm:extLst") : nullptr, [&](THtXMLNode* c) {
      // Several extensions may stand in the list; the first that holds a dsp:dataModelExt is used.
      if (!ext) ext = c->NodebyName(u"dsp:dataModelExt");
    });
    // The id was read from the data part but is looked up in Rels, because the drawing is a
    // relation of the part that holds the frame.
    if (ext && !ext->GetAttribute(u"relId").empty()) target = Rels->Target(ext->GetAttribute(u"relId"));
  }
  if (target.empty()) {
    ForEachChildElement(Rels, [&](THtXMLNode* r) {
      if (target.empty() && r->GetAttribute(u"Type").find(u"diagramDrawing") != String::npos)
        target = r->GetAttribute(u"Target");
    });
  }
  const String path = target.empty() ? String() : Rels->RelativetoAbsolute(target);
  if (path.empty() || FDocument->EntryIndex(path) < 0) return String();

  // The drawing's shapes only, in the frame's box: the drawing is no slide of its own.
  TPPTXSlide drawing(FDocument, u"dsp:");
  // Colours need a parent: ResolveColor climbs Parent for the colour map and ThemeNode takes the
  // theme of the topmost part. When this part is itself a master it has none above it, so it
  // serves as the parent. Parent must be set before ReadShapes, which also uses it.
  drawing.Parent = Master() ? Master() : this;
  drawing.Node = FDocument->LoadXML(path);
  drawing.Relations = std::make_unique<TOORelations>();
  // Keeps the folder with its final slash: "ppt/diagrams/drawing1.xml" gives "ppt/diagrams/".
  // Without a slash, npos + 1 wraps to 0 and the base path is empty.
  drawing.Relations->FBasePath = path.substr(0, path.rfind(u'/') + 1);
  drawing.ReadShapes();
  String r = u"<div style=\"position: absolute; left: " + rtl::IntToStr(Left) + u"px; top: " + rtl::IntToStr(Top) +
             u"px; width: " + rtl::IntToStr(Width) + u"px; height: " + rtl::IntToStr(Height) + u"px;\">";
  for (const auto& s : drawing.Shapes) r += drawing.ShapeAsHTML(s.get(), true);
  return r + u"</div>";
}

String TPPTXSlide::TableAsHTML(TPPTXShape* Shape, THtXMLNode* Table, TOORelations* Rels, int32_t Left, int32_t Top,
                               int32_t Width, int32_t Height) {
  // With the fixed layout the browser follows the col widths written next instead of sizing
  // columns by their text.
  String r = u"<table style=\"position: absolute; table-layout: fixed; border-collapse: collapse; left: " +
             rtl::IntToStr(Left) + u"px; top: " + rtl::IntToStr(Top) + u"px; width: " + rtl::IntToStr(Width) +
             u"px; height: " + rtl::IntToStr(Height) + u"px;\">";
  ForEachChildElement(Table->NodebyName(u"a:tblGrid"), [&](THtXMLNode* c) {
    r += u"<col width=\"" + rtl::IntToStr(EMUtoPixels(IntAttribute(c, u"w"))) + u"\"/>";
  });

  THtXMLNode* tablePr = Table->NodebyName(u"a:tblPr");
  THtXMLNode* style = nullptr;
  THtXMLNode* styleId = tablePr ? tablePr->NodebyName(u"a:tableStyleId") : nullptr;
  // The style is matched by id, first match first. If the id or the styles part is missing, style
  // stays null and the context applies nothing.
  if (styleId && FDocument->FTableStylesPart) {
    const String id = styleId->TextContent();
    ForEachChildElement(FDocument->FTableStylesPart.get(), [&](THtXMLNode* c) {
      if (!style && c->GetAttribute(u"styleId") == id) style = c;
    });
  }
  TTableCellContext ctx(Shape, style, style ? tablePr : nullptr);

  int32_t rowIndex = 0;
  ForEachChildElement(Table, [&](THtXMLNode* row) {
    // The table's properties and grid are children too; skipping them keeps rowIndex a count of
    // rows, which the header and band tests rely on.
    if (row->Tag() != u"a:tr") return;
    ctx.IsLastRow = IsLastChild(row);
    r += u"<tr height=\"" + rtl::IntToStr(EMUtoPixels(IntAttribute(row, u"h"))) + u"\">";
    int32_t cellIndex = 0;
    ForEachChildElement(row, [&](THtXMLNode* cell) {
      // A cell covered by a merge writes no td, since the span of the cell that starts the merge
      // already fills its place. With gridSpan="2" followed by an hMerge cell, one td with colspan
      // 2 is written, and cellIndex advances by one.
      if (cell->Tag() != u"a:tc" || IsOn(cell->GetAttribute(u"vMerge")) || IsOn(cell->GetAttribute(u"hMerge")))
        return;
      ctx.Cell = cell;
      ctx.IsLastColumn = IsLastChild(cell);
      r += u"<td ";
      if (cell->HasAttribute(u"rowSpan"))
        r += u"rowspan=\"" + EscapeXMLAttributeValue(cell->GetAttribute(u"rowSpan")) + u"\" ";
      if (cell->HasAttribute(u"gridSpan"))
        r += u"colspan=\"" + EscapeXMLAttributeValue(cell->GetAttribute(u"gridSpan")) + u"\" ";
      // The order from here sets precedence: empty styles, then the table style, then the cell's
      // own fill and finally its own lines.
      ctx.R.Clear();
      ctx.Q.Clear();
      ctx.ApplyTableStyle(rowIndex, cellIndex);
      if (THtXMLNode* fill = cell->NodebyName(u"a:tcPr/a:solidFill"))
        ctx.Q.SetValue(u"background-color", Shape->ColorfromNode(fill, String(), false));
      ctx.CellBorders();
      if (!ctx.Q.AsString().empty()) r += u" style=\"" + EscapeXMLAttributeValue(ctx.Q.AsString()) + u"\"";
      r += u">";
      // Every paragraph of the cell's text.
      ForEachChildElement(cell->NodebyName(u"a:txBody"), [&](THtXMLNode* p) {
        // The table style's text properties travel as the extra style, so they reach the runs
        // without the shape knowing about tables.
        if (p->Tag() == u"a:p") r += Shape->ParagraphAsHTML(p, Rels, 0, &ctx.R);
      });
      r += u"</td>";
      ++cellIndex;
    });
    r += u"</tr>";
    ++rowIndex;
  });
  return r + u"</table>";
}

}  // namespace qv
