// The drawings of a worksheet: shapes, connectors, groups and pictures placed over the cell grid.
// Each anchor gives the cell its drawn objects hang on and how many columns and rows their box
// covers; the HTML of every object anchored at a cell is appended to that cell's AnchorHTML,
// which the sheet writer places in an absolutely positioned box over the cell.
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/spreadsheet/xlsx_document.h"
#include "foundation/checksums.h"
#include "markup/attributes.h"
#include "office/drawing/mso_shape.h"
#include "office/drawing/shape_renderer.h"
#include "office/office_conversions.h"
#include "office/office_exceptions.h"
#include "rtl/exceptions.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Members of nested groups deeper than this are not drawn.
constexpr int32_t MaxDrawingGroupDepth = 64;
// A one-cell or absolute anchor's box covers at most this many columns and rows.
constexpr int32_t MaxExtentCells = 4096;

// An integer child value ("xdr:col" ...); 0 when absent or not an integer.
int32_t IntValue(const THtXMLNode* N, const char16_t* Path) {
  THtXMLNode* c = N ? N->NodebyName(Path) : nullptr;
  return c ? rtl::StrToIntDef(c->TextContent(), 0) : 0;
}

// EMU text as whole pixels, within the 32-bit range.
int32_t EMUPixels(const String& Text) {
  int64_t v;
  if (!rtl::TryStrToInt64(Text, v)) return 0;
  return EMUtoPixels(int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
}

int32_t EMUChildPixels(const THtXMLNode* N, const char16_t* Path) {
  THtXMLNode* c = N ? N->NodebyName(Path) : nullptr;
  return c ? EMUPixels(c->TextContent()) : 0;
}

// The namespaces whose elements and attributes the drawing reader and the shape renderer look
// up, with the prefix their lookups name. A writer may bind any prefix, or the default
// namespace, to them.
struct TDrawingNamespace {
  const char16_t* URI;
  const char16_t* Prefix;
};
constexpr TDrawingNamespace DrawingNamespaces[] = {
    {u"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing", u"xdr"},
    {u"http://schemas.openxmlformats.org/drawingml/2006/main", u"a"},
    {u"http://schemas.openxmlformats.org/drawingml/2006/chart", u"c"},
    {u"http://schemas.openxmlformats.org/officeDocument/2006/relationships", u"r"},
    {u"http://schemas.openxmlformats.org/markup-compatibility/2006", u"mc"},
};

// The scoped prefix bindings of the elements from the root down to the one being visited. Each
// prefix keeps the stack of its bindings, so that a lookup costs the same however many
// declarations the ancestors make.
class TPrefixScope {
 public:
  // Enters N: its xmlns and xmlns:p attributes bind for N and its descendants.
  void Enter(const THtXMLNode* N) {
    FMarks.push_back(FEntered.size());
    const THtAttributes* at = N->Attributes();
    for (int32_t i = 0; at && i < at->Count; ++i) {
      const String& name = at->GetName(i);
      if (name == u"xmlns")
        Bind(String(), at->GetValue(i));
      else if (name.size() > 6 && name.compare(0, 6, u"xmlns:") == 0)
        Bind(name.substr(6), at->GetValue(i));
    }
  }
  void Leave() {
    for (size_t i = FEntered.size(); i > FMarks.back(); --i) FEntered[i - 1]->pop_back();
    FEntered.resize(FMarks.back());
    FMarks.pop_back();
  }
  // The lookup prefix for a name written with Prefix: the known prefix of its namespace, or,
  // for a known prefix bound to another namespace, null with Changed set, so that the name is
  // never mistaken for the known one. A prefix without binding keeps its usual meaning.
  const char16_t* LookupPrefix(StringView Prefix, bool& Changed) const {
    Changed = false;
    const auto found = FBindings.find(String(Prefix));
    if (found == FBindings.end() || found->second.empty()) return nullptr;
    const String& uri = found->second.back();
    for (const TDrawingNamespace& ns : DrawingNamespaces)
      if (uri == ns.URI) {
        Changed = Prefix != StringView(ns.Prefix);
        return ns.Prefix;
      }
    for (const TDrawingNamespace& ns : DrawingNamespaces)
      if (Prefix == StringView(ns.Prefix)) Changed = true;
    return nullptr;
  }

 private:
  void Bind(const String& Prefix, const String& URI) {
    std::vector<String>& uris = FBindings[Prefix];
    uris.push_back(URI);
    FEntered.push_back(&uris);
  }
  // The URIs bound to each prefix, innermost last; the map's values never move.
  std::unordered_map<String, std::vector<String>> FBindings;
  // The binding stacks pushed by the entered elements, in order, and where each element's begin.
  std::vector<std::vector<String>*> FEntered;
  std::vector<size_t> FMarks;
};

// The name written for the lookups: Name with the prefix its namespace is looked up by.
// Unchanged (false) when Name already carries it, or names no namespace the reader knows.
bool RenameForLookup(const TPrefixScope& Scope, const String& Name, bool IsElement, String& Renamed) {
  const size_t colon = Name.find(u':');
  // An attribute without prefix is in no namespace.
  if (colon == String::npos && !IsElement) return false;
  const StringView prefix = colon == String::npos ? StringView() : StringView(Name).substr(0, colon);
  const StringView local = colon == String::npos ? StringView(Name) : StringView(Name).substr(colon + 1);
  bool changed;
  const char16_t* known = Scope.LookupPrefix(prefix, changed);
  if (!changed) return false;
  if (known)
    Renamed = String(known) + u':' + String(local);
  else
    Renamed = u"_" + Name;
  return true;
}

// Writes every element and attribute of the drawing's namespaces under the prefix the lookups
// name (xdr:, a:, c:, r:, mc:), whatever prefix or default namespace the part binds to them. A
// part written with those prefixes already is left as it is.
void BindLookupPrefixes(THtXMLNode* Root) {
  if (!Root) return;
  TPrefixScope scope;
  // Iterative pre-order walk; each entry is a node and the index of its next child.
  std::vector<std::pair<THtXMLNode*, int32_t>> stack;
  String renamed;
  std::vector<std::pair<String, String>> attributes;
  auto Visit = [&](THtXMLNode* N) {
    scope.Enter(N);
    if (RenameForLookup(scope, N->Tag(), true, renamed)) N->SetTag(renamed);
    if (THtAttributes* at = N->Attributes()) {
      attributes.clear();
      for (int32_t i = 0; i < at->Count; ++i) {
        const String& name = at->GetName(i);
        if (name.compare(0, 6, u"xmlns:") != 0 && RenameForLookup(scope, name, false, renamed))
          attributes.emplace_back(name, renamed);
      }
      for (auto& [from, to] : attributes) {
        const String value = at->GetAttribute(from);
        at->ClearAttr(from);
        at->SetAttribute(to, value);
      }
    }
    stack.emplace_back(N, 0);
  };
  Visit(Root);
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next >= node->GetCount()) {
      scope.Leave();
      stack.pop_back();
      continue;
    }
    THtXMLNode* c = node->GetNode(next++);
    if (c && !c->Tag().empty()) Visit(c);
  }
}

