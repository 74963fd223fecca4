/*
 * Loads the rows of a chart, reads their fields as text or number, and filters, sorts or folds
 * them in place. LoadRows comes first: it sets Chart.Rows, on which the rest works, and
 * RowsPresent, by which ReadSeriesFields chooses the case of field names. Each reordering of rows
 * copies the row pointers out, works out an order beside them and has ArrangeRows apply it to the
 * child list, freeing the rows left out. Row expressions see their row through fScriptVarsNode.
 * Loading, sorting and folding raise RowsVersion, which marks results derived from the earlier
 * rows as stale.
 */
#include "office/charts/chart_rows.h"

#include <algorithm>
#include <numeric>

#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "markup/node_list.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

bool IsExpression(const String& Field) { return !Field.empty() && Field[0] == u'='; }

// The number a row expression gives: a text read leniently, any other value converted.
double ResultFloat(const rtl::Variant& V) {
  if (auto* s = std::get_if<String>(&V)) return FastStrToFloat(*s);
  return ScriptToFloat(V);
}

// A filter result that removes its row: False, or what compares equal to it (0, "false", "0").
bool IsFalse(const rtl::Variant& V) {
  if (auto* b = std::get_if<bool>(&V)) return !*b;
  if (auto* i = std::get_if<int64_t>(&V)) return *i == 0;
  if (auto* d = std::get_if<double>(&V)) return *d == 0;
  // Only the word is matched in any case: "FALSE" removes the row, while "0.0" and an empty text
  // keep it.
  if (auto* s = std::get_if<String>(&V)) return rtl::AsciiLowerCase(*s) == u"false" || *s == u"0";
  return false;
}

// The result is a snapshot of pointers that stay good while rows are exchanged, but not once
// ArrangeRows has deleted them. Null Rows give an empty list.
std::vector<THtNode*> RowNodes(THtXMLNode* Rows) {
  std::vector<THtNode*> rows;
  if (!Rows) return rows;
  rows.reserve(size_t(Rows->GetCount()));
  for (int32_t i = 0, n = Rows->GetCount(); i < n; ++i) rows.push_back(Rows->THtNode::GetNode(i));
  return rows;
}

String UpperAscii(const String& S) { return rtl::AsciiUpperCase(S); }

}  // namespace

THtXMLNode* ChartRow(THtChartProcessor& Chart, int32_t Index) {
  if (!Chart.Rows) throw EHtXML(rtl::Format(SXMLNodeIndex, {int64_t(Index)}));
  return Chart.Rows->GetNode(Index);
}

int32_t ChartRowCount(const THtChartProcessor& Chart) { return Chart.Rows ? Chart.Rows->GetCount() : 0; }

String RowFieldValue(THtChartProcessor& Chart, THtXMLNode* Row, const String& Field) {
  if (IsExpression(Field)) {
    TScriptExpression& e = Chart.Expression(Field.substr(1));
    // The pointer still names this row after the return, so it must be cleared or set anew before
    // the row is freed.
    Chart.fScriptVarsNode = Row;
    return ScriptToStr(e.Evaluate());
  }
  return Row->GetAttribute(Field);
}

double RowFieldFloat(THtChartProcessor& Chart, THtXMLNode* Row, const String& Field) {
  if (IsExpression(Field)) {
    TScriptExpression& e = Chart.Expression(Field.substr(1));
    Chart.fScriptVarsNode = Row;
    return ResultFloat(e.Evaluate());
  }
  // Read in place: a value is not copied only to be read as a number.
  int32_t k;
  if (THtAttributes* a = Row->Attributes(); a && a->Find(Field, k)) return FastStrToFloat(a->GetValue(k));
  // A missing field reads as an empty text would.
  return FastStrToFloat(StringView());
}

size_t RowAttributeLength(THtXMLNode* Row, const String& Field) {
  int32_t k;
  THtAttributes* a = Row->Attributes();
  return a && a->Find(Field, k) ? a->GetValue(k).size() : 0;
}

String GetFieldValue(THtChartProcessor& Chart, int32_t RowIndex, const String& Field) {
  return RowFieldValue(Chart, ChartRow(Chart, RowIndex), Field);
}

double GetFieldFloat(THtChartProcessor& Chart, int32_t RowIndex, const String& Field) {
  return RowFieldFloat(Chart, ChartRow(Chart, RowIndex), Field);
}

void ReadSeriesFields(THtChartProcessor& Chart, THtXMLNode* Series) {
  Chart.xfield = Series->GetAttribute(u"x");
  Chart.yfield = Series->GetAttribute(u"y");
  Chart.zfield = Series->GetAttribute(u"z");
  Chart.efield = Series->GetAttribute(u"error");
  Chart.stackfield = Series->GetAttribute(u"stack");
  Chart.hintfield = Series->GetAttribute(u"hint");
  Chart.FValueMarkFormat = Series->GetAttribute(u"valueformat");
  // Resolved after FValueMarkFormat is set, since an empty format falls back to the chart's
  // default.
  Chart.ValueFormat = Chart.ValueMarkFormat();
  // Rows of a data source name their fields in upper case (no adapter here keeps their case).
  if (!Chart.RowsPresent) {
    // Expressions keep their case, as RowVariable tries the upper-case and the lower-case name
    // itself.
    for (String* f : {&Chart.xfield, &Chart.yfield, &Chart.stackfield, &Chart.hintfield, &Chart.zfield})
      if (!IsExpression(*f)) *f = UpperAscii(*f);
  }
}

