// Binary Word tables: the table step of the paragraph walk opens and closes table levels, rows
// and cells from the paragraphs' table marks; the row end applies the row's cell definitions,
// borders, colours and shading; the layout pass of a finished table turns the cells' widths and
// merge marks into column and row spans and col elements.
#include "formats/word/doc_tables.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "formats/word/doc_document.h"
#include "formats/word/doc_paragraph_css.h"
#include "markup/attributes.h"
#include "foundation/number_routines.h"
#include "office/office_conversions.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

THtmlNode* FirstChild(THtmlNode* Node) {
  return Node && Node->Count() > 0 ? static_cast<THtmlNode*>(Node->GetNode(0)) : nullptr;
}
THtmlNode* Next(THtmlNode* Node) { return static_cast<THtmlNode*>(Node->NextSibling()); }

void AppendStyle(THtmlNode* Cell, const String& Css) {
  // New declarations go at the end, and in CSS the last one for a property wins, so the order of
  // the calls decides the result. Each Css passed in has to end with a semicolon to keep the next
  // one separate.
  if (!Css.empty()) Cell->SetAttr(u"style", Cell->GetAttribute(u"style") + Css);
}

String LineStyle(uint8_t Type) {
  return Type == 3 ? u"double" : Type == 6 ? u"dotted" : Type >= 7 && Type <= 9 ? u"dashed" : u"solid";
}

// Tells a real count from the merge marks "f" and "s", which share the same attributes until
// LayoutTable resolves them.
bool IsSpanNumber(const String& V, int32_t& N) { return !V.empty() && rtl::TryStrToInt(V, N); }

// The extra columns a cell's numeric colspan adds.
int32_t ExtraColumns(THtmlNode* Cell) {
  // A colspan of "3" gives 2; a merge mark, a 1 or a missing attribute gives 0.
  int32_t n = 0;
  return IsSpanNumber(Cell->GetAttribute(u"colspan"), n) && n > 1 ? n - 1 : 0;
}

}  // namespace

// Reads a four-byte border: width in eighths of a point, line type, colour index. An empty result
// means no line. Bytes beyond the operand read as 0, so a border that is cut off before its type
// also gives none.
String Brc80toCSS(TWordBytes Bytes, int64_t At) {
  const uint8_t width = Bytes.U8(At), type = Bytes.U8(At + 1), ico = Bytes.U8(At + 2);
  if ((width == 0xFF && type == 0xFF) || type == 0) return String();
  String s = LineStyle(type);
  if (const String c = IcotoCSS(ico); !c.empty()) s += u" " + c;
  // Widths below 2 are raised to 2, a quarter of a point; a width of 12 stands for 1.5pt.
  s += u" " + FloatToShortStr(double(width < 2 ? 2 : width) / 8.0, 1) + u"pt";
  return s;
}

String BrctoCSS(TWordBytes Bytes, int64_t At) {
  const uint8_t width = Bytes.U8(At + 4), type = Bytes.U8(At + 5);
  if (type == 0) return String();
  String s = LineStyle(type);
  // A nonzero fourth byte replaces the three colour bytes by black.
  if (Bytes.U8(At + 3) != 0)
    s += u" black";
  else
    s += u" " + RGBtoCSS(Bytes.U8(At), Bytes.U8(At + 1), Bytes.U8(At + 2));
  // From type 64 on the width is in whole points, below that in eighths: a width of 6 means 6pt
  // for type 70 but 0.75pt for type 1. Type 255 gets no width.
  if (type >= 64) {
    if (type != 255) s += u" " + FloatToShortStr(double(width), 1) + u"pt";
  } else {
    s += u" " + FloatToShortStr(double(width) / 8.0, 2) + u"pt";
  }
  return s;
}

String CellVerticalAlign(uint16_t Flags) {
  // Bits 7 and 8 hold the alignment: 0x0080 gives middle, 0x0100 gives bottom, and both 0 and 3
  // give top.
  const int32_t v = (Flags >> 7) & 3;
  return v == 1 ? u"middle" : v == 2 ? u"bottom" : u"top";
}

