// TXLSXDocument: an Excel workbook package (.xlsx) as one headed HTML table per sheet. The
// workbook part gives the sheet list, the styles part the cell formats (one CSS class each,
// xlsx_styles.cpp), the shared-strings part the string table with its rich runs; every
// worksheet part is read with the pull reader into a TExcelSheet (xlsx_sheet_reader.cpp).
//
// Workbook text that reaches CSS is checked: sizes are written from numbers, colours from six
// hexadecimal digits or a colour name, font families as escaped CSS strings.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "css/css_style_set.h"
#include "formats/spreadsheet/excel_sheet.h"
#include "office/converters.h"
#include "office/oo_document.h"

namespace qv {

class THtmlParser;

// A block of cells, all 0-based and inclusive.
struct TExcelCellRange {
  int32_t FirstRow = 0;
  int32_t LastRow = 0;
  int32_t FirstCol = 0;
  int32_t LastCol = 0;
};

struct TSharedString {
  String Text;
  bool Rich = false;
};

// A cellIs rule's comparison, its constants (texts lower case) and one of its ranges.
enum TCFOperator : uint8_t { cfEqual, cfGreater, cfLess, cfGreaterOrEqual, cfLessOrEqual, cfNotEqual, cfBetween, cfNotBetween };
struct TCFValue {
  bool IsText = false;
  double Number = 0;
  String Text;  // lower case
};
struct TConditionalCheck {
  TCFOperator Op = cfEqual;
  TCFValue F1, F2;
  int32_t DxfId = 0;
  TExcelCellRange Range;
};

class TXLSXDocument;
// A reader of one binary part's bytes; the workbook and styles readers answer the node tree they
// built, the sheet reader fills the current sheet.
using TBiff12Proc = std::unique_ptr<THtXMLNode> (TXLSXDocument::*)(const TBytes& Part);

class TXLSXDocument : public TOODocument {
  QV_OFFICE_DOCUMENT_CLASS(TXLSXDocument)
 public:
  TXLSXDocument();
  ~TXLSXDocument() override;

  THtXMLNode* FSheetsNode = nullptr;
  THtXMLNode* FNumFmtsNode = nullptr;
  THtXMLNode* FCellXfsNode = nullptr;
  THtXMLNode* FCellStyleXfsNode = nullptr;
  THtXMLNode* FFillsNode = nullptr;
  THtXMLNode* FFontsNode = nullptr;
  THtXMLNode* FBordersNode = nullptr;
  std::vector<uint32_t> FCustomPalette;
  std::vector<TSharedString> FSharedStrings;
  bool FBinary = false;
  bool FDrawings = true;
  // The workbook counts its days from 1904-01-01.
  bool FDate1904 = false;
  std::vector<std::unique_ptr<TExcelSheet>> FParts;
  TExcelSheet* FCurrentSheet = nullptr;

  // Pictures reach the sheets as data URLs or names, so loading needs no image converter.
  void LoadFromFile(const String& FileName) override;
  void LoadFromStream(rtl::TStream& Stream) override;
  void LoadDocument() override;
  int32_t PartCount() override { return int32_t(FParts.size()); }
  TOfficeObject* Parts(int32_t Index) override;
  bool CanExtractText() const override { return true; }
  String AsHTML() override;
  String AsText(const THtTextCallback& Callback) override;
  String GetCSS() override;
  // The style block and the sheets, written into one string of their joint length.
  String GetHTML() override;

  String ThemeColor(int32_t Index);
  String IndexedColor(int32_t Index);
  // The text of one string item (plain, or markup when Rich becomes true), read from the start
  // tag the parser stands on to its end.
  String ReadRichText(THtmlParser& Parser, bool& Rich);
  TExcelCell* GetCell(int32_t Row, int32_t Column);
  void ReadSheet(const String& PartName);
  String FormatNumber(const String& Value, int32_t NumFmtId);

  // ---- Conditional formats (xlsx_conditional.cpp) ----
  // The rules of the conditionalFormatting element the parser stands on, read to its end; their
  // checks wait for ApplyConditionalChecks.
  void ReadConditionalFormatting(THtmlParser& Parser);
  // Applies the waiting checks to the current sheet's cells, in the order they were read.
  void ApplyConditionalChecks();
  // The differential format Index as the cell's inline style; nothing when there is no such one.
  void ApplyDxf(int32_t Row, int32_t Column, int32_t Index);

