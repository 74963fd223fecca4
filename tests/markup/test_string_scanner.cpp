/*
 * Pins down how a text cursor reads words, parameters, lines and numbers. A test builds a parser
 * over a short literal, calls its readers and compares both the value returned and where the
 * cursor stands afterwards. The cursor is the state the calls share: within one test they continue
 * from where the last one stopped, so the order of the assertions matters, while the table loops
 * build a fresh parser for each row. Setting RaiseException turns the number readers from
 * returning a fallback into throwing.
 */
#include "markup/string_scanner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

// Copies the unread text straight from the two pointers, without moving the cursor. Tail cannot
// stand in for it, because Tail stops at a zero character.
String Rest(const TStringParser& sp) { return String(sp.p, sp.pend); }

TEST(StringScanner, EmptyText) {
  TStringParser sp(u"");
  EXPECT_TRUE(sp.Empty());
  EXPECT_TRUE(sp.First());
  // Positions count from 1, so even an empty text reports 1, and the character readers give 0
  // there.
  EXPECT_EQ(sp.Pos(), 1);
  EXPECT_EQ(sp.Current(), 0);
  EXPECT_EQ(sp.p, sp.pend);
  // The old content shows that a reader clears its output when there is nothing to read, instead
  // of leaving the string as it was.
  String s = u"stale";
  sp.ReadWord(s, true);
  EXPECT_EQ(s, u"");
  s = u"stale";
  EXPECT_FALSE(sp.ReadParam(s));
  EXPECT_EQ(s, u"");
  sp.ReadLn(s);
  EXPECT_EQ(s, u"");
  sp.ReadtoWordBreak(s);
  EXPECT_EQ(s, u"");
  EXPECT_EQ(sp.ReadInt(), 0);
  EXPECT_EQ(sp.ReadNum(), 0.0);
  EXPECT_EQ(sp.ReadNumEx(), 0.0);
  EXPECT_EQ(sp.ReadHex(), 0);
  sp.Skip(5);
  EXPECT_EQ(sp.Pos(), 1);
  EXPECT_EQ(sp.Next(), 0);
  EXPECT_EQ(sp.Tail(), u"");
}

TEST(StringScanner, PositionLineAndTail) {
  TStringParser sp(u"ab\ncd\nef");
  EXPECT_EQ(sp.Tail(), u"ab\ncd\nef");
  // Four characters on, the cursor is on 'd' with one line break behind it, so Line is 1. CharPos
  // counts from the cursor, which is itself 1: 'd' is 1, the break 2 and 'e' 3. The 'a' behind the
  // cursor is not found and gives 0.
  sp.Skip(4);
  EXPECT_EQ(sp.Pos(), 5);
  EXPECT_EQ(sp.Line(), 1);
  EXPECT_EQ(sp.Tail(), u"d\nef");
  EXPECT_EQ(sp.CharPos(u'e'), 3);
  EXPECT_EQ(sp.CharPos(u'd'), 1);
  EXPECT_EQ(sp.CharPos(u'a'), 0);
  EXPECT_EQ(sp.Pos(), 5);
  sp.Skip(100);  // never passes the end
  EXPECT_TRUE(sp.Empty());
  EXPECT_EQ(sp.Pos(), 9);
  EXPECT_EQ(sp.Next(), 0);
  // The text has 8 characters and the end is position 9, so two steps back reach position 7, the
  // 'e'.
  sp.Skip(-2);
  EXPECT_EQ(sp.Current(), u'e');
  sp.Skip(-100);  // nor the start
  EXPECT_TRUE(sp.First());
}

TEST(StringScanner, TailStopsAtZeroCharacter) {
  String text = u"ab";
  // The zero is appended separately, since a literal converted through a pointer would end at it.
  text.push_back(0);
  text += u"cd";
  TStringParser sp(text);
  EXPECT_EQ(sp.Tail(), text);  // whole text at the first character
  sp.Skip(1);
  EXPECT_EQ(sp.Tail(), u"b");
}

TEST(StringScanner, ReinitialiseWithOwnText) {
  TStringParser sp(u"hello");
  sp.Skip(3);
  // The argument is the parser's own member, so Init must cope with a source that is the very
  // string it sets.
  sp.Init(sp.s);
  EXPECT_TRUE(sp.First());
  EXPECT_EQ(Rest(sp), u"hello");
}

