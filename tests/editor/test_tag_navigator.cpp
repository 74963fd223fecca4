// The tag path bar beside an editor: the row for the caret, clicks that choose a block, hover
// highlighting, and an editor that goes away.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/windows/tag_navigator.h"
#include "editor_test_support.h"
#include "markup/colour_values.h"

using namespace qv;
using namespace qv::test;

// Places a navigator beside an editor in one host, moves the caret and compares the row of links
// the navigator writes. Links are passed straight to its click and hover handlers, and the effects
// are read from the editor: the current element, the designer mark and the selection colour. Both
// sides know each other, the editor through its list of subscribers, so the last tests free one
// and go on using the other. The function here is the LeakSanitizer hook that leaves out leaks
// from libfontconfig.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class TagNavigatorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    N = std::make_unique<THtTagNavigator>();
    // The parent must be set before Loaded, since Loaded looks for an editor beside the navigator
    // in that parent.
    N->SetParent(&Host);
    N->SetBounds(0, 600, 800, 30);
    N->Loaded();
  }
  void TearDown() override {
    // The navigator goes before the base class takes down its own objects. Resetting is harmless
    // when a test has already freed it.
    N.reset();
    EditorTest::TearDown();
  }
  // The navigator's link of number Id.
  TElement* Link(const String& Id) {
    // A navigator without a document gives null, as does an id that is not in the row.
    for (TElement* e = N->Doc() ? N->Doc()->NextElement() : nullptr; e; e = e->NextElement())
      if (e->Tag() == u"a" && e->GetAttribute(u"id") == Id) return e;
    return nullptr;
  }
  // The parameter E hides the editor of the same name inside this function.
  bool Marked(TElement* E) { return E->Flags.Contains(efDesignerSelected); }
  std::unique_ptr<THtTagNavigator> N;
};

const char* const kPage = "<div id=d><p id=p>plain <b>bold</b> tail</p></div><p id=q>other</p>";

TEST_F(TagNavigatorTest, TheRowFollowsTheCaret) {
  // Loaded took the editor beside it.
  ASSERT_EQ(N->Editor(), E.get());
  Load(kPage);
  ASSERT_TRUE(E->CarettoElement(Text(u"bold"), 2, true, false));
  // Numbers count outward from the caret while the row is written from the outside in: b is 0, p
  // is 1, div is 2. The innermost tag is bold, and PathElement takes the same numbers.
  EXPECT_EQ(rtl::UTF16ToUTF8(N->LastText()),
            "<a href=\"#\" id=2>div</a>&#10132;<a href=\"#\" id=1>p</a>&#10132;<a href=\"#\" id=0><b>b</b></a>");
  ASSERT_NE(Link(u"0"), nullptr);
  EXPECT_EQ(N->PathElement(1), ById(u"p"));
  EXPECT_EQ(N->PathElement(2), ById(u"d"));
  // The path ends below the body, so the number after the div has no element.
  EXPECT_EQ(N->PathElement(3), nullptr);
  ASSERT_TRUE(E->CarettoElement(Text(u"other"), 2, true, false));
  EXPECT_EQ(rtl::UTF16ToUTF8(N->LastText()), "<a href=\"#\" id=0><b>p</b></a>");
}

TEST_F(TagNavigatorTest, AClickChoosesTheBlock) {
  Load(kPage);
  ASSERT_TRUE(E->CarettoElement(Text(u"bold"), 2, true, false));
  const String row = N->LastText();
  TElement* p = ById(u"p");
  N->QueueUrlClick(Link(u"1"));
  // The block itself becomes the current element, not a text inside it.
  EXPECT_EQ(E->Current(), p);
  EXPECT_EQ(E->Caret.CurrentChar, 1);
  EXPECT_EQ(E->DesignerElement, p);
  EXPECT_EQ(N->BlockCurrent(), p);
  EXPECT_TRUE(Marked(p));
  EXPECT_EQ(E->Doc()->DesignerSelectionColor, ParseColor(N->SelectionColor()));
  // The current element is now p, yet the row still ends in b. A row rebuilt from p would lose the
  // link back to the inner element.
  EXPECT_EQ(N->LastText(), row);
  EXPECT_EQ(Link(u"1")->GetAttribute(u"style"), u"background: yellow;");
  // While the caret stays on the chosen block the row stays.
  E->CaretMoved();
  EXPECT_EQ(N->LastText(), row);
}

