// The binary parts of an .xlsb workbook: the workbook and styles records become the node trees
// the XML parts would give, so the XML workbook's code reads them unchanged; shared strings go
// into the string table and worksheet records straight into the sheet model.
#include <algorithm>
#include <cmath>

#include "formats/spreadsheet/number_formats.h"
#include "formats/spreadsheet/xlsb_records.h"
#include "formats/spreadsheet/xlsx_document.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Record types.
enum : uint32_t {
  rtRowHdr = 0,
  rtCellBlank = 1,
  rtCellRk = 2,
  rtCellError = 3,
  rtCellBool = 4,
  rtCellReal = 5,
  rtCellSt = 6,
  rtCellIsst = 7,
  rtFmlaString = 8,
  rtFmlaNum = 9,
  rtFmlaBool = 10,
  rtFmlaError = 11,
  rtSSTItem = 19,
  rtFont = 43,
  rtFmt = 44,
  rtFill = 45,
  rtBorder = 46,
  rtXF = 47,
  rtColInfo = 60,
  rtCellRString = 62,
  rtWsDim = 148,
  rtWbProp = 153,
  rtBundleSh = 156,
  rtMergeCell = 176,
  rtWsFmtInfo = 485,
  rtBeginCellXFs = 617,
  rtBeginCellStyleXFs = 626,
};

// Calls Handle for every record of the part; the loop ends at the part's end or at a record
// that claims more bytes than the part has left.
template <class F>
void ForEachRecord(const TBytes& Part, F&& Handle) {
  // Progress follows the record's stated size, not what Handle read, so a handler may leave fields
  // unread or ignore a type altogether.
  size_t pos = 0;
  uint32_t type, size;
  while (ReadRecordHeader(Part.data(), Part.size(), pos, type, size)) {
    // ReadRecordHeader never leaves pos beyond the part's end, so this subtraction cannot wrap.
    if (size > Part.size() - pos) break;
    // The record points into Part's bytes and does not copy them, so it must not outlive Part.
    TBiff12Record r(Part.data() + pos, size);
    Handle(type, r);
    pos += size;
  }
}

// Writes the colour under the attribute that its type calls for. Type 0 or an unlisted type writes
// nothing, which leaves the node without a colour.
void ColorAttributes(THtXMLNode* Node, const TBiff12Color& C) {
  switch (C.Type) {
    case 1:
      Node->SetAttribute(u"indexed", rtl::IntToStr(C.Index));
      break;
    case 2:
      // Alpha goes first, with two hex digits a channel: alpha 128 and red 64 with no green or
      // blue give 80400000.
      Node->SetAttribute(u"rgb", rtl::IntToHex(C.Alpha, 2) + rtl::IntToHex(C.Red, 2) + rtl::IntToHex(C.Green, 2) +
                                     rtl::IntToHex(C.Blue, 2));
      break;
    case 3:
      Node->SetAttribute(u"theme", rtl::IntToStr(C.Index));
      break;
    default:
      break;
  }
}

// Some styles share a name, such as 3 and 8. Null, for 0 and for numbers not listed, tells the
// caller to set no style attribute.
const char16_t* BorderStyleName(uint8_t Style) {
  switch (Style) {
    case 1: return u"thin";
    case 2: return u"medium";
    case 3: case 8: return u"dash";
    case 4: return u"dot";
    case 5: return u"thick";
    case 6: return u"double";
    case 7: return u"hairline";
    case 9: return u"dashDot";
    case 11: case 12: return u"dashDotDot";
    default: return nullptr;
  }
}

// A code outside the table gives an empty text; ReadBinarySheet still marks such a cell as an
// error.
String ErrorText(uint8_t Code) {
  static const struct {
    uint8_t Code;
    const char16_t* Text;
  } errors[] = {{0, u"#NULL!"}, {7, u"#DIV/0!"}, {15, u"#VALUE!"}, {23, u"#REF!"},
                {29, u"#NAME?"}, {36, u"#NUM!"},  {42, u"#N/A"},    {43, u"#GETTING_DATA"}};
  for (const auto& e : errors)
    if (e.Code == Code) return e.Text;
  return String();
}

}  // namespace

