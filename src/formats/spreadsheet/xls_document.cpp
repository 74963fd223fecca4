/*
 * Loads a BIFF workbook in two passes and writes its sheets out as HTML or text. LoadDocument
 * finds the workbook stream and settles the layout, then ReadRecords cuts the stream into Records,
 * decrypting where needed and collecting fonts, formats, palette and shared strings on the way.
 * ProcessRecords goes over the same list by position and fills CurrentSheet, which StartSheet
 * moves on at worksheet BOFs. The passes must keep this order, because a cell may need tables that
 * are complete only after the first one.
 */
#include "formats/spreadsheet/xls_document.h"

#include <algorithm>
#include <cstring>

#include "office/office_conversions.h"
#include "office/office_exceptions.h"
#include "rtl/codepage.h"
#include "rtl/files.h"

namespace qv {

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TExcelDocument, THtOfficeBinaryDocument)

THtOfficeDocumentClass TXLSConverterInt::OfficeDocumentClass() { return &TExcelDocument::ClassRef; }

namespace {

constexpr uint16_t rtBOF = 0x0809;
constexpr uint16_t rtEOF = 0x000A;
constexpr uint16_t rtCodePage = 0x0042;
constexpr uint16_t rtContinue = 0x003C;
constexpr uint16_t rtXF = 0x00E0;
constexpr uint16_t rtFont = 0x0031;
constexpr uint16_t rtXFExt = 0x087D;
constexpr uint16_t rtPalette = 0x0092;
constexpr uint16_t rtBoundSheet = 0x0085;
constexpr uint16_t rtDefColWidth = 0x0055;
constexpr uint16_t rtColInfo = 0x007D;
constexpr uint16_t rtPrintHeaders = 0x002A;
constexpr uint16_t rtSetup = 0x00A1;
constexpr uint16_t rtMergedCells = 0x00E5;
constexpr uint16_t rtRow = 0x0208;
constexpr uint16_t rtDBCell = 0x00D7;
constexpr uint16_t rtString = 0x0207;
constexpr uint16_t rtShrFmla = 0x04BC;

constexpr uint8_t kCDFSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The cell records of a row block.
bool IsCellRecord(uint16_t Type) {
  // ReadRowBlock sends these types through ProcessRecord to ReadCell. A type left out here ends
  // the row block, unless ReadRowBlock skips it itself.
  switch (Type) {
    case 0x0006: case 0x00BD: case 0x00BE: case 0x00FD: case 0x0201: case 0x0203:
    case 0x0204: case 0x0205: case 0x027E: case 0x0003: case 0x0004:
      return true;
    default:
      return false;
  }
}

}  // namespace

TExcelDocument::TExcelDocument() = default;
TExcelDocument::~TExcelDocument() = default;

TOfficeObject* TExcelDocument::Parts(int32_t Index) {
  if (Index < 0 || Index >= PartCount()) throw EHtOfficeException(u"Part index out of range");
  return Sheets[size_t(Index)].get();
}

// Index counts XF records only; XFRecords turns it into a position in the full record list.
TExcelRecord* TExcelDocument::XFRecord(int32_t Index) {
  if (Index < 0 || size_t(Index) >= XFRecords.size()) return nullptr;
  return Records[size_t(XFRecords[size_t(Index)])];
}

// With the gap closed, index 3 reads entry 3 and index 5 reads entry 4, the fifth FONT record.
TExcelRecord* TExcelDocument::FontRecord(int32_t Index) {
  if (Index < 0) return nullptr;
  if (Index > 4) --Index;
  if (size_t(Index) >= FFontRecords.size()) return nullptr;
  return Records[size_t(FFontRecords[size_t(Index)])];
}

TExcelRecord* TExcelDocument::XFExtRecord(int32_t Index) {
  auto it = FXFExtRecords.find(Index);
  return it == FXFExtRecords.end() ? nullptr : Records[size_t(it->second)];
}

// Runs in the first pass, while ReadBoundSheet decodes names in the second, so a CODEPAGE record
// applies to sheet names even when it stands after them.
void TExcelDocument::SetCodePage(uint16_t Value) {
  // 1200 marks a workbook whose strings are UTF-16; its 8-bit text is then Latin-1, as the
  // compressed strings are. 367 is US-ASCII, decoded as its superset 1252.
  if (Value == 1200) CodePage = 28591;
  else if (Value == 367) CodePage = 1252;
  else if (rtl::IsCodePageSupported(Value)) CodePage = Value;
  else CodePage = 1252;
}

