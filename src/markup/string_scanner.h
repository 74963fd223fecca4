// The cursor over a UTF-16 text that every hand-written reader of the engine shares: the HTML
// tokenizer and parser, the colour parser, XPath, JSON and the CSS tokenizer. It reads words,
// delimited runs, lines and numbers and moves a cursor; it never changes the text except in
// SkipEndBlanks.
//
// The text is stored zero-terminated, so the character at `pend` always reads as zero; several
// readers (and callers that walk `p` themselves) look at the character at the cursor, or one
// beyond it, relying on that zero. A zero character inside the text therefore reads as an end to
// those readers.
#pragma once

#include <cstdint>

#include "rtl/exceptions.h"
#include "rtl/refcount.h"
#include "rtl/set.h"
#include "rtl/strings.h"

namespace qv {

// A set of 8-bit character codes; characters above U+00FF are never members.
using TSysCharSet = rtl::Set<uint8_t, 256>;

// The scanner's interface, for callers that hold a scanner without knowing its class.
class IStringParser : public TRefCounted {
 public:
  virtual Char GetCurrent() const = 0;
  virtual void Init(const String& A) = 0;
  virtual void ReadWord(String& s, bool DoSkipBlanks) = 0;
  virtual bool ReadParam(String& s) = 0;
  virtual void ReadtoChar(Char c, String& s, bool DoSkipBlanks) = 0;
  virtual void ReadtoWordBreak(String& s) = 0;
  virtual void ReadtoChars(const TSysCharSet& sc, String& s1) = 0;
  virtual bool Empty() const = 0;
  virtual void Skip(int32_t n) = 0;
  virtual void Skipto(Char c) = 0;
  virtual void ReadLn(String& s) = 0;
  virtual int32_t ReadInt() = 0;
  virtual int32_t ReadInt1() = 0;
  virtual int64_t ReadHex() = 0;
  virtual double ReadNum() = 0;
  virtual double ReadNumEx() = 0;
  virtual int32_t Pos() const = 0;
  virtual void SkipBlanks() = 0;
  virtual void SkipEndBlanks() = 0;
  virtual String Tail() const = 0;
  virtual const Char* PTail() const = 0;
  virtual int32_t CharPos(Char c) const = 0;
  virtual Char Next() = 0;
};

// The message of the strict number readers (raised as rtl::EConvertError).
inline constexpr const char16_t* SIncorrectNumber = u"Incorrect number";

class TStringParser final : public IStringParser {
 public:
  // The text; the scanner holds its own copy.
  String s;
  // Always zero; the cursor points at it when the text is empty.
  Char fNull = 0;
  // The cursor and the end (one past the last character; reads as zero).
  const Char* p = &fNull;
  const Char* pend = &fNull;
  // When set, ReadInt, ReadInt1, ReadNumEx and ReadIntOrFloat raise EConvertError
  // "Incorrect number" on malformed numbers.
  bool RaiseException = false;

  explicit TStringParser(const String& A = String());
  // Takes the text over instead of copying it (a whole document need not exist twice).
  explicit TStringParser(String&& A);
  TStringParser(const TStringParser&) = delete;
  TStringParser& operator=(const TStringParser&) = delete;

  // Position.
  Char GetCurrent() const override { return *p; }
  Char Current() const { return *p; }
  void Init(const String& A) override;
  void Init(String&& A);
  bool Empty() const override { return p >= pend; }
  // True at the first character, or for an empty text.
  bool First() const { return p == &fNull || p == s.data(); }
  // 1-based index of the cursor (1 for an empty text).
  int32_t Pos() const override;
  // Number of LF characters before the cursor.
  int32_t Line() const;
  const Char* PTail() const override { return p; }
  String Tail() const override;
  // 1 + distance from the cursor to the first c at or after it; 0 when there is none.
  int32_t CharPos(Char c) const override;
  // Compares the text at the cursor (A-Z folded to lower case) with the lower-case pattern.
  bool StartsWith(StringView pattern) const;

  // Moving.
  Char Next() override;
  void Skip(int32_t n) override;
  void Skipto(Char c) override;
  void SkipBlanks() override;
  void SkipEndBlanks() override;

  // Reading text; every out string is cleared first.
  void ReadWord(String& s, bool DoSkipBlanks) override;
  bool ReadParam(String& s) override;
  void ReadtoChar(Char c, String& s, bool DoSkipBlanks) override;
  void ReadtoWordBreak(String& s) override;
  void ReadtoChars(const TSysCharSet& sc, String& s1) override;
  void ReadLn(String& s) override;

  // Reading numbers.
  int32_t ReadInt() override;
  int32_t ReadInt1() override;
  int64_t ReadHex() override;
  int64_t ReadBin();
  double ReadNum() override;
  double ReadNumEx() override;
  // True with the number in IntValue when it is an integer; False with it in ExtValue when it
  // has a fraction, an exponent or too many digits for 64 bits.
  bool ReadIntOrFloat(int64_t& IntValue, long double& ExtValue);

 private:
  // Skips blanks, then one ',' and the blanks after it (the prologue of the number readers).
  void NumberPrologue();
  // Passes an optional '+' then an optional '-'; true when negative.
  bool ReadLooseSign();
  // Reads the fraction after '.': every digit is consumed, the first seven count.
  long double ReadFraction();
  // True when the cursor stands on 'e'/'E' followed by a sign or a digit.
  bool AtExponent() const;
  [[noreturn]] void RaiseIncorrectNumber() const;
};

using IStringParserRef = TRef<IStringParser>;
using TStringParserRef = TRef<TStringParser>;

}  // namespace qv