int32_t TableDepthOf(const TWordPropertyList& Props) {
  int64_t depth = IsInTable(Props) ? 1 : 0;
  // The properties act in list order: 0x6649 sets the depth and 0x664A changes it. A paragraph in
  // a table starts at 1; a set to 2 followed by a change of 1 gives 3.
  for (const TWordProperty& p : Props.Properties) {
    if (p.Op == 0x6649)
      depth = OperandWord(p);
    else if (p.Op == 0x664A)
      depth = std::clamp<int64_t>(depth + OperandSmallInt(p), -65536, 65536);
  }
  // One paragraph opens at most this many nested tables.
  return int32_t(std::min<int64_t>(depth, kMaxTableDepth));
}

int32_t TWordDocument::ParagraphTableDepth(const TWordPropertyList& Props) const { return TableDepthOf(Props); }

String RowCSS(const TWordPropertyList& Props) {
  std::vector<std::pair<String, String>> pairs;
  auto put = [&](const String& Name, const String& Value) {
    // A repeated name keeps its place but takes the new value, so the result holds one declaration
    // for each name.
    for (auto& p : pairs)
      if (p.first == Name) {
        p.second = Value;
        return;
      }
    pairs.push_back({Name, Value});
  };
  for (const TWordProperty& p : Props.Properties) {
    if (PropertyGroup(p.Op) != 4) continue;
    switch (p.Op) {
      case 0x3403:
      case 0x3619:
        if (p.Byte0() == 1) put(u"page-break-inside", u"avoid");
        break;
      case 0x560B:
        if (p.Byte0() == 1) put(u"direction", u"rtl");
        break;
      case 0x9407:
        // The sign of the height is dropped, so -600 and 600 come out alike. A zero writes nothing
        // and leaves an earlier height standing.
        if (OperandSmallInt(p) != 0)
          put(u"height", rtl::IntToStr(std::abs(TwipstoPixels(OperandSmallInt(p)))) + u"px");
        break;
      case 0xD605: {
        const TWordBytes b(p.Operand);
        auto border = [&](int64_t At, const char16_t* First, const char16_t* Second) {
          // A border that the operand does not fully hold is skipped, and so is an empty one;
          // either way an earlier value stays.
          if (!b.Holds(At, 4)) return;
          const String css = Brc80toCSS(b, At);
          if (css.empty()) return;
          put(First, css);
          put(Second, css);
        };
        // The operand is a run of four-byte borders, and the fifth and sixth are used. Each serves
        // two opposite sides, because the result is put on every cell of the row.
        border(16, u"border-top", u"border-bottom");
        border(20, u"border-left", u"border-right");
        break;
      }
      default:
        break;
    }
  }
  String s;
  for (const auto& p : pairs)
    if (!p.second.empty()) s += p.first + u":" + p.second + u";";
  return s;
}

// Edges has to be sorted on entry and stays so. Small differences between rows fall together: with
// edges 0 and 100, an X of 101.5 adds nothing, while 103 becomes a new edge.
void AddColumnEdge(std::vector<double>& Edges, double X) {
  // Edges lie more than 2 apart, so only the first edge not below X - 2 can be within 2 of X.
  auto it = std::lower_bound(Edges.begin(), Edges.end(), X - 2);
  if (it != Edges.end() && std::fabs(*it - X) <= 2) return;
  Edges.insert(std::upper_bound(Edges.begin(), Edges.end(), X), X);
}

// Col is the index of the edge at X, and Span the number of columns up to the edge at X + W. With
// edges 0, 100, 200 and 300, X = 100 and W = 200 give Col 1 and Span 2. Without an edge near X the
// last index and a span of 1 come back; without one near the right end the span stays 1.
void FindColumnSpan(const std::vector<double>& Edges, double X, double W, int32_t& Col, int32_t& Span) {
  auto it = std::lower_bound(Edges.begin(), Edges.end(), X - 2);
  if (it == Edges.end() || std::fabs(X - *it) > 2) {
    Col = int32_t(Edges.size()) - 1;
    Span = 1;
    return;
  }
  Col = int32_t(it - Edges.begin());
  Span = 1;
  const double end = X + W;
  // Starting behind the left edge keeps a cell of no width from getting a span of 0.
  auto j = std::lower_bound(it + 1, Edges.end(), end - 2);
  // An edge exactly 2 away passes the search but not the strict test, and the one after it may
  // still fit: for an end of 100 and edges 98 and 101, the loop moves on to 101.
  for (; j != Edges.end() && *j < end + 2; ++j)
    if (std::fabs(end - *j) < 2) {
      Span = int32_t(j - it);
      return;
    }
}

