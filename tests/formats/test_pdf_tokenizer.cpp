// The PDF tokenizer: literal strings and their escapes, hex strings, names with #xx, numbers,
// keywords, comments, the class table, the token history, and scans that stop at the end of
// the data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/pdf/pdf_tokenizer.h"
#include "office/office_exceptions.h"

namespace qv {
namespace {

TBytes B(const std::string& s) { return TBytes(s.begin(), s.end()); }

// The first token of Text.
TPDFToken First(const std::string& Text) {
  TPDFTokenizer Tk(B(Text));
  EXPECT_TRUE(Tk.NextToken()) << Text;
  return Tk.Current();
}

std::vector<TPDFTokenType> Kinds(const std::string& Text) {
  TPDFTokenizer Tk(B(Text));
  std::vector<TPDFTokenType> K;
  while (Tk.NextToken()) K.push_back(Tk.Current().Kind);
  return K;
}

TEST(PdfTokenizer, LiteralStrings) {
  struct Case {
    std::string In, Bytes;
  } Cases[] = {
      {"(a(b)c)", "a(b)c"},
      {"(a(b)\n", "a(b"},
      {"(\\101)", "A"},
      {"(\\0053)", std::string("\x05") + "3"},
      {"(\\\\)", "\\"},
      {"(\\q)", "q"},
      {"(\\(\\))", "()"},
      {"(\\n\\r\\t\\b\\f)", "\n\r\t\b\f"},
      {"(ab\\\rcd)", "abcd"},
      {"(ab\\\r\ncd)", "abcd"},
      {"(ab\\\ncd)", "abcd"},
      {"(\\777)", std::string("\xFF")},
      {"(unterminated", "unterminated"},
      {"(ends in \\", "ends in "},
      {"()", ""},
  };
  for (const auto& C : Cases) {
    TPDFToken T = First(C.In);
    EXPECT_EQ(T.Kind, pttString) << C.In;
    EXPECT_EQ(std::string(T.Data.begin(), T.Data.end()), C.Bytes) << C.In;
  }
}

TEST(PdfTokenizer, UnbalancedStringEndsBeforeTheLineFeedAndScanningGoesOn) {
  TPDFTokenizer Tk(B("(a(b)\n/N"));
  ASSERT_TRUE(Tk.NextToken());
  ASSERT_TRUE(Tk.NextToken());
  EXPECT_EQ(Tk.Current().Kind, pttName);
  EXPECT_EQ(Tk.Current().Text, u"N");
}

TEST(PdfTokenizer, LongLiteralStringIsReadWhole) {
  std::string Body(200000, 'x');
  Body[100000] = '\\';
  Body[100001] = 'n';
  TPDFTokenizer Tk(B("(" + Body + ") /After"));
  ASSERT_TRUE(Tk.NextToken());
  EXPECT_EQ(Tk.Current().Data.size(), Body.size() - 1);
  EXPECT_EQ(Tk.Current().Data[100000], '\n');
  ASSERT_TRUE(Tk.NextToken());
  EXPECT_EQ(Tk.Current().Kind, pttName);
  EXPECT_EQ(Tk.Current().Text, u"After");
}

TEST(PdfTokenizer, HexStrings) {
  struct Case {
    std::string In;
    TBytes Bytes;
  } Cases[] = {
      {"<48 65 6C6C6F>", B("Hello")},
      {"<414>", {0x41, 0x40}},
      {"<>", {}},
      {"<4a4B>", {0x4A, 0x4B}},
      {"<4\n1>", {0x41}},
      {"<41zz42>", {0x41, 0x42}},
      {"<4142", {0x41, 0x42}},
      {"<4", {0x40}},
  };
  for (const auto& C : Cases) {
    TPDFToken T = First(C.In);
    EXPECT_EQ(T.Kind, pttHexString) << C.In;
    EXPECT_EQ(T.Data, C.Bytes) << C.In;
  }
  TPDFTokenizer Tk(B("<414>/X"));
  Tk.NextToken();
  ASSERT_TRUE(Tk.NextToken());
  EXPECT_EQ(Tk.Current().Text, u"X");
}

TEST(PdfTokenizer, Names) {
  struct Case {
    std::string In;
    String Text;
  } Cases[] = {
      {"/A#20B", u"A B"},
      {"/Type/Page", u"Type"},
      {"/a#2Fb", u"a/b"},
      {"/", u""},
      {"/F1 ", u"F1"},
      {"/X(", u"X"},
      {std::string("/A\0B", 4), u"A"},
      {"/\xE9t\xE9", u"\u00E9t\u00E9"},
  };
  for (const auto& C : Cases) {
    TPDFToken T = First(C.In);
    EXPECT_EQ(T.Kind, pttName) << C.In;
    EXPECT_EQ(T.Text, C.Text) << C.In;
  }
  for (const char* Bad : {"/A#2 ", "/A#2", "/A#", "/A#G0"}) {
    TPDFTokenizer Tk(B(Bad));
    EXPECT_THROW(Tk.NextToken(), EHtOfficeException) << Bad;
  }
}

TEST(PdfTokenizer, Numbers) {
  struct Case {
    std::string In;
    int64_t Int;
    double Value;
  } Cases[] = {
      {"12.5", 12, 12.5},         {"-3", -3, -3},   {"-.5", 0, -0.5},  {"+7", 7, 7},
      {"3.14159265", 3, 3.14159265}, {"0.000001234", 0, 0.000001234}, {"5.", 5, 5},
      {"-12.25", -12, -12.25},    {".", 0, 0},      {"-", 0, 0},
  };
  for (const auto& C : Cases) {
    TPDFToken T = First(C.In);
    EXPECT_EQ(T.Kind, pttNumber) << C.In;
    EXPECT_EQ(T.IntValue, C.Int) << C.In;
    EXPECT_DOUBLE_EQ(T.Value, C.Value) << C.In;
  }
  // Digits beyond the 48-bit bound start the next number.
  TPDFTokenizer Tk(B("99999999999999999"));
  ASSERT_TRUE(Tk.NextToken());
  EXPECT_EQ(Tk.Current().IntValue, 999999999999999);
  ASSERT_TRUE(Tk.NextToken());
  EXPECT_EQ(Tk.Current().IntValue, 99);
}

TEST(PdfTokenizer, Keywords) {
  struct Case {
    std::string In;
    TPDFTokenType Kind;
  } Cases[] = {
      {"R", pttObjectRef},    {"Rx", pttCommand},     {"obj", pttObject},   {"stream", pttStream},
      {"streamer", pttStream}, {"endstream", pttStreamEnd}, {"endobj", pttEndObject}, {"true", pttTrue},
      {"false", pttFalse},    {"null", pttNull},      {"T*", pttCommand},   {"BDC", pttCommand},
      {"'", pttCommand},      {"\"", pttCommand},     {"[", pttArrayStart}, {"]", pttArrayEnd},
      {"<<", pttDictionaryStart}, {">>", pttDictionaryEnd}, {">", pttString}, {"ob", pttCommand},
  };
  for (const auto& C : Cases) EXPECT_EQ(First(C.In).Kind, C.Kind) << C.In;

  TPDFTokenizer Tk(B("T* d0 '"));
  ASSERT_TRUE(Tk.NextToken());
  EXPECT_EQ(Tk.TokenText(Tk.Current()), u"T*");
  ASSERT_TRUE(Tk.NextToken());
  EXPECT_EQ(Tk.TokenText(Tk.Current()), u"d0");
  ASSERT_TRUE(Tk.NextToken());
  EXPECT_EQ(Tk.Current().Code, uint32_t('\''));
  EXPECT_EQ(Tk.TokenText(Tk.Current()), u"");
}

TEST(PdfTokenizer, CommentsAndBracesAreSkipped) {
  EXPECT_EQ(Kinds("% a comment\n{ 1 } % another\r\n/N"), (std::vector<TPDFTokenType>{pttNumber, pttName}));
  // A comment right after a skipped one is a token of its own.
  TPDFTokenizer Tk(B("%one\n%two\n1"));
  ASSERT_TRUE(Tk.NextToken());
  EXPECT_EQ(Tk.Current().Kind, pttComment);
  EXPECT_EQ(Tk.Current().StartPos, 6);
  EXPECT_EQ(Tk.Current().EndPos, 8);
  ASSERT_TRUE(Tk.NextToken());
  EXPECT_EQ(Tk.Current().Kind, pttNumber);
  EXPECT_EQ(Kinds("% only a comment"), std::vector<TPDFTokenType>{});
}

TEST(PdfTokenizer, ClassTable) {
  EXPECT_EQ(PDFCharClasses[uint8_t('%')], 0);
  EXPECT_EQ(PDFCharClasses[uint8_t('(')], 1);
  EXPECT_EQ(PDFCharClasses[uint8_t('[')], 3);
  EXPECT_EQ(PDFCharClasses[uint8_t(']')], 4);
  EXPECT_EQ(PDFCharClasses[uint8_t('/')], 5);
  for (char c : std::string("+-.0123456789")) EXPECT_EQ(PDFCharClasses[uint8_t(c)], 6) << c;
  EXPECT_EQ(PDFCharClasses[uint8_t('<')], 7);
  EXPECT_EQ(PDFCharClasses[uint8_t('>')], 8);
  EXPECT_EQ(PDFCharClasses[uint8_t('\'')], 19);
  EXPECT_EQ(PDFCharClasses[uint8_t('"')], 19);
  EXPECT_EQ(PDFCharClasses[uint8_t('a')], 20);
  EXPECT_EQ(PDFCharClasses[uint8_t('Z')], 20);
  for (int c : {0, 9, 10, 13, 32, int(')'), int('{'), int('}'), int('*'), int('#'), 128, 255}) EXPECT_EQ(PDFCharClasses[c], 12) << c;
}

TEST(PdfTokenizer, TokenHistory) {
  TPDFTokenizer Tk(B("1 /A (s)"));
  while (Tk.NextToken()) {
  }
  EXPECT_TRUE(Tk.AtEnd);
  EXPECT_EQ(Tk.Token(0).Kind, pttString);
  EXPECT_EQ(Tk.Token(-1).Kind, pttName);
  EXPECT_EQ(Tk.Token(-2).Kind, pttNumber);
  EXPECT_THROW(Tk.Token(-3), EHtOfficeException);
  EXPECT_THROW(Tk.Token(1), EHtOfficeException);
  Tk.ClearHistory();
  EXPECT_EQ(Tk.TokenCount(), 0);
  EXPECT_THROW(Tk.Token(0), EHtOfficeException);
}

TEST(PdfTokenizer, EmptyDataIsAtEnd) {
  TPDFTokenizer Tk(TBytes{});
  EXPECT_TRUE(Tk.AtEnd);
  EXPECT_FALSE(Tk.NextToken());
  TPDFTokenizer None;
  EXPECT_TRUE(None.AtEnd);
  EXPECT_FALSE(None.NextToken());
}

// Every prefix of a text of every token kind scans to its end without reading past it (the
// sanitizer sees each prefix in an array of exactly its size); a name cut inside its #xx is
// the one error.
TEST(PdfTokenizer, EveryPrefixScansWithinTheData) {
  std::string Text = "%c\n(a\\(b\\\\\\101) <48 65> /N#41 -12.5 R obj stream endstream [<< >>] ' true";
  for (size_t n = 0; n <= Text.size(); ++n) {
    TPDFTokenizer Tk(B(Text.substr(0, n)));
    int Count = 0;
    bool CutName = false;
    try {
      while (Count < 100 && Tk.NextToken()) ++Count;
    } catch (const EHtOfficeException&) {
      CutName = true;
    }
    EXPECT_EQ(CutName, n == 27 || n == 28) << n;
    EXPECT_TRUE(Tk.AtEnd || CutName) << n;
    EXPECT_LE(Tk.Position(), Tk.DataEnd());
  }
}

}  // namespace
}  // namespace qv
