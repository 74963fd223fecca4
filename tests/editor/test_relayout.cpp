// The layout after an edit: RelayoutAfterEdit lays out again only the block the edit is in and
// moves what follows it when its height changed; after every key of every case the boxes, the
// picture and the caret are those of a fresh layout of the whole document.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "editor_test_support.h"
#include "fmx/canvas.h"
#include "layout/document.h"
#include "relayout_check.h"

using namespace qv;
using namespace qv::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using K = THtDocument::TSubtreeLayout;

const char* KindName(K Kind) {
  switch (Kind) {
    case K::InPlace: return "in place";
    case K::Shifted: return "shifted";
    default: return "whole";
  }
}

struct TEditCase {
  const char* Name;
  const char* Body;
  const char* In;  // the caret goes into the first text holding this
  int32_t Pos;     // before this character (0: after the last)
  const char* Keys;  // typed characters; \b is Backspace, \r Enter (the loop names the others)
  // Each key's relayout kind: Must is taken at least once; with OnlyWhole every key is whole.
  K Must;
  bool OnlyWhole = false;
  // Undo and redo (\x03, \x04) restore the recorded element and lay out only its place.
  bool LocalRestore = false;
};

const char* const kStyle =
    "<style>body{font-family:sans-serif;font-size:16px} .w{width:150px} "
    "p{margin:12px 0}</style>";

const TEditCase kCases[] = {
    {"TypingInAWord", "<p>one two three</p><p>four</p>", "two", 6, "ab", K::InPlace},
    {"TypingUndone", "<p>one two three</p><p>four</p>", "two", 6, "ab\x03\x04", K::InPlace, false, true},
    {"AWrapUndone", "<p class=w>alpha beta</p><p>after</p>", "alpha", 0, " gamma delta epsilon zeta\x03\x04", K::Shifted,
     false, true},
    {"AWrapAddsALine", "<p class=w>alpha beta</p><p>after</p>", "alpha", 0, " gamma delta epsilon zeta", K::Shifted},
    {"ALineIsLost", "<p class=w>alpha beta gamma delta</p><p>after</p>", "alpha", 0, "\b\b\b\b\b\b\b\b\b\b\b\b",
     K::Shifted},
    {"Enter", "<p>one two</p><p>three</p>", "one two", 4, "\r", K::InPlace},
    {"EnterInAListItem", "<ul><li>item one</li><li>item two</li></ul><p>after</p>", "item one", 5, "\r\r",
     K::InPlace},
    {"EnterAtTheEnd", "<p>one two</p><p>three</p><p>four</p>", "one two", 0, "\rab\r", K::Shifted},
    {"EnterInTheFirstParagraph", "<p>one</p><p>two</p>", "one", 0, "\r", K::Shifted},
    {"EnterInTheLastParagraph", "<p>one</p><p>two</p>", "two", 0, "\r", K::Shifted},
    {"EnterInANestedBlock", "<div><p>one</p><p>two</p></div><p>after</p>", "one", 0, "\r\r", K::Shifted},
    {"EnterInACell", "<table><tr><td>cell</td><td>b</td></tr></table><p>after</p>", "cell", 0, "\r", K::Whole},
    {"SiblingRules", "<style>p+p{margin-top:30px}</style><p>one</p><p>two</p>", "one", 0, "\r", K::Whole, true},
    {"FirstChildRules", "<style>p:first-child{margin-top:30px}</style><p>one</p><p>two</p><p>3</p>", "one", 0,
     "\r", K::Shifted},
    {"AJoin", "<p>one two</p><p>three</p><p>four</p>", "three", 1, "\b\x03\x04", K::Shifted},
    {"AJoinInAList", "<ul><li>one</li><li>two</li><li>three</li></ul>", "two", 1, "\b\x03\x04", K::Shifted, false, true},
    {"AJoinByDelete", "<p>one two</p><p>three</p><p>four</p>", "one two", 0, "\x01\x03\x04", K::Shifted},
    {"AJoinByDeleteInAList", "<ul><li>one</li><li>two</li><li>three</li></ul><p>after</p>", "one", 0,
     "\x01\x03\x04", K::Shifted, false, true},
    {"AJoinInACell", "<table><tr><td><p>one</p><p>two</p></td></tr></table><p>after</p>", "two", 1, "\b\x03\x04",
     K::Whole},
    {"AJoinIntoAQuote", "<blockquote><p>quoted</p></blockquote><p>after</p><p>end</p>", "after", 1, "\b\x03\x04",
     K::Shifted},
    {"AQuoteGivesItsFirstBlock", "<p>before</p><blockquote><p>quoted</p><p>more</p></blockquote><p>end</p>",
     "before", 0, "\x01\x03\x04", K::Shifted},
    {"AQuoteLeftEmptyGoes", "<p>before</p><blockquote><p>quoted</p></blockquote><p>end</p>", "before", 0,
     "\x01\x03\x04", K::Shifted},
    {"TheLastBlockJoined", "<p>one</p><p>two</p>", "one", 0, "\x01\x03\x04", K::Shifted},
    {"TheFirstBlockEmpty", "<p><br></p><p>two</p><p>three</p>", "two", 1, "\b\x03\x04", K::Shifted, false, true},
    {"TheOnlyBlockOfANestedBox", "<div><p>one</p></div><div><p>two</p></div><p>end</p>", "one", 0,
     "\x01\x03\x04", K::Shifted},
    {"ASoftLineBreak", "<p>one two</p><p>three</p>", "one two", 4, "\x02\x02\x03\x04", K::Shifted},
    {"AListItem", "<ul><li class=w>item one</li><li>item two</li></ul><p>after</p>", "item one", 0,
     " more words here", K::Shifted},
    {"ACell", "<table><tr><td class=w>cell text</td><td>b</td></tr></table><p>after</p>", "cell text", 0,
     " more words in the cell", K::Shifted},
    {"AFloatBeside",
     "<div style='float:left;width:100px;height:300px'>f</div><p>beside the float</p><p>after</p>",
     "beside", 0, " more words", K::Whole, true},
    {"APositionedBoxElsewhere",
     "<div style='position:absolute;left:400px;top:10px;width:100px'>abs box</div><p class=w>text here</p>"
     "<p>after</p>",
     "text here", 0, "x more words to wrap", K::InPlace},
    {"InAPositionedBox",
     "<div style='position:absolute;left:400px;top:10px;width:100px'>abs box</div><p>after</p>", "abs box", 0,
     " and more words", K::Whole},
    {"NestedBlocks", "<div><div><p class=w>inner text</p></div><p>middle</p></div><p>last</p>", "inner", 0,
     " grows over two lines or more", K::Shifted},
    {"AnInlineBlock",
     "<p>before <span style='display:inline-block;width:80px'>ib text</span> after</p><p>next</p>", "ib text",
     0, " more text", K::Shifted},
    {"BeforeATable", "<p class=w>before</p><table border=1><tr><td>x</td><td>y</td></tr></table><p>end</p>",
     "before", 0, " the table moves", K::Shifted},
    {"TheFirstParagraph", "<p class=w>first</p><p>second</p><p>third</p>", "first", 0, " grows over two lines or more",
     K::Shifted},
    {"TheLastParagraph", "<p>first</p><p>second</p><p class=w>last</p>", "last", 0, " grows over two lines or more",
     K::Shifted},
    {"MarginsJoinTheirContainers", "<div><p class=w>first</p></div><div><p>next</p></div>", "first", 0,
     " grows over two lines or more", K::Shifted},
    {"ARelativeBoxAfter", "<p class=w>text</p><p style='position:relative;top:7px;left:5px'>moved</p>", "text", 0,
     " grows over two lines or more", K::Shifted},
    {"AGivenHeightAround", "<div style='height:150px'><p class=w>text</p></div><p>after</p>", "text", 0,
     " grows over two lines or more", K::Shifted},
    {"Counters",
     "<style>p{counter-increment:n} p::before{content:counter(n) '. '}</style><p class=w>one</p><p>two</p>",
     "one", 0, " grows over two lines or more", K::Whole, true},
};