THtmlNode* CellAtColumn(THtmlNode* Row, int32_t C) {
  THtmlNode* last = nullptr;
  for (THtmlNode* n = FirstChild(Row); n; n = Next(n)) {
    last = n;
    if (n->Tag() != u"td") continue;
    // Each cell uses up as many columns as it spans; the one that takes C below 0 covers the
    // column. With spans 2 and 1, column 1 gives the first cell and column 2 the second. A row
    // that is too short gives its last child, and an empty row gives null.
    C -= 1 + ExtraColumns(n);
    if (C < 0) return n;
  }
  return last;
}

namespace {

// The search begins at Node itself, so it works from a row as well as from inside one of its
// cells.
THtmlNode* RowAbove(THtmlNode* Node) {
  for (THtmlNode* n = Node; n; n = n->Parent()) {
    if (n->Tag() == u"tr") return n;
    if (!n->Parent()) break;
  }
  return nullptr;
}

}  // namespace

void TWordDocument::ApplyTableDefinition(const TWordProperty& P) {
  THtmlNode* row = RowAbove(CurrentNode);
  if (!row) return;
  const TWordBytes b(P.Operand);
  // The operand holds a cell count, then count + 1 signed 16-bit edges, then 20-byte cell
  // descriptors. For 3 cells the descriptors start at 1 + 2 * 4 = 9, and a 69-byte operand holds
  // all (69 - 9) / 20 = 3.
  const int32_t itcMac = b.U8(0);
  // Edges and cell descriptors only as far as the operand holds them.
  const int64_t edges = std::min<int64_t>(itcMac + 1, std::max<int64_t>(b.Size - 1, 0) / 2);
  const int64_t tcStart = 1 + 2 * int64_t(itcMac + 1);
  const int64_t tcCount = b.Size > tcStart ? (b.Size - tcStart) / 20 : 0;
  auto edge = [&](int64_t K) { return int32_t(int16_t(b.U16(1 + 2 * K))); };
  int32_t k = 0;
  for (THtmlNode* cell = FirstChild(row); cell && k <= itcMac; cell = Next(cell)) {
    // Nodes without a tag, such as text between cells, must not use up a descriptor.
    if (cell->Tag().empty()) continue;
    if (k < tcCount) {
      const int64_t tc = tcStart + 20 * int64_t(k);
      const uint16_t flags = b.U16(tc);
      const String top = Brc80toCSS(b, tc + 4), left = Brc80toCSS(b, tc + 8), bottom = Brc80toCSS(b, tc + 12),
                   right = Brc80toCSS(b, tc + 16);
      String css;
      if (top == left && top == bottom && top == right) {
        if (!top.empty()) css += u"border: " + top + u";";
      } else {
        if (!top.empty()) css += u"border-top: " + top + u";";
        if (!right.empty()) css += u"border-right: " + right + u";";
        if (!bottom.empty()) css += u"border-bottom: " + bottom + u";";
        if (!left.empty()) css += u"border-left: " + left + u";";
      }
      css += u" vertical-align: " + CellVerticalAlign(flags) + u";";
      AppendStyle(cell, css);
      // The marks are letters until LayoutTable turns them into counts, and their meaning differs
      // by direction: in rowspan "f" opens a merge and "s" continues it, while in colspan "s"
      // opens it and "f" is the cell merged in.
      const int32_t vert = (flags >> 5) & 3, horz = flags & 3;
      if (vert == 3)
        cell->SetAttr(u"rowspan", u"f");
      else if (vert == 1)
        cell->SetAttr(u"rowspan", u"s");
      if (horz == 2 || horz == 3)
        cell->SetAttr(u"colspan", u"f");
      else if (horz == 1)
        cell->SetAttr(u"colspan", u"s");
    }
    // At 15 twips to the pixel, edges of -108 and 1392 give a width of 100. Only the difference
    // counts, so a negative first edge does no harm.
    if (k + 1 < edges) cell->SetAttrF(u"width", double(edge(k + 1) - edge(k)) / 15.0);
    ++k;
  }
}