TEST(StringScanner, StartsWith) {
  TStringParser sp(u"<!DOCTYPE html>");
  EXPECT_TRUE(sp.StartsWith(u"<!doctype"));
  EXPECT_FALSE(sp.StartsWith(u"<!DOCTYPE"));  // the pattern must be lower case
  EXPECT_FALSE(sp.StartsWith(u""));
  // The pattern is one character longer than the text, so the comparison must not run past the
  // end.
  EXPECT_FALSE(sp.StartsWith(u"<!doctype html>x"));
  EXPECT_EQ(sp.Pos(), 1);
  TStringParser sp2(u"<!doctype html>");
  EXPECT_TRUE(sp2.StartsWith(u"<!doctype"));
  sp2.Skip(100);
  EXPECT_FALSE(sp2.StartsWith(u"x"));
}

TEST(StringScanner, SkipEndBlanks) {
  TStringParser sp(u"ab \t \r\n ");
  sp.Skip(1);
  sp.SkipEndBlanks();
  EXPECT_EQ(sp.s, u"ab \t");  // TAB is not removed
  EXPECT_EQ(sp.Pos(), 2);
  TStringParser inside(u"abc   ");
  // The cursor stands among the blanks about to be cut. Trimming shortens the text to 3
  // characters, so the cursor has to come back to the new end.
  inside.Skip(5);
  inside.SkipEndBlanks();
  EXPECT_EQ(inside.s, u"abc");
  EXPECT_TRUE(inside.Empty());
  TStringParser first(u"    ");
  first.SkipEndBlanks();
  EXPECT_EQ(first.s, u" ");  // never its first character
}

TEST(StringScanner, ReadWord) {
  struct Case { const char16_t* text; bool skip; const char16_t* word; const char16_t* rest; };
  // Leading blanks go only when skip is set. After the first character a blank, TAB, comma or
  // closing bracket ends the word and stays unread.
  const Case cases[] = {
      {u"(x)", true, u"(x", u")"},
      {u"abc,def", true, u"abc", u",def"},
      {u"  abc def", true, u"abc", u" def"},
      {u"  abc", false, u" ", u" abc"},  // the first character is taken whatever it is
      {u"a\tb", true, u"a", u"\tb"},
  };
  for (const Case& c : cases) {
    TStringParser sp(c.text);
    String w;
    sp.ReadWord(w, c.skip);
    EXPECT_EQ(w, c.word) << std::u16string(c.text).size();
    EXPECT_EQ(Rest(sp), c.rest);
  }
}

TEST(StringScanner, ReadParam) {
  TStringParser sp(u"(a, b)");
  String s;
  // Brackets and the comma never reach the output, but the blank after the comma does. Once the
  // text is used up the result is False, which tells the end apart from an empty parameter.
  EXPECT_TRUE(sp.ReadParam(s));
  EXPECT_EQ(s, u"a");
  EXPECT_TRUE(sp.ReadParam(s));
  EXPECT_EQ(s, u" b");
  EXPECT_FALSE(sp.ReadParam(s));
  EXPECT_EQ(s, u"");
  EXPECT_TRUE(sp.Empty());
  TStringParser empty(u"(,x)");
  EXPECT_TRUE(empty.ReadParam(s));
  EXPECT_EQ(s, u"");  // True even for an empty parameter
}

TEST(StringScanner, ReadtoChar) {
  struct Case { const char16_t* text; bool skip; const char16_t* out; const char16_t* rest; };
  // The flag does three things at once: it trims blanks on both sides of the result and also
  // consumes the delimiter. Delimiters at the very start count as content, so ";;a;b" ends at the
  // third semicolon.
  const Case cases[] = {
      {u"  x ; y", true, u"x", u" y"},
      {u"  x ; y", false, u"  x ", u"; y"},
      {u";;a;b", true, u";;a", u"b"},
      {u";;a;b", false, u";;a", u";b"},
      {u"abc", true, u"abc", u""},
  };
  for (const Case& c : cases) {
    TStringParser sp(c.text);
    String out;
    sp.ReadtoChar(u';', out, c.skip);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(Rest(sp), c.rest);
  }
}

TEST(StringScanner, ReadtoWordBreak) {
  auto units = [](const String& text) {
    TStringParser sp(text);
    std::vector<String> r;
    String u;
    // The guard ends the loop if a call stops advancing, so such an error shows as a wrong list
    // and not as a hang.
    for (int guard = 0; guard < 100 && !sp.Empty(); ++guard) {
      sp.ReadtoWordBreak(u);
      r.push_back(u);
    }
    return r;
  };
  // The breaking character opens the next unit, so joining the units gives back the whole text.
  EXPECT_EQ(units(u"abc def"), (std::vector<String>{u"abc", u" def"}));
  EXPECT_EQ(units(u"a-b"), (std::vector<String>{u"a", u"-b"}));
  EXPECT_EQ(units(u"a/b c"), (std::vector<String>{u"a", u"/b", u" c"}));
  // An ideograph takes the Latin letters after it.
  EXPECT_EQ(units(u"\u4E2Dabc\u6587"), (std::vector<String>{u"\u4E2Dabc", u"\u6587"}));
  // A CJK character before a no-break character stays with the unit before it.
  EXPECT_EQ(units(u"ab\u4E2D!cd"), (std::vector<String>{u"ab\u4E2D!cd"}));
  // The no-break character is itself a CJK break when it lies in the CJK punctuation block.
  EXPECT_EQ(units(u"ab\u4E2D\u3002cd"), (std::vector<String>{u"ab\u4E2D", u"\u3002cd"}));
  // With a plain letter after it the ideograph opens a new unit, unlike the case above where '!'
  // follows.
  EXPECT_EQ(units(u"ab\u4E2Dcd"), (std::vector<String>{u"ab", u"\u4E2Dcd"}));
}