class RelayoutTest : public EditorTest, public testing::WithParamInterface<TEditCase> {};

TEST_P(RelayoutTest, EveryKeyLeavesTheLayoutOfTheWholeDocument) {
  const TEditCase& c = GetParam();
  Load(std::string(kStyle) + c.Body);
  E->FocusGained();
  TTextElement* t = Text(rtl::UTF8ToUTF16(c.In));
  ASSERT_NE(t, nullptr);
  CaretIn(rtl::UTF8ToUTF16(c.In), c.Pos > 0 ? c.Pos : t->LastChar() + 1);
  std::set<K> kinds;
  std::string taken;
  for (const char* k = c.Keys; *k; ++k) {
    E->LastRelayout = K::Whole;
    // \x01 is Delete, \x02 Shift+Enter, \x03 undo, \x04 redo.
    uint16_t key = *k == '\x01' ? fmx::vkDelete : 0;
    char16_t ch = *k == '\x01' ? 0 : *k == '\x02' ? u'\r' : char16_t(*k);
    if (*k == '\x03')
      E->Undo();
    else if (*k == '\x04')
      E->Redo();
    else
      E->KeyDown(key, ch, *k == '\x02' ? fmx::TShiftState{fmx::ssShift} : fmx::TShiftState{});
    kinds.insert(E->LastRelayout);
    if (c.LocalRestore && (*k == '\x03' || *k == '\x04'))
      EXPECT_NE(E->LastRelayout, K::Whole) << (*k == '\x03' ? "undo" : "redo") << " laid out the whole document";
    taken += std::string(taken.empty() ? "" : ", ") + KindName(E->LastRelayout);
    const std::string diff = RelayoutDifference(*E, true);
    ASSERT_EQ(diff, "") << "key " << int(k - c.Keys) << " ('" << *k << "'), " << KindName(E->LastRelayout);
  }
  EXPECT_TRUE(kinds.count(c.Must)) << "never " << KindName(c.Must) << ": " << taken;
  if (c.OnlyWhole) EXPECT_EQ(kinds, std::set<K>{K::Whole}) << taken;
}