void TWordDocument::ApplyTableBorders(const TWordProperty& P) {
  THtmlNode* row = RowAbove(CurrentNode);
  if (!row) return;
  const TWordBytes b(P.Operand);
  // These borders take eight bytes each, so offsets 32 and 40 are the fifth and sixth. The first
  // goes to the top and bottom of each cell, the second to left and right.
  const String h = BrctoCSS(b, 32), v = BrctoCSS(b, 40);
  String css;
  if (h != v) {
    if (!h.empty()) css += u"border-top: " + h + u"; border-bottom: " + h + u";";
    if (!v.empty()) css += u"border-left: " + v + u"; border-right: " + v + u";";
  } else if (!h.empty()) {
    css = u"border: " + h + u";";
  }
  if (css.empty()) return;
  for (THtmlNode* cell = FirstChild(row); cell; cell = Next(cell))
    if (cell->Tag() == u"td") AppendStyle(cell, css);
}

void TWordDocument::ApplyCellBorderColors(const TWordProperty& P, const String& Side) {
  THtmlNode* row = RowAbove(CurrentNode);
  if (!row) return;
  const TWordBytes b(P.Operand);
  int64_t at = 0;
  for (THtmlNode* cell = FirstChild(row); cell && at <= b.Size - 4; cell = Next(cell)) {
    if (cell->Tag() != u"td") continue;
    // The colour has to follow the border declarations in the style, because a border shorthand
    // written later would reset it.
    AppendStyle(cell, u"border-" + Side + u"-color:" + RGBtoCSS(b.U8(at), b.U8(at + 1), b.U8(at + 2)) + u";");
    at += 4;
  }
}

void TWordDocument::ApplyCellShading80(const TWordProperty& P) {
  const TWordBytes b(P.Operand);
  int64_t at = 0;
  // Unlike the border methods, this one takes the children of CurrentNode directly, so CurrentNode
  // has to be the row.
  for (THtmlNode* cell = FirstChild(CurrentNode); cell && at <= b.Size - 2; cell = Next(cell)) {
    if (cell->Tag() != u"td") continue;
    const uint16_t v = b.U16(at);
    at += 2;
    // Bits 0 to 4 hold one colour index and bits 5 to 9 another; 31 is passed over. The second is
    // appended last and wins: 0x0047 holds 7 and then 2, so the colour of 2 shows if it has one.
    for (const uint32_t ico : {uint32_t(v & 31), uint32_t((v >> 5) & 31)}) {
      if (ico == 31) continue;
      if (const String c = IcotoCSS(ico); !c.empty()) AppendStyle(cell, u"background: " + c + u";");
    }
  }
}

void TWordDocument::ApplyCellShading(const TWordProperty& P) {
  const TWordBytes b(P.Operand);
  int64_t at = 0;
  // Ten bytes belong to each td; cells beyond the end of the operand keep the style they have.
  for (THtmlNode* cell = FirstChild(CurrentNode); cell && at <= b.Size - 10; cell = Next(cell)) {
    if (cell->Tag() != u"td") continue;
    if (const String c = ShdAtCSS(b, at); !c.empty()) AppendStyle(cell, u"background: " + c + u";");
    at += 10;
  }
}