// A picture of a group, drawn by the shape renderer: its blip as an img over the picture's box.
class TXLSXPictureShape : public TXLSXShape {
 public:
  TXLSXPictureShape(TXLSXDocument* ADocument, TOORelations* ADrawingRelations)
      : TXLSXShape(ADocument), FWorkbook(ADocument), FDrawingRelations(ADrawingRelations) {}
  String PictureAsHTML(THtXMLNode* Blip, TOORelations*, int32_t Width, int32_t Height, bool) override {
    const String src = FWorkbook->DrawingPictureSource(FDrawingRelations, Blip->GetAttribute(u"r:embed"));
    if (src.empty()) return String();
    return u"<img style=\"position:absolute;left:0px;top:0px;width:" + rtl::IntToStr(Width) + u"px;height:" +
           rtl::IntToStr(Height) + u"px\" src=\"" + src + u"\">";
  }

 private:
  TXLSXDocument* FWorkbook;
  TOORelations* FDrawingRelations;
};

}  // namespace

void TXLSXDocument::ReadSheetDrawing(const String& SheetPart, const String& RelationId) {
  if (!GetDrawGraphics() || !FDrawings || !FCurrentSheet) return;
  const size_t slash = SheetPart.rfind(u'/');
  const String folder = slash == String::npos ? String() : SheetPart.substr(0, slash + 1);
  std::unique_ptr<THtXMLNode> relsNode =
      LoadXML(folder + u"_rels/" + SheetPart.substr(folder.size()) + u".rels", &TOORelations::ClassRef);
  auto* rels = dynamic_cast<TOORelations*>(relsNode.get());
  if (!rels) return;
  rels->FBasePath = folder;
  const String part = rels->GetFileName(RelationId);
  if (part.empty() || EntryIndex(part) < 0) return;
  // The boxes of one-cell anchors are measured in the sheet's column widths.
  FCurrentSheet->ApplyColumnRanges();
  std::unique_ptr<THtXMLNode> drawing = LoadXML(part);
  BindLookupPrefixes(drawing.get());
  ReadDrawing(drawing.get(), StripPath(part));
}

