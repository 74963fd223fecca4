// TExcelSheet: the sheet model that every spreadsheet reader fills (rows of cells with their
// texts, value kinds and format indexes, columns with widths and hidden flags, merged ranges,
// boxes anchored at cells) and that turns into one HTML table of class "sheettable" or into
// the sheet's visible text.
//
// Hostile input: a sheet holds at most MaxSheetRows rows and MaxSheetColumns columns; GetCell
// answers null beyond them, and the readers drop such cells.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/spreadsheet/number_formats.h"
#include "foundation/fast_string.h"
#include "office/office_document.h"
#include "rtl/strings.h"

namespace qv {

inline constexpr int32_t MaxSheetRows = 1048576;
inline constexpr int32_t MaxSheetColumns = 16384;
// The cells the merged ranges of one sheet may mark, and of those create, together.
inline constexpr int64_t MaxMergeWork = 16 * 1024 * 1024;
inline constexpr int64_t MaxMergeCells = 1024 * 1024;
// A sheet's HTML ends after the row that takes it past this many characters (the rest of the
// rows are left out): a few cells far apart would otherwise pad out billions of empty cells.
inline constexpr size_t MaxSheetHTMLChars = size_t(64) * 1024 * 1024;

struct TExcelColumnRange {
  int32_t First = 0;
  int32_t Last = 0;
  int32_t XF = 0;
  float Width = 0;
  bool Hidden = false;
};

struct TExcelCol {
  float Width = 0;  // pixels; 0 = no width given
  uint8_t Hidden = 0;
  int32_t XF = 0;
};

// What few cells carry: the boxes anchored at the cell and the inline style a rule gave it.
struct TExcelCellExtra {
  String AnchorHTML;
  String Style;
  uint16_t AnchorCols = 0;
  uint16_t AnchorRows = 0;
};

// A sheet holds a record of this kind for every cell up to the last one of its row, so it is
// kept small: what few cells carry lives in an extra record made when first written, and the
// number format code is a view of the code the reader keeps for the document (it lives as
// long as the document that made the cell). The fields are ordered so that the record packs
// without padding.
struct TExcelCell {
  String Text;  // plain text, or markup when IsHTML
  StringView Format;  // the number format code that made Text
  double Value = 0;
  int32_t RowSpan = 0;
  int16_t XF = -1;
  uint16_t ColSpan = 0;
  TExcelDataType DataType = edString;
  bool IsHTML = false;
  uint8_t Merged = 0;

  TExcelCell() = default;
  TExcelCell(const TExcelCell& O) { *this = O; }
  TExcelCell(TExcelCell&&) noexcept = default;
  TExcelCell& operator=(const TExcelCell& O);
  TExcelCell& operator=(TExcelCell&&) noexcept = default;

  const String& AnchorHTML() const { return FExtra ? FExtra->AnchorHTML : NoText(); }
  const String& Style() const { return FExtra ? FExtra->Style : NoText(); }
  uint16_t AnchorCols() const { return FExtra ? FExtra->AnchorCols : 0; }
  uint16_t AnchorRows() const { return FExtra ? FExtra->AnchorRows : 0; }
  bool HasAnchors() const { return FExtra && !FExtra->AnchorHTML.empty(); }
  bool HasStyle() const { return FExtra && !FExtra->Style.empty(); }
  // The extra record, made when the cell has none.
  TExcelCellExtra& Extra();

 private:
  static const String& NoText() { return NoCellText; }
  static const String NoCellText;
  std::unique_ptr<TExcelCellExtra> FExtra;
};

struct TExcelRow {
  uint16_t Height = 0;  // twips; 0 = default height
  uint16_t StyleWord = 0;
  std::vector<TExcelCell> Cells;

  int32_t GetHeight() const;
  void SetHeight(int32_t Pixels);
  int32_t XFIndex() const { return StyleWord & 0xFFF; }
};

using TExcelCols = std::vector<TExcelCol>;
using TExcelRows = std::vector<TExcelRow>;

class TExcelSheet : public TOfficeObject {
 public:
  explicit TExcelSheet(THtOfficeDocument* Owner) : FDocument(Owner) {}

  THtOfficeDocument* FDocument;
  int32_t RowCount = 0;
  std::vector<TExcelColumnRange> ColumnRanges;
  int32_t MaxCol = 0;
  int32_t Index = 0;
  int32_t DefaultColWidth = 0;
  int32_t DefaultRowHeight = 0;
  TExcelCols Cols;
  TExcelRows Rows;
  bool ShowHeaders = false;
  String Name;
  String PageSize;

  String AsHTML() override;
  // Appends what AsHTML gives to Out (the output bound counts from where it starts).
  void AppendHTML(String& Out);
  String AsText(const THtTextCallback& Callback) override;
  THtOfficeDocument* Document() override { return FDocument; }

  // The cell, created with what is missing; null beyond MaxSheetRows or MaxSheetColumns and for
  // negative positions.
  TExcelCell* GetCell(int32_t Row, int32_t Column);
  // Raises RowCount, growing Rows to Count + 64 entries when shorter (Count is clamped to
  // MaxSheetRows).
  void SetRowCount(int32_t Count);
  // Grows Cols to Count entries (at most MaxSheetColumns) of DefaultColWidth.
  void GrowCols(int32_t Count);
  void ApplyColumnRanges();
  bool IsColumnHidden(int32_t Column) const;
  float ColumnsWidth(int32_t From, int32_t To) const;
  bool IsColumnEmpty(int32_t Column) const;
  bool IsRowEmpty(int32_t Row) const;

  // The sheet-model records of the binary workbook reader: COLINFO, MERGEDCELLS and SETUP
  // record data.
  void ReadColInfo(const uint8_t* Data, size_t Size, int32_t DocumentDefaultColWidth);
  void ReadMergedCells(const uint8_t* Data, size_t Size);
  void ReadSetup(const uint8_t* Data, size_t Size);
  // Marks a merged range: its first cell gets the spans, every other cell of it within the sheet
  // (rows below RowCount; a range wider than 1024 columns only up to the sheet's columns) is
  // merged away, created first with CreateCells. False when the first cell is not in the sheet.
  bool MergeRange(int32_t FirstRow, int32_t FirstCol, int32_t LastRow, int32_t LastCol, bool CreateCells);

 private:
  int64_t FMergeWork = 0;
  int64_t FMergeCells = 0;
  int64_t FMergeMade = 0;
  int32_t LastColumn() const;
  void AnchorText(const TExcelRow& Row, int32_t C, int32_t LastCol, String& Out) const;
  void AnchorBoxes(int32_t R, const TExcelRow& Row, int32_t C, int32_t LastCol, String& Out) const;
};

// The last path component of a part name.
String StripPath(const String& Text);
// The text of a markup fragment, as the HTML parser reads it.
String HTMLtoPlainText(const String& HTML);
// The CSS page size of a paper size code 1 to 36; empty for other codes.
String PaperSizeName(int32_t Code);

}  // namespace qv