  // ---- Binary parts (xlsb_reader.cpp) ----
  // The handler's result for the package entry PartName; a node of "<dummy/>" when there is none.
  std::unique_ptr<THtXMLNode> ReadBinaryPart(const String& PartName, TBiff12Proc Handler);
  std::unique_ptr<THtXMLNode> ReadBinaryWorkbook(const TBytes& Part);
  std::unique_ptr<THtXMLNode> ReadBinaryStyles(const TBytes& Part);
  std::unique_ptr<THtXMLNode> ReadBinarySheet(const TBytes& Part);
  void ReadBinarySharedStrings();

  // ---- Drawings (xlsx_drawing.cpp) ----
  // The drawing part that the sheet part's relation RelationId names, read into the current sheet.
  void ReadSheetDrawing(const String& SheetPart, const String& RelationId);
  void ReadDrawing(THtXMLNode* Drawing, const String& DrawingFileName);
  void ReadGroupShape(THtXMLNode* Group, int32_t AnchorRow, int32_t AnchorCol, int32_t RowOffset, int32_t ColOffset,
                      int32_t ChildOffsetX, int32_t ChildOffsetY, int32_t Depth, TOORelations* DrawingRelations);
  // A picture's img source: a data URL of the package entry, or the picture URL prefix and its
  // name (attribute-escaped); empty when the relation names no entry of the package.
  String DrawingPictureSource(TOORelations* Relations, const String& Id);

  // ---- Styles ----
  void CellFormatCSS(int32_t Index, TCSSStyleSet& Style);
  int32_t CellNumFmtId(int32_t Index);
  bool IsDateFormat(int32_t NumFmtId);
  void BorderCSS(const String& Index, TCSSStyleSet& Style);
  void FontIdCSS(const String& Index, TCSSStyleSet& Style);
  void FillIdCSS(const String& Index, TCSSStyleSet& Style);
  void FontCSS(THtXMLNode* Font, TCSSStyleSet& Style);
  void FillCSS(THtXMLNode* Fill, TCSSStyleSet& Style);
  void AlignmentCSS(THtXMLNode* Alignment, TCSSStyleSet& Style);