void TWordDocument::LayoutTable(THtmlNode* Table) {
  if (!Table || Table->Tag() != u"table") return;
  std::vector<THtmlNode*> rows;
  for (THtmlNode* n = FirstChild(Table); n; n = Next(n))
    if (n->Tag() == u"tr") rows.push_back(n);
  auto width = [](THtmlNode* Cell) { return Cell->GetAttrF(u"width"); };

  // Each row starts at 0, and the running sums of its cell widths add the right edges. All rows
  // share this one set of edges.
  std::vector<double> edges{0};
  for (THtmlNode* row : rows) {
    double x = 0;
    for (THtmlNode* c = FirstChild(row); c; c = Next(c))
      if (c->Tag() == u"td") {
        x += width(c);
        AddColumnEdge(edges, x);
      }
  }
  // Spans need a second pass, since a later row can still add edges. Rows of 100 + 100 and of 200
  // give the edges 0, 100 and 200, and the single cell of the second row gets a colspan of 2.
  for (THtmlNode* row : rows) {
    double x = 0;
    for (THtmlNode* c = FirstChild(row); c; c = Next(c)) {
      if (c->Tag() != u"td") continue;
      const double w = width(c);
      int32_t col = 0, span = 1;
      FindColumnSpan(edges, x, w, col, span);
      if (span > 1) c->SetAttr(u"colspan", rtl::IntToStr(span));
      x += w;
    }
  }
  // Horizontal merges: a first cell counts the cells merged into it, which go.
  for (THtmlNode* row : rows) {
    THtmlNode* c = FirstChild(row);
    while (c) {
      // The sibling is fetched first, because c may be deleted below.
      THtmlNode* next = Next(c);
      // An "s" followed by two "f" cells becomes a colspan of 3. The loop reaches the "f" cells
      // only after they have been counted, so deleting them then does not change the count.
      if (c->GetAttribute(u"colspan") == u"s") {
        int32_t merged = 0;
        for (THtmlNode* m = next; m; m = Next(m)) {
          if (m->Tag() != u"td") continue;
          if (m->GetAttribute(u"colspan") != u"f") break;
          ++merged;
        }
        c->SetAttr(u"colspan", rtl::IntToStr(merged + 1));
      }
      if (c->GetAttribute(u"colspan") == u"f") row->DeleteChild(c);
      c = next;
    }
  }
  // Vertical merges: a first cell counts the continuing cells below it.
  for (size_t r = 0; r < rows.size(); ++r) {
    // Cells of different rows are matched by column, not by index. This relies on the horizontal
    // pass having left numeric colspans, which ExtraColumns can add up.
    int32_t col = 0;
    for (THtmlNode* c = FirstChild(rows[r]); c; c = Next(c)) {
      if (c->Tag() != u"td") continue;
      if (c->GetAttribute(u"rowspan") == u"f") {
        int32_t count = 0;
        for (size_t below = r + 1; below < rows.size(); ++below) {
          THtmlNode* cell = CellAtColumn(rows[below], col);
          // Continuing cells still stand in their rows here, and they must: CellAtColumn counts
          // them to find the column. They go only after every row has been counted.
          if (!cell || cell->GetAttribute(u"rowspan") != u"s") break;
          ++count;
        }
        c->SetAttr(u"rowspan", rtl::IntToStr(count + 1));
      }
      col += 1 + ExtraColumns(c);
    }
  }
  // Continuing cells go; widths are replaced by the columns. A merge mark that is not a count
  // never stays in the output.
  for (THtmlNode* row : rows) {
    THtmlNode* c = FirstChild(row);
    while (c) {
      THtmlNode* next = Next(c);
      int32_t n = 0;
      const String rs = c->GetAttribute(u"rowspan"), cs = c->GetAttribute(u"colspan");
      if (rs == u"s" || cs == u"s") {
        row->DeleteChild(c);
      } else {
        if (c->HasAttribute(u"width")) c->Attributes()->ClearAttr(u"width");
        if (!rs.empty() && !IsSpanNumber(rs, n)) c->Attributes()->ClearAttr(u"rowspan");
        if (!cs.empty() && !IsSpanNumber(cs, n)) c->Attributes()->ClearAttr(u"colspan");
      }
      c = next;
    }
  }
  // Each gap between neighbouring edges becomes one column: 0, 100 and 250 give widths of 100 and
  // 150.
  for (size_t i = 1; i < edges.size(); ++i) {
    auto col = std::make_unique<THtmlNode>(u"col");
    col->SetAttr(u"width", FloatToShortStr(edges[i] - edges[i - 1], 2));
    Table->AddNode(col.release());
  }
}

// ---- The table step of the walk ----

bool IsInTable(const TWordPropertyList& Props) { return Props.IsOn(0x2416); }
bool IsRowEnd(const TWordPropertyList& Props) { return Props.IsOn(0x2417); }
bool IsInnerRowEnd(const TWordPropertyList& Props) { return Props.IsOn(0x244C); }