// Loads the whole part into memory and hands it to the member function given as Handler. The
// handler's result is passed on as it is, including the null that ReadBinarySheet returns.
std::unique_ptr<THtXMLNode> TXLSXDocument::ReadBinaryPart(const String& PartName, TBiff12Proc Handler) {
  const int32_t entry = EntryIndex(PartName);
  // A missing part gives a placeholder node, so a caller that searches the tree finds nothing in
  // it instead of meeting a null pointer.
  if (entry < 0) return std::make_unique<THtXMLNode>(String(u"<dummy/>"));
  TBytes bytes;
  ReadEntry(entry, bytes);
  return (this->*Handler)(bytes);
}

// Sheets keep the order of their records. The two layouts of a sheet record are told apart by
// which one uses up the record's bytes exactly.
std::unique_ptr<THtXMLNode> TXLSXDocument::ReadBinaryWorkbook(const TBytes& Part) {
  auto workbook = THtXMLNode::CreateFromName(u"workbook");
  THtXMLNode* sheets = workbook->Add(u"sheets");
  ForEachRecord(Part, [&](uint32_t Type, TBiff12Record& R) {
    if (Type == rtBundleSh) {
      R.Skip(4);
      uint32_t id = R.U32();
      String rel = R.WideString();
      String name = R.WideString();
      // The first reading assumes four bytes of state, the id and two strings. Leftover bytes or
      // an overrun suggest that it started at the wrong offset.
      if (R.Overrun() || R.Pos() != R.Size()) {
        // Some writers put eight bytes of state before the sheet id: when the strings then
        // fill the record exactly, that is the layout.
        TBiff12Record again = R.Restart();
        again.Skip(8);
        const uint32_t id8 = again.U32();
        String rel8 = again.WideString();
        String name8 = again.WideString();
        // The second reading replaces the first only when it fits exactly and yields a
        // relationship id; otherwise the first stands, even if it was cut short.
        if (!again.Overrun() && again.Pos() == again.Size() && !rel8.empty()) {
          id = id8;
          rel = std::move(rel8);
          name = std::move(name8);
        }
      }
      THtXMLNode* sheet = sheets->Add(u"sheet");
      sheet->SetAttribute(u"sheetId", rtl::IntToStr(id));
      sheet->SetAttribute(u"r:id", rel);
      sheet->SetAttribute(u"name", name);
    } else if (Type == rtWbProp) {
      // The workbook's flags: the first says that days count from 1904-01-01.
      if (R.U32() & 1) workbook->Add(u"workbookPr")->SetAttribute(u"date1904", u"1");
    }
  });
  return workbook;
}

