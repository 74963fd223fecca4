// TExcelDocument: an Excel 97-2003 workbook (.xls) as one headed HTML table per worksheet. The
// workbook stream ("Workbook" of a compound file, "Book" for the 8-bit layouts, or a bare BIFF
// stream whose first byte is 0x09) is read as a flat list of records, which are then dispatched
// in stream order into the sheets of the shared sheet model.
//
// Every worksheet BOF starts its own sheet, and a sheet takes its name from the BOUNDSHEET record
// that points at its BOF's stream offset. 8-bit text is decoded with the workbook's CODEPAGE
// (1252 when absent); BIFF8 compressed strings are Latin-1.
//
// Cell formats become one CSS rule each (xls_styles.cpp); rich shared strings become spans whose
// declarations are those of their fonts.
//
// An encrypted workbook (FILEPASS) with RC4 is decrypted record by record (xls_decryption.cpp),
// with the format's default password first, then with the one the password request gives; XOR
// obfuscation and CryptoAPI are refused with their own messages.
//
// Hostile input: a record whose header or data runs past the end keeps the bytes read; CONTINUE
// records link forward only; cells beyond the sheet model's bounds are dropped by GetCell.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "css/css_style_set.h"
#include "formats/spreadsheet/excel_sheet.h"
#include "foundation/checksums.h"
#include "office/cdf_container.h"
#include "office/converters.h"
#include "office/office_document.h"
#include "rtl/stream.h"

namespace qv {

// The password the format defines for workbooks that are only protected against changes.
inline constexpr const char16_t* DefaultExcelPassword = u"VelvetSweatshop";

// The bytes of one record: a view of the workbook stream's bytes (or of their decrypted copy),
// which the document keeps as long as its records.
struct TExcelRecordBytes {
  const uint8_t* Bytes = nullptr;
  size_t Count = 0;
  size_t size() const { return Count; }
  bool empty() const { return Count == 0; }
  const uint8_t* data() const { return Bytes; }
  uint8_t operator[](size_t At) const { return Bytes[At]; }
};

struct TExcelRecord {
  uint16_t RecordType = 0;
  uint16_t Size = 0;  // the size the header gives
  int64_t Offset = 0;
  TExcelRecordBytes Data;  // the bytes read, at most Size
  TExcelRecord* Continuation = nullptr;
  int32_t ListIndex = 0;

  // The 8- and 16-bit little-endian values at At; 0 past the data read.
  uint8_t U8(size_t At) const { return At < Data.size() ? Data[At] : 0; }
  uint16_t U16(size_t At) const { return uint16_t(U8(At) | U8(At + 1) << 8); }
  uint32_t U32(size_t At) const { return uint32_t(U16(At)) | uint32_t(U16(At + 2)) << 16; }
};

// The records of a workbook stream in stream order, by list position. They are kept in blocks of
// stable addresses (continuations point at their records).
class TExcelRecords {
 public:
  TExcelRecord* operator[](size_t Index) const { return FItems[Index]; }
  size_t size() const { return FItems.size(); }
  bool empty() const { return FItems.empty(); }
  // A new record at the end.
  TExcelRecord& Add() {
    FStore.emplace_back();
    FItems.push_back(&FStore.back());
    return FStore.back();
  }

 private:
  std::deque<TExcelRecord> FStore;
  std::vector<TExcelRecord*> FItems;
};

// The last column of a worksheet in every layout.
inline constexpr int32_t MaxBIFFColumn = 255;
// The parents an XF's style is looked up through at most (a cell's format names a style, which
// has no parent of its own).
inline constexpr int32_t MaxXFParentDepth = 8;
// Cells name their XF with 16 bits: later XF records get no rule.
inline constexpr size_t MaxXFRules = 65536;

class TExcelDocument : public THtOfficeBinaryDocument {
  QV_OFFICE_DOCUMENT_CLASS(TExcelDocument)
 public:
  TExcelDocument();
  ~TExcelDocument() override;

  std::unique_ptr<TCDFContainer> Container;
  std::unique_ptr<rtl::TBytesStream> WorkbookStream;
  std::vector<uint32_t> Palette;
  uint32_t ThemeColors[10] = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD,
                              0xC0504D, 0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646};
  struct TXLSString {
    String Text;
    bool IsHTML = false;
  };
  std::vector<TXLSString> SharedStrings;
  std::vector<int32_t> XFRecords;
  bool IsBIFF8 = true;
  std::vector<std::unique_ptr<TExcelSheet>> Sheets;
  TExcelRecords Records;
  int32_t DefaultColWidth = 0;
  TExcelSheet* CurrentSheet = nullptr;
  uint16_t CodePage = 1252;
  // The workbook counts its days from 1904-01-01 (DATEMODE).
  bool Date1904 = false;
  // The codes of the FORMAT records by format id.
  std::map<int32_t, String> FormatCodes;

  // No picture reaches the sheets, so loading needs no image converter.
  void LoadFromFile(const String& FileName) override;
  void LoadFromStream(rtl::TStream& Stream) override;
  void LoadDocument() override;
  int32_t PartCount() override { return int32_t(Sheets.size()); }
  TOfficeObject* Parts(int32_t Index) override;
  bool CanExtractText() const override { return true; }
  String AsHTML() override;
  // The style block and the sheets written into one text.
  String GetHTML() override;
  String AsText(const THtTextCallback& Callback) override;
  // The fixed sheet style, then one rule ".sheettable .x" + index per XF record.
  String GetCSS() override;

