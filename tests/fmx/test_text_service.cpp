// The text-input service as the scripted (unbound) service of headless use: commits, marked
// text, deletions around the caret and the answers an input method asks for, with the owner told
// once per change and never inside its own update.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "fmx/windows/text_service.h"
#include "rtl/strings.h"

using fmx::TTextService;
using rtl::String;

namespace {

// An owner that counts the updates it is told of, can act inside one, and notes whether an
// update ever began inside another.
class TOwner : public fmx::ITextInput {
 public:
  fmx::TTextService* GetTextService() override { return Service; }
  void IMEStateUpdated() override {
    if (Inside) Nested = true;
    Inside = true;
    ++Updates;
    Seen = Service ? Service->CombinedText() : String();
    if (During) During();
    Inside = false;
  }
  TTextService* Service = nullptr;
  std::function<void()> During;
  int Updates = 0;
  bool Inside = false, Nested = false;
  String Seen;
};

class TextService : public testing::Test {
 protected:
  void SetUp() override { Owner.Service = &S; }
  void Line(const String& Text, int32_t Caret) {
    S.SetText(Text);
    S.SetCaretPosition(rtl::TPoint(Caret, 0));
  }
  TOwner Owner;
  TTextService S{&Owner};
};

TEST_F(TextService, ACommitInsertsAllOfItsTextAndTheCaretGoesAfterIt) {
  struct Case {
    const char16_t* Text;
    int32_t Caret;
    const char16_t* Commit;
    const char16_t* Want;
    int32_t WantCaret;
  } cases[] = {
      {u"", 0, u"a", u"a", 1},
      {u"ab", 1, u"xyz", u"axyzb", 4},
      {u"ab", 2, u"\U0001F600", u"ab\U0001F600", 4},
      {u"ab", 0, u"", u"ab", 0},
      // A commit ending in a lone high half pairs with the low half after the caret: the caret
      // goes before the pair, never into it.
      {u"\xDE00" u"b", 0, u"a\xD83D", u"a\U0001F600b", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::UTF16ToUTF8(c.Commit));
    Line(c.Text, c.Caret);
    const int before = Owner.Updates;
    S.Commit(c.Commit);
    EXPECT_EQ(S.Text(), String(c.Want));
    EXPECT_EQ(S.CaretPosition().X, c.WantCaret);
    EXPECT_EQ(Owner.Updates, before + 1);
  }
  // A megabyte at once, in one update.
  Line(u"[]", 1);
  const String big(1 << 20, u'm');
  Owner.Updates = 0;
  S.Commit(big);
  EXPECT_EQ(S.Text().size(), big.size() + 2);
  EXPECT_EQ(S.CaretPosition().X, int32_t(big.size()) + 1);
  EXPECT_EQ(S.Text().back(), u']');
  EXPECT_EQ(Owner.Updates, 1);
}

TEST_F(TextService, MarkedTextStandsAtTheCaretUntilACommitEndsIt) {
  Line(u"ab", 1);
  S.PreeditChanged(u"\U0001F600x", 1);
  EXPECT_EQ(Owner.Seen, u"a\U0001F600xb");
  EXPECT_TRUE(S.HasMarkedText());
  // The cursor is counted in characters: after the emoji, two code units.
  EXPECT_EQ(S.MarkedTextCursorPosition(), 2);
  S.PreeditChanged(u"k", 99);
  EXPECT_EQ(S.MarkedTextCursorPosition(), 1);
  EXPECT_EQ(S.Text(), u"ab");
  S.Commit(u"K");
  EXPECT_FALSE(S.HasMarkedText());
  EXPECT_EQ(S.CombinedText(), u"aKb");
  // A long composition is taken whole.
  const String longPreedit(100000, u'\u3042');
  S.PreeditChanged(longPreedit, 100000);
  EXPECT_EQ(S.CombinedText().size(), longPreedit.size() + 3);
  EXPECT_EQ(S.MarkedTextCursorPosition(), 100000);
}

TEST_F(TextService, DeletingAroundTheCaretStopsAtTheTextsEnds) {
  struct Case {
    int32_t Offset, Count;
    const char16_t* Want;
    int32_t WantCaret;
    bool Done;
  } cases[] = {
      {-1, 1, u"abdef", 2, true},          // the character before the caret
      {0, 2, u"abcf", 3, true},            // after it
      {-2, 4, u"af", 1, true},             // across it
      {-10, 5, u"abcdef", 3, false},       // wholly before the text
      {-10, 9, u"cdef", 1, true},          // from before the text into it
      {2, 100, u"abcde", 3, true},         // past the end
      {5, 1, u"abcdef", 3, false},         // wholly after the text
      {0, 0, u"abcdef", 3, false},
      {-1, -3, u"abcdef", 3, false},
      {INT_MIN, INT_MAX, u"cdef", 1, true},  // ends one before the caret
      {INT_MAX, INT_MAX, u"abcdef", 3, false},
      {-3, INT_MAX, u"", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Offset << " " << c.Count);
    Line(u"abcdef", 3);
    const int before = Owner.Updates;
    EXPECT_EQ(S.DeleteSurrounding(c.Offset, c.Count), c.Done);
    EXPECT_EQ(S.Text(), String(c.Want));
    EXPECT_EQ(S.CaretPosition().X, c.WantCaret);
    EXPECT_EQ(Owner.Updates, before + (c.Done ? 1 : 0));
  }
  // Deleting what stood between two lone halves makes them a pair; the caret goes before it.
  Line(u"\xD83Dx\xDE00", 2);
  EXPECT_TRUE(S.DeleteSurrounding(-1, 1));
  EXPECT_EQ(S.Text(), u"\U0001F600");
  EXPECT_EQ(S.CaretPosition().X, 0);
  // Characters, not code units: one deletion takes the whole pair.
  Line(u"a\U0001F600b", 3);
  EXPECT_TRUE(S.DeleteSurrounding(-1, 1));
  EXPECT_EQ(S.Text(), u"ab");
  EXPECT_EQ(S.CaretPosition().X, 1);
}

TEST_F(TextService, TheCaretIsClampedAndNeverSplitsAPair) {
  Line(u"a\U0001F600b", 2);
  EXPECT_EQ(S.CaretPosition().X, 1);
  S.SetCaretPosition(rtl::TPoint(-5, 0));
  EXPECT_EQ(S.CaretPosition().X, 0);
  S.SetCaretPosition(rtl::TPoint(INT_MAX, 0));
  EXPECT_EQ(S.CaretPosition().X, 4);
  S.SetText(u"x");
  EXPECT_EQ(S.CaretPosition().X, 1);
  // The control's own writes tell it nothing.
  EXPECT_EQ(Owner.Updates, 0);
}

TEST_F(TextService, TheSurroundingIsUtf8WithTheCaretsByteIndex) {
  Line(u"\u00E9\u20AC\U0001F600z", 4);
  rtl::RawByteString text;
  int32_t caret = -1;
  S.Surrounding(text, caret);
  EXPECT_EQ(text, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(caret, 9);
}

TEST_F(TextService, AChangeMadeDuringAnUpdateIsKeptWithoutASecondOne) {
  Line(u"ab", 1);
  // The owner writes back and the input method answers at once, as GTK's do.
  Owner.During = [&] {
    S.SetText(u"ab");
    S.Commit(u"!");
    S.PreeditChanged(u"p", 1);
    S.DeleteSurrounding(-1, 1);
  };
  S.Commit(u"x");
  EXPECT_EQ(Owner.Updates, 1);
  EXPECT_FALSE(Owner.Nested);
  EXPECT_EQ(Owner.Seen, u"axb");
  // "ab" written back, "!" committed after the caret and deleted again, "p" marked at the end.
  EXPECT_EQ(S.CombinedText(), u"abp");
  // The guard is down again afterwards.
  Owner.During = nullptr;
  S.Commit(u"y");
  EXPECT_EQ(Owner.Updates, 2);
}

TEST_F(TextService, UnboundItNeedsNoDisplay) {
  EXPECT_FALSE(S.Attached());
  EXPECT_FALSE(S.FilterKeyPress(nullptr));
  S.EnterControl();
  EXPECT_TRUE(S.Focused());
  S.PreeditChanged(u"p", 1);
  S.ExitControl();
  EXPECT_FALSE(S.Focused());
  EXPECT_FALSE(S.HasMarkedText());
  S.SetTargetClausePosition(rtl::TPointF(10, 20), 16);
  EXPECT_EQ(S.TargetClausePosition().X, 10);
}

}  // namespace