String TExcelDocument::Decode8Bit(const TExcelRecord& Record, size_t At, size_t Count) const {
  // This test must come before the subtraction below, which would wrap for an At past the end.
  // With 10 bytes of data, At 7 and Count 20 give 3 characters.
  if (At >= Record.Data.size() || Count == 0) return String();
  Count = std::min(Count, Record.Data.size() - At);
  if (CodePage == 28591) {
    String s;
    s.reserve(Count);
    for (size_t i = 0; i < Count; ++i) s.push_back(char16_t(Record.Data[At + i]));
    return s;
  }
  return rtl::DecodeCodePage(Record.Data.data() + At, Count, CodePage);
}

void TExcelDocument::LoadFromFile(const String& FileName) {
  FFileName = FileName;
  FShortFileName = StripPath(FileName);
  LoadFromBytes(rtl::ReadAllBytes(FileName));
}

void TExcelDocument::LoadFromStream(rtl::TStream& Stream) {
  FStream = &Stream;
  FStreamNotOwned = true;
  FStreamSize = Stream.Size();
  LoadDocument();
}

void TExcelDocument::LoadDocument() {
  IsBIFF8 = true;
  rtl::TStream& src = *FStream;
  src.SetPosition(0);
  uint8_t header[512] = {};
  // A failed read counts as zero bytes and so ends in the exception below.
  const int64_t got = std::max<int64_t>(src.Read(header, sizeof header), 0);
  if (got >= 8 && std::memcmp(header, kCDFSignature, 8) == 0) {
    src.SetPosition(0);
    Container = std::make_unique<TCDFContainer>(src);
    if (Container->IndexbyName(u"Workbook") >= 0) {
      WorkbookStream = Container->StreambyName(u"Workbook");
    } else {
      IsBIFF8 = false;
      WorkbookStream = Container->StreambyName(u"Book");
    }
  } else if (got > 0 && header[0] == 0x09) {
    // The first byte is 0x09 because the BOF type 0x0809 is stored low byte first.
    IsBIFF8 = false;
    src.SetPosition(0);
    const int64_t size = std::max<int64_t>(src.Size(), 0);
    TBytes all(static_cast<size_t>(size));
    const int64_t n = all.empty() ? 0 : std::max<int64_t>(src.Read(all.data(), size), 0);
    // After a short read the unread tail is cut off, or ReadRecords would take its zeros for
    // records.
    all.resize(size_t(n));
    WorkbookStream = std::make_unique<rtl::TBytesStream>(std::move(all));
  } else {
    throw EHtOfficeException(u"Excel file is corrupted");
  }
  // One sheet exists before dispatching, so CurrentSheet is set even for records that come ahead
  // of the first worksheet BOF.
  Sheets.push_back(std::make_unique<TExcelSheet>(this));
  CurrentSheet = Sheets.back().get();
  ReadRecords();
  ProcessRecords();
  for (size_t i = 0; i < Sheets.size(); ++i) Sheets[i]->Index = int32_t(i);
}