// An xf refers to fonts, fills and borders by position, so each such record adds one node in file
// order, even when it has little to say. Dropping one would shift the ids of those after it.
// Fields must be read or skipped in stored order, because the reader only moves forward.
std::unique_ptr<THtXMLNode> TXLSXDocument::ReadBinaryStyles(const TBytes& Part) {
  auto styles = THtXMLNode::CreateFromName(u"styleSheet");
  THtXMLNode* numFmts = styles->Add(u"numFmts");
  THtXMLNode* fonts = styles->Add(u"fonts");
  THtXMLNode* fills = styles->Add(u"fills");
  THtXMLNode* borders = styles->Add(u"borders");
  THtXMLNode* cellStyleXfs = styles->Add(u"cellStyleXfs");
  THtXMLNode* cellXfs = styles->Add(u"cellXfs");
  styles->Add(u"cellStyles");
  // XF records look the same in both lists, so the begin record seen last decides where they go.
  // Before either one has been seen they go to cellStyleXfs.
  THtXMLNode* target = cellStyleXfs;
  ForEachRecord(Part, [&](uint32_t Type, TBiff12Record& R) {
    switch (Type) {
      case rtBeginCellStyleXFs:
        target = cellStyleXfs;
        break;
      case rtBeginCellXFs:
        target = cellXfs;
        break;
      case rtFont: {
        const uint16_t height = R.U16();
        const uint16_t flags = R.U16();
        const uint16_t weight = R.U16();
        R.Skip(2);  // script
        const uint8_t underline = R.U8();
        const uint8_t family = R.U8();
        const uint8_t charset = R.U8();
        R.Skip(1);
        const TBiff12Color color = ReadBiff12Color(R);
        R.Skip(1);  // font scheme
        const String name = R.WideString();
        THtXMLNode* font = fonts->Add(u"font");
        // Weight is a number, not a flag: 400 is regular text, and anything heavier, such as 700,
        // counts as bold.
        if (weight > 400) font->Add(u"b");
        if (flags & 2) font->Add(u"i");
        if (flags & 8) font->Add(u"strike");
        if (underline != 0) font->Add(u"u");
        // The height is in twentieths of a point: 210 gives 10.5 and 220 gives 11.
        font->Add(u"sz")->SetAttribute(u"val", Biff12NumberText(height / 20.0, 2));
        ColorAttributes(font->Add(u"color"), color);
        font->Add(u"name")->SetAttribute(u"val", name);
        font->Add(u"family")->SetAttribute(u"val", rtl::IntToStr(family));
        font->Add(u"charset")->SetAttribute(u"val", rtl::IntToStr(charset));
        break;
      }
      case rtFmt: {
        const uint16_t id = R.U16();
        THtXMLNode* fmt = numFmts->Add(u"numFmt");
        fmt->SetAttribute(u"numFmtId", rtl::IntToStr(id));
        fmt->SetAttribute(u"formatCode", R.WideString());
        break;
      }
      case rtFill: {
        const uint32_t pattern = R.U32();
        const TBiff12Color fg = ReadBiff12Color(R);
        const TBiff12Color bg = ReadBiff12Color(R);
        THtXMLNode* fill = fills->Add(u"fill")->Add(u"patternFill");
        if (pattern == 0) fill->SetAttribute(u"patternType", u"none");
        else if (pattern == 1) fill->SetAttribute(u"patternType", u"solid");
        if (pattern != 0) {
          ColorAttributes(fill->Add(u"fgColor"), fg);
          ColorAttributes(fill->Add(u"bgColor"), bg);
        }
        break;
      }
      case rtBorder: {
        THtXMLNode* border = borders->Add(u"border");
        R.Skip(1);
        static const char16_t* const sides[] = {u"top", u"bottom", u"left", u"right", u"diagonal"};
        for (const char16_t* side : sides) {
          const uint8_t style = R.U8();
          R.Skip(1);
          // The colour is read before the style is tested because each side takes ten bytes;
          // leaving the loop body earlier would put the next side out of step.
          const TBiff12Color color = ReadBiff12Color(R);
          if (style == 0) continue;
          THtXMLNode* n = border->Add(side);
          if (color.Type == 0) continue;
          ColorAttributes(n->Add(u"color"), color);
          if (const char16_t* name = BorderStyleName(style)) n->SetAttribute(u"style", name);
        }
        break;
      }
      case rtXF: {
        R.Skip(2);  // parent
        // Declarators in one declaration are evaluated left to right, so these reads follow the
        // field order. As arguments of a single call they would have no fixed order.
        const uint16_t numFmt = R.U16(), font = R.U16(), fill = R.U16(), border = R.U16();
        R.Skip(2);  // rotation, indent
        const uint16_t align = R.U16(), groups = R.U16();
        THtXMLNode* xf = target->Add(u"xf");
        xf->SetAttribute(u"numFmtId", rtl::IntToStr(numFmt));
        xf->SetAttribute(u"fontId", rtl::IntToStr(font));
        xf->SetAttribute(u"fillId", rtl::IntToStr(fill));
        xf->SetAttribute(u"borderId", rtl::IntToStr(border));
        THtXMLNode* alignment = xf->Add(u"alignment");
        static const char16_t* const horizontal[8] = {nullptr,    u"left",   u"center", u"right",
                                                      u"fill",    u"justify", nullptr,  nullptr};
        static const char16_t* const vertical[8] = {u"top",        u"center", u"bottom", u"justify",
                                                    u"distribute", nullptr,   nullptr,   nullptr};
        // The low three bits hold the horizontal choice, the next three the vertical one, and 0x40
        // is wrapping. For example, 0x4A gives 2 (center), 1 (center) and wrapped text. Null
        // entries set no attribute.
        if (const char16_t* h = horizontal[align & 7]) alignment->SetAttribute(u"horizontal", h);
        if (const char16_t* v = vertical[(align >> 3) & 7]) alignment->SetAttribute(u"vertical", v);
        if (align & 0x40) alignment->SetAttribute(u"wrapText", u"true");
        static const struct {
          uint16_t Bit;
          const char16_t* Name;
        } applies[] = {{1, u"applyNumberFormat"}, {2, u"applyFont"}, {4, u"applyAlignment"},
                       {8, u"applyBorder"},       {16, u"applyFill"}};
        // An xf in cellXfs gets all five attributes whatever its bits say. In cellStyleXfs a set
        // bit leaves its attribute out: groups of 3 drops number format and font and keeps the
        // other three.
        for (const auto& a : applies)
          if (target == cellXfs || !(groups & a.Bit)) xf->SetAttribute(a.Name, u"1");
        break;
      }
      default:
        break;
    }
  });
  return styles;
}