// Step i swaps the wanted row into place i; what then lies past the length of Order is deleted
// from the back. For rows A B C D and Order C A the list becomes C B A D, then C A B D, and D and
// B are freed. Order must name a row at most once, or a place already settled is disturbed.
void ArrangeRows(THtXMLNode* Rows, const std::vector<THtNode*>& Order) {
  THtNodeList* list = Rows ? Rows->ChildNodeList() : nullptr;
  if (!list) return;
  std::vector<THtNode*> cur = RowNodes(Rows);
  std::unordered_map<const THtNode*, int32_t> where;
  where.reserve(cur.size());
  // This map gives each row's current place and follows every exchange, so no step has to search
  // the list.
  for (size_t i = 0; i < cur.size(); ++i) where[cur[i]] = int32_t(i);
  for (size_t i = 0; i < Order.size(); ++i) {
    auto it = where.find(Order[i]);
    if (it == where.end()) continue;  // not a row of this list
    int32_t j = it->second;
    if (size_t(j) != i) {
      // The list, cur and where must change together: the row pushed out of place i is now at j.
      list->Exchange(int32_t(i), j);
      where[cur[i]] = j;
      std::swap(cur[i], cur[size_t(j)]);
      where[Order[i]] = int32_t(i);
    }
  }
  while (list->Count() > int32_t(Order.size())) list->Delete(list->Count() - 1);
}

void LoadRows(THtChartProcessor& Chart) {
  ++Chart.RowsVersion;
  Chart.Rows = nullptr;
  Chart.RowsPresent = false;
  THtXMLNode* chart = Chart.Packet.get();
  if (!chart) return;
  // "rowdata" wins over "sql"; when both are present, the "sql" element still supplies the filter
  // further down.
  Chart.Rows = chart->NodebyName(u"rowdata");
  if (Chart.Rows) {
    Chart.RowsPresent = true;
    // Rows are elements; total rows ("total", "totals", ...) are not drawn.
    std::vector<THtNode*> keep;
    bool changed = false;
    for (THtNode* r : RowNodes(Chart.Rows)) {
      // The test takes the beginning of the class, so "total-row" matches and "subtotal" does not.
      if (r->Tag().empty() || r->GetAttribute(u"class").starts_with(u"total")) changed = true;
      else keep.push_back(r);
    }
    if (changed) ArrangeRows(Chart.Rows, keep);
  } else if (THtXMLNode* sql = chart->NodebyName(u"sql")) {
    if (!IsReportDocument(Chart.Document)) {
      // The parsed node is handed over to the chart node, and Rows merely points at it.
      // RowsPresent stays false, which makes ReadSeriesFields upper-case plain field names.
      auto rows = std::make_unique<THtXMLNode>(sql->GetAttribute(u"rows"));
      LowerChartTags(rows.get());
      Chart.Rows = chart->AddNode(rows.release());
      return;
    }
    // A report's query needs its data adapter; converted documents never have one.
    throw EHtReportException(SNoSQLAdapter);
  }
  if (!Chart.Rows) return;
  THtXMLNode* sql = chart->NodebyName(u"sql");
  String filter = sql ? sql->GetAttribute(u"filter") : String();
  if (filter.empty()) return;
  TScriptExpression e(filter);
  e.OnGetVariable = [&Chart](const String& Name, rtl::Variant& Value) { return Chart.RowVariable(Name, Value); };
  // The names of the report's objects are taken before the row's fields; objects carry no value
  // in expressions here.
  for (const char16_t* name : {u"datapacket", u"rowdata", u"report", u"context"}) e.SetVar(name, rtl::Variant());
  std::vector<THtNode*> rows = RowNodes(Chart.Rows), keep;
  keep.reserve(rows.size());
  bool changed = false;
  // Rows are tested from last to first, so keep comes out backwards and is reversed before use:
  // rows 1 2 3 with 2 removed give 3 1, then 1 3.
  for (size_t i = rows.size(); i-- > 0;) {
    Chart.fScriptVarsNode = static_cast<THtXMLNode*>(rows[i]);
    if (IsFalse(e.Evaluate())) changed = true;
    else keep.push_back(rows[i]);
  }
  Chart.fScriptVarsNode = nullptr;
  std::reverse(keep.begin(), keep.end());
  if (changed) ArrangeRows(Chart.Rows, keep);
}