void TExcelDocument::ReadRecords() {
  const int64_t size = std::max<int64_t>(WorkbookStream->Size(), 0);
  const uint8_t* bytes = WorkbookStream->Memory();
  const TExcelRecord* sst = nullptr;
  int64_t at = 0;
  while (at < size) {
    TExcelRecord* r = &Records.Add();
    r->Offset = at;
    r->ListIndex = int32_t(Records.size() - 1);
    // A header cut off by the end of the stream is filled up with zeros and gets size 0; the loop
    // then stops after this record.
    const int64_t hn = std::min<int64_t>(4, size - at);
    uint8_t h[4] = {};
    std::memcpy(h, bytes + at, size_t(hn));
    at += hn;
    r->RecordType = uint16_t(h[0] | h[1] << 8);
    r->Size = hn == 4 ? uint16_t(h[2] | h[3] << 8) : 0;
    const int64_t n = std::min<int64_t>(r->Size, size - at);
    // FEncrypted is set in the switch below, so the FILEPASS record itself is still read plain and
    // decryption starts with the record after it.
    if (FEncrypted && r->RecordType != rtBOF && n > 0) {
      // The records from the FILEPASS on are decrypted in a copy of the stream, which they view.
      if (FPlainStream.empty()) {
        // Filled once and not resized afterwards, since the records keep pointers into it. Records
        // read earlier go on viewing the original stream.
        FPlainStream.assign(bytes, bytes + size);
        bytes = FPlainStream.data();
      }
      uint8_t* data = FPlainStream.data() + at;
      // A BOUNDSHEET's offset of its sheet's BOF is stored plain.
      uint8_t plain[4];
      const bool bound = r->RecordType == rtBoundSheet && n >= 4;
      if (bound) std::memcpy(plain, data, 4);
      // The four plain bytes run through the cipher with the rest, so that the key stream stays in
      // step, and are then put back for StartSheet to compare.
      DecryptRecord(data, size_t(n), r->Offset + 4);
      if (bound) std::memcpy(data, plain, 4);
    }
    r->Data = TExcelRecordBytes{bytes + at, size_t(n)};
    at += n;
    switch (r->RecordType) {
      case rtContinue:
        // Each CONTINUE hangs on the record just before it, so a run of them forms a chain from
        // the record they extend.
        if (r->ListIndex > 0) Records[size_t(r->ListIndex - 1)]->Continuation = r;
        break;
      case rtXF:
        XFRecords.push_back(r->ListIndex);
        break;
      case rtFont:
        FFontRecords.push_back(r->ListIndex);
        break;
      case rtXFExt:
        // The XF index fills bytes 14 and 15; a shorter record would read as 0 and be filed under
        // XF 0. For a duplicate index, emplace keeps the first record.
        if (r->Data.size() >= 16) FXFExtRecords.emplace(r->U16(14), r->ListIndex);
        break;
      case rtPalette:
        ReadPalette(*r);
        break;
      case rtCodePage:
        SetCodePage(r->U16(0));
        break;
      case 0x002F:  // FILEPASS; a second one is passed over
        if (!FEncrypted) ReadFilePass(*r);
        break;
      case 0x00FC:  // SST
        sst = r;
        break;
      case 0x0022:  // DATEMODE
        Date1904 = r->U16(0) == 1;
        break;
      case 0x041E:
      case 0x001E:  // FORMAT
        ReadFormat(*r);
        break;
      default:
        break;
    }
    if (hn < 4) break;
  }
  // Left until the loop is done, because the CONTINUE records of the table are linked only as they
  // are read, and its rich strings need the fonts.
  if (sst) ReadSST(*sst);
}

void TExcelDocument::ProcessRecords() {
  // A chart embedded in a worksheet is a substream of its own (BOF of kind 0x20 to its EOF) whose
  // series data are NUMBER and LABEL records: they are not the worksheet's cells.
  std::vector<uint8_t> open;
  // Counts open chart substreams rather than testing the innermost one, so whatever is nested in a
  // chart is passed over too.
  int32_t charts = 0;
  for (size_t pos = 0; pos < Records.size(); ++pos) {
    const TExcelRecord& r = *Records[pos];
    if (r.RecordType == rtBOF) {
      if (open.size() < 256) {
        open.push_back(r.U8(2));
        if (r.U8(2) == 0x20) ++charts;
      }
    } else if (r.RecordType == rtEOF) {
      if (!open.empty()) {
        if (open.back() == 0x20) --charts;
        open.pop_back();
      }
      continue;
    }
    // The call may move pos forward over records it consumed. ReadRowBlock stops at a BOF or EOF,
    // so this loop still sees those and the stack stays right.
    if (charts == 0) ProcessRecord(pos);
  }
}

void TExcelDocument::StartSheet(int64_t BOFOffset) {
  // The sheet made before dispatching is the first worksheet's.
  if (FWorksheetBOFs++ > 0) {
    Sheets.push_back(std::make_unique<TExcelSheet>(this));
    CurrentSheet = Sheets.back().get();
  }
  // The first entry with this offset gives the name; without a match the sheet's name is left
  // alone.
  for (const TBoundSheet& b : FBoundSheets)
    if (int64_t(b.Offset) == BOFOffset) {
      CurrentSheet->Name = b.Name;
      return;
    }
}