INSTANTIATE_TEST_SUITE_P(Edits, RelayoutTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TEditCase>& I) { return std::string(I.param.Name); });

// The formatting commands on a selection: one confined to a paragraph lays out that paragraph
// alone; every result is that of a whole layout.
struct TCommandCase {
  const char* Name;
  const char* Body;
  const char* From;  // the selection from character FromPos of the first text holding From
  int32_t FromPos;
  const char* To;    // to character ToPos of the first text holding To
  int32_t ToPos;
  void (*Command)(THtmlEditor&);
  K Kind;            // the relayout the command takes
};

const TCommandCase kCommands[] = {
    {"BoldOverAWord", "<p class=w>one two three</p><p>four</p>", "one two", 5, "one two", 8,
     [](THtmlEditor& E) { E.TagSelection(u"b", u""); }, K::InPlace},
    {"ABigWordWraps", "<p class=w>one two three</p><p>four</p>", "one two", 5, "one two", 8,
     [](THtmlEditor& E) { E.TagSelection(u"span", u"style=\"font-size:40px\""); }, K::Shifted},
    {"AColourOverAWord", "<p>one two three</p><p>four</p>", "one two", 1, "one two", 4,
     [](THtmlEditor& E) { E.SetSelectionCSS(u"color:red"); }, K::InPlace},
    {"ItalicOverTwoParagraphs", "<p>one two</p><p>three four</p>", "one two", 5, "three", 3,
     [](THtmlEditor& E) { E.TagSelection(u"i", u""); }, K::Whole},
    {"AWholeParagraph", "<p>one two</p><p>three</p>", "one two", 1, "one two", 8,
     [](THtmlEditor& E) { E.SetSelectionCSS(u"font-size:30px"); }, K::Shifted},
};

class RelayoutCommandTest : public EditorTest, public testing::WithParamInterface<TCommandCase> {};

TEST_P(RelayoutCommandTest, TheCommandLeavesTheLayoutOfTheWholeDocument) {
  const TCommandCase& c = GetParam();
  Load(std::string(kStyle) + c.Body);
  E->FocusGained();
  SelectTexts(rtl::UTF8ToUTF16(c.From), c.FromPos, rtl::UTF8ToUTF16(c.To), c.ToPos);
  const std::string before = rtl::UTF16ToUTF8(E->Doc()->BodyElement->InnerHTML());
  E->LastRelayout = K::Whole;
  c.Command(*E);
  EXPECT_NE(rtl::UTF16ToUTF8(E->Doc()->BodyElement->InnerHTML()), before);
  EXPECT_EQ(KindName(E->LastRelayout), std::string(KindName(c.Kind)));
  EXPECT_EQ(RelayoutDifference(*E, true), "");
}

INSTANTIATE_TEST_SUITE_P(Commands, RelayoutCommandTest, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<TCommandCase>& I) { return std::string(I.param.Name); });

using RelayoutRoutines = EditorTest;

// A routine that wraps text in a tag lays out only its paragraph again.
TEST_F(RelayoutRoutines, WrappingAWordKeepsTheOtherParagraphs) {
  Load(std::string(kStyle) + "<p id=a>one two three</p><p id=b>four five</p>");
  TElement* b = ById(u"b");
  const rtl::TRectF before = b->OuterRect;
  TTextElement* t = Text(u"two");
  TTextElement *left = nullptr, *right = nullptr;
  E->SplitTextAt(t, 5, left, right);
  ASSERT_NE(right, nullptr);
  E->RelayoutAfterEdit(right);
  EXPECT_EQ(E->LastRelayout, K::InPlace);
  EXPECT_EQ(b->OuterRect.Top, before.Top);
  EXPECT_EQ(RelayoutDifference(*E, true), "");
}

// Shift+Enter after the caret was placed with Shift held, as the typing benchmark presses it:
// the line break is laid out in its paragraph alone, and equals a whole layout.
TEST_F(RelayoutRoutines, ShiftEnterAfterAShiftedMoveLaysOutItsParagraph) {
  Load(std::string(kStyle) + "<p>one two three</p><p>four five six</p><p>seven</p>");
  E->FocusGained();
  for (const char16_t* in : {u"one two", u"four five"}) {
    E->LastShiftState = fmx::TShiftState{fmx::ssShift};
    CaretIn(in, 5);
    E->LastRelayout = K::Whole;
    uint16_t key = 0;
    char16_t ch = u'\r';
    E->KeyDown(key, ch, fmx::TShiftState{fmx::ssShift});
    EXPECT_EQ(E->LastRelayout, K::Shifted) << rtl::UTF16ToUTF8(in);
    ASSERT_EQ(RelayoutDifference(*E, true), "") << rtl::UTF16ToUTF8(in);
  }
}

