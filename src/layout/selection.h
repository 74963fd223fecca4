// TDocSelection: the selection of one document. Two ends, each an element and a character
// position (1-based character indexes of text elements, the end exclusive; 0 before or 1 after
// any other element), and a cell mode in which whole table cells are selected. The painter asks
// it what to highlight, copying asks for the selected range, word and paragraph selection and
// pointer handling set its ends; it saves and restores itself as document-wide positions across
// a relayout, and replaces selected text inside one element.
#pragma once

#include <cstdint>

#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace qv {

class TElement;
class THtDocument;

class TDocSelection {
 public:
  explicit TDocSelection(THtDocument* ADocument) : FDocument(ADocument) {}
  TDocSelection(const TDocSelection&) = delete;
  TDocSelection& operator=(const TDocSelection&) = delete;

  // Positions stored by SaveSelection; -1 when the selection was empty.
  int32_t FSavedStart = -1, FSavedEnd = -1;
  bool FSavedCellMode = false;
  THtDocument* FDocument;  // not owned
  int32_t StartPos = 0, EndPos = 0;
  bool CellMode = false;
  // In cell mode: both end cells belong to one table.
  bool SingleTable = false;
  // The touch selection markers, set by the painter.
  rtl::TPointF LeftPoint, RightPoint;

  // The ends; the setters decide cell mode.
  TElement* StartElement() const { return FStartElement; }
  TElement* EndElement() const { return FEndElement; }
  void SetStartElement(TElement* Value);
  void SetEndElement(TElement* Value);

  bool Empty() const;
  bool Inverted() const;
  void Invert();
  void Clear();
  // The ends in document order.
  TElement* RealStartElement() const;
  TElement* RealEndElement() const;
  int32_t RealStartPos() const;
  int32_t RealEndPos() const;

  bool InSelection(TElement* E) const;
  bool PartiallyInSelection(TElement* E) const;
  bool FullSelected(TElement* E) const;

  // Cell table mode only (else 0 or null).
  int32_t SelectedRows() const;
  int32_t SelectedCols() const;
  TElement* SelectedTable() const;
  TElement* TopCell() const;
  TElement* FirstCell() const;
  TElement* LastCell() const;
  bool IsTopSelectedCell(TElement* E) const;
  TElement* TopElement() const;
  TElement* LastSelected() const;

  void ShrinktoText();
  void SelectAll();
  bool AllSelected() const;

  // Document-wide positions of the ends (line positions plus visible characters).
  int32_t AbsoluteStart() const;
  int32_t AbsoluteEnd() const;
  void SetAbsoluteStart(int32_t Value);
  void SetAbsoluteEnd(int32_t Value);
  void SaveSelection();
  void RestoreSelection();

  // A touch marker within reach of (x, y); Left tells which.
  bool AtPoint(int32_t X, int32_t Y, bool& Left) const;
  int32_t SelectedFontCount() const;
  int32_t VisibleLength() const;

  String Text() const;
  // Replaces the selected characters when both ends lie in one element.
  void SetText(const String& Value);

  // Ends in two table cells become a cell selection; run by the end setters and ShrinktoText.
  void NormalizeCellSelection();
  // An element that is freed is no end any more.
  void ElementFreed(const TElement* E);

 private:
  TElement* FStartElement = nullptr;
  TElement* FEndElement = nullptr;
};

}  // namespace qv
