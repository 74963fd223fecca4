// Text runs, font availability, generic families and the font collection.
#include <gtest/gtest.h>

#include "canvas/recording_canvas.h"
#include "rtl/numbers.h"

namespace qv {
namespace {

using test::TRecCanvas;

// One run as text: START COUNT BIDI FLAGS.
std::string RunsText(const String& s) {
  // Start is 1-based, so the first run of a string prints as 1.
  THtTextRuns Runs;
  TRecCanvas::ClassRef()->SplitString(s, Runs, THtTextRun::ClassRef());
  // Indexed by the run's Bidi value, so the names must stay in the order of that enumeration.
  static const char* Bidi[] = {"ltr", "neutral", "weak", "rtl"};
  std::string r;
  for (int32_t i = 0; i < Runs.Count(); ++i) {
    const THtTextRun* R = Runs.GetRun(i);
    std::string f;
    // Flags are printed in enumeration order, whatever order the splitter set them in, and the
    // expected strings rely on that. substr(3) cuts the three-character prefix off each name.
    for (int k = 0; k < HtTextRunFlagNames.Count; ++k)
      if (R->Flags.Contains(THtTextRunFlag(k)))
        f += (f.empty() ? "" : ",") + rtl::UTF16ToUTF8(HtTextRunFlagNames.Name(k)).substr(3);
    if (!r.empty()) r += " | ";
    r += std::to_string(R->Start) + " " + std::to_string(R->Count) + " " + Bidi[R->Bidi] + " " + (f.empty() ? "-" : f);
  }
  return r;
}

TEST(SplitString, RunsAcrossScripts) {
  // The table pins where runs divide. A point between digits stays in the number, so "3.14" is one
  // run, but in "3. 14" it stands alone. A minus before a digit is weak and may break before
  // itself, while a hyphen between letters is neutral and breaks after. CR LF and LF CR each make
  // one two-character line break, but CR CR makes two runs. No-break spaces are Space without
  // Blank or any break flag.
  struct Case {
    const char16_t* Text;
    const char* Runs;
  } cases[] = {
      {u"", ""},
      {u"ab  cd", "1 2 ltr - | 3 2 neutral Space,Blank,BreakBefore,BreakAfter | 5 2 ltr -"},
      {u"3.14", "1 4 weak -"},
      {u"3. 14", "1 1 weak - | 2 1 neutral - | 3 1 neutral Space,Blank,BreakBefore,BreakAfter | 4 2 weak -"},
      {u"a-5", "1 1 ltr - | 2 1 weak BreakBefore | 3 1 weak -"},
      {u"-5", "1 1 weak - | 2 1 weak -"},
      {u"5-5", "1 1 weak - | 2 1 weak - | 3 1 weak -"},
      {u"a-b", "1 1 ltr - | 2 1 neutral BreakAfter | 3 1 ltr -"},
      {u"x\r\ny\n\rz\r\r",
       "1 1 ltr - | 2 2 neutral Space,Blank,BreakBefore,BreakAfter,LineBreak | 4 1 ltr - | "
       "5 2 neutral Space,Blank,BreakBefore,BreakAfter,LineBreak | 7 1 ltr - | "
       "8 1 neutral Space,Blank,BreakBefore,BreakAfter,LineBreak | "
       "9 1 neutral Space,Blank,BreakBefore,BreakAfter,LineBreak"},
      {u"\t\ta/b",
       "1 2 neutral Space,Blank,BreakBefore,BreakAfter,Tab | 3 1 ltr - | 4 1 neutral BreakBefore | 5 1 ltr -"},
      {u"a\u00A0\u00A0b", "1 1 ltr - | 2 2 neutral Space | 4 1 ltr -"},
      {u"...\"(x", "1 5 neutral - | 6 1 ltr -"},
      // German: umlauts and ß are letters of the word; the apostrophe and digits join it.
      {u"Grüße, geht's2",
       "1 5 ltr - | 6 1 neutral BreakAfter | 7 1 neutral Space,Blank,BreakBefore,BreakAfter | "
       "8 7 ltr -"},
      // Russian.
      {u"Привет мир", "1 6 ltr - | 7 1 neutral Space,Blank,BreakBefore,BreakAfter | 8 3 ltr -"},
      // Arabic: one right-to-left word per run.
      {u"سلام عليكم", "1 4 rtl - | 5 1 neutral Space,Blank,BreakBefore,BreakAfter | 6 5 rtl -"},
      // Chinese: every ideograph a run; none breaks before a closing mark.
      {u"中文。", "1 1 ltr BreakBefore,BreakAfter | 2 1 ltr BreakBefore | 3 1 ltr BreakAfter"},
      {u"「中", "1 1 ltr BreakBefore,BreakAfter | 2 1 ltr BreakBefore,BreakAfter"},
      {u"（中", "1 1 neutral - | 2 1 ltr BreakBefore,BreakAfter"},
      // Emoji and supplementary ideographs keep both halves of their surrogate pair in one run.
      {u"a😀.", "1 3 ltr - | 4 1 neutral -"},
      {u"a😀b", "1 4 ltr -"},
      {u"😀😀", "1 4 neutral -"},
      {u"مرحبا😀", "1 7 rtl -"},
      {u"𠀀x", "1 2 neutral - | 3 1 ltr -"},
      // A lone low surrogate and U+0000 are characters like any other.
      {u"a\xDC00", "1 1 ltr - | 2 1 neutral -"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunsText(c.Text), c.Runs) << rtl::UTF16ToUTF8(c.Text);
  // The explicit length is needed because a conversion from a bare pointer would stop at the
  // U+0000.
  EXPECT_EQ(RunsText(String(u"a\0b", 3)), "1 1 ltr - | 2 1 neutral - | 3 1 ltr -");
}

TEST(SplitString, AppendsAndUsesTheRunClass) {
  struct TMyRun : THtTextRun {};
  // The class record tells SplitString which run type to create; the base class record would yield
  // plain THtTextRun objects.
  static constexpr THtTextRunClass MyRunClass = THtTextRunClass::Of<TMyRun>(u"TMyRun", nullptr);
  THtTextRuns Runs;
  TRecCanvas::ClassRef()->SplitString(u"a b", Runs, &MyRunClass);
  // The second call adds to the list instead of clearing it: "a", the space and "b" make three
  // runs, and "c" is the fourth.
  TRecCanvas::ClassRef()->SplitString(u"c", Runs, &MyRunClass);
  ASSERT_EQ(Runs.Count(), 4);
  EXPECT_NE(dynamic_cast<TMyRun*>(Runs.GetRun(3)), nullptr);
  // Start counts within the string of its own call, so "c" is at 1 and not at 4.
  EXPECT_EQ(Runs.GetRun(3)->Start, 1);
  EXPECT_EQ(Runs.GetRun(3)->Line, 0);
  EXPECT_EQ(Runs.GetRun(3)->LogicalWidth, 0);
}

TEST(TextRuns, RunsKeepTheirOrderAndClass) {
  THtTextRuns Runs;
  Runs.AddRun().Start = 1;
  struct TMyRun : THtTextRun {};
  for (int32_t i = 1; i < 5000; ++i) {
    // Puts separately allocated runs of a derived class at indexes 7, 1007, 2007, 3007 and 4007,
    // among runs that the list creates itself. Both kinds must share one order.
    if (i % 1000 == 7) {
      auto* m = new TMyRun();
      m->Start = i + 1;
      // The test never deletes this run; from here on it is the list's to free.
      Runs.Add(m);
    } else {
      Runs.AddRun().Start = i + 1;
    }
  }
  ASSERT_EQ(Runs.Count(), 5000);
  // Trimming must neither reorder the runs nor change which object an index yields.
  Runs.Trim();
  for (int32_t i = 0; i < 5000; ++i) {
    ASSERT_EQ(Runs.GetRun(i)->Start, i + 1) << i;
    EXPECT_EQ(dynamic_cast<TMyRun*>(Runs.GetRun(i)) != nullptr, i % 1000 == 7) << i;
  }
  // An index outside the list, on either side, answers null.
  EXPECT_EQ(Runs.GetRun(5000), nullptr);
  EXPECT_EQ(Runs.GetRun(-1), nullptr);
  Runs.Clear();
  EXPECT_EQ(Runs.Count(), 0);
  // A run added after Clear has to start fresh: Start must read 0 below, not the 1 that the
  // earlier first run held.
  Runs.AddRun().Count = 3;
  EXPECT_EQ(Runs.GetRun(0)->Count, 3);
  EXPECT_EQ(Runs.GetRun(0)->Start, 0);
}

TEST(SplitString, OnePassOverALongWord) {
  // A splitter that rescanned the word for each character would need around 10^12 steps here. No
  // time is measured, so such a regression shows only as a very slow test.
  String Long(1000000, u'x');
  THtTextRuns Runs;
  TRecCanvas::ClassRef()->SplitString(Long, Runs, THtTextRun::ClassRef());
  ASSERT_EQ(Runs.Count(), 1);
  EXPECT_EQ(Runs.GetRun(0)->Count, 1000000);
}

TEST(HasFont, SuffixesAreDroppedInOrder) {
  const THtCanvasClass* C = TRecCanvas::ClassRef();
  EXPECT_TRUE(C->HasFont(u"ARIAL"));
  EXPECT_TRUE(C->HasFont(u"Arial Bold"));
  EXPECT_TRUE(C->HasFont(u"Arial Narrow Bold"));  // loses " bold", keeps " narrow"
  EXPECT_TRUE(C->HasFont(u"Arial Black"));
  EXPECT_TRUE(C->HasFont(u"DejaVu Sans ExtraLight"));
  EXPECT_FALSE(C->HasFont(u"Verdana"));
  // Dropping " bold" leaves "times", which is not an installed name. HasFont does not apply the
  // alias that DecodeFontFamily has for Times.
  EXPECT_FALSE(C->HasFont(u"Times Bold"));
  EXPECT_EQ(C->AllFonts()->Count(), 4);  // filled once, in lower case
  EXPECT_TRUE(C->AllFonts()->ContainsKey(u"times new roman"));
}

TEST(DecodeFontFamily, GenericFamilies) {
  // Generic names match in any case. Names that are neither generic nor an alias, such as
  // "Verdana" and "sans", come back unchanged.
  struct Case {
    const char16_t* In;
    const char16_t* Out;
  } cases[] = {{u"SANS-SERIF", u"Arial"},          {u"serif", u"Times New Roman"}, {u"Monospace", u"Courier New"},
               {u"system-ui", u"Segoe UI"},        {u"cursive", u"Lucida Calligraphy"}, {u"fantasy", u"Harrington"},
               {u"Times", u"Times New Roman"},     {u"Verdana", u"Verdana"},        {u"sans", u"sans"}};
  for (const Case& c : cases) {
    // DecodeFontFamily rewrites its argument in place, so it needs a String of its own.
    String f = c.In;
    TRecCanvas::ClassRef()->DecodeFontFamily(f);
    EXPECT_EQ(f, c.Out);
  }
}

TEST(FontCollection, FontsAreSharedByKey) {
  std::unique_ptr<THtFontCollection> FC(TRecCanvas::ClassRef()->CreateFontCollection());
  EXPECT_EQ(FC->CanvasClass(), TRecCanvas::ClassRef());
  THtFont* a = FC->GetFont(u"Serif", THtFontStyles{hfsBold}, {}, 12);
  // The key is the family in lower case, the size and the style bits, with bold as 1 and italic as
  // 2. Font features follow, each after a bar.
  EXPECT_EQ(a->FontKey(), u"serif|12|1");
  EXPECT_EQ(a->RealName, u"Times New Roman");  // mapped by the collection's canvas class
  EXPECT_EQ(a->Family(), u"Serif");
  // 12.001 is written as 12 in the key and so finds the same font, while 12.5 below makes a new
  // one.
  EXPECT_EQ(FC->GetFont(u"SERIF", THtFontStyles{hfsBold}, {}, 12.001f), a);
  EXPECT_NE(FC->GetFont(u"serif", THtFontStyles{hfsBold}, {}, 12.5f), a);
  // Decoration is not part of the key; the shared font has the style of the latest request.
  THtFont* u = FC->GetFont(u"serif", THtFontStyles{hfsBold, hfsUnderline}, {}, 12);
  EXPECT_EQ(u, a);
  EXPECT_TRUE(a->Style().Contains(hfsUnderline));
  // A request changes the shared object, so a holder of the pointer sees its underline vanish once
  // someone else asks for the plain font.
  FC->GetFont(u"serif", THtFontStyles{hfsBold}, {}, 12);
  EXPECT_FALSE(a->Style().Contains(hfsUnderline));
  THtFont* f = FC->GetFont(u"serif", THtFontStyles{hfsItalic, hfsStrikeOut}, {u"liga", u"smcp"}, 12);
  EXPECT_EQ(f->FontKey(), u"serif|12|2|liga|smcp");
  // A long family is kept to 31 characters in the font, whole in the key.
  String Long = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  THtFont* l = FC->GetFont(Long, THtFontStyles(), {}, 10);
  EXPECT_EQ(l->Family(), Long.substr(0, 31));
  EXPECT_EQ(l->FontKey(), rtl::LowerCase(Long) + u"|10|0");
  // The four are serif bold at 12 and at 12.5, serif italic with features, and the long family.
  EXPECT_EQ(FC->Count(), 4);
}

// The key's family is folded as the general case mapping folds it, for ASCII names and for names
// with letters beyond ASCII anywhere in them.
TEST(FontCollection, KeysFoldFamiliesAsLowerCaseDoes) {
  // The empty family is included: its key simply starts with the bar, as "|12.5|1|kern".
  for (const char16_t* Family : {u"Liberation Sans", u"DEJAVU Serif Condensed", u"\u00C4RIAL Sans", u"Arial \u00DCBER",
                                 u"Noto Sans CJK \u65E5\u672C", u"\u0394\u0395\u039B Greek", u"", u"A1-B2_c3"}) {
    String F = Family;
    EXPECT_EQ(THtFontCollection::FontKeyOf(F, THtFontStyles{hfsBold, hfsUnderline}, {u"kern"}, 12.5f),
              rtl::LowerCase(F) + u"|12.5|1|kern")
        << rtl::UTF16ToUTF8(F);
  }
}

TEST(FontCollection, MissingFontFileIsIgnored) {
  THtFontCollection FC(TRecCanvas::ClassRef(), false);
  // A file that cannot be opened must neither throw nor leave an entry behind.
  FC.AddFontFile(u"X", u"/nonexistent/font.ttf");
  EXPECT_EQ(FC.Count(), 0);
}

}  // namespace
}  // namespace qv