// A soft line break stays inside its paragraph: that paragraph alone is laid out again and what
// follows moves down by the new line.
TEST_F(RelayoutRoutines, ASoftLineBreakLaysOutItsParagraph) {
  Load(std::string(kStyle) + "<p id=a>one two three</p><p id=b>four five</p>");
  E->FocusGained();
  CaretIn(u"one two", 5);
  const float top = ById(u"b")->OuterRect.Top;
  E->LastRelayout = K::Whole;
  ASSERT_NE(E->AddLineBreak(nullptr, true, true), nullptr);
  EXPECT_EQ(E->LastRelayout, K::Shifted);
  EXPECT_GT(ById(u"b")->OuterRect.Top, top);
  EXPECT_EQ(RelayoutDifference(*E, true), "");
}

// An edit the subtree cannot hold (an element brought in that floats) is laid out whole.
TEST_F(RelayoutRoutines, AFloatBroughtInLaysOutTheWholeDocument) {
  Load(std::string(kStyle) + "<p id=a>one two three</p><p id=b>four five six seven</p>");
  TElement* a = ById(u"a");
  a->SetInnerHTML(u"<span style='float:right;width:300px;height:200px'>f</span>one two three");
  E->RelayoutAfterEdit(a->GetChild(0));
  EXPECT_EQ(E->LastRelayout, K::Whole);
  EXPECT_EQ(RelayoutDifference(*E, true), "");
}

// A container with a float in it climbs to the box that keeps the float.
TEST_F(RelayoutRoutines, AContainerWithAFloatClimbsToItsLayoutRoot) {
  Load(std::string(kStyle) +
       "<div id=k style='overflow:hidden'><div><p id=q><span style='float:left'>f</span>text</p></div></div>"
       "<p id=n>plain</p>");
  EXPECT_EQ(E->RelayoutRoot(Text(u"text")), ById(u"k"));
  EXPECT_EQ(E->RelayoutRoot(Text(u"plain")), ById(u"n"));
}

// A restyle asked for before the edit (another paragraph's style changed) is one of the whole
// document: the key lays out everything, and the other paragraph takes its new style.
TEST_F(RelayoutRoutines, ARestyleAskedForBeforeLaysOutTheWholeDocument) {
  Load(std::string(kStyle) + "<p id=a>one two</p><p id=b>three</p>");
  E->FocusGained();
  CaretIn(u"one two", 3);
  ById(u"b")->SetAttribute(u"style", u"margin-left:40px");
  E->Doc()->MarkChanged();
  uint16_t key = 0;
  char16_t ch = u'x';
  E->KeyDown(key, ch, {});
  EXPECT_EQ(E->LastRelayout, K::Whole);
  EXPECT_EQ(ById(u"b")->MarginLeft, 40);
  EXPECT_EQ(RelayoutDifference(*E, true), "");
}

// ---- The list and indentation commands ----
// Each command lays out only the lists and blocks it changed where it can; its markup, caret,
// selection, modified state, undo snapshots and notices are those of the same command laid out
// whole, its layout is that of the whole document, and its undo gives the document back.

struct TListCommandCase {
  const char* Name;
  const char* Body;
  const char* From;  // the caret before character FromPos of the first text holding From, or
  int32_t FromPos;   // the selection from there
  const char* To;    // to character ToPos of the first text holding To (null: no selection)
  int32_t ToPos;
  void (*Command)(THtmlEditor&);
  // How the command lays out: without the whole document, whole, or either (a routine of
  // another command, which lays out whole after it).
  enum { Local, Whole, Either } Path;
  bool Recorded = true;  // the command records its undo snapshot (the inline ones leave that to their callers)
};

