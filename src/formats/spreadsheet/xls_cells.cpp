// The cell records of a BIFF worksheet: blanks, numbers, RK values, labels, booleans and errors,
// and the cached results of formulas, each formatted through its XF's number format.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/spreadsheet/number_formats.h"
#include "formats/spreadsheet/xls_document.h"
#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "markup/html_tree_builder.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

double Float64(const TExcelRecord& R, size_t At) {
  // The low half comes first in the record. Building the bits as an integer makes the result
  // independent of the machine's byte order.
  uint64_t bits = uint64_t(R.U32(At)) | uint64_t(R.U32(At + 4)) << 32;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Bit 1 chooses between a 30-bit signed integer and the top 30 bits of a double whose other bits
// are 0; bit 0 divides by 100. So 0xC0E7 holds 12345 and gives 123.45, while 0x3FF00000 gives 1.
double RKValue(uint32_t RK) {
  double v;
  if (RK & 2) {
    // The cast comes before the shift so that the sign is kept: 0xFFFFFFFE becomes -4 and then -1.
    v = double(int32_t(RK & ~3u) >> 2);
  } else {
    const uint64_t bits = uint64_t(RK & ~3u) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return RK & 1 ? v / 100 : v;
}

const char16_t* ErrorText(uint8_t Code) {
  switch (Code) {
    case 0x00: return u"#NULL!";
    case 0x07: return u"#DIV/0!";
    case 0x0F: return u"#VALUE!";
    case 0x17: return u"#REF!";
    case 0x1D: return u"#NAME?";
    case 0x24: return u"#NUM!";
    case 0x2A: return u"#N/A";
    case 0x2B: return u"#GETTING_DATA";
    // Null for an unknown code lets the callers leave the cell without an error text.
    default: return nullptr;
  }
}

// A forward walk over a record's data and its CONTINUE chain.
class TSSTWalk {
 public:
  // Only a pointer is kept, so the record and its chain must outlive the walk.
  explicit TSSTWalk(const TExcelRecord& Record) : FRec(&Record) {}
  // Moves to the next record when the current one is used up; false at the chain's end.
  bool Ready() {
    // A loop rather than a single step, because a record in the chain may be empty.
    while (FRec && FPos >= FRec->Data.size()) {
      FRec = FRec->Continuation;
      FPos = 0;
    }
    return FRec != nullptr;
  }
  bool Byte(uint8_t& B) {
    if (!Ready()) return false;
    B = FRec->Data[FPos++];
    return true;
  }
  bool U16(uint32_t& V) {
    uint8_t a, b;
    // Each byte looks for the next record itself, so a number may be split between two records.
    if (!Byte(a) || !Byte(b)) return false;
    V = uint32_t(a) | uint32_t(b) << 8;
    return true;
  }
  bool U32(uint32_t& V) {
    uint32_t a, b;
    if (!U16(a) || !U16(b)) return false;
    V = a | b << 16;
    return true;
  }
  bool Skip(uint64_t N) {
    // Skipping 0 bytes succeeds even at the end of the chain, which lets the last string of a
    // table finish normally. Unlike Chars, this takes no flags byte at a record boundary.
    while (N > 0) {
      if (!Ready()) return false;
      const uint64_t k = std::min<uint64_t>(N, FRec->Data.size() - FPos);
      FPos += size_t(k);
      N -= k;
      }
    return true;
  }
  // Count characters; a continuation record starts with the flags byte of the characters it
  // holds. False when the chain ends first (Out keeps what was read).
  bool Chars(size_t Count, bool Wide, String& Out) {
    while (Out.size() < Count) {
      // Reached only while characters are missing, so a string that ends exactly with its record
      // leaves the next record's first byte to whatever is read next. The flags byte replaces
      // Wide: a string of 10 can have 4 one-byte characters here and 6 two-byte ones in the next
      // record.
      if (FRec && FPos >= FRec->Data.size()) {
        if (!Ready()) return false;
        Wide = FRec->Data[FPos++] != 0;
            continue;
      }
      if (!FRec) return false;
      if (Wide) {
        // A single byte left over cannot hold a wide character; it is dropped and the walk moves
        // on to the next record.
        if (FPos + 1 >= FRec->Data.size()) {
          FPos = FRec->Data.size();
          continue;
        }
        Out.push_back(char16_t(FRec->Data[FPos] | FRec->Data[FPos + 1] << 8));
        FPos += 2;
      } else {
        Out.push_back(char16_t(FRec->Data[FPos++]));
      }
    }
    return true;
  }

 private:
  const TExcelRecord* FRec;
  size_t FPos = 0;
};

}  // namespace

void TExcelDocument::ReadSST(const TExcelRecord& Record) {
  TSSTWalk w(Record);
  uint32_t total = 0, unique = 0;
  if (!w.U32(total) || !w.U32(unique)) return;
  // Every string takes three bytes at least: the count sizes nothing beyond the data.
  uint64_t bytes = Record.Data.size();
  for (const TExcelRecord* c = Record.Continuation; c; c = c->Continuation) bytes += c->Data.size();
  // The claimed count is limited by the data: a chain of 30 bytes that claims millions of strings
  // reserves room for 10.
  SharedStrings.reserve(size_t(std::min<uint64_t>(unique, bytes / 3)));
  for (uint32_t i = 0; i < unique; ++i) {
    uint32_t count = 0, runs = 0, ext = 0;
    uint8_t flags = 0;
    if (!w.U16(count) || !w.Byte(flags)) return;
    // The two optional sizes stand in this order before the characters, while the runs and the
    // extra bytes they announce follow after them.
    if ((flags & 8) && !w.U16(runs)) return;
    if ((flags & 4) && !w.U32(ext)) return;
    TXLSString entry;
    const bool complete = w.Chars(count, flags & 1, entry.Text);
    std::vector<std::pair<uint32_t, uint32_t>> starts;
    for (uint32_t k = 0; complete && k < runs; ++k) {
      uint32_t first = 0, font = 0;
      if (!w.U16(first) || !w.U16(font)) break;
      starts.emplace_back(first, font);
    }
    // Text alone needs no spans.
    if (!starts.empty() && !FTextOnly) {
      entry.Text = RichRunsHTML(entry.Text, starts);
      entry.IsHTML = true;
    }
    // Cells refer to strings by position, so a string cut short is still stored before reading
    // stops. Cells that point past the last one stored then get no text.
    SharedStrings.push_back(std::move(entry));
    if (!complete || starts.size() < runs || !w.Skip(ext)) return;
  }
}

String TExcelDocument::RichRunsHTML(const String& Text, const std::vector<std::pair<uint32_t, uint32_t>>& Runs) {
  // Run starts are taken in order and within the text, so every character is written once.
  auto start = [&](size_t i) { return std::min<size_t>(Runs[i].first, Text.size()); };
  // Runs must not be empty. Text before the first run is written without a span.
  size_t at = start(0);
  String html = EscapeHTMLText(Text.substr(0, at));
  TCSSStyleSet style;
  for (size_t i = 0; i < Runs.size(); ++i) {
    // A run that starts before the current position is pulled up to it. Starts 5, 3 and 8 in a
    // text of 10 give an empty first span, then 5 to 8 and 8 to 10.
    const size_t end = i + 1 < Runs.size() ? std::max(at, start(i + 1)) : Text.size();
    String declarations;
    switch (Runs[i].second) {
      case 1: declarations = u"font-weight:bold;"; break;
      case 2: declarations = u"font-style:italic;"; break;
      case 3: declarations = u"font-weight:bold;font-style:italic;"; break;
      default:
        if (const TExcelRecord* font = FontRecord(int32_t(Runs[i].second))) {
          // The style set is reused for all runs; without clearing it, one font's declarations
          // would carry over into the next.
          style.Clear();
          FontToCSS(*font, style);
          declarations = style.AsString();
        }
        break;
    }
    html += u"<span style=\"" + EscapeAttributeValue(declarations) + u"\">" + EscapeHTMLText(Text.substr(at, end - at)) +
            u"</span>";
    at = end;
  }
  return html;
}

String TExcelDocument::ReadChars(const TExcelRecord& Record, size_t At, size_t Count, bool Wide) const {
  String s;
  if (Wide) {
    // Both bytes of a character must lie in the record, so the result may be shorter than Count.
    // Continuations are not followed here; ReadStringRecord does that.
    for (size_t i = 0; i < Count && At + 2 * i + 1 < Record.Data.size(); ++i)
      s.push_back(char16_t(Record.U16(At + 2 * i)));
    return s;
  }
  if (!IsBIFF8) return Decode8Bit(Record, At, Count);
  for (size_t i = 0; i < Count && At + i < Record.Data.size(); ++i) s.push_back(char16_t(Record.Data[At + i]));
  return s;
}

void TExcelDocument::ReadFormat(const TExcelRecord& Record) {
  const int32_t id = Record.U16(0);
  // This layout has a 16-bit length at 2, flags at 4 and text from 5; the other has a one-byte
  // length at 2 and text from 3. A later record with the same id replaces the code.
  if (IsBIFF8 && Record.RecordType == 0x041E)
    FormatCodes[id] = ReadChars(Record, 5, Record.U16(2), Record.U8(4) & 1);
  else
    FormatCodes[id] = Decode8Bit(Record, 3, Record.U8(2));
}

TExcelCell* TExcelDocument::CellAt(int32_t Row, int32_t Column, int32_t XF) {
  if (Column > MaxBIFFColumn) return nullptr;
  TExcelCell* c = CurrentSheet->GetCell(Row, Column);
  // Set on an existing cell too, so the last record for a position decides its XF.
  if (c) c->XF = int16_t(XF);
  return c;
}

const TExcelDocument::TXFNumberFormat& TExcelDocument::XFNumberFormat(int32_t XF) {
  static const TXFNumberFormat kNone;
  if (!XFRecord(XF)) return kNone;
  if (FXFNumberFormats.size() < XFRecords.size()) FXFNumberFormats.resize(XFRecords.size());
  TXFNumberFormat& f = FXFNumberFormats[size_t(XF)];
  // A negative Id marks an entry not filled yet. It is filled once, so the FORMAT records have to
  // be read before the first cell that uses the XF. A code from the workbook takes precedence over
  // the built-in one of the same id.
  if (f.Id < 0) {
    f.Id = XFRecord(XF)->U16(2);
    auto it = FormatCodes.find(f.Id);
    f.Code = it != FormatCodes.end() ? it->second : BuiltInFormatCode(f.Id);
    // A FORMAT record that names the general format ("General", "GENERAL") is no code.
    if (rtl::SameText(f.Code, u"General")) f.Code.clear();
  }
  return f;
}

void TExcelDocument::SetNumber(TExcelCell& Cell, double Value, int32_t XF, TExcelDataType NoXFKind) {
  const TXFNumberFormat& f = XFNumberFormat(XF);
  const String& code = f.Code;
  // The kind follows from the id alone, even where the workbook gives a built-in id another code;
  // ids above the built-in range count as text.
  Cell.DataType = f.Id < 0 ? NoXFKind : f.Id <= MaxBuiltInFormatId ? BuiltInFormatType(f.Id) : edString;
  Cell.Format = StringView(code);
  // An empty code means the general format. The bound of 1e15 keeps the cast to a 64-bit integer
  // in range. NaN and infinities fail the whole-number test and are refused by GeneralPictureText,
  // so they end in FormatFloatDot; negative zero skips the integer branch as well.
  if (code.empty() || !std::isfinite(Value)) {
    // Whole numbers (counts, ids) are written as integers, which is what the format gives them.
    if (Value >= -1e15 && Value <= 1e15 && Value == std::floor(Value) && !(Value == 0 && std::signbit(Value)))
      Cell.Text = rtl::IntToStr(int64_t(Value));
    else if (!GeneralPictureText(Value, Cell.Text, 6))
      Cell.Text = FormatFloatDot(u"0.######", Value);
    Cell.Value = Value;
    return;
  }
  // Columns repeat their values (days, small counts): the texts of recent values are kept per
  // XF, up to a bound.
  uint64_t bits;
  // The key is the exact bit pattern, so values that differ in their last bit do not share a text.
  std::memcpy(&bits, &Value, sizeof bits);
  if (const String* known = FNumberTexts.Find(uint64_t(uint32_t(XF)), bits, StringView())) {
    Cell.Text = *known;
  } else {
    Cell.Text = FormatNumberCode(rtl::FloatToStr(Value), code, Date1904);
    // Add does nothing in a full memo, so it is emptied first; otherwise new values would go
    // unremembered from then on.
    if (FNumberTexts.Full()) FNumberTexts.Clear();
    FNumberTexts.Add(uint64_t(uint32_t(XF)), bits, StringView(), Cell.Text);
  }
  // The text was made from the unscaled value because the renderer scales percentages itself. The
  // stored value is what the user sees: 0.25 shown through "0%" is kept as 25.
  Cell.Value = code.find(u'%') != String::npos ? Value * 100 : Value;
}

String TExcelDocument::ReadStringRecord(const TExcelRecord& Record) {
  const size_t count = Record.U16(0);
  String s = ReadChars(Record, 3, count, Record.U8(2) & 1);
  // Each continuation starts with its own flags byte, so its characters begin at 1 and may differ
  // in width from those before. Only the missing number is asked for.
  for (const TExcelRecord* c = Record.Continuation; c && s.size() < count; c = c->Continuation)
    s += ReadChars(*c, 1, count - s.size(), c->U8(0) & 1);
  return s;
}

// Single-cell records begin with row, column and XF at 0, 2 and 4, and their content follows. Pos
// is not moved, even when a formula looks ahead for its text.
void TExcelDocument::ReadCell(size_t& Pos) {
  const TExcelRecord& r = *Records[Pos];
  switch (r.RecordType) {
    case 0x0201:  // BLANK
      CellAt(r.U16(0), r.U16(2), r.U16(4));
      break;
    case 0x00BE: {  // MULBLANK
      // Three of the 16-bit words are the row and the first and last column: 14 bytes are 7 words
      // and thus 4 blanks. The test keeps the unsigned subtraction from wrapping on a short
      // record.
      const size_t n = r.Data.size() / 2 >= 3 ? r.Data.size() / 2 - 3 : 0;
      for (size_t i = 0; i < n; ++i) CellAt(r.U16(0), int32_t(r.U16(2) + i), r.U16(4 + 2 * i));
      break;
    }
    case 0x0203:  // NUMBER
      if (TExcelCell* c = CellAt(r.U16(0), r.U16(2), r.U16(4))) SetNumber(*c, Float64(r, 6), r.U16(4));
      break;
    case 0x0003:  // NUMBER, 16-bit layouts
      if (TExcelCell* c = CellAt(r.U16(0), r.U16(2), r.U16(4))) SetNumber(*c, Float64(r, 7), r.U16(4));
      break;
    case 0x027E:  // RK
      if (TExcelCell* c = CellAt(r.U16(0), r.U16(2), r.U16(4))) SetNumber(*c, RKValue(r.U32(6)), r.U16(4));
      break;
    case 0x00BD: {  // MULRK
      // An entry without an XF record keeps the kind of the entry before it.
      const size_t n = r.Data.size() >= 6 ? (r.Data.size() - 6) / 6 : 0;
      TExcelDataType kind = edString;
      for (size_t i = 0; i < n; ++i) {
        const int32_t xf = r.U16(4 + 6 * i);
        if (TExcelCell* c = CellAt(r.U16(0), int32_t(r.U16(2) + i), xf)) {
          SetNumber(*c, RKValue(r.U32(6 + 6 * i)), xf, kind);
          kind = c->DataType;
        }
      }
      break;
    }
    case 0x00FD:  // LABELSST
      if (TExcelCell* c = CellAt(r.U16(0), r.U16(2), r.U16(4))) {
        const uint32_t index = r.U32(6);
        // An index beyond the table leaves the cell with its XF but without text. The shared
        // strings must therefore have been read before the cells.
        if (index < SharedStrings.size()) {
          c->Text = SharedStrings[index].Text;
          c->IsHTML = SharedStrings[index].IsHTML;
        }
      }
      break;
    case 0x0204:  // LABEL
      if (TExcelCell* c = CellAt(r.U16(0), r.U16(2), r.U16(4)))
        c->Text = IsBIFF8 ? ReadChars(r, 9, r.U16(6), r.U8(8) & 1) : Decode8Bit(r, 8, r.U16(6));
      break;
    case 0x0004:  // LABEL, 16-bit layouts
      if (TExcelCell* c = CellAt(r.U16(0), r.U16(2), r.U16(4))) c->Text = Decode8Bit(r, 8, r.U8(7));
      break;
    case 0x0205:  // BOOLERR
      if (TExcelCell* c = CellAt(r.U16(0), r.U16(2), r.U16(4))) {
        // Byte 7 tells the two kinds apart: 0 means that byte 6 is a boolean, anything else that
        // it is an error code.
        if (r.U8(7) == 0) c->Text = r.U8(6) ? u"TRUE" : u"FALSE";
        else if (const char16_t* e = ErrorText(r.U8(6))) c->Text = e;
      }
      break;
    case 0x0006: {  // FORMULA: its cached result
      TExcelCell* c = CellAt(r.U16(0), r.U16(2), r.U16(4));
      if (!c) break;
      // The result fills bytes 6 to 13. With both top bytes 0xFF it would be a NaN as a double, so
      // no finite number is mistaken for one of the other kinds, which byte 6 then selects.
      if (r.U8(12) != 0xFF || r.U8(13) != 0xFF) {
        SetNumber(*c, Float64(r, 6), r.U16(4), edString);
        break;
      }
      String text;
      switch (r.U8(6)) {
        case 0:
          // The text is in a record of its own, which need not follow directly, so the next two
          // are searched. If neither is one, the text stays empty.
          for (size_t k = Pos + 1; k <= Pos + 2 && k < Records.size(); ++k)
            if (Records[k]->RecordType == 0x0207) {
              text = ReadStringRecord(*Records[k]);
              break;
            }
          break;
        case 1:
          text = r.U8(8) ? u"TRUE" : u"FALSE";
          break;
        case 2:
          if (const char16_t* e = ErrorText(r.U8(8))) text = e;
          break;
        default:
          break;
      }
      // Resets everything SetNumber would have filled, so the cell holds plain text without a
      // number's format or value; its XF stays.
      c->Text = std::move(text);
      c->Format = StringView();
      c->Value = 0;
      c->DataType = edString;
      break;
    }
    default:
      break;
  }
}

}  // namespace qv