String TXLSXDocument::DrawingPictureSource(TOORelations* Relations, const String& Id) {
  if (!Relations || Id.empty()) return String();
  const String target = Relations->Target(Id);
  if (target.empty()) return String();
  // Only entries of the package: an absolute or external target names no entry and draws nothing.
  const String part = Relations->RelativetoAbsolute(target);
  const int32_t entry = EntryIndex(part);
  if (entry < 0) return String();
  if (FEmbedImages) {
    TBytes bytes;
    ReadEntry(entry, bytes);
    return u"data:image/bitmap;base64," + EncodeBase64(bytes);
  }
  return EscapeXMLAttributeValue(FImageURLPrefix + StripPath(part));
}

void TXLSXDocument::ReadDrawing(THtXMLNode* Drawing, const String& DrawingFileName) {
  if (!Drawing || !FCurrentSheet) return;
  std::unique_ptr<TOORelations> rels;
  auto Relations = [&]() -> TOORelations* {
    if (!rels) {
      std::unique_ptr<THtXMLNode> n =
          LoadXML(u"xl/drawings/_rels/" + DrawingFileName + u".rels", &TOORelations::ClassRef);
      if (auto* r = dynamic_cast<TOORelations*>(n.get())) {
        n.release();
        rels.reset(r);
      } else {
        rels = std::make_unique<TOORelations>();
      }
      rels->FBasePath = u"xl/drawings/";
    }
    return rels.get();
  };
  auto DrawAnchor = [&](THtXMLNode* A) {
    const String& kind = A->Tag();
    int32_t col, row, colOff, rowOff, cols = 1, rows = 1;
    if (kind == u"xdr:twoCellAnchor") {
      THtXMLNode* from = A->NodebyName(u"xdr:from");
      THtXMLNode* to = A->NodebyName(u"xdr:to");
      col = IntValue(from, u"xdr:col");
      row = IntValue(from, u"xdr:row");
      colOff = EMUChildPixels(from, u"xdr:colOff");
      rowOff = EMUChildPixels(from, u"xdr:rowOff");
      cols = int32_t(std::clamp<int64_t>(int64_t(IntValue(to, u"xdr:col")) - col + 1, 1, 65535));
      rows = int32_t(std::clamp<int64_t>(int64_t(IntValue(to, u"xdr:row")) - row + 1, 1, 65535));
    } else {
      // One-cell anchors keep their own size; absolute anchors stand at a position over A1.
      THtXMLNode* ext = A->NodebyName(u"xdr:ext");
      if (kind == u"xdr:oneCellAnchor") {
        THtXMLNode* from = A->NodebyName(u"xdr:from");
        col = IntValue(from, u"xdr:col");
        row = IntValue(from, u"xdr:row");
        colOff = EMUChildPixels(from, u"xdr:colOff");
        rowOff = EMUChildPixels(from, u"xdr:rowOff");
      } else {
        THtXMLNode* pos = A->NodebyName(u"xdr:pos");
        col = row = 0;
        colOff = pos ? EMUPixels(pos->GetAttribute(u"x")) : 0;
        rowOff = pos ? EMUPixels(pos->GetAttribute(u"y")) : 0;
      }
      const int64_t right = int64_t(colOff) + (ext ? EMUPixels(ext->GetAttribute(u"cx")) : 0);
      const int64_t bottom = int64_t(rowOff) + (ext ? EMUPixels(ext->GetAttribute(u"cy")) : 0);
      cols = AnchorColumns(col, right);
      rows = AnchorRows(row, bottom);
    }
    // The sheet reaches the anchor's last cell, so that the box is sized by all its cells.
    GetCell(int32_t(std::min<int64_t>(int64_t(row) + rows - 1, MaxSheetRows - 1)),
            int32_t(std::min<int64_t>(int64_t(col) + cols - 1, MaxSheetColumns - 1)));
    TExcelCell* cell = GetCell(row, col);
    if (!cell) return;
    cell->Extra().AnchorCols = uint16_t(cols);
    cell->Extra().AnchorRows = uint16_t(rows);
    THtXMLNode* shape = A->NodebyName(u"xdr:sp");
    if (!shape) shape = A->NodebyName(u"xdr:cxnSp");
    if (shape) {
      DrawShape(shape, cell, nullptr, true, float(colOff), float(rowOff));
      return;
    }
    if (THtXMLNode* group = A->NodebyName(u"xdr:grpSp")) {
      THtXMLNode* chOff = group->NodebyName(u"xdr:grpSpPr/a:xfrm/a:chOff");
      ReadGroupShape(group, row, col, rowOff, colOff, chOff ? EMUPixels(chOff->GetAttribute(u"x")) : 0,
                     chOff ? EMUPixels(chOff->GetAttribute(u"y")) : 0, 0, Relations());
    }
    if (THtXMLNode* chart = A->NodebyName(u"xdr:graphicFrame/a:graphic/a:graphicData/c:chart")) {
      // The chart part, resolved against the drawing's folder and only inside the package, is
      // drawn at 400 x 300 and lives only for this call.
      TOORelations* rels = Relations();
      const String target = rels ? rels->Target(chart->GetAttribute(u"r:id")) : String();
      const String part = target.empty() ? String() : rels->RelativetoAbsolute(target);
      if (part.empty() || EntryIndex(part) < 0) return;
      std::unique_ptr<THtXMLNode> space = TOODocument::LoadXML(part);
      BindLookupPrefixes(space.get());
      cell->Extra().AnchorHTML += ChartAsHTML(space.get(), 400, 300);
    } else if (THtXMLNode* blip = A->NodebyName(u"xdr:pic/xdr:blipFill/a:blip")) {
      const String src = DrawingPictureSource(Relations(), blip->GetAttribute(u"r:embed"));
      if (src.empty()) return;
      cell->Extra().AnchorHTML += u"<img style=\"width:100%; max-height:100%\" ";
      if (!FEmbedImages) cell->Extra().AnchorHTML += u"loading=\"lazy\" ";
      cell->Extra().AnchorHTML += u"src=\"" + src + u"\">";
    }
  };
  ForEachChildElement(Drawing, [&](THtXMLNode* A) {
    if (A->Tag() == u"mc:AlternateContent") {
      // The first choice only: the fallback repeats the same objects.
      if (THtXMLNode* choice = A->NodebyName(u"mc:Choice")) ForEachChildElement(choice, DrawAnchor);
    } else if (A->Tag() == u"xdr:twoCellAnchor" || A->Tag() == u"xdr:oneCellAnchor" || A->Tag() == u"xdr:absoluteAnchor") {
      DrawAnchor(A);
    }
  });
}