const TListCommandCase kListCommands[] = {
    {"ABulletedListOverOneParagraph", "<p>one</p><p>two</p><p>three</p>", "two", 2, nullptr, 0,
     [](THtmlEditor& E) { E.SetListStyle(u"ul", u""); }, TListCommandCase::Local},
    {"ABulletedListOverThreeParagraphs", "<p>zero</p><p>one</p><p>two</p><p>three</p><p>after</p>", "one", 1,
     "three", 4, [](THtmlEditor& E) { E.SetListStyle(u"ul", u""); }, TListCommandCase::Local},
    {"ANumberedListOverOneParagraph", "<p>one</p><p>two</p><p>three</p>", "two", 2, nullptr, 0,
     [](THtmlEditor& E) { E.SetListStyle(u"ol", u""); }, TListCommandCase::Local},
    {"ANumberedListOverThreeParagraphs", "<p>one</p><p>two</p><p>three</p><p>after</p>", "one", 1, "three", 4,
     [](THtmlEditor& E) { E.SetListStyle(u"ol", u"lower-roman"); }, TListCommandCase::Local},
    {"AParagraphJoinsTheListBeforeIt", "<ul><li>one</li></ul><p>two</p><p>three</p>", "two", 2, nullptr, 0,
     [](THtmlEditor& E) { E.SetListStyle(u"ul", u""); }, TListCommandCase::Local},
    {"AListChangesItsKind", "<ul><li>one</li><li>two</li></ul><p>after</p>", "two", 2, nullptr, 0,
     [](THtmlEditor& E) { E.SetListStyle(u"ol", u"upper-alpha"); }, TListCommandCase::Local},
    {"AMiddleItemReleased", "<ol><li>one</li><li>two</li><li>three</li></ol><p>after</p>", "two", 2, nullptr, 0,
     [](THtmlEditor& E) { E.UnListSelection(); }, TListCommandCase::Local},
    {"AWholeListReleased", "<p>before</p><ul><li>one</li><li>two</li></ul><p>after</p>", "one", 1, "two", 3,
     [](THtmlEditor& E) { E.UnListSelection(); }, TListCommandCase::Local},
    {"AnOnlyItemReleased", "<p>before</p><ol><li>one</li></ol><p>after</p>", "one", 2, nullptr, 0,
     [](THtmlEditor& E) { E.UnListSelection(); }, TListCommandCase::Local},
    {"AnItemIndented", "<ul><li>one</li><li>two</li><li>three</li></ul><p>after</p>", "two", 2, nullptr, 0,
     [](THtmlEditor& E) { E.IncreaseIdent(); }, TListCommandCase::Local},
    {"ANumberedItemIndentedRenumbersTheRest",
     "<ol><li>one</li><li>two</li><li>three</li><li>four</li></ol><p>after</p>", "two", 2, nullptr, 0,
     [](THtmlEditor& E) { E.IncreaseIdent(); }, TListCommandCase::Local},
    {"TheLastItemIndented", "<ul><li>one</li><li>two</li></ul><p>after</p>", "two", 2, nullptr, 0,
     [](THtmlEditor& E) { E.IncreaseIdent(); }, TListCommandCase::Local},
    {"AnItemOutdented", "<ul><li>one<ul><li>two</li></ul></li><li>three</li></ul><p>after</p>", "two", 2, nullptr,
     0, [](THtmlEditor& E) { E.DecreaseIdent(); }, TListCommandCase::Local},
    {"ATopItemOutdented", "<ul><li>one</li><li>two</li><li>three</li></ul><p>after</p>", "three", 2, nullptr, 0,
     [](THtmlEditor& E) { E.DecreaseIdent(); }, TListCommandCase::Local},
    {"AParagraphIndentedIntoAQuote", "<p>one</p><p>two</p><p>three</p>", "two", 2, nullptr, 0,
     [](THtmlEditor& E) { E.IncreaseIdent(); }, TListCommandCase::Local},
    {"AQuoteOutdented", "<p>one</p><blockquote style=\"margin-right:0px\">two</blockquote><p>three</p>", "two", 2,
     nullptr, 0, [](THtmlEditor& E) { E.DecreaseIdent(); }, TListCommandCase::Local},
    {"AQuoteInADivOutdented",
     "<div><blockquote style=\"margin-right:0px\"><p>two</p></blockquote><p>x</p></div><p>three</p>", "two", 2,
     nullptr, 0, [](THtmlEditor& E) { E.DecreaseIdent(); }, TListCommandCase::Local},
    {"TheFirstBlockOfADivQuoted", "<div><p>two</p><p>x</p></div><p>three</p>", "two", 2, nullptr, 0,
     [](THtmlEditor& E) { E.IncreaseIdent(); }, TListCommandCase::Local},
    {"ItalicOverTwoParagraphs", "<p>zero</p><p>one two</p><p>three four</p><p>five</p>", "one two", 5, "three", 3,
     [](THtmlEditor& E) { E.TagSelection(u"i", u""); }, TListCommandCase::Local, false},
    {"AColourOverThreeParagraphs", "<p>zero</p><p>one</p><p>two</p><p>three</p><p>four</p>", "one", 2, "three", 3,
     [](THtmlEditor& E) { E.SetSelectionCSS(u"color:red"); }, TListCommandCase::Local, false},
    {"ASizeOverAWholeParagraph", "<p>zero</p><p>one two</p><p>three</p>", "one two", 1, "one two", 8,
     [](THtmlEditor& E) { E.SetSelectionCSS(u"font-size:30px"); }, TListCommandCase::Local, false},
    {"ASiblingRuleLaysOutWhole", "<style>li+li{margin-top:20px}</style><ul><li>one</li><li>two</li></ul><p>x</p>",
     "two", 2, nullptr, 0, [](THtmlEditor& E) { E.IncreaseIdent(); }, TListCommandCase::Whole},
    {"AnItemSplitAtItsEnd", "<ul><li>one</li><li>two</li></ul><p>after</p>", "one", 4, nullptr, 0,
     [](THtmlEditor& E) { E.AddLineBreak(nullptr, true, false); }, TListCommandCase::Either},
};