 private:
  void ReadSharedStrings();
  void ReadRow(THtmlParser& Parser, int32_t& RowIndex, int32_t& Largest);
  void ReadCells(THtmlParser& Parser, int32_t& RowIndex, int32_t& Largest, int32_t& Column);
  // Stores what a cell element held: its style index (when HasStyle), the kind its type attribute
  // names (Typed: the attribute is there and not empty), its value text (Value, taken) and
  // whether that is markup.
  void StoreCell(TExcelCell* Cell, int32_t Column, bool HasStyle, int32_t Style, TExcelDataType Type, bool Typed,
                 String& Value, bool Rich, bool HasValue);
  // Reads the rows of sheet data straight from the text under the parser's cursor for as long as
  // they have the plain shape (rows of cells with values or one-run inline strings); stops with
  // the cursor on the first tag it leaves to the parser. True when the rows reached the element
  // limit (the rest of the data is then passed over by the caller).
  bool ReadPlainRows(THtmlParser& Parser, int32_t& RowIndex, int32_t& Largest, bool& Any);
  // Where the plain reader stands in the sheet data: the row and the largest row reached,
  // whether any row was read, whether the element limit was reached, and, when it stopped inside
  // a row (MidRow), that row's first index and the column of its last cell.
  struct TPlainRowsState {
    int32_t RowIndex = -1;
    int32_t Largest = 0;
    bool Any = false;
    bool Limit = false;
    bool MidRow = false;
    int32_t Column = -1;
    int32_t FirstRow = 0;
  };
  // The plain reader over decoded text (Char) or the part's UTF-8 bytes (char): reads rows from
  // At for as long as they have the plain shape and answers where it stopped.
  template <class C>
  const C* ReadPlainRowsIn(const C* At, const C* End, TPlainRowsState& State);
  void FinishPlainRow(THtmlParser& Parser, TPlainRowsState& State);
  // The items of a worksheet part from the parser's position on: sheet data, columns, merged
  // ranges and the rest. SpansReset tells whether the merged ranges have cleared the spans.
  void ReadSheetItems(THtmlParser& Parser, const String& PartName, bool& SpansReset);
  // The sheet data element's rows from the parser's position (after its start tag) to its end.
  void ReadSheetData(THtmlParser& Parser, TPlainRowsState& State);
  // Sets the row count the data reached.
  void EndSheetData(const TPlainRowsState& State);
  void ReadCustomPalette(THtXMLNode* IndexedColors);
  // The colour of a colour element: rgb, theme (with tint) or indexed; Default when it has none.
  String ColorCSS(THtXMLNode* Color, const String& Default);
  // The element children of a node, by position; cached per node.
  THtXMLNode* ElementChild(THtXMLNode* Node, int32_t Index);
  String NumFmtCode(int32_t NumFmtId);
  // One shape drawn into the cell's AnchorHTML; PictureRelations set for a picture of a group.
  void DrawShape(THtXMLNode* Node, TExcelCell* Cell, TOORelations* PictureRelations, bool AnchorRelative, float X,
                 float Y);
  // How many columns (rows) from Column (Row) a box reaching Right (Bottom) pixels covers.
  int32_t AnchorColumns(int32_t Column, int64_t Right);
  int32_t AnchorRows(int32_t Row, int64_t Bottom);
  std::vector<THtXMLNode*> FChildCacheOwner;
  std::vector<std::vector<THtXMLNode*>> FChildCache;
  // CellNumFmtId by cell format, -1 while not yet asked.
  std::vector<int32_t> FCellNumFmtIds;
  std::vector<int32_t> FNumFmtIds;
  std::vector<String> FNumFmtCodes;
  bool FNumFmtsIndexed = false;
  // Texts already formatted, by format (its id and the date system) and value text: columns of
  // dates and repeated values format once. At most MaxFormatMemo entries are kept.
  static constexpr size_t MaxFormatMemo = 65536;
  TNumberTextMemo FFormatMemo{MaxFormatMemo};
  // ApplyDxf's declarations by differential format: whether the format exists, and its CSS.
  std::unordered_map<int32_t, std::pair<bool, String>> FDxfCSS;
  // The checks of the conditional formats read since the last element of another kind.
  std::vector<TConditionalCheck> FConditionalChecks;
};

class TXLSXConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override;
};

// The 0-based column and row of a cell reference ("B2" gives 1, 1); both -1 when the text is no
// reference or lies beyond the sheet's columns (XFD) and rows.
void ParseCellRef(StringView Text, int32_t& Column, int32_t& Row);
// The same over the characters of any view (the sheet reader's UTF-8 bytes).
template <class C>
void ParseCellRefIn(std::basic_string_view<C> Text, int32_t& Column, int32_t& Row) {
  Column = Row = -1;
  size_t i = 0;
  int64_t col = 0;
  while (i < Text.size() && Text[i] >= C('A') && Text[i] <= C('Z')) {
    col = col * 26 + (Text[i] - C('A') + 1);
    if (col > MaxSheetColumns) return;
    ++i;
  }
  if (i == 0 || i == Text.size()) return;
  int64_t row = 0;
  for (size_t k = i; k < Text.size(); ++k) {
    if (Text[k] < C('0') || Text[k] > C('9')) return;
    row = row * 10 + (Text[k] - C('0'));
    if (row > MaxSheetRows) return;
  }
  if (row < 1) return;
  Column = int32_t(col - 1);
  Row = int32_t(row - 1);
}
// The child of Node whose tag's local name (without prefix) is Name; null when none.
THtXMLNode* ChildByLocalName(const THtXMLNode* Node, StringView Name);
// Appends XML character data with its line ends as XML reads them: "\r\n" and a lone "\r" as "\n".
void AppendXMLText(String& Out, const String& Text);
// A blank-separated list of cell references and ranges ("A1 B2:C3"), in text order. Whole columns
// ("A:A") and whole rows ("1:1") span the sheet's rows or columns; pieces that are no reference are
// left out.
std::vector<TExcelCellRange> ParseRangeList(const String& Text);
// A font family as a CSS string: quoted, with quotes, backslashes, "<" and line breaks escaped.
String CSSFontFamily(const String& Family);
// A numeric attribute as CSS number text; empty when it is not a finite number.
String CSSNumber(const String& Value);
// "#" and the last six characters of an ARGB attribute when they are hexadecimal; empty else.
String RGBColorCSS(const String& ARGB);

}  // namespace qv