void TXLSXDocument::ReadGroupShape(THtXMLNode* Group, int32_t AnchorRow, int32_t AnchorCol, int32_t RowOffset,
                                   int32_t ColOffset, int32_t ChildOffsetX, int32_t ChildOffsetY, int32_t Depth,
                                   TOORelations* DrawingRelations) {
  if (Depth >= MaxDrawingGroupDepth) return;
  TExcelCell* cell = GetCell(AnchorRow, AnchorCol);
  if (!cell) return;
  const float x = float(int64_t(ColOffset) - ChildOffsetX), y = float(int64_t(RowOffset) - ChildOffsetY);
  ForEachChildElement(Group, [&](THtXMLNode* c) {
    if (c->Tag() == u"xdr:sp" || c->Tag() == u"xdr:cxnSp")
      DrawShape(c, cell, nullptr, false, x, y);
    else if (c->Tag() == u"xdr:pic")
      DrawShape(c, cell, DrawingRelations, false, x, y);
    else if (c->Tag() == u"xdr:grpSp")
      ReadGroupShape(c, AnchorRow, AnchorCol, RowOffset, ColOffset, ChildOffsetX, ChildOffsetY, Depth + 1,
                     DrawingRelations);
  });
}

void TXLSXDocument::DrawShape(THtXMLNode* Node, TExcelCell* Cell, TOORelations* PictureRelations, bool AnchorRelative,
                              float X, float Y) {
  std::unique_ptr<TXLSXShape> shape = PictureRelations ? std::make_unique<TXLSXPictureShape>(this, PictureRelations)
                                                       : std::make_unique<TXLSXShape>(this);
  shape->Node = Node;
  try {
    Cell->Extra().AnchorHTML += ShapeToHTML(shape.get(), true, FMainRelations.get(), FSVGCounter, AnchorRelative, X, Y);
  } catch (const rtl::EOutOfMemory&) {
    throw;  // the document fails as a whole, never with a shape quietly missing
  } catch (const rtl::Exception&) {
    // A geometry with a formula that is not known, or whose text does not read back: the shape
    // is left out.
  }
}

