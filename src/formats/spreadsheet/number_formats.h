// The built-in number formats of the spreadsheet readers (ids 0 to 70 with their codes and the
// kind of value a cell formatted with them holds) and the format-code renderer that turns a
// cell's raw value into the text the user sees: sections chosen by sign, percent scaling, digit
// placeholders, fractions, the text placeholder, dates and times.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/strings.h"

namespace qv {

enum TExcelDataType : uint8_t { edString, edNumber, edBoolean, edError, edDate, edTime, edDateTime, edUnknown };

inline constexpr int32_t MaxBuiltInFormatId = 70;

// The code of a built-in id (empty for ids without one and above 70); id 14 answers the locale's
// short date format.
String BuiltInFormatCode(int32_t Id);
// The value kind of a built-in id; edString for ids without a code and above 70.
TExcelDataType BuiltInFormatType(int32_t Id);

// The value text (a decimal with ".", as a sheet stores it) shown through a format code.
// Date1904: the workbook counts its days from 1904-01-01. Linear in the length of the code.
String FormatNumberCode(const String& Value, const String& Code, bool Date1904 = false);

// True when Text is a decimal that the general picture "0.#####" shows as it stands: an optional
// minus, an integer part without leading zeros (or a lone 0), a point and one to five decimals
// of which the last is not 0, at most 15 digits in all. Value is then its value, the nearest
// double, found without float parsing.
bool PlainDecimalValue(StringView Text, double& Value);

// The text of the general picture "0.#####" for a value (or with Decimals places, 1 to 8, "0.###"
// and the like): its 15 significant digits rounded half up to those decimals, without trailing
// zeros, a minus only before a non-zero text. Values of 1e15 and beyond and non-finite ones
// answer false (they take the picture's general form).
bool GeneralPictureText(double Value, String& Out, int32_t Decimals = 5);
// The same for a decimal text of the shape the sheets store (an optional minus, digits, a point
// and digits; at most 40 characters), read as float parsing reads it; false for other texts.
bool GeneralDecimalText(StringView Text, String& Out);

// Texts that values already gave through their formats, so that columns of dates and repeated
// values format once. An entry is found by two numbers (a format and whatever else tells the
// value apart) and a value text, which may be empty. Open addressing in one array: a lookup
// touches one entry in the common case. At most Limit entries are kept; Add does nothing when
// the memo is full.
class TNumberTextMemo {
 public:
  explicit TNumberTextMemo(size_t Limit) : FLimit(Limit) {}
  // The text remembered for the key; null when there is none.
  const String* Find(uint64_t A, uint64_t B, StringView Value) const;
  void Add(uint64_t A, uint64_t B, StringView Value, const String& Text);
  bool Full() const { return FCount >= FLimit; }
  void Clear();

 private:
  struct TEntry {
    uint64_t Hash = 0;  // 0: empty
    uint64_t A = 0;
    uint64_t B = 0;
    String Value;
    String Text;
  };
  static uint64_t HashOf(uint64_t A, uint64_t B, StringView Value);
  size_t FLimit;
  size_t FCount = 0;
  std::vector<TEntry> FTable;
};

}  // namespace qv