// Cells refer to these strings by position, so an item with empty text is stored too. The table
// must be filled before ReadBinarySheet runs, since that method copies the text at once.
void TXLSXDocument::ReadBinarySharedStrings() {
  const int32_t entry = EntryIndex(u"xl/sharedStrings.bin");
  if (entry < 0) return;
  TBytes bytes;
  ReadEntry(entry, bytes);
  ForEachRecord(bytes, [&](uint32_t Type, TBiff12Record& R) {
    if (Type != rtSSTItem) return;
    R.Skip(1);
    FSharedStrings.push_back(TSharedString{R.WideString(), false});
  });
}

// Fills FCurrentSheet directly and returns null because there is no tree to give. Without a
// current sheet nothing is read.
std::unique_ptr<THtXMLNode> TXLSXDocument::ReadBinarySheet(const TBytes& Part) {
  TExcelSheet* sheet = FCurrentSheet;
  if (!sheet) return nullptr;
  // Cell records carry a column but no row, so the last row header supplies it. While this is -1,
  // cells are dropped.
  int32_t row = -1;
  ForEachRecord(Part, [&](uint32_t Type, TBiff12Record& R) {
    // The row header and the plain cell and formula records have the adjoining numbers 0 to 11, so
    // one comparison covers them; the rich string cell lies apart.
    if (Type <= rtFmlaError || Type == rtCellRString) {
      if (Type == rtRowHdr) {
        const int32_t index = R.I32();
        R.Skip(4);  // style
        const uint16_t height = R.U16();
        // A refused row resets the state to -1; otherwise its cells would land in the row before
        // it.
        row = index >= 0 && index < MaxSheetRows && index <= FMaxElements ? index : -1;
        if (row < 0) return;
        if (row >= sheet->RowCount) sheet->SetRowCount(row + 1);
        // Heights come in twentieths of a point, and 15 of those make a pixel at 96 dpi: 300 gives
        // 20.
        sheet->Rows[size_t(row)].SetHeight(int32_t(rtl::Round(height / 15.0)));
        return;
      }
      const int32_t column = R.I32();
      const uint32_t style = R.U32();
      TExcelCell* cell = row >= 0 ? sheet->GetCell(row, column) : nullptr;
      if (!cell) return;
      // Only the low 16 bits are used as the format index. XF is a signed 16-bit field, so an
      // index above 32767 falls back to format 0 instead of turning negative.
      const uint16_t xf = uint16_t(style & 0xFFFF);
      cell->XF = int16_t(xf <= 32767 ? xf : 0);
      bool number = false;
      switch (Type) {
        case rtCellRk:
          // RKNumberText also sets cell->Value, which the number formatting below needs.
          cell->Text = RKNumberText(R.U32(), cell->Value);
          number = true;
          break;
        case rtCellError:
        case rtFmlaError:
          cell->Text = ErrorText(R.U8());
          cell->DataType = edError;
          break;
        case rtCellBool:
        case rtFmlaBool: {
          const uint8_t b = R.U8();
          cell->Text = b == 0 ? u"FALSE" : b == 1 ? u"TRUE" : u"";
          cell->DataType = edBoolean;
          break;
        }
        case rtCellReal:
        case rtFmlaNum:
          cell->Value = R.F64();
          // This must come before the text is made: Biff12NumberText gives an empty string for
          // infinity or NaN, whereas the cell now shows 0.
          if (!std::isfinite(cell->Value)) cell->Value = 0;
          cell->Text = Biff12NumberText(cell->Value);
          number = true;
          break;
        case rtCellSt:
        case rtFmlaString:
          cell->Text = R.WideString();
          break;
        case rtCellIsst: {
          const uint32_t index = R.U32();
          // An index beyond the table gives an empty text.
          cell->Text = index < FSharedStrings.size() ? FSharedStrings[index].Text : String();
          break;
        }
        case rtCellRString:
          R.Skip(1);
          cell->Text = R.WideString();
          break;
        default:
          break;
      }
      if (number) {
        cell->DataType = edNumber;
        // Numbers are shown through their cell format, as the XML cells are.
        const int32_t numFmtId = FTextOnly ? 0 : CellNumFmtId(cell->XF);
        if (numFmtId != 0) {
          // The format sees the value at full precision, as it does the XML cells' text.
          cell->Text = FormatNumber(rtl::FloatToStr(cell->Value), numFmtId);
          // A built-in format decides the cell's type, while a custom one makes it edString. Value
          // keeps the number either way.
          cell->DataType = numFmtId <= MaxBuiltInFormatId ? BuiltInFormatType(numFmtId) : edString;
        }
      }
      return;
    }
    switch (Type) {
      case rtColInfo: {
        TExcelColumnRange c;
        c.First = R.I32();
        c.Last = R.I32();
        // The stored width counts 1/256 units, and a whole unit is worth 7 here: 2560 gives 70.
        c.Width = float(R.U32() / 256.0 * 7);
        // The limit is applied while the value is unsigned, so a huge index cannot become negative
        // in the cast.
        c.XF = int32_t(std::min<uint32_t>(R.U32(), 32767));
        c.Hidden = R.U16() & 1;
        // A range that starts outside the sheet or runs backwards is dropped; one that merely ends
        // too far right is cut at the last column.
        if (c.First >= 0 && c.Last >= c.First && c.First < MaxSheetColumns) {
          c.Last = std::min(c.Last, MaxSheetColumns - 1);
          sheet->ColumnRanges.push_back(c);
        }
        break;
      }
      case rtWsDim: {
        R.Skip(12);
        const int32_t last = R.I32();
        // The last column is zero-based, so the count is one more. The sum is made in 64 bits
        // because the largest int32_t plus one would overflow.
        if (last >= 0) sheet->GrowCols(int32_t(std::min<int64_t>(int64_t(last) + 1, MaxSheetColumns)));
        break;
      }
      case rtMergeCell: {
        if (FTextOnly) break;
        const int32_t r1 = R.I32(), r2 = R.I32(), c1 = R.I32(), c2 = R.I32();
        // RowCount grows as row headers arrive, so a merge is accepted only if its first row is
        // already within the sheet.
        if (r1 < 0 || c1 < 0 || r2 < r1 || c2 < c1 || r1 >= sheet->RowCount) break;
        if (sheet->GetCell(r1, c1)) sheet->MergeRange(r1, c1, r2, c2, true);
        break;
      }
      case rtWsFmtInfo: {
        R.Skip(6);
        // The same conversion as for single rows: 300 gives 20.
        sheet->DefaultRowHeight = int32_t(rtl::Round(R.U16() / 15.0));
        break;
      }
      default:
        break;
    }
  });
  return nullptr;
}

}  // namespace qv
