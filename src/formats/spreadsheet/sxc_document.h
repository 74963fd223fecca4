// TSXCConverter: an OpenOffice Calc 1.x spreadsheet (.sxc), a zip package whose content.xml holds
// the tables. Every table becomes one part: a heading with the table's name and an HTML table
// with row numbers, its columns as wide as their automatic styles say (120 px otherwise).
//
// Hostile input: repeat and span counts that are no integers count as 1; columns stop at
// MaxSheetColumns and rows at MaxSheetRows; blank repeated rows and cells create no entries, and
// repeated rows with content are copied within a per-table cell budget.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/spreadsheet/excel_sheet.h"
#include "office/converters.h"
#include "office/oo_document.h"

namespace qv {

class TSXCConverter;

// The cells a table's repeated rows and spans may create together.
inline constexpr int64_t MaxSXCCells = 4 * 1024 * 1024;

// One table of the spreadsheet.
class TSXCTable : public TOfficeObject {
 public:
  explicit TSXCTable(TSXCConverter* Owner) : FOwner(Owner) {}

  String Name;
  TExcelCols Columns;
  TExcelRows Rows;

  String AsHTML() override;
  THtOfficeDocument* Document() override;

  // Reads the cells of one table:table-row element into row Index; false when nothing of the
  // row has content (no text, no span).
  bool ReadRow(THtXMLNode* Row, int32_t Index);
  // The cell, created with the rows and columns that are missing (new columns 120 px wide); null
  // beyond MaxSheetRows or MaxSheetColumns.
  TExcelCell* GetCell(int32_t Row, int32_t Column);
  bool ColumnHidden(int32_t Column) const;
  bool IsColumnEmpty(int32_t Column) const;
  bool IsRowEmpty(int32_t Row) const;
  // Copies row From to the Count rows after it, within the cell budget.
  void RepeatRow(int32_t From, int32_t Count);

 private:
  TSXCConverter* FOwner;
  int64_t FCells = 0;
};

class TSXCConverter : public TOODocument {
  QV_OFFICE_DOCUMENT_CLASS(TSXCConverter)
 public:
  std::unique_ptr<THtXMLNode> FContentNode;
  THtXMLNode* FBodyNode = nullptr;
  THtXMLNode* FAutomaticStylesNode = nullptr;
  std::vector<std::unique_ptr<TSXCTable>> FTables;

  // The package holds no pictures: no image converter is needed.
  void LoadFromFile(const String& FileName) override;
  void LoadFromStream(rtl::TStream& Stream) override;
  void LoadDocument() override;
  String AsHTML() override;
  int32_t PartCount() override { return int32_t(FTables.size()); }
  TOfficeObject* Parts(int32_t Index) override;
  bool CanExtractText() const override { return true; }

  // The automatic style named Name; null when there is none.
  THtXMLNode* AutomaticStyle(const String& Name) const;
  void ReadTable(THtXMLNode* Table);
};

class TSXCConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override { return &TSXCConverter::ClassRef; }
};

// A length with its unit (in, cm, mm, pt, pc, px) in pixels at 96 per inch; false for other text.
bool SXCLengthPixels(const String& Text, double& Pixels);

}  // namespace qv