void TExcelDocument::ReadBoundSheet(const TExcelRecord& Record) {
  TBoundSheet b{Record.U32(0), String()};
  const size_t count = Record.U8(6);
  if (IsBIFF8) {
    const uint8_t flags = Record.U8(7);
    if (flags & 1) {
      // Only whole characters are taken: with 13 bytes of data and a count of 10, the loop stops
      // after two.
      for (size_t i = 0; i < count && 8 + 2 * i + 1 < Record.Data.size(); ++i)
        b.Name.push_back(char16_t(Record.U16(8 + 2 * i)));
    } else {
      for (size_t i = 0; i < count && 8 + i < Record.Data.size(); ++i) b.Name.push_back(char16_t(Record.Data[8 + i]));
    }
  } else {
    b.Name = Decode8Bit(Record, 7, count);
  }
  FBoundSheets.push_back(std::move(b));
}

void TExcelDocument::ReadRowBlock(size_t& Pos) {
  while (Pos < Records.size() && Records[Pos]->RecordType == rtRow) {
    const TExcelRecord& r = *Records[Pos];
    const int32_t row = r.U16(0);
    const int32_t lastCol = r.U16(4);
    if (row < MaxSheetRows) {
      TExcelSheet& sh = *CurrentSheet;
      // Grows with 16 rows to spare, so that rows in sequence don't each cause a resize. Row 20
      // makes room for 36, while RowCount becomes 21.
      if (size_t(row) >= sh.Rows.size()) sh.Rows.resize(size_t(row) + 16);
      if (row >= sh.RowCount) sh.RowCount = row + 1;
      sh.Rows[size_t(row)].Height = r.U16(6);
      sh.Rows[size_t(row)].StyleWord = r.U16(14);
      // Every layout holds 256 columns; a cell past them is dropped.
      if (lastCol + 1 <= MaxBIFFColumn) sh.GetCell(row, lastCol + 1);
    }
    ++Pos;
  }
  // The cells follow their ROW records as one run. Pos is passed by reference, as a cell may also
  // consume the STRING record after it.
  while (Pos < Records.size() && Records[Pos]->RecordType != rtDBCell) {
    const uint16_t t = Records[Pos]->RecordType;
    if (IsCellRecord(t)) {
      ProcessRecord(Pos);
    } else if (t != rtString && t != 0x021D && t != rtShrFmla) {
      break;
    }
    ++Pos;
  }
  // Pos stands on the record that ended the block; the main loop handles it.
  --Pos;
}

void TExcelDocument::ProcessRecord(size_t& Pos) {
  const TExcelRecord& r = *Records[Pos];
  switch (r.RecordType) {
    case rtBOF:
      if (r.U8(2) == 0x10) StartSheet(r.Offset);
      break;
    case rtBoundSheet:
      ReadBoundSheet(r);
      break;
    case rtDefColWidth:
      // Also kept on the document, because ReadColInfo takes it as an argument; a stored 10
      // becomes 80.
      DefaultColWidth = r.U16(0) * 8;
      CurrentSheet->DefaultColWidth = DefaultColWidth;
      break;
    case rtColInfo:
      CurrentSheet->ReadColInfo(r.Data.data(), r.Data.size(), DefaultColWidth);
      break;
    case rtPrintHeaders:
      CurrentSheet->ShowHeaders = r.U8(0) != 0;
      break;
    case rtSetup:
      CurrentSheet->ReadSetup(r.Data.data(), r.Data.size());
      break;
    case rtMergedCells:
      CurrentSheet->ReadMergedCells(r.Data.data(), r.Data.size());
      break;
    case rtRow:
      ReadRowBlock(Pos);
      break;
    default:
      // Types already handled by ReadRecords arrive here as well, and ReadCell passes over what is
      // not a cell.
      ReadCell(Pos);
      break;
  }
}

String TExcelDocument::AsHTML() {
  String s;
  AppendSheetsHTML(s);
  return s;
}

void TExcelDocument::AppendSheetsHTML(String& s) {
  for (auto& sheet : Sheets) {
    s += u"<div class=\"part sheet\">";
    sheet->AppendHTML(s);
    s += u"</div>";
  }
}

// Unlike AsHTML, puts the style block first, which holds the rules for the XF classes.
String TExcelDocument::GetHTML() {
  const String css = GetCSS();
  String s;
  if (!css.empty()) s = u"<style>" + css + u"</style>";
  AppendSheetsHTML(s);
  return s;
}

String TExcelDocument::AsText(const THtTextCallback& Callback) {
  String s;
  for (auto& sheet : Sheets) {
    s += sheet->AsText(Callback);
    s += u"\n";
  }
  return s;
}

}  // namespace qv
