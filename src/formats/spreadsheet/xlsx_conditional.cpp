// Conditional formats of a worksheet: the cellIs rules of each conditionalFormatting element are
// compared with the values of the cells their ranges hold, once, while the sheet loads; a cell
// that matches takes the rule's differential format as its inline style.
//
// A rule's formulas are file text: a rule is kept only when every formula it uses is one number
// or one quoted string, and the comparison is made here (numbers as numbers, texts without regard
// to letter case, a text never equal to a number). A formula with references, names or functions
// passes the rule over. The walk visits only cells the sheet holds, however large the range.
#include <algorithm>
#include <cmath>

#include "formats/spreadsheet/xlsx_document.h"
#include "markup/html_parser.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

StringView LocalPart(StringView Tag) {
  const size_t p = Tag.rfind(u':');
  return p == StringView::npos ? Tag : Tag.substr(p + 1);
}

String AttrOf(const THtmlParser& P, StringView Name) {
  return P.Attributes ? P.Attributes->GetAttribute(Name) : String();
}

// One end of a range: column letters and row digits, either of which may be missing (A:A, 1:1).
// False when the text is neither.
bool ParseRangeEnd(StringView Text, int32_t& Column, int32_t& Row) {
  Column = Row = -1;
  size_t i = 0;
  while (i < Text.size() && Text[i] == u'$') ++i;
  const size_t letters = i;
  int64_t col = 0;
  while (i < Text.size() && Text[i] >= u'A' && Text[i] <= u'Z') {
    col = col * 26 + (Text[i] - u'A' + 1);
    if (col > MaxSheetColumns) return false;
    ++i;
  }
  const bool hasCol = i > letters;
  if (i < Text.size() && Text[i] == u'$') ++i;
  const size_t digits = i;
  int64_t row = 0;
  for (; i < Text.size(); ++i) {
    if (Text[i] < u'0' || Text[i] > u'9') return false;
    row = row * 10 + (Text[i] - u'0');
    if (row > MaxSheetRows) return false;
  }
  const bool hasRow = i > digits;
  if (hasRow && row < 1) return false;
  if (!hasCol && !hasRow) return false;
  if (hasCol) Column = int32_t(col - 1);
  if (hasRow) Row = int32_t(row - 1);
  return true;
}

TCFOperator OperatorOf(const String& Name) {
  static const struct {
    const char16_t* Name;
    TCFOperator Op;
  } ops[] = {{u"equal", cfEqual},
             {u"greaterThan", cfGreater},
             {u"lessThan", cfLess},
             {u"greaterThanOrEqual", cfGreaterOrEqual},
             {u"lessThanOrEqual", cfLessOrEqual},
             {u"notEqual", cfNotEqual},
             {u"between", cfBetween},
             {u"notBetween", cfNotBetween}};
  for (const auto& o : ops)
    if (Name == o.Name) return o.Op;
  return cfEqual;
}


// Text lowered as the runtime lowers it, into Out's room: ASCII letter by letter, other text
// through the Unicode case table.
void LowerInto(const String& Text, String& Out) {
  for (Char c : Text)
    if (c >= 0x80) {
      Out = rtl::LowerCase(Text);
      return;
    }
  Out.assign(Text);
  for (Char& c : Out)
    if (c >= u'A' && c <= u'Z') c = Char(c + 32);
}

// A formula that is one number or one quoted string (doubled quotes inside); false otherwise.
bool ParseConstant(const String& Formula, TCFValue& V) {
  const String f = rtl::Trim(Formula);
  if (f.size() >= 2 && f.front() == u'"' && f.back() == u'"') {
    String s;
    for (size_t i = 1; i + 1 < f.size(); ++i) {
      if (f[i] == u'"') {
        if (i + 2 < f.size() && f[i + 1] == u'"') {
          s += u'"';
          ++i;
          continue;
        }
        return false;
      }
      s += f[i];
    }
    V.IsText = true;
    V.Text = rtl::LowerCase(s);
    return true;
  }
  if (f.empty() || f.find_first_of(u"0123456789") == String::npos) return false;
  for (Char c : f)
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')) return false;
  double d;
  if (!rtl::TryStrToFloat(f, d) || !std::isfinite(d)) return false;
  V.Number = d;
  return true;
}

