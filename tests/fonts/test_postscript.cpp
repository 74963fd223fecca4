/*
 * Feeds small PostScript texts to the tokenizer and the interpreter and compares the tokens, the
 * stack left behind and the error messages with expected values. Most interpreter checks take one
 * path: the text becomes bytes, a processor runs over them, and its stack is rendered as a single
 * line. Tests that need more keep the processor to look into its dictionaries, to run a procedure
 * popped from its stack again, or to lower its run limits. The last ones build encrypted sections
 * with a small cipher helper and run whichever Type 1 fonts are installed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fonts/font_stream.h"
#include "fonts/ps_processor.h"

namespace qv {
namespace {

// The argument becomes a std::string first, so a literal ends at its first zero byte; a program
// containing zeros has to be passed as a ready std::string.
TBytes B(const std::string& s) { return TBytes(s.begin(), s.end()); }

// Narrows each character to one char without encoding it, so only ASCII text compares correctly.
std::string U8(const String& s) { return std::string(s.begin(), s.end()); }

// The stack from the bottom up, each item as its text (procedures as {..}, marks as "mark").
std::string StackText(const TPSProcessor& p) {
  std::string r;
  for (int32_t i = 0; i < p.Stack->Count; ++i) {
    const TPSItemRef& it = p.Stack->Items[size_t(i)];
    if (!r.empty()) r += ' ';
    switch (it->GetItemType()) {
      case psiProc: r += "{..}"; break;
      case psiMark: r += "mark"; break;
      case psiArray: r += "[..]"; break;
      case psiDictionary: r += "<<..>>"; break;
      // Names and strings print as bare text, so (v) and /v look the same in an expected stack.
      default: r += U8(it->AsString()); break;
    }
  }
  return r;
}

// The processor dies with the call and only the text of its stack survives. Tests that need items,
// dictionaries or limits build their own.
std::string RunProgram(const std::string& program) {
  TPSProcessor p(B(program));
  p.Execute();
  return StackText(p);
}

// ---- Tokenizer

TEST(PSTokenizer, TokenSequence) {
  // The doubled backslashes are C++ escapes: the tokenizer sees (x\(y\)z). The hex string has an
  // odd number of digits, so the last 4 is filled up to 40, which is the @ of the expected "AB@";
  // the blanks between the digits do not count.
  TPSTokenizer t(B("/a (x\\(y\\)z) <41 42 4> 3.25e2 -7 [1 {2}]"));
  struct Want {
    TPSTokenType kind;
    std::string text;
    double number;
  };
  const Want want[] = {{pttName, "a", 0},        {pttString, "x(y)z", 0}, {pttHexString, "AB@", 0},
                       {pttNumber, "3.25e2", 325}, {pttNumber, "-7", -7},   {pttArrayStart, "[", 0},
                       {pttNumber, "1", 1},        {pttProcStart, "{", 0},  {pttNumber, "2", 2},
                       {pttProcEnd, "}", 0},       {pttArrayEnd, "]", 0}};
  for (const Want& w : want) {
    ASSERT_TRUE(t.NextToken(true));
    EXPECT_EQ(t.Token->Kind, w.kind) << w.text;
    // String tokens deliver their content in Bytes, the other kinds here in Text.
    if (w.kind == pttString || w.kind == pttHexString)
      EXPECT_EQ(std::string(t.Token->Bytes.begin(), t.Token->Bytes.end()), w.text);
    else
      EXPECT_EQ(U8(t.Token->Text), w.text);
    if (w.kind == pttNumber) {
      EXPECT_DOUBLE_EQ(t.Token->Number, w.number);
    }
  }
  // The call that finds nothing sets Eof and adds nothing to TokenCount.
  EXPECT_FALSE(t.NextToken(true));
  EXPECT_TRUE(t.Eof);
  EXPECT_EQ(t.TokenCount, 11);
}

TEST(PSTokenizer, Numbers) {
  struct Case {
    std::string text;
    std::vector<double> numbers;
  };
  // Each row lists the number tokens of its text in order. Digits past the seventh decimal are
  // cut, not rounded: 1.123456789 gives 1.1234567. A run of digits ends after ten, so 12345678901
  // reads as 1234567890 followed by 1.
  const Case cases[] = {
      {"1.123456789", {1.1234567}},
      {"1e38", {1}},
      {"2e-2", {0.02}},
      {"12345678901", {1234567890, 1}},
      {"2147483649", {2147483649.0}},  // ten digits are held without overflow
      {"-.5", {-0.5}},
      {"4.", {4}},
      {"1e", {1}},  // no exponent digits: the e starts a word
  };
  for (const Case& c : cases) {
    TPSTokenizer t(B(c.text));
    std::vector<double> got;
    while (t.NextToken(true))
      if (t.Token->Kind == pttNumber) got.push_back(t.Token->Number);
    // Has to stop the test on a mismatch, because the next loop indexes got by the expected
    // length.
    ASSERT_EQ(got.size(), c.numbers.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.numbers[i], 1e-12) << c.text;
  }
  TPSTokenizer big(B("2147483649"));
  big.NextToken(true);
  // Number holds the full 2147483649 as a double, while LastInteger is held at the largest 32-bit
  // value.
  EXPECT_EQ(big.LastInteger, INT32_MAX);
}

TEST(PSTokenizer, StringEscapesNamesAndBarCommands) {
  // Inside the string, \101 is octal for A, a backslash before CR LF joins the lines and adds
  // nothing, \q loses its backslash and \n is byte 10. In the name, #41 is hex for A, giving AA.
  TPSTokenizer t(B("(\\101\\\r\nB\\q\\n) /A#41 -|\x01\x02|- | 16#FF"));
  ASSERT_TRUE(t.NextToken(true));
  EXPECT_EQ(t.Token->Bytes, (TBytes{'A', 'B', 'q', 10}));
  ASSERT_TRUE(t.NextToken(true));
  EXPECT_EQ(t.Token->Kind, pttName);
  EXPECT_EQ(t.Token->Text, u"AA");
  ASSERT_TRUE(t.NextToken(true));
  EXPECT_EQ(t.Token->Kind, pttCommand);
  EXPECT_EQ(t.Token->Text, u"-|");
  // The binary bytes read as empty comments.
  ASSERT_TRUE(t.NextToken(true));
  EXPECT_EQ(t.Token->Kind, pttComment);
  // Passes over the comment made by the second binary byte; the next call reaches |-.
  ASSERT_TRUE(t.NextToken(true));
  ASSERT_TRUE(t.NextToken(true));
  EXPECT_EQ(t.Token->Text, u"|-");
  ASSERT_TRUE(t.NextToken(true));
  EXPECT_EQ(t.Token->Text, u"|");
  // No radix numbers: 16, an empty comment for #, the word FF.
  ASSERT_TRUE(t.NextToken(true));
  EXPECT_EQ(t.Token->Number, 16);
  ASSERT_TRUE(t.NextToken(true));
  EXPECT_EQ(t.Token->Kind, pttComment);
  ASSERT_TRUE(t.NextToken(true));
  EXPECT_EQ(t.Token->Kind, pttCommand);
  EXPECT_EQ(t.Token->Text, u"FF");
}

TEST(PSTokenizer, KeywordsCommentsAndWhitespace) {
  // With false, line ends and tabs come out as tokens of their own, while blanks still yield none.
  // A lone > counts as a string and the byte 7f as a comment.
  TPSTokenizer t(B("%c1\r\n\n\ttrue false null R obj endobj stream endstream << >> > word \x7f"));
  std::vector<TPSTokenType> kinds;
  while (t.NextToken(false)) kinds.push_back(t.Token->Kind);
  // The comment takes its CR LF; the second LF is a line end of its own.
  const std::vector<TPSTokenType> want = {pttComment, pttEOL, pttTab, pttTrue, pttFalse, pttNull,
                                          pttObjectRef, pttObject,     pttEndObject,     pttStream,    pttStreamEnd,
                                          pttDictionaryStart, pttDictionaryEnd, pttString, pttCommand, pttComment};
  EXPECT_EQ(kinds, want);
  // Tokens keeps the earlier tokens after the loop has moved on; the comment's text leaves out the
  // percent sign.
  EXPECT_EQ(t.Tokens.front().Text, u"c1");
  // Unterminated strings end with the data.
  TPSTokenizer u(B("(abc"));
  ASSERT_TRUE(u.NextToken(true));
  EXPECT_EQ(u.Token->Bytes, B("abc"));
  EXPECT_FALSE(u.NextToken(true));
}

// ---- Objects and the stack

TEST(PSObjects, PutReplacesTheStoredItemInPlace) {
  TPSProcessor p(B(""));
  TPSDictionary d;
  TPSItemRef n = NewPSItem(&p, psiNumber);
  n->SetNumber(5);
  d.Put(u"k", n);
  TPSItemRef s = NewPSItem(&p, psiString);
  s->SetBytes(B("hi"));
  d.Put(u"k", s);
  // The stored item (the one n refers to) became the string.
  EXPECT_EQ(n->GetItemType(), psiString);
  EXPECT_EQ(n->AsString(), u"hi");
  // Put changes the item already stored instead of swapping the reference, so whoever holds that
  // item sees the new value. The self-reference test further down depends on this.
  EXPECT_EQ(d.Get(u"k").get(), n.get());
  // A missing key gives an empty reference here; the get operator turns the same case into an
  // error.
  EXPECT_FALSE(d.Get(u"missing"));
}

TEST(PSObjects, ArrayGetItemGrows) {
  TPSProcessor p(B(""));
  TPSArray a(&p, 3);
  // Reading index 5 of a three-element array extends it to six and fills the gap, so no element is
  // left null. SetItem does not grow: index 6 is one past the end and throws.
  TPSItemRef it = a.GetItem(5);
  EXPECT_EQ(a.Items.size(), 6u);
  EXPECT_EQ(a.Items[5].get(), it.get());
  for (auto& x : a.Items) EXPECT_TRUE(x);
  EXPECT_THROW(a.GetItem(-1), EPSException);
  EXPECT_THROW(a.GetItem(PSMaxEntries), EPSException);
  EXPECT_THROW(a.SetItem(6, it), EPSException);
}

TEST(PSObjects, StackErrorsLeaveTheStackAlone) {
  TPSProcessor p(B(""));
  EXPECT_THROW(p.Stack->Pop(), EHtFontException);
  // Checks the message only. A Pop that did not throw would already have failed the expectation
  // above.
  try {
    p.Stack->Pop();
  } catch (const EHtFontException& e) {
    EXPECT_EQ(e.Message(), u"Pop from empty PS stack");
  }
  p.Stack->PushNumber(psiNumber, 1);
  EXPECT_EQ(p.Stack->Peek(0)->GetNumber(), 1);
  EXPECT_THROW(p.Stack->Peek(-1), EPSException);
  EXPECT_THROW(p.Stack->Peek(1), EPSException);
  EXPECT_EQ(p.Stack->Count, 1);
  // Starts at 1 because one number is already on the stack, so the loop fills it to exactly
  // PSMaxEntries and the next push must throw.
  for (int32_t i = 1; i < PSMaxEntries; ++i) p.Stack->PushNumber(psiNumber, i);
  EXPECT_THROW(p.Stack->PushNumber(psiNumber, 0), EPSException);
}

TEST(PSObjects, AsStringAndGetInteger) {
  TPSProcessor p(B(""));
  TPSItemRef n = NewPSItem(&p, psiNumber);
  const std::pair<double, std::string> texts[] = {{0.75, "0.75"}, {2, "2"}, {1.23456, "1.2346"}, {-3.5, "-3.5"}};
  for (auto& [v, s] : texts) {
    n->SetNumber(v);
    EXPECT_EQ(U8(n->AsString()), s);
  }
  // Halves go to the even neighbour (2.5 to 2, 3.5 to 4) and values too large are clamped. The cvi
  // operator truncates instead, and the round operator takes halves upward.
  const std::pair<double, int32_t> ints[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {1e12, INT32_MAX}};
  for (auto& [v, i] : ints) {
    n->SetNumber(v);
    EXPECT_EQ(n->GetInteger(), i) << v;
  }
}

// ---- Interpreter

TEST(PSProcessor, Operators) {
  struct Case {
    std::string program, stack;
  };
  // A positive roll moves items from the top to the bottom of the group: a b c with 3 1 gives c a
  // b, and 3 4 gives the same because 4 is 1 more than a full turn. A number is not a true
  // condition, so 1 {1} {2} ifelse leaves 2.
  const Case cases[] = {
      {"2.7 cvi -2.7 cvi 2.5 cvr (12.5) cvi", "2 -2 2.5 12"},
      {"/a /b /c 3 1 roll", "c a b"},
      {"/a /b /c 3 -1 roll", "b c a"},
      {"/a /b /c 3 0 roll", "a b c"},
      {"/a /b /c 0 1 roll", "a b c"},
      {"/a /b /c 3 4 roll", "c a b"},
      {"1 2 3 2 copy", "1 2 3 2 3"},
      {"1 1 3 {} for", "1 2 3"},
      {"3 -1 1 {} for", "3 2 1"},
      {"1 0 3 {} for", ""},  // an increment of 0 runs no iteration
      {"/x 1 def x x add x", "2 1"},
      {"true {1} {2} ifelse", "1"},
      {"1 {1} {2} ifelse", "2"},
      {"{true {1} {2} ifelse} exec", "1"},
      {"true {7} if false {8} if", "7"},
      {"1 2 exch 3 1 index", "2 1 3 1"},
      {"mark 1 2 cleartomark 3", "3"},
      {"true not 5 not /x cvlit 4 cvn", "false -6 x 4"},
      {"3 array dup 1 (v) put 1 get", "v"},
      {"5 string 0 get", "0"},
      {"4 dict dup /k 9 put dup /k known exch /j known", "true false"},
      {"/F 1 dict definefont pop /F findfont", "<<..>>"},
      {"StandardEncoding", "WinAnsiEncoding"},
      {"1 2 add 5 3 sub 2 4 mul", "3 2 8"},
      {"currentdict systemdict", "<<..>> <<..>>"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunProgram(c.program), c.stack) << c.program;
}

TEST(PSProcessor, CalculatorFunction) {
  // For input 2: dup gives 2 2, 0.5 mul gives 2 1, exch gives 1 2, 0.25 mul gives 1 0.5, and add
  // leaves 1.5, which is 0.75 times the input.
  TPSProcessor p(B("{dup 0.5 mul exch 0.25 mul add}"));
  p.Execute();
  // Running the program only pushes the procedure. The reference taken here keeps it alive while
  // ClearStack empties the stack before each evaluation.
  TPSItemRef proc = p.Stack->Pop();
  ASSERT_EQ(proc->GetItemType(), psiProc);
  for (double in : {1.0, 0.0, 2.0}) {
    p.ClearStack();
    p.Stack->PushNumber(psiNumber, in);
    p.ExecuteProc(proc);
    ASSERT_EQ(p.Stack->Count, 1);
    EXPECT_DOUBLE_EQ(p.Stack->Items[0]->GetNumber(), 0.75 * in);
  }
}

TEST(PSProcessor, PdfCalculatorOperators) {
  struct Case {
    std::string program, stack;
  };
  // Angles are in degrees, mod takes the sign of the dividend (-7 2 mod is -1), and a shift past
  // the word's width gives 0. In the last row lt finds 0.25 below 0.5, exch and pop keep 0.5, and
  // 1 minus that is 0.5.
  const Case cases[] = {
      {"-3 abs 4 neg 7 2 div 7 2 idiv -7 2 mod", "3 -4 3.5 3 -1"},
      {"2.5 ceiling 2.5 floor 2.5 round -2.5 round 2.7 truncate", "3 2 3 -2 2"},
      {"16 sqrt 90 sin 0 cos 1 1 atan 0 -1 atan", "4 1 1 45 180"},
      {"2 10 exp 100 log 1 ln", "1024 2 0"},
      {"1 1 eq 1 2 ne 2 1 gt 1 1 ge 1 2 lt 3 2 le", "true true true true true false"},
      {"/a /a eq (x) (y) lt", "true true"},
      {"true false and true false or true true xor 12 10 and 12 10 or 12 10 xor", "false true false 8 14 6"},
      {"1 4 bitshift 256 -4 bitshift 1 40 bitshift", "16 16 0"},
      // A tint transform: the larger of two inputs, then 1 minus it.
      {"0.25 0.5 2 copy lt {exch} if pop 1 exch sub", "0.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunProgram(c.program), c.stack) << c.program;
}

TEST(PSProcessor, Errors) {
  struct Case {
    std::string program, message;
  };
  // Messages are compared letter for letter, so rewording one in the interpreter means changing
  // its row here.
  const Case cases[] = {
      {"1 2 frobnicate", "Unknown command frobnicate"},
      {"]", "Array end without start"},
      {"}", "Proc end witjout start"},
      {"/x cvi", "CVI on incorrect type"},
      {"{1} not", "Not on inorrect type"},
      {"1 exec", "Execution of non-proc"},
      {"/Nope findfont", "Font Nope not found in FontDict"},
      {"1 2 get", "Get from incorrect type"},
      {"(str) 0 get", "Get from incorrect type"},
      {"1 2 3 5 copy", "PS stack index out of bounds"},
      {"1 2 5 index", "PS stack index out of bounds"},
      {"1 -1 index", "PS stack index out of bounds"},
      {"1 2 4 1 roll", "PS stack index out of bounds"},
      {"exch", "PS stack index out of bounds"},
      {"3 array 3 5 put", "PS array index out of bounds"},
      {"1 dict /k get", "PS dictionary key not found"},
      {"5 begin", "PS operand is not a dictionary"},
      {"/x 1 known", "PS operand is not a dictionary"},
      {"end end", "PS dictionary stack is empty"},
      {"(s) currentfile exch readstring", "readstring on a string without storage"},
      {"70000 array", "PS array size out of range"},
      {"1 0 div", "PS division by zero"},
      {"/a (s) copy", "copy: item types mismatch"},
      {"pop", "Pop from empty PS stack"},
  };
  for (const Case& c : cases) {
    TPSProcessor p(B(c.program));
    try {
      p.Execute();
      // Reached only when the program runs through without an error.
      ADD_FAILURE() << "no error for " << c.program;
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(U8(e.Message()), c.message) << c.program;
    }
  }
  // The error classes the callers tell apart.
  TPSProcessor pop(B("pop"));
  EXPECT_THROW(pop.Execute(), EHtFontException);
  TPSProcessor unknown(B("foo"));
  EXPECT_THROW(unknown.Execute(), EPSException);
  // An array is an object of the wrong class, so the cast itself fails; the plain number in "5
  // begin" gets the interpreter's own message instead.
  TPSProcessor cast(B("1 array begin"));
  EXPECT_THROW(cast.Execute(), rtl::EInvalidCast);
}

TEST(PSProcessor, RunsAreBounded) {
  // A loop that never ends, endless recursion and runaway allocation all end in an error.
  const std::string deep(5000, '{');
  for (const char* program : {"0 1 2000000000 {pop} for", "/r {r} def r", deep.c_str(),
                              "0 1 100 {pop 65535 array pop} for"}) {
    TPSProcessor p(B(program));
    p.ExecuteLimit = 200000;
    EXPECT_THROW(p.Execute(), EPSException) << program;
  }
  // A type 4 function that loops errs at every evaluation instead of hanging.
  TPSProcessor p(B("{0 1 1000000000 {pop} for}"));
  // Bounds the ExecuteProc calls below; Execute here merely pushes the procedure.
  p.ProcLimit = 100000;
  p.Execute();
  TPSItemRef proc = p.Stack->Pop();
  for (int i = 0; i < 2; ++i) {
    p.ClearStack();
    EXPECT_THROW(p.ExecuteProc(proc), EPSException);
  }
  // The budget is per run: a short function evaluates again after a failed one.
  TPSProcessor q(B("{1 add}"));
  q.Execute();
  TPSItemRef inc = q.Stack->Pop();
  for (int i = 0; i < 1000; ++i) {
    q.ClearStack();
    q.Stack->PushNumber(psiNumber, i);
    q.ExecuteProc(inc);
  }
  EXPECT_EQ(q.Stack->Items[0]->GetNumber(), 1000);
}

TEST(PSProcessor, SelfReferenceThroughADictionaryIsFreed) {
  // A procedure stored into a key that holds one of its own elements makes that element hold
  // itself; the processor breaks the cycle when it goes, so the item can be freed.
  TPSItemRef j;
  {
    // Call the outer procedure P and its element E. dup exec leaves P E, and the first def stores
    // E under j. The second def overwrites that stored item with P's contents, whose only element
    // is E, so E now contains itself.
    TPSProcessor p(B("{{1}} dup exec /j exch def /j exch def"));
    p.Execute();
    j = p.CurrentDict->Get(u"j");
    ASSERT_TRUE(j);
    ASSERT_EQ(j->GetCount(), 1);
    ASSERT_EQ(j->GetItem(0).get(), j.get()) << "the item holds itself";
  }
  // The item was emptied when the processor went, which dropped its reference to itself. Otherwise
  // the count below would stay above one.
  EXPECT_EQ(j->GetCount(), 0);
  EXPECT_EQ(j->RefCount(), 1) << "only the test's reference is left";
}

// ---- eexec

TBytes Encrypt(const std::string& plain, uint16_t r) {
  // The high byte of the running key masks each plain byte, and the cipher byte feeds the next
  // key, which wraps at 16 bits. With key 55665 (D971 hex) the letter a, 61 hex, becomes 61 xor D9
  // = B8.
  TBytes out;
  for (unsigned char p : plain) {
    uint8_t c = uint8_t(p ^ (r >> 8));
    r = uint16_t((c + r) * 52845u + 22719u);
    out.push_back(c);
  }
  return out;
}

TEST(PSProcessor, EexecStopsAtTheTrailer) {
  std::string program = "/before 1 def currentfile eexec\r";
  // The first four plain bytes are filler that decryption discards; run as a word, abcd would be
  // an unknown command. The mark left here is the one the cleartomark after the zeros removes.
  TBytes cipher = Encrypt("abcd/inside 2 def currentdict /sys exch def mark currentfile closefile", 55665);
  program.append(cipher.begin(), cipher.end());
  program += "\n";
  // Eight lines of 64 zeros make the 512 of a full trailer.
  for (int i = 0; i < 8; ++i) program += std::string(64, '0') + "\n";
  program += "cleartomark /after 3 def";
  TPSProcessor p(B(program));
  p.Execute();
  EXPECT_EQ(p.Stack->Count, 0);  // cleartomark ran in the clear part
  for (const char16_t* k : {u"before", u"inside", u"after"}) EXPECT_TRUE(p.SystemDict->ContainsKey(k)) << U8(k);
  EXPECT_EQ(p.SystemDict->Get(u"sys")->GetObject(), p.SystemDict);
  // Going into the encrypted part and out again must leave the dictionary stack balanced.
  EXPECT_EQ(p.DictStack.size(), 1u);
}

TEST(PSProcessor, EexecTrailerAtTheEndAndLongRunsOfZeros) {
  // A short run of zero digits inside the cipher is not a trailer; fewer than 512 trailer bytes
  // at the very end are.
  std::string plain = "abcd/v (" + std::string(40, 'x') + ") def";
  TBytes cipher = Encrypt(plain, 55665);
  std::string program = "currentfile eexec\n";
  program.append(cipher.begin(), cipher.end());
  program += std::string(100, '0');
  TPSProcessor p(B(program));
  p.Execute();
  ASSERT_TRUE(p.SystemDict->ContainsKey(u"v"));
  EXPECT_EQ(p.SystemDict->Get(u"v")->AsString(), String(40, u'x'));
  // A long program of zeros alone is decrypted in linear time (nothing to run).
  std::string zeros = "currentfile eexec\n" + std::string(4 << 20, '0');
  // Four million zeros make a scan that looks ahead afresh from each position show up as a very
  // slow test; no time is asserted.
  TPSProcessor z(B(zeros));
  z.Execute();
  EXPECT_EQ(z.Stack->Count, 0);
}

// ---- Real Type 1 programs

std::vector<std::filesystem::path> UrwType1Fonts() {
  std::vector<std::filesystem::path> r;
  std::error_code ec;
  // With the error code passed in, a missing directory gives an empty list instead of an
  // exception, and the caller can skip.
  for (auto& e : std::filesystem::directory_iterator("/usr/share/fonts/type1/urw-base35", ec))
    if (e.path().extension() == ".t1") r.push_back(e.path());
  // Directory order is unspecified; sorting keeps the runs comparable.
  std::sort(r.begin(), r.end());
  return r;
}

TBytes ReadFile(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PSProcessor, UrwType1ProgramsDecryptAndRun) {
  auto fonts = UrwType1Fonts();
  if (fonts.empty()) GTEST_SKIP() << "fonts-urw-base35 Type 1 programs not installed";
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.string());
    TPSProcessor p(ReadFile(f));
    p.Execute();
    // The font dictionary: the last dictionary ended that holds CharStrings.
    TPSDictionary* font = nullptr;
    for (TPSDictionary* d : p.Dictionaries)
      if (d->ContainsKey(u"CharStrings")) font = d;
    ASSERT_NE(font, nullptr);
    auto* cs = dynamic_cast<TPSDictionary*>(font->Get(u"CharStrings")->GetObject());
    ASSERT_NE(cs, nullptr);
    EXPECT_GT(cs->Count(), 100);
    // Every charstring read by readstring decrypts to a program ending in endchar or seac.
    int32_t pos = 0, checked = 0;
    // GetNext moves pos forward and returns null after the last entry.
    while (TObject* e = cs->GetNext(pos)) {
      auto* s = dynamic_cast<TPSString*>(static_cast<TPSDictionaryItem*>(e)->Item->GetObject());
      ASSERT_NE(s, nullptr);
      // The same cipher as in Encrypt, run backwards with the charstring key: the key is again fed
      // from the cipher byte, and the mask replaces the 16-bit cast.
      uint32_t r = 4330;
      TBytes plain;
      for (uint8_t c : s->Bytes) {
        plain.push_back(uint8_t(c ^ (r >> 8)));
        r = ((c + r) * 52845u + 22719u) & 0xFFFF;
      }
      // Four filler bytes and at least one command byte; this also makes the look at the last but
      // one byte below valid.
      ASSERT_GE(plain.size(), 5u);
      // 14 is endchar; seac is the two-byte command 12 6.
      bool ends = plain.back() == 14 || (plain[plain.size() - 2] == 12 && plain.back() == 6);
      EXPECT_TRUE(ends) << U8(static_cast<TPSDictionaryItem*>(e)->Name);
      ++checked;
    }
    // Shows that the walk reached every entry of the dictionary.
    EXPECT_EQ(checked, cs->Count());
    // The font was registered under its name.
    EXPECT_EQ(p.FontDirectory->Count(), 1);
  }
}

}  // namespace
}  // namespace qv