// Compares the paragraph's depth with the open one and moves CurrentNode to match. TableDepth,
// OpenRows and OpenCells in Walk have to change together with the tags opened and left, as later
// calls decide by them.
void TWordDocument::OpenTableLevels(TWordWalkState& Walk, const TWordPropertyList& Props, bool EndsCell) {
  const int32_t depth = TableDepthOf(Props);
  auto add = [&](const char16_t* Tag) {
    SetCurrentNode(AddElement(Tag));
    return CurrentNode;
  };
  // Climbing stops at Walk.Top, so closing a table cannot leave the node the walk started in.
  auto canClimb = [&] { return CurrentNode != Walk.Top && CurrentNode->Parent(); };
  // One call closes one level, so a drop from 3 to 1 takes two calls. The layout runs while
  // CurrentNode is still the table, before the step to its parent.
  if (depth < Walk.TableDepth) {
    if (CurrentNode->Tag() == u"td" && canClimb()) {
      SetCurrentNode(CurrentNode->Parent());
      --Walk.OpenCells;
    }
    if (CurrentNode->Tag() == u"tr" && canClimb()) {
      SetCurrentNode(CurrentNode->Parent());
      --Walk.OpenRows;
    }
    LayoutTable(CurrentNode);
    if (CurrentNode->Tag() == u"table" && canClimb()) SetCurrentNode(CurrentNode->Parent());
    --Walk.TableDepth;
    return;
  }
  if (Walk.TableDepth < depth) {
    // After a finished row CurrentNode is the table itself, and a nested table needs a row and a
    // cell to sit in.
    if (CurrentNode->Tag() == u"table") {
      add(u"tr");
      ++Walk.OpenRows;
    }
    if (CurrentNode->Tag() == u"tr") {
      add(u"td");
      ++Walk.OpenCells;
    }
    // Each new level gets its own row and cell: going from depth 0 to 2 nests table, tr, td,
    // table, tr, td.
    while (Walk.TableDepth < depth) {
      add(u"table");
      add(u"tr");
      add(u"td");
      ++Walk.TableDepth;
      ++Walk.OpenRows;
      ++Walk.OpenCells;
    }
    return;
  }
  const bool rowEnd = IsRowEnd(Props) || IsInnerRowEnd(Props);
  // Fewer open rows than levels means that CloseTableRow has ended the row at this level, so the
  // paragraph begins a new one.
  if (depth > 0 && Walk.OpenRows < depth) {
    add(u"tr");
    ++Walk.OpenRows;
    add(u"td");
    ++Walk.OpenCells;
    // A paragraph that ends its cell writes straight into the td; one that does not gets a div, as
    // more paragraphs may follow in the same cell.
    if (EndsCell) return;
  } else {
    if (!EndsCell || depth <= 0 || rowEnd) return;
    if (CurrentNode->Tag() == u"tr") {
      AddText(u"\r\n");
      add(u"td");
      ++Walk.OpenCells;
      return;
    }
  }
  add(u"div");
}

void TWordDocument::CloseTableRow(TWordWalkState& Walk, const TWordPropertyList& Props) {
  // The order follows the codes 0xD61A to 0xD61D, which index this array: 0xD61B - 0xD61A = 1 is
  // left.
  static constexpr const char16_t* kSides[4] = {u"top", u"left", u"bottom", u"right"};
  // A row end outside a table climbs no further than the node the walk started in.
  while (CurrentNode != Walk.Top && CurrentNode->Parent() && CurrentNode->Tag() != u"table") {
    if (CurrentNode->Tag() == u"td")
      --Walk.OpenCells;
    else if (CurrentNode->Tag() == u"tr")
      --Walk.OpenRows;
    for (const TWordProperty& p : Props.Properties) {
      if (p.Op == 0xD608)
        ApplyTableDefinition(p);
      else if (p.Op == 0xD613)
        ApplyTableBorders(p);
      else if (p.Op >= 0xD61A && p.Op <= 0xD61D)
        ApplyCellBorderColors(p, kSides[p.Op - 0xD61A]);
    }
    // Cell shading and row CSS wait until the climb has reached the tr, because they work on the
    // children of CurrentNode.
    if (CurrentNode->Tag() == u"tr") {
      if (const String css = RowCSS(Props); !css.empty())
        for (THtmlNode* c = FirstChild(CurrentNode); c; c = Next(c))
          if (c->Tag() == u"td") AppendStyle(c, css);
      // 0xD612 is applied after 0xD609, so where a cell has both, its background is the one that
      // shows.
      if (const TWordProperty* shd = Props.Find(0xD609)) ApplyCellShading80(*shd);
      if (const TWordProperty* shd = Props.Find(0xD612)) ApplyCellShading(*shd);
    }
    // The climb ends on the table when there is one; OpenTableLevels then finds a missing row and
    // opens the next.
    SetCurrentNode(CurrentNode->Parent());
  }
}

void TWordDocument::FinishTables(THtmlNode* Top) {
  // Lays out the tables still open at the end, innermost first; Top itself is left out. Tables
  // closed during the walk had their layout in OpenTableLevels.
  for (THtmlNode* n = CurrentNode; n && n != Top; n = n->Parent()) LayoutTable(n);
}

}  // namespace qv