int32_t TXLSXDocument::AnchorColumns(int32_t Column, int64_t Right) {
  int64_t w = 0;
  int32_t n = 0;
  const TExcelCols& cols = FCurrentSheet->Cols;
  while (n < MaxExtentCells && Column + n < MaxSheetColumns) {
    const size_t c = size_t(Column + n);
    w += c < cols.size() ? (cols[c].Hidden ? 0 : (cols[c].Width > 0 ? int64_t(cols[c].Width) : 64)) : 64;
    ++n;
    if (w >= Right) break;
  }
  return std::max(n, 1);
}

int32_t TXLSXDocument::AnchorRows(int32_t Row, int64_t Bottom) {
  int64_t h = 0;
  int32_t n = 0;
  const TExcelRows& rows = FCurrentSheet->Rows;
  while (n < MaxExtentCells && Row + n < MaxSheetRows) {
    const size_t r = size_t(Row + n);
    int32_t height = r < rows.size() ? rows[r].GetHeight() : 0;
    if (height <= 0) height = FCurrentSheet->DefaultRowHeight > 0 ? FCurrentSheet->DefaultRowHeight : 20;
    h += std::max(16, height);
    ++n;
    if (h >= Bottom) break;
  }
  return std::max(n, 1);
}

}  // namespace qv