// -1, 0 or 1; 2 when a text meets a number.
int32_t CompareValues(const TCFValue& A, const TCFValue& B) {
  if (A.IsText != B.IsText) return 2;
  if (A.IsText) return A.Text < B.Text ? -1 : A.Text == B.Text ? 0 : 1;
  return A.Number < B.Number ? -1 : A.Number == B.Number ? 0 : 1;
}

bool Matches(TCFOperator Op, const TCFValue& V, const TCFValue& F1, const TCFValue& F2) {
  const int32_t c = CompareValues(V, F1);
  if (c == 2) return false;
  switch (Op) {
    case cfEqual: return c == 0;
    case cfGreater: return c > 0;
    case cfLess: return c < 0;
    case cfGreaterOrEqual: return c >= 0;
    case cfLessOrEqual: return c <= 0;
    case cfNotEqual: return c != 0;
    case cfBetween:
    case cfNotBetween: {
      const int32_t d = CompareValues(V, F2);
      if (d == 2) return false;
      // The bounds may come in either order.
      const bool inside = (c >= 0 && d <= 0) || (c <= 0 && d >= 0);
      return Op == cfBetween ? inside : !inside;
    }
  }
  return false;
}

struct TCFRule {
  String Type, Operator;
  int32_t DxfId = 0;
  std::vector<String> Formulas;
};

}  // namespace

std::vector<TExcelCellRange> ParseRangeList(const String& Text) {
  std::vector<TExcelCellRange> ranges;
  size_t i = 0;
  while (i < Text.size()) {
    while (i < Text.size() && Text[i] == u' ') ++i;
    size_t end = i;
    while (end < Text.size() && Text[end] != u' ') ++end;
    if (end == i) break;
    const StringView piece = StringView(Text).substr(i, end - i);
    i = end;
    const size_t colon = piece.find(u':');
    int32_t c1, r1, c2, r2;
    if (!ParseRangeEnd(piece.substr(0, colon), c1, r1)) continue;
    if (colon == StringView::npos) {
      // A single cell: both parts are needed.
      if (c1 < 0 || r1 < 0) continue;
      c2 = c1, r2 = r1;
    } else if (!ParseRangeEnd(piece.substr(colon + 1), c2, r2)) {
      continue;
    }
    // Whole columns (A:A) and whole rows (1:1) run across the sheet; the walk stops at its cells.
    if ((c1 < 0) != (c2 < 0) || (r1 < 0) != (r2 < 0)) continue;
    TExcelCellRange r;
    r.FirstCol = c1 < 0 ? 0 : std::min(c1, c2);
    r.LastCol = c1 < 0 ? MaxSheetColumns - 1 : std::max(c1, c2);
    r.FirstRow = r1 < 0 ? 0 : std::min(r1, r2);
    r.LastRow = r1 < 0 ? MaxSheetRows - 1 : std::max(r1, r2);
    ranges.push_back(r);
  }
  return ranges;
}

void TXLSXDocument::ReadConditionalFormatting(THtmlParser& P) {
  const std::vector<TExcelCellRange> ranges = ParseRangeList(AttrOf(P, u"sqref"));
  if (P.TagClosed) return;
  std::vector<TCFRule> rules;
  int32_t depth = 1;
  bool inFormula = false;
  String formula;
  while (depth > 0 && P.NextItem()) {
    if (P.Tag.empty()) {
      if (inFormula && (P.TagType == htIdent || P.TagType == htSpace || P.TagType == htString || P.TagType == htCData))
        AppendXMLText(formula, P.Value);
      continue;
    }
    if (P.TagType != htIdent) continue;
    const StringView name = LocalPart(P.Tag);
    if (P.IsCloseTag) {
      --depth;
      if (inFormula && depth == 2) {
        rules.back().Formulas.push_back(formula);
        inFormula = false;
      }
      continue;
    }
    if (depth == 1 && name == u"cfRule") {
      TCFRule r;
      r.Type = AttrOf(P, u"type");
      r.Operator = AttrOf(P, u"operator");
      r.DxfId = rtl::StrToIntDef(AttrOf(P, u"dxfId"), 0);
      rules.push_back(std::move(r));
    } else if (depth == 2 && name == u"formula" && !rules.empty()) {
      if (P.TagClosed) {
        rules.back().Formulas.push_back(String());
      } else {
        inFormula = true;
        formula.clear();
      }
    }
    if (!P.TagClosed) ++depth;
  }
  // The checks wait until the element that follows is not a conditional format: those in a row
  // are made together (ApplyConditionalChecks).
  if (!FCurrentSheet) return;
  for (const TCFRule& rule : rules) {
    if (rule.Type != u"cellIs") continue;
    TConditionalCheck check;
    check.Op = OperatorOf(rule.Operator);
    check.DxfId = rule.DxfId;
    const size_t needed = check.Op == cfBetween || check.Op == cfNotBetween ? 2 : 1;
    if (rule.Formulas.size() < needed) continue;
    if (!ParseConstant(rule.Formulas[0], check.F1)) continue;
    if (needed == 2 && !ParseConstant(rule.Formulas[1], check.F2)) continue;
    for (const TExcelCellRange& range : ranges) {
      check.Range = range;
      FConditionalChecks.push_back(check);
    }
  }
}