  TExcelSheet* GetSheet(int32_t Index) { return Sheets[size_t(Index)].get(); }
  int32_t SheetCount() const { return int32_t(Sheets.size()); }
  // Nil for an index not below the number of XF records.
  TExcelRecord* XFRecord(int32_t Index);
  // Font index 4 does not exist: indexes above it are lowered by one. Nil when missing.
  TExcelRecord* FontRecord(int32_t Index);
  // The first XFEXT record for the XF index; nil when none.
  TExcelRecord* XFExtRecord(int32_t Index);
  // Count 8-bit characters from At of the record decoded with CodePage (BIFF8 compressed text is
  // Latin-1 and goes through ReadCompressed instead).
  String Decode8Bit(const TExcelRecord& Record, size_t At, size_t Count) const;

  // ---- Styles (xls_styles.cpp) ----
  // Adds the declarations of an XF record, its parents' first; nothing for a missing XF.
  void XFtoCSS(int32_t Index, TCSSStyleSet& Style);
  // Adds the declarations a FONT record has (size, italic, strike-out, shadow, colour, bold,
  // underline, escapement, family).
  void FontToCSS(const TExcelRecord& Font, TCSSStyleSet& Style) const;
  // "#RRGGBB" of a colour index: the PALETTE's entry, else the default palette's; empty for an
  // index without a colour.
  String ColorIndexCSS(int32_t Index) const;
  void ReadPalette(const TExcelRecord& Record);

 protected:
  void ReadRecords();
  void ProcessRecords();
  // Handles one record of the main loop; Pos is left on the last record consumed.
  void ProcessRecord(size_t& Pos);
  void ReadRowBlock(size_t& Pos);
  void ReadBoundSheet(const TExcelRecord& Record);
  void StartSheet(int64_t BOFOffset);
  void SetCodePage(uint16_t Value);

  // The declarations of one XF record alone.
  void OwnXFtoCSS(int32_t Index, TCSSStyleSet& Style);
  // The fill colours and indent of an XFEXT record.
  void ApplyXFExt(const TExcelRecord& Ext, TCSSStyleSet& Style) const;

  // ---- Decryption (xls_decryption.cpp) ----
  // The FILEPASS record: refuses XOR obfuscation and CryptoAPI, and keys the RC4 cipher with the
  // default password or else the one the password request gives.
  void ReadFilePass(const TExcelRecord& Record);
  // True when the password opens the verifier of the FILEPASS record; keys the cipher for block 0.
  bool VerifyRC4Password(const String& Password);
  void DeriveRC4Key(const String& Password);
  // Keys the cipher for FCurrentBlock.
  void RekeyRC4();
  // Decrypts Size bytes in place that stand at Offset of the workbook stream; records come in
  // stream order.
  void DecryptRecord(uint8_t* Data, size_t Size, int64_t Offset);

  // ---- Cells (xls_cells.cpp) ----
  // Fills the cell of one cell record; other records are passed over. Pos may move on to a
  // STRING record the cell takes its text from.
  void ReadCell(size_t& Pos);
  void ReadFormat(const TExcelRecord& Record);
  // The cell at the header's row and column with the header's XF; null when it lies outside
  // the sheet (beyond column 255, the last of every layout).
  TExcelCell* CellAt(int32_t Row, int32_t Column, int32_t XF);
  struct TXFNumberFormat {
    int32_t Id = -1;  // -1 when the XF does not exist
    String Code;
  };
  // The number format id and code of an XF index, looked up once per XF.
  const TXFNumberFormat& XFNumberFormat(int32_t XF);
  // Sets Text, Format, Value and DataType of a numeric cell through its XF's format; the kind is
  // NoXFKind when the XF record does not exist.
  void SetNumber(TExcelCell& Cell, double Value, int32_t XF, TExcelDataType NoXFKind = edNumber);
  // The text of a STRING record and its CONTINUE chain; what the chain holds when it ends early.
  String ReadStringRecord(const TExcelRecord& Record);
  // The shared-string table of the SST record and its CONTINUE chain. A table whose records end
  // early keeps the strings read.
  void ReadSST(const TExcelRecord& Record);
  // The text as HTML: what stands before the first run escaped, then one span per run (first
  // character, font index) with its font's declarations.
  String RichRunsHTML(const String& Text, const std::vector<std::pair<uint32_t, uint32_t>>& Runs);
  // Count characters from At: UTF-16 when Wide, else 8-bit (Latin-1 for BIFF8, else CodePage).
  String ReadChars(const TExcelRecord& Record, size_t At, size_t Count, bool Wide) const;

 private:
  void AppendSheetsHTML(String& Out);
  struct TBoundSheet {
    uint32_t Offset;
    String Name;
  };
  std::vector<TBoundSheet> FBoundSheets;
  bool FEncrypted = false;
  // The workbook stream decrypted, which the records of an encrypted workbook view.
  TBytes FPlainStream;
  uint8_t FSalt[16] = {};
  uint8_t FVerifier[16] = {};
  uint8_t FVerifierHash[16] = {};
  uint8_t FIntermediateKey[16] = {};
  TRC4Key FRC4 = {};
  int64_t FCurrentBlock = -1;
  int64_t FLastEnd = 0;
  // The list positions of the FONT records, and of the first XFEXT record of each XF index.
  std::vector<int32_t> FFontRecords;
  std::map<int32_t, int32_t> FXFExtRecords;
  // A deque: the cells view these codes, so an entry stays where it is as the list grows.
  std::deque<TXFNumberFormat> FXFNumberFormats;
  static constexpr size_t MaxNumberTexts = 8192;
  TNumberTextMemo FNumberTexts{MaxNumberTexts};
  size_t FWorksheetBOFs = 0;
};

class TXLSConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override;
};

}  // namespace qv