// What a command leaves that is not its layout.
struct TCommandOutcome {
  std::string Html, Current, Selection;
  int32_t Char = 0;
  bool Modified = false;
  int32_t Snapshots = 0;
  int CaretNotices = 0, Changes = 0, AfterChanges = 0;
};

std::string TextOf(TElement* E) {
  if (!E) return "(none)";
  return E->IsText() ? rtl::UTF16ToUTF8(E->Content()) : "<" + rtl::UTF16ToUTF8(E->Tag()) + ">";
}

// Reads what the command left into R (its layout aside).
void ReadOutcome(THtmlEditor& E, TCommandOutcome& R) {
  R.Html = rtl::UTF16ToUTF8(E.Doc()->BodyElement->InnerHTML());
  R.Current = TextOf(E.Current());
  R.Char = E.Caret.CurrentChar;
  if (TDocSelection* sel = E.Selection(); sel && !sel->Empty())
    R.Selection = TextOf(sel->StartElement()) + ":" + std::to_string(sel->StartPos) + "-" +
                  TextOf(sel->EndElement()) + ":" + std::to_string(sel->EndPos);
  R.Modified = E.Modified();
  R.Snapshots = E.History->Count();
}

// The command left A what it left B.
void ExpectSameOutcome(const TCommandOutcome& A, const TCommandOutcome& B) {
  EXPECT_TRUE(A.Html == B.Html) << "the markup differs:\n" << A.Html.substr(0, 400) << "\n" << B.Html.substr(0, 400);
  EXPECT_EQ(A.Current, B.Current);
  EXPECT_EQ(A.Char, B.Char);
  EXPECT_EQ(A.Selection, B.Selection);
  EXPECT_EQ(A.Modified, B.Modified);
  EXPECT_EQ(A.Snapshots, B.Snapshots);
  EXPECT_EQ(A.CaretNotices, B.CaretNotices);
  EXPECT_EQ(A.Changes, B.Changes);
  EXPECT_EQ(A.AfterChanges, B.AfterChanges);
}

class RelayoutListCommandTest : public EditorTest, public testing::WithParamInterface<TListCommandCase> {
 protected:
  // Runs the case's command on a fresh load; with Whole the document is marked for a whole
  // restyle first, so that the command takes the whole layout.
  TCommandOutcome Run(const TListCommandCase& C, bool Whole, std::string* Before = nullptr) {
    TCommandOutcome r;
    Load(std::string(kStyle) + C.Body);
    E->FocusGained();
    if (C.To)
      SelectTexts(rtl::UTF8ToUTF16(C.From), C.FromPos, rtl::UTF8ToUTF16(C.To), C.ToPos);
    else
      CaretIn(rtl::UTF8ToUTF16(C.From), C.FromPos);
    if (Before) *Before = rtl::UTF16ToUTF8(E->Doc()->BodyElement->InnerHTML());
    E->OnCaretMoved = [&r](THtmlEditor*) { ++r.CaretNotices; };
    E->OnChange = [&r](THtmlEditor*) { ++r.Changes; };
    E->AfterChange = [&r](THtmlEditor*) { ++r.AfterChanges; };
    if (Whole) E->Doc()->MarkChanged();
    E->LastRelayout = K::Whole;
    C.Command(*E);
    E->OnCaretMoved = nullptr;
    E->OnChange = nullptr;
    E->AfterChange = nullptr;
    ReadOutcome(*E, r);
    return r;
  }
};

TEST_P(RelayoutListCommandTest, TheCommandLeavesWhatAWholeLayoutLeaves) {
  const TListCommandCase& c = GetParam();
  const TCommandOutcome whole = Run(c, true);
  std::string before;
  const TCommandOutcome local = Run(c, false, &before);
  const K kind = E->LastRelayout;
  if (c.Path != TListCommandCase::Either) EXPECT_EQ(kind != K::Whole, c.Path == TListCommandCase::Local) << KindName(kind);
  EXPECT_EQ(RelayoutDifference(*E, true), "");
  EXPECT_NE(local.Html, before);
  ExpectSameOutcome(local, whole);
  if (!c.Recorded) return;
  EXPECT_EQ(local.Snapshots, 1);
  E->Undo();
  EXPECT_EQ(rtl::UTF16ToUTF8(E->Doc()->BodyElement->InnerHTML()), before);
  EXPECT_EQ(RelayoutDifference(*E, true), "");
}