TEST(StringScanner, ReadtoCharsAndReadLn) {
  TStringParser sp(u"  key=value;x");
  String s;
  TSysCharSet sc{uint8_t('='), uint8_t(';')};
  sp.ReadtoChars(sc, s);
  EXPECT_EQ(s, u"key");
  EXPECT_EQ(sp.Current(), u'=');

  TStringParser crlf(u"a\r\nb");
  crlf.ReadLn(s);
  EXPECT_EQ(s, u"a");
  crlf.ReadLn(s);
  EXPECT_EQ(s, u"b");
  EXPECT_TRUE(crlf.Empty());
  // CR LF is one line end, but LF CR is two: the LF closes "a" and the CR closes an empty line.
  TStringParser lfcr(u"a\n\rb");
  std::vector<String> lines;
  while (!lfcr.Empty()) {
    lfcr.ReadLn(s);
    lines.push_back(s);
  }
  EXPECT_EQ(lines, (std::vector<String>{u"a", u"", u"b"}));
}

TEST(StringScanner, ReadInt) {
  struct Case { const char16_t* text; int32_t value; const char16_t* rest; };
  // At most nine digits are read, so the largest result, 999999999, fits in 32 bits. The tenth
  // digit stays unread, and a sign does not count as a digit.
  const Case cases[] = {
      {u"2147483647", 214748364, u"7"},
      {u"12abc", 12, u"abc"},
      {u",  -5", -5, u""},
      {u"10, 20,30", 10, u", 20,30"},
      {u"+7", 7, u""},
      {u"x", 0, u"x"},
      {u"-2147483648", -214748364, u"8"},
  };
  for (const Case& c : cases) {
    TStringParser sp(c.text);
    EXPECT_EQ(sp.ReadInt(), c.value) << String(c.text).size();
    EXPECT_EQ(Rest(sp), c.rest);
  }
  // The comma and blanks before a number are skipped by the next call, so a list needs no
  // separator handling.
  TStringParser list(u"10, 20,30");
  EXPECT_EQ(list.ReadInt(), 10);
  EXPECT_EQ(list.ReadInt(), 20);
  EXPECT_EQ(list.ReadInt(), 30);
}

TEST(StringScanner, ReadInt1HexBin) {
  TStringParser one(u" -7x");
  EXPECT_EQ(one.ReadInt1(), -7);
  EXPECT_EQ(one.Current(), u'x');
  TStringParser notDigit(u"a");
  // Without RaiseException the first character is converted unchecked: 97 - 48 = 49.
  EXPECT_EQ(notDigit.ReadInt1(), int32_t(u'a') - int32_t(u'0'));

  TStringParser hex(u"ff1Ag");
  EXPECT_EQ(hex.ReadHex(), 0xFF1A);
  EXPECT_EQ(hex.Current(), u'g');
  // Several signs may precede the digits; here the result is minus 0x10, or -16.
  TStringParser hexSign(u"+-10");
  EXPECT_EQ(hexSign.ReadHex(), -16);
  TStringParser noPrefix(u"0x10");
  EXPECT_EQ(noPrefix.ReadHex(), 0);
  EXPECT_EQ(noPrefix.Current(), u'x');
  TStringParser wrap(u"1ffffffffffffffff");  // keeps the low 64 bits
  EXPECT_EQ(wrap.ReadHex(), -1);

  TStringParser bin(u" 1011 ");
  EXPECT_EQ(bin.ReadBin(), 11);
  TStringParser binComma(u",1");  // no comma prologue
  EXPECT_EQ(binComma.ReadBin(), 0);
}