void SortRows(THtChartProcessor& Chart, const String& Expression) {
  ++Chart.RowsVersion;
  TScriptExpression e(Expression);
  e.OnGetVariable = [&Chart](const String& Name, rtl::Variant& Value) { return Chart.RowVariable(Name, Value); };
  std::vector<THtNode*> rows = RowNodes(Chart.Rows);
  if (rows.size() < 2) return;
  // Each row's key is evaluated once; the sort is stable.
  std::vector<rtl::Variant> keys;
  keys.reserve(rows.size());
  for (THtNode* r : rows) {
    Chart.fScriptVarsNode = static_cast<THtXMLNode*>(r);
    rtl::Variant v = e.Evaluate();
    // Texts become numbers so that "9" sorts before "10", which a comparison of texts would turn
    // round.
    if (auto* s = std::get_if<String>(&v)) v = FastStrToFloat(*s);
    keys.push_back(std::move(v));
  }
  Chart.fScriptVarsNode = nullptr;
  // Indexes are sorted rather than rows, because keys and rows are matched by position.
  std::vector<size_t> idx(rows.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return ScriptCompare(keys[a], keys[b]) < 0; });
  std::vector<THtNode*> order;
  order.reserve(rows.size());
  for (size_t i : idx) order.push_back(rows[i]);
  ArrangeRows(Chart.Rows, order);
}

namespace {

// Entry k of the result is the old position of the item that goes to place k. The variable "value"
// is left holding the last item.
std::vector<size_t> ExpressionOrder(const std::vector<const String*>& Items, TScriptExpression& Expression) {
  std::vector<int64_t> keys;
  keys.reserve(Items.size());
  for (const String* s : Items) {
    Expression.SetVar(u"value", *s);
    keys.push_back(ScriptToInt(Expression.Evaluate()));
  }
  std::vector<size_t> idx(Items.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  return idx;
}

}  // namespace

void SortByExpression(THtChartProcessor& Chart, std::vector<String>& List, TScriptExpression& Expression) {
  if (List.size() < 2) return;
  std::vector<const String*> items;
  // The pointers lead into List, so its strings may be moved out only once the order is known.
  for (const String& s : List) items.push_back(&s);
  std::vector<size_t> idx = ExpressionOrder(items, Expression);
  std::vector<String> out;
  out.reserve(List.size());
  for (size_t i : idx) out.push_back(std::move(List[i]));
  List = std::move(out);
}

void SortByExpression(THtChartProcessor& Chart, TXList& List, TScriptExpression& Expression) {
  if (List.size() < 2) return;
  std::vector<const String*> items;
  // Names alone decide the order; each Sum travels with its name.
  for (const TXListValue& v : List) items.push_back(&v.Name);
  std::vector<size_t> idx = ExpressionOrder(items, Expression);
  TXList out;
  out.reserve(List.size());
  for (size_t i : idx) out.push_back(std::move(List[i]));
  List = std::move(out);
}

// With y values 5 1 4 2 3 and MaxCount 2, the rows of 1 and 2 stay, the row of 3 becomes "...(3)"
// with the sum 12, and the rows of 4 and 5 are freed.
void FoldRows(THtChartProcessor& Chart, String& XField, String& YField, int32_t MaxCount) {
  ++Chart.RowsVersion;
  const int32_t count = ChartRowCount(Chart);
  if (MaxCount >= count) return;
  // Together with the check above this leaves MaxCount from 0 to count - 1, so idx[MaxCount]
  // exists below; 0 folds all rows into one.
  if (MaxCount < 0) throw EHtXML(rtl::Format(SXMLNodeIndex, {int64_t(MaxCount)}));
  std::vector<THtNode*> rows = RowNodes(Chart.Rows);
  // The sum has to be stored in an attribute, which an expression does not have. Its results are
  // therefore written to "_y_" on each row, and YField is changed so that the caller reads them
  // from there.
  if (IsExpression(YField)) {
    TScriptExpression e(YField.substr(1));
    e.OnGetVariable = [&Chart](const String& Name, rtl::Variant& Value) { return Chart.RowVariable(Name, Value); };
    for (THtNode* r : rows) {
      Chart.fScriptVarsNode = static_cast<THtXMLNode*>(r);
      r->SetAttribute(u"_y_", rtl::FloatToStr(ResultFloat(e.Evaluate())));
    }
    Chart.fScriptVarsNode = nullptr;
    YField = u"_y_";
  }
  std::vector<double> keys;
  keys.reserve(rows.size());
  for (THtNode* r : rows) keys.push_back(FastStrToFloat(r->GetAttribute(YField)));
  std::vector<size_t> idx(rows.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  double sum = 0;
  for (size_t k = size_t(MaxCount); k < idx.size(); ++k) sum += keys[idx[k]];
  std::vector<THtNode*> order;
  order.reserve(size_t(MaxCount) + 1);
  for (size_t k = 0; k <= size_t(MaxCount); ++k) order.push_back(rows[idx[k]]);
  // The first row past the kept ones is reused for the fold, so its fields other than x and y
  // remain its own.
  THtNode* folded = order.back();
  String s = rtl::FloatToStr(sum);
  // A decimal comma from FloatToStr becomes a point in the stored sum.
  std::replace(s.begin(), s.end(), u',', u'.');
  folded->SetAttribute(YField, s);
  folded->SetAttribute(XField, u"...(" + rtl::IntToStr(count - MaxCount) + u")");
  ArrangeRows(Chart.Rows, order);
}

}  // namespace qv