INSTANTIATE_TEST_SUITE_P(ListCommands, RelayoutListCommandTest, testing::ValuesIn(kListCommands),
                         [](const testing::TestParamInfo<TListCommandCase>& I) { return std::string(I.param.Name); });

// ---- The view first ----
// A list command over every block of a long page lays out only what the view shows; the rest
// waits until it is read. Markup, caret, selection, undo snapshots and notices are those of the
// whole layout, the view paints the same picture, and the layout completed is the whole one.

// Count blocks ("p" or, with Items, "li" of one list), block I holding the word "wIx".
std::string LongPage(int Count, bool Items) {
  std::string h = Items ? "<ul>" : "";
  for (int i = 0; i < Count; ++i)
    h += std::string(Items ? "<li>" : "<p id=p" + std::to_string(i) + ">") + "w" + std::to_string(i) +
         "x alpha beta gamma delta" + (Items ? "</li>" : "</p>");
  return h + (Items ? "</ul>" : "");
}

struct TViewFirstCase {
  const char* Name;
  std::string Body;
  const char* From;  // the selection from the start of the text holding From to the end of
  const char* To;    // the one holding To, the caret at its end (or, with CaretAtStart, at its start)
  bool CaretAtStart;
  void (*Command)(THtmlEditor&);
  bool Waits;  // the rest waits after the command
};

void MakeBulleted(THtmlEditor& E) { E.SetListStyle(u"ul", u""); }

const TViewFirstCase kViewFirstCases[] = {
    {"EveryParagraphMadeAnItem", LongPage(300, false), "w0x", "w299x", false, MakeBulleted, true},
    {"EveryParagraphNumberedTheCaretInView", LongPage(300, false), "w0x", "w299x", true,
     [](THtmlEditor& E) { E.SetListStyle(u"ol", u"lower-roman"); }, true},
    {"ALongListReleased", LongPage(300, true), "w0x", "w299x", false, [](THtmlEditor& E) { E.UnListSelection(); },
     true},
    {"ALongListReleasedTheCaretInView", LongPage(300, true), "w0x", "w299x", true,
     [](THtmlEditor& E) { E.UnListSelection(); }, true},
    // The second command runs on the tree whose rest waited after the first.
    {"ReleasedAndNumbered", LongPage(300, true), "w0x", "w299x", false,
     [](THtmlEditor& E) {
       E.UnListSelection();
       E.SetListStyle(u"ol", u"");
     },
     true},
    {"AShortPageIsLaidOutWhole", LongPage(6, false), "w0x", "w5x", false, MakeBulleted, false},
    // A box far below pulled up into the view: nothing can wait.
    {"ABoxPulledUpFromBelowLaysOutWhole",
     "<style>#p280{position:relative;top:-9000px}</style>" + LongPage(300, false), "w0x", "w299x", false,
     MakeBulleted, false},
};

class ViewFirstListCommandTest : public EditorTest, public testing::WithParamInterface<TViewFirstCase> {
 protected:
  struct TOutcome : TCommandOutcome {
    bool Waited = false;
    TLayoutPicture View;  // the view painted before anything read the rest
  };
  static THtDocument* RawDoc(THtmlEditor& Ed) { return static_cast<THtPanel&>(Ed).Doc(); }
  TOutcome Run(const TViewFirstCase& C, bool ViewFirst, std::string* Before = nullptr) {
    TOutcome r;
    Load(std::string(kStyle) + C.Body);
    E->FocusGained();
    TTextElement* to = Text(rtl::UTF8ToUTF16(C.To));
    SelectTexts(rtl::UTF8ToUTF16(C.From), 1, rtl::UTF8ToUTF16(C.To), int32_t(to->Text.size()) + 1);
    if (C.CaretAtStart) {
      E->SetCurrent(Text(rtl::UTF8ToUTF16(C.From)));
      E->Caret.CurrentChar = 1;
    } else {
      E->Caret.CurrentChar = int32_t(to->Text.size()) + 1;
    }
    if (Before) *Before = rtl::UTF16ToUTF8(E->Doc()->BodyElement->InnerHTML());
    E->ViewFirstLayout = ViewFirst;
    E->OnCaretMoved = [&r](THtmlEditor*) { ++r.CaretNotices; };
    E->OnChange = [&r](THtmlEditor*) { ++r.Changes; };
    C.Command(*E);
    E->OnCaretMoved = nullptr;
    E->OnChange = nullptr;
    r.Waited = E->ViewLayoutWaits();
    r.View = PictureOf(*RawDoc(*E), true, 600);
    ReadOutcome(*E, r);
    EXPECT_FALSE(E->ViewLayoutWaits()) << "the markup was read: the layout is complete";
    return r;
  }
};