TEST_F(TagNavigatorTest, HoverHighlightsAndLeavingRestores) {
  Load(kPage);
  ASSERT_TRUE(E->CarettoElement(Text(u"bold"), 2, true, false));
  N->QueueUrlClick(Link(u"1"));
  TElement* p = ById(u"p");
  TElement* d = ById(u"d");
  const uint32_t colour = 0x11223344u;
  // An arbitrary colour stands in for one set by someone else: leaving the link must bring back
  // what was found on entering, not the navigator's own colour.
  E->Doc()->DesignerSelectionColor = colour;
  N->DoUrlEnter(Link(u"2"));
  EXPECT_TRUE(Marked(d));
  EXPECT_FALSE(Marked(p));
  EXPECT_EQ(E->Doc()->DesignerSelectionColor, ParseColor(N->SelectionColor()));
  N->DoUrlExit(Link(u"2"));
  EXPECT_FALSE(Marked(d));
  // Hovering takes the mark from the chosen block only for a while; leaving the link gives it
  // back.
  EXPECT_TRUE(Marked(p));
  EXPECT_EQ(E->Doc()->DesignerSelectionColor, colour);
}

TEST_F(TagNavigatorTest, ARemovedElementIsNotChosen) {
  Load(kPage);
  ASSERT_TRUE(E->CarettoElement(Text(u"bold"), 2, true, false));
  const String row = N->LastText();
  TElement* q = ById(u"q");
  ASSERT_TRUE(E->CarettoElement(Text(u"other"), 2, true, false));
  // The row of the first caret is put back, then its div goes.
  ASSERT_TRUE(E->CarettoElement(Text(u"bold"), 2, true, false));
  TElement* d = ById(u"d");
  // Removing the div takes p and the bold text with it, so every element of the shown path is gone
  // while its links remain.
  d->GetParent()->DeleteChild(d);
  // The link still carries a number, but it no longer leads to an element, so click and hover must
  // do nothing.
  N->QueueUrlClick(Link(u"2"));
  N->DoUrlEnter(Link(u"2"));
  EXPECT_FALSE(Marked(q));
  EXPECT_NE(N->BlockCurrent(), q);
  EXPECT_EQ(N->PathElement(2), nullptr);
  EXPECT_EQ(N->LastText(), row);
}

TEST_F(TagNavigatorTest, TagNamesAreWrittenAsText) {
  Load("<p>a <i>odd</i></p>");
  TTextElement* t = Text(u"odd");
  ASSERT_NE(t, nullptr);
  // A tag built by a program may hold any character.
  t->GetParent()->SetTag(u"i<img src=x>&");
  ASSERT_TRUE(E->CarettoElement(t, 2, true, false));
  const std::string row = rtl::UTF16ToUTF8(N->LastText());
  EXPECT_EQ(row.find("<img"), std::string::npos) << row;
  EXPECT_NE(row.find("<b>i&lt;img src=x&gt;&amp;</b>"), std::string::npos) << row;
}

TEST_F(TagNavigatorTest, AnEditorFreedFirstLeavesTheNavigatorWithout) {
  Load(kPage);
  ASSERT_TRUE(E->CarettoElement(Text(u"bold"), 2, true, false));
  // The navigator still exists and must drop its pointer when the editor goes. The calls below
  // then have to end without touching an editor.
  E.reset();
  EXPECT_EQ(N->Editor(), nullptr);
  N->OnCaretMoved();
  N->QueueUrlClick(Link(u"1"));
  N->DoUrlEnter(Link(u"1"));
  N->DoUrlExit(Link(u"1"));
  EXPECT_EQ(N->PathElement(0), nullptr);
}

TEST_F(TagNavigatorTest, ANavigatorFreedFirstLeavesTheEditorsList) {
  // The navigator is the only subscriber, so the list must be empty once it is gone.
  ASSERT_EQ(E->Subscribers().size(), 1u);
  N.reset();
  EXPECT_TRUE(E->Subscribers().empty());
  Load(kPage);
  // Moving the caret would notify a subscriber left in the list, which by now would be a freed
  // object.
  EXPECT_TRUE(E->CarettoElement(Text(u"bold"), 2, true, false));
}

}  // namespace
