// The HTML to DOCX writer: TDOCXDocument::ImportDocument walks a laid-out HTML document and
// builds the WordprocessingML tree of the document (paragraphs, runs, hyperlinks, lists, tables,
// drawings) with the editing operations of the DOCX nodes. Saving the package is the caller's:
// the written parts stay in the document (main part, relationships, numbering, content types and
// the part catalogue for the pictures).
#pragma once

#include <cstdint>
#include <vector>

#include "formats/word/docx_document.h"
#include "rtl/strings.h"

namespace qv {

// The numbers the writer hands out for the whole document: the next free abstract numbering id
// and numbering id, found once by a scan of the numbering part and then counted on.
struct THtmlImportCounters {
  bool Scanned = false;
  int32_t NextAbstractNum = 0;
  int32_t NextNum = 1;
  std::vector<bool> AbstractUsed, NumUsed;  // the ids the part held before the writer added any
};

// The state of one table being written (one for everything outside tables). Grid columns run
// from 0 to MaxGridColumn; a cell beyond that is written but neither merged nor measured. The
// per-column arrays grow with the columns in use.
class THtmlImportData {
 public:
  static constexpr int32_t MaxGridColumn = 32767;
  // The largest colspan and rowspan taken from an element (larger values are clamped).
  static constexpr int32_t MaxColSpan = 1000;
  static constexpr int32_t MaxRowSpan = 65534;

  std::vector<int32_t> RowsLeft;     // rows a vertical merge from above still covers, per column
  std::vector<int32_t> MergeSpan;    // the merged cell's span, at the merge's first column
  std::vector<float> ColumnWidth;    // CSS pixels, per column
  int32_t Column = 0;                // the current grid column of the row being written
  int32_t MaxColumn = 0;             // the highest grid column any cell used
  int32_t ColIndex = 0;              // col elements seen
  THtmlImportCounters* Counters = nullptr;  // shared by every table of one document; not owned

  int32_t RowsLeftAt(int32_t C) const { return C >= 0 && C < int32_t(RowsLeft.size()) ? RowsLeft[size_t(C)] : 0; }
  int32_t MergeSpanAt(int32_t C) const { return C >= 0 && C < int32_t(MergeSpan.size()) ? MergeSpan[size_t(C)] : 0; }
  float ColumnWidthAt(int32_t C) const { return C >= 0 && C < int32_t(ColumnWidth.size()) ? ColumnWidth[size_t(C)] : 0; }
  // The arrays hold column C (nothing beyond MaxGridColumn).
  bool Reach(int32_t C);
};

// Every character below U+0020 except backspace, tab, line feed and carriage return as a space.
String CleanImportText(const String& Text);
// The run's text as w:t children; carriage returns become breaks (a w:br inside a w:t), and a
// text of one line feed is one such break.
void SetRunText(THtXMLNode* Run, const String& Text);

}  // namespace qv