TEST_P(ViewFirstListCommandTest, TheViewAndWhatIsReadAreThoseOfTheWholeLayout) {
  const TViewFirstCase& c = GetParam();
  const TOutcome whole = Run(c, false);
  EXPECT_FALSE(whole.Waited);
  const float wholeX = E->Caret.X, wholeY = E->Caret.Y;
  std::string before;
  const TOutcome first = Run(c, true, &before);
  EXPECT_EQ(first.Waited, c.Waits);
  EXPECT_EQ(E->Caret.X, wholeX);
  EXPECT_EQ(E->Caret.Y, wholeY);
  // (The caret was compared above: placing it again would scroll to a caret below the view.)
  EXPECT_EQ(RelayoutDifference(*E, true, false), "");
  EXPECT_TRUE(first.Html != before) << "the command changed nothing";
  ExpectSameOutcome(first, whole);
  ASSERT_EQ(first.View.Height, 600);
  EXPECT_TRUE(first.View.Pixels == whole.View.Pixels) << "the view painted differs";
  for (int32_t i = 0; i < first.Snapshots; ++i) E->Undo();
  EXPECT_TRUE(rtl::UTF16ToUTF8(E->Doc()->BodyElement->InnerHTML()) == before) << "undo does not give the page back";
  EXPECT_EQ(RelayoutDifference(*E, true, false), "");
}

INSTANTIATE_TEST_SUITE_P(ListCommands, ViewFirstListCommandTest, testing::ValuesIn(kViewFirstCases),
                         [](const testing::TestParamInfo<TViewFirstCase>& I) { return std::string(I.param.Name); });

// A paint after the command paints the view and leaves the rest to the idle moment after it; the
// rest laid out then is the whole layout, the caret on its character.
TEST_F(EditorTest, APaintAfterAViewFirstCommandLeavesTheRestWaiting) {
  Load(std::string(kStyle) + LongPage(300, false));
  E->FocusGained();
  SelectTexts(u"w0x", 1, u"w299x", 2);
  E->SetListStyle(u"ul", u"");
  ASSERT_TRUE(E->ViewLayoutWaits());
  fmx::TBitmap view(800, 600);
  fmx::TCanvas c(view.Surface());
  c.BeginScene();
  E->Painting(c, rtl::TRectF(0, 0, 800, 600));
  c.EndScene();
  EXPECT_TRUE(E->ViewLayoutWaits());
  E->CompleteViewLayout();
  EXPECT_FALSE(E->ViewLayoutWaits());
  EXPECT_EQ(TextOf(E->Current()), "w299x alpha beta gamma delta");
  EXPECT_EQ(RelayoutDifference(*E, true, false), "");
}

// A list command that follows takes the rest back into the tree; one that then changes nothing
// (an item that markup left outside a list) lays the whole document out before it returns.
TEST_F(EditorTest, AListCommandThatChangesNothingAfterAViewFirstOneLaysOutTheWhole) {
  Load(std::string(kStyle) + "<li>stray</li>" + LongPage(300, false));
  E->FocusGained();
  SelectTexts(u"w0x", 1, u"w299x", 2);
  CaretAt(u"stray", 1);
  E->SetListStyle(u"ul", u"");
  ASSERT_TRUE(E->ViewLayoutWaits());
  THtDocument* raw = static_cast<THtPanel&>(*E).Doc();
  raw->Selection->Clear();
  E->UnListSelection();
  EXPECT_FALSE(raw->LayoutIncomplete());
  EXPECT_FALSE(raw->NeedsLayout());
  EXPECT_EQ(RelayoutDifference(*E, true), "");
}

// What reads the rest completes it first: a key that moves the caret down from the view's last
// line, and the caret's own place when it waited in the rest.
TEST_F(EditorTest, AKeyAfterAViewFirstCommandMovesOverTheWholeLayout) {
  std::string caret[2];
  for (const bool viewFirst : {false, true}) {
    Load(std::string(kStyle) + LongPage(300, false));
    E->FocusGained();
    SelectTexts(u"w0x", 1, u"w299x", 2);
    E->SetCurrent(Text(u"w0x"));
    E->Caret.CurrentChar = 1;
    E->ViewFirstLayout = viewFirst;
    E->SetListStyle(u"ul", u"");
    EXPECT_EQ(E->ViewLayoutWaits(), viewFirst);
    E->Selection()->Clear();
    for (int i = 0; i < 40; ++i) {
      uint16_t key = fmx::vkDown;
      char16_t ch = 0;
      E->KeyDown(key, ch, {});
    }
    EXPECT_FALSE(E->ViewLayoutWaits());
    caret[viewFirst] = TextOf(E->Current()) + ":" + std::to_string(E->Caret.CurrentChar) + "@" +
                       std::to_string(E->Caret.Y);
    EXPECT_EQ(RelayoutDifference(*E, true), "");
  }
  EXPECT_EQ(caret[1], caret[0]);
  EXPECT_NE(caret[0].find("w40x"), std::string::npos) << caret[0];
}

}  // namespace