TEST(StringScanner, ReadNum) {
  struct Case { const char16_t* text; double value; const char16_t* rest; };
  // The fraction keeps seven digits and swallows the others, whereas the whole part stops after
  // ten and leaves the rest unread. Exponents are not read.
  const Case cases[] = {
      {u"1.123456789", 1.1234567, u""},
      {u"3.5e2", 3.5, u"e2"},
      {u"+-2.25", -2.25, u""},
      {u"12345678901", 1234567890, u"1"},
      {u".5", 0.5, u""},
  };
  for (const Case& c : cases) {
    TStringParser sp(c.text);
    EXPECT_DOUBLE_EQ(sp.ReadNum(), c.value) << String(c.text).size();
    EXPECT_EQ(Rest(sp), c.rest);
  }
}

TEST(StringScanner, ReadNumEx) {
  struct Case { const char16_t* text; bool strict; double value; const char16_t* rest; };
  // An 'e' without digits after it is left as the start of a unit. When not strict, the exponent
  // 40 is consumed but not applied, while 2 is.
  const Case cases[] = {
      {u"1e40", false, 1, u""},
      {u"1e40", true, 1e40, u""},
      {u"2em", false, 2, u"em"},
      {u"-0.5", false, -0.5, u""},
      {u"1.5e-3", true, 0.0015, u""},
      {u"12345678901234", false, 12345678901234.0, u""},
      {u"2E+2px", false, 200, u"px"},
  };
  for (const Case& c : cases) {
    TStringParser sp(c.text);
    sp.RaiseException = c.strict;
    double v = sp.ReadNumEx();
    // The tolerance is relative because the values run from 0.0015 to 1e40.
    EXPECT_NEAR(v, c.value, std::abs(c.value) * 1e-12) << String(c.text).size();
    EXPECT_EQ(Rest(sp), c.rest);
  }
}

TEST(StringScanner, StrictReadersRaise) {
  // Each text breaks one rule: no digits at all, a zero before another digit, a point without a
  // fraction, a sign without a number.
  for (const char16_t* text : {u"", u"01", u"1.", u"-x"}) {
    TStringParser sp(text);
    sp.RaiseException = true;
    try {
      sp.ReadNumEx();
      ADD_FAILURE() << "no error for text of length " << String(text).size();
    } catch (const rtl::EConvertError& e) {
      EXPECT_EQ(e.Message(), u"Incorrect number");
    }
  }
  TStringParser sp(u"x");
  sp.RaiseException = true;
  EXPECT_THROW(sp.ReadInt(), rtl::EConvertError);
  EXPECT_EQ(sp.Current(), u'x');  // the cursor stays where the error was found
  EXPECT_THROW(sp.ReadInt1(), rtl::EConvertError);
  int64_t i = 0;
  long double e = 0;
  EXPECT_THROW(sp.ReadIntOrFloat(i, e), rtl::EConvertError);
  TStringParser lenient(u"-x");
  EXPECT_EQ(lenient.ReadNumEx(), 0.0);
}

TEST(StringScanner, ReadIntOrFloat) {
  int64_t i = 0;
  long double e = 0;
  TStringParser max(u"9223372036854775807");
  EXPECT_TRUE(max.ReadIntOrFloat(i, e));
  EXPECT_EQ(i, INT64_MAX);
  // One above the largest int64_t goes to the floating result. It is 2 to the power 63, which is
  // held exactly, so plain equality works.
  TStringParser over(u"9223372036854775808");
  EXPECT_FALSE(over.ReadIntOrFloat(i, e));
  EXPECT_EQ(e, 9223372036854775808.0L);
  // A point followed by another point is not a decimal point, so the first bound of a range reads
  // as an integer.
  TStringParser range(u"1..5");
  EXPECT_TRUE(range.ReadIntOrFloat(i, e));
  EXPECT_EQ(i, 1);
  EXPECT_EQ(Rest(range), u"..5");
  TStringParser frac(u"-2.5");
  EXPECT_FALSE(frac.ReadIntOrFloat(i, e));
  EXPECT_EQ(e, -2.5L);
  // An exponent makes the result floating even when the value is whole.
  TStringParser exp(u"3e2");
  EXPECT_FALSE(exp.ReadIntOrFloat(i, e));
  EXPECT_EQ(e, 300.0L);
  TStringParser bigExp(u"3e300");  // exponents above 299 are ignored
  EXPECT_FALSE(bigExp.ReadIntOrFloat(i, e));
  EXPECT_EQ(e, 3.0L);
}

TEST(StringScanner, HeldThroughInterface) {
  TRef<IStringParser> ref(new TStringParser(u"42 rest"));
  EXPECT_EQ(ref->ReadInt(), 42);
  EXPECT_EQ(ref->GetCurrent(), u' ');
  TRef<IStringParser> second = ref;
  EXPECT_EQ(ref->RefCount(), 2);
}

}  // namespace
}  // namespace qv