void TXLSXDocument::ApplyConditionalChecks() {
  TExcelSheet* sheet = FCurrentSheet;
  if (!sheet || FConditionalChecks.empty()) {
    FConditionalChecks.clear();
    return;
  }
  const int32_t rows = std::min(sheet->RowCount, int32_t(sheet->Rows.size()));
  // One value for all cells, so that lowered texts reuse their room.
  TCFValue v;
  auto visit = [&](const TConditionalCheck& check, int32_t r) {
    std::vector<TExcelCell>& cells = sheet->Rows[size_t(r)].Cells;
    const int32_t lastCol = std::min(check.Range.LastCol, int32_t(cells.size()) - 1);
    for (int32_t c = std::max(check.Range.FirstCol, 0); c <= lastCol; ++c) {
      const TExcelCell& cell = cells[size_t(c)];
      // A number is never compared with text, nor text with a number.
      if ((cell.DataType == edNumber) == check.F1.IsText) continue;
      v.IsText = cell.DataType != edNumber;
      if (!v.IsText) v.Number = cell.Value;
      else if (cell.IsHTML) v.Text = rtl::LowerCase(HTMLtoPlainText(cell.Text));
      else LowerInto(cell.Text, v.Text);
      if (Matches(check.Op, v, check.F1, check.F2)) ApplyDxf(r, c, check.DxfId);
    }
  };
  // A cell that several checks match takes the last one's format: checks apply in their order.
  // A few checks (a rule a column, say) are made row by row, so that each row's cells are read
  // once for all of them; many are made one after the other, each over its own rows only.
  if (FConditionalChecks.size() <= 64) {
    int32_t first = rows, last = -1;
    for (const TConditionalCheck& check : FConditionalChecks) {
      first = std::min(first, std::max(check.Range.FirstRow, 0));
      last = std::max(last, std::min(check.Range.LastRow, rows - 1));
    }
    for (int32_t r = first; r <= last; ++r)
      for (const TConditionalCheck& check : FConditionalChecks)
        if (r >= check.Range.FirstRow && r <= check.Range.LastRow) visit(check, r);
  } else {
    for (const TConditionalCheck& check : FConditionalChecks) {
      const int32_t lastRow = std::min(check.Range.LastRow, rows - 1);
      for (int32_t r = std::max(check.Range.FirstRow, 0); r <= lastRow; ++r) visit(check, r);
    }
  }
  FConditionalChecks.clear();
}

void TXLSXDocument::ApplyDxf(int32_t Row, int32_t Column, int32_t Index) {
  // The declarations of each differential format are made once.
  auto known = FDxfCSS.find(Index);
  if (known == FDxfCSS.end()) {
    THtXMLNode* dxf = ElementChild(ChildByLocalName(FStylesPart.get(), u"dxfs"), Index);
    String css;
    if (dxf) {
      TCSSStyleSet style;
      FillCSS(ChildByLocalName(dxf, u"fill"), style);
      FontCSS(ChildByLocalName(dxf, u"font"), style);
      css = style.AsString();
    }
    known = FDxfCSS.emplace(Index, std::make_pair(dxf != nullptr, std::move(css))).first;
  }
  TExcelCell* cell = known->second.first && FCurrentSheet ? FCurrentSheet->GetCell(Row, Column) : nullptr;
  if (!cell) return;
  const String& css = known->second.second;
  if (!css.empty() || !cell->Style().empty()) cell->Extra().Style = css;
}

}  // namespace qv
