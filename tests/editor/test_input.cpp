// Selection, the clipboard and the key map, on the in-memory clipboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/windows/clipboard.h"
#include "editor_test_support.h"
#include "fmx/bitmap.h"
#include "fmx/windows/keys.h"
#include "rtl/base64.h"
#include "rtl/stream.h"

using namespace qv;
using namespace qv::test;

// Sends keys to the editor and checks what reaches the clipboard, the document, the selection and
// the zoom. A key and its character are passed by reference, and a key that is 0 afterwards was
// consumed; a typed character arrives in a second call whose key is 0. Many tests load the
// document read-only and compare its HTML before and after, because copying and moving must work
// there while editing must not. The function here is looked up by LeakSanitizer at run time and
// keeps leaks inside fontconfig from failing the program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class InputTest : public ClipboardEditorTest {
 protected:
  // A key as the platform delivers it: the key's call, then its character's call when it types
  // one. Answers whether the editor consumed the key.
  bool Press(uint16_t Key, fmx::TShiftState Shift = {}, char16_t Ch = 0) {
    // Local copies, because KeyDown writes to both arguments to tell what it consumed.
    uint16_t k = Key;
    char16_t c = 0;
    E->KeyDown(k, c, Shift);
    // This must be read before the character's call, which sets the key to 0 itself and would make
    // every key look consumed.
    const bool consumed = k == 0;
    if (Ch) {
      k = 0;
      c = Ch;
      E->KeyDown(k, c, Shift);
    }
    return consumed;
  }
  void SelectText(const String& Part) {
    TTextElement* t = Text(Part);
    ASSERT_NE(t, nullptr);
    TDocSelection* s = E->Selection();
    s->SetStartElement(t);
    // The find result counts from 0 and selection positions from 1. In "Der erste " the word is
    // found at 4, so it is selected from 5 up to, but not including, 10.
    s->StartPos = int32_t(t->Text.find(Part)) + 1;
    s->SetEndElement(t);
    s->EndPos = s->StartPos + int32_t(Part.size());
  }
  const fmx::TShiftState Ctrl{fmx::ssCtrl}, Shift{fmx::ssShift}, CtrlAlt{fmx::ssCtrl, fmx::ssAlt},
      CtrlShift{fmx::ssCtrl, fmx::ssShift};
};

}  // namespace

TEST_F(InputTest, ReadOnlyCopyGivesTheSelectionAsHtmlAndText) {
  Load("<p>Der erste <b>Satz</b> hier.</p>", true);
  SelectText(u"erste");
  EXPECT_TRUE(Press('C', Ctrl));
  EXPECT_EQ(Format("text/plain"), "erste");
  const std::string html = Format("text/html");
  EXPECT_NE(html.find("erste"), std::string::npos);
  // The Windows clipboard format for HTML has a header with a version and fragment marks; neither
  // may end up in text/html.
  EXPECT_EQ(html.find("Fragment"), std::string::npos);
  EXPECT_EQ(html.find("Version:"), std::string::npos);
  // Ctrl+Insert copies too.
  THtClipboard::UseMemoryStore(true);
  EXPECT_TRUE(Press(45, Ctrl));
  EXPECT_EQ(Format("text/plain"), "erste");
}

TEST_F(InputTest, WithoutSelectionWholeObjectsCopyAndTextRunsNothing) {
  Load("<p id=p>plain text</p><table id=t><tr><td>c1</td><td>c2</td></tr></table>", true);
  ASSERT_TRUE(E->CarettoElement(Text(u"plain"), 2, true, false));
  E->CopySelectiontoClipboard();
  // A caret within text is no object to copy, so the clipboard must stay untouched rather than
  // receive an empty entry.
  EXPECT_TRUE(THtClipboard::MemoryFormats().empty());
  // The caret on the table itself: its outer HTML and text.
  E->SetCurrent(ById(u"t"));
  E->CopySelectiontoClipboard();
  EXPECT_EQ(Format("text/html"), rtl::UTF16ToUTF8(ById(u"t")->OuterHTML()));
  const std::string text = Format("text/plain");
  EXPECT_NE(text.find("c1"), std::string::npos);
  EXPECT_NE(text.find("c2"), std::string::npos);
}

TEST_F(InputTest, APictureCopiesAsPng) {
  // A 3 x 2 PNG made here.
  fmx::TBitmap b(3, 2);
  rtl::TBytesStream png;
  b.SaveToStream(png, u".png");
  const std::string data = rtl::UTF16ToUTF8(rtl::EncodeBase64(png.Bytes()));
  // The picture is embedded as a data URI, so loading it needs neither a file nor the network.
  Load("<p>x<img id=i src=\"data:image/png;base64," + data + "\"></p>", true);
  E->SetCurrent(ById(u"i"));
  E->CopySelectiontoClipboard();
  const std::string out = Format("image/png");
  ASSERT_NE(out, "<none>");
  fmx::TBitmap back;
  // The length is passed along because PNG data contains zero bytes.
  rtl::TPointerStream in(out.data(), int64_t(out.size()));
  back.LoadFromStream(in);
  EXPECT_EQ(back.Width(), 3);
  EXPECT_EQ(back.Height(), 2);
}

TEST_F(InputTest, ReadOnlyCutOnlyCopies) {
  Load("<p>keep these words</p>", true);
  const String before = Html();
  SelectText(u"these");
  // The key is consumed and the text copied, but the deleting half of the cut is left out.
  EXPECT_TRUE(Press('X', Ctrl));
  EXPECT_EQ(Format("text/plain"), "these");
  EXPECT_EQ(Html(), before);
}

TEST_F(InputTest, SelectionRect) {
  Load("<p>one two three</p>", true);
  E->HideCaret();
  EXPECT_EQ(E->GetSelectionRect(), rtl::TRect(0, 0, 0, 0));
  SelectText(u"two");
  const rtl::TRect r = E->GetSelectionRect();
  // "two" starts at position 5 of "one two three" and ends before position 8, so these points mark
  // its left and right edges.
  const rtl::TPointF a = PointOf(Text(u"two"), 5), b = PointOf(Text(u"two"), 8);
  EXPECT_NEAR(r.Left, a.X, 2);
  EXPECT_NEAR(r.Right, b.X, 2);
  // The point's height lies within the line, so the rectangle has to reach above and below it.
  EXPECT_LT(r.Top, a.Y);
  EXPECT_GT(r.Bottom, a.Y);
}

TEST_F(InputTest, ReadOnlyKeysChangeNothingAndEveryKeyIsConsumed) {
  Load("<p id=a>first line</p><p>second line</p><table><tr><td>cell</td></tr></table>", true);
  E->FocusGained();
  E->CaretStart();
  const String before = Html();
  struct {
    uint16_t Key;
    fmx::TShiftState Shift;
    char16_t Ch;
  } keys[] = {{'B', Ctrl, 0}, {'V', Ctrl, 0}, {'Z', Ctrl, 0}, {46, {}, 0}, {0, {}, u'q'}, {8, {}, 8},
              {13, {}, 13}, {9, {}, 9}, {32, CtrlShift, 0}, {189, Ctrl, 0}, {189, CtrlAlt, 0},
              {'C', CtrlAlt, 0}, {'T', CtrlAlt, 0}, {109, Shift, 0}, {45, Shift, 0}, {46, Shift, 0},
              {39, {}, 0}, {39, Shift, 0}, {40, {}, 0}, {38, {}, 0}, {37, Ctrl, 0}, {36, {}, 0},
              {35, {}, 0}, {36, Ctrl, 0}, {35, Ctrl, 0}, {33, {}, 0}, {34, {}, 0}, {118, {}, 0},
              {118, fmx::TShiftState{fmx::ssAlt}, 0}, {'M', Ctrl, 0}, {'1', CtrlAlt, 0}, {'A', Ctrl, 0},
              {200, {}, 0}};
  for (const auto& k : keys) {
    // An entry with key 0 only types a character, so there is no key whose consumption could be
    // checked.
    EXPECT_TRUE(Press(k.Key, k.Shift, k.Ch) || k.Key == 0) << k.Key;
    // Comparing after each key makes a failure name the key that changed the document.
    EXPECT_EQ(Html(), before) << k.Key;
  }
  // Ctrl+Alt+C copied nothing and typed nothing, Shift+Delete cut nothing; Ctrl+A selected
  // everything.
  EXPECT_TRUE(THtClipboard::MemoryFormats().empty());
  // Key 200 follows Ctrl+A in the list, so an unassigned key must leave the selection alone as
  // well.
  EXPECT_TRUE(E->Selection()->AllSelected());
}

TEST_F(InputTest, ShiftRightSelectsACharacterAndRightClearsIt) {
  Load("<p>abcdef</p>", true);
  E->FocusGained();
  // Position 1 is in front of the "a", so each Shift+Right adds one character from there.
  ASSERT_TRUE(E->CarettoElement(Text(u"abc"), 1, true, false));
  Press(39, Shift);
  ASSERT_FALSE(E->Selection()->Empty());
  EXPECT_EQ(E->Selection()->Text(), u"a");
  // The selection keeps its start and grows at the caret's end, from "a" to "ab".
  Press(39, Shift);
  EXPECT_EQ(E->Selection()->Text(), u"ab");
  Press(39);
  EXPECT_TRUE(E->Selection()->Empty());
}

TEST_F(InputTest, ZoomKeys) {
  Load("<p>zoom</p>", true);
  Press(107, Ctrl);
  // One step is 0.1; the comparison allows for float rounding.
  EXPECT_NEAR(E->ContentScale(), 1.1f, 1e-4);
  Press('0', Ctrl);
  EXPECT_FLOAT_EQ(E->ContentScale(), 1.0f);
  E->SetContentScale(0.15f);
  Press(109, Ctrl);
  // A full step down from 0.15 would give 0.05, so the scale stops at its lower limit of 0.1, and
  // another press stays there.
  EXPECT_NEAR(E->ContentScale(), 0.1f, 1e-4);
  Press(109, Ctrl);
  EXPECT_NEAR(E->ContentScale(), 0.1f, 1e-4);
  // NumPad- with more than Ctrl is no zoom.
  E->SetContentScale(1);
  Press(109, CtrlShift);
  EXPECT_FLOAT_EQ(E->ContentScale(), 1.0f);
}

TEST_F(InputTest, UndoKeyWorksOnlyWhereTheEditorMayChange) {
  Load("<p id=a>one</p>");
  // The state is recorded before the text is changed, otherwise undo would have nothing but "two"
  // to return to.
  E->DocChanged(ById(u"a"), eopOther, true);
  ById(u"a")->SetInnerHTML(u"two");
  E->Refresh(false);
  E->SetReadOnly(true);
  Press('Z', Ctrl);
  // The refused undo must not use up the step, since the same key takes it back once editing is
  // allowed again.
  EXPECT_EQ(ById(u"a")->InnerHTML(), u"two");
  E->SetReadOnly(false);
  Press('Z', Ctrl);
  EXPECT_EQ(ById(u"a")->InnerHTML(), u"one");
}

TEST(PlatformKeys, KeysArriveAsACodeCallThenACharacterCall) {
  struct TCall {
    uint16_t Key;
    char16_t Ch;
    bool Ctrl;
  };
  std::vector<TCall> calls;
  // The recorder leaves the key as it is, so it acts like a receiver that consumes nothing.
  auto record = [&](uint16_t& K, char16_t& C, fmx::TShiftState S) { calls.push_back({K, C, S.Contains(fmx::ssCtrl)}); };
  // GDK key values and modifier bits: 'c' 0x63, Left 0xFF51, Unicode key values 0x1000000 + code
  // point; Control 1 << 2, Alt (Mod1) 1 << 3.
  const uint32_t kControl = 1u << 2, kAlt = 1u << 3;
  fmx::DeliverKeyPress(0x63, kControl, record);
  // With Control held the letter is a command, so no character call follows. Alt alone has the
  // same effect further down.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Key, 'C');
  EXPECT_EQ(calls[0].Ch, 0);
  EXPECT_TRUE(calls[0].Ctrl);
  calls.clear();
  fmx::DeliverKeyPress(0x63, 0, record);
  // The first call carries the upper case key code without a character, the second the lower case
  // character without a key.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Key, 'C');
  EXPECT_EQ(calls[0].Ch, 0);
  EXPECT_EQ(calls[1].Key, 0);
  EXPECT_EQ(calls[1].Ch, u'c');
  calls.clear();
  fmx::DeliverKeyPress(0x63, kAlt, record);
  EXPECT_EQ(calls.size(), 1u);
  calls.clear();
  fmx::DeliverKeyPress(0xFF51, 0, record);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Key, 37);
  calls.clear();
  fmx::DeliverKeyPress(0x1000000 + 0x1F600, 0, record);
  // This character has no key code and does not fit into 16 bits, so it arrives as two character
  // calls. 0x1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give 0xD83D and its lower ten
  // bits 0x200 give 0xDE00.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Ch, char16_t(0xD83D));
  EXPECT_EQ(calls[1].Ch, char16_t(0xDE00));
}

TEST_F(InputTest, APlatformCtrlCCopiesAndATypedLetterChangesNothingReadOnly) {
  Load("<p>some words</p>", true);
  SelectText(u"words");
  const String before = Html();
  auto editor = [this](uint16_t& K, char16_t& C, fmx::TShiftState S) { E->KeyDown(K, C, S); };
  EXPECT_TRUE(fmx::DeliverKeyPress(0x63, 1u << 2, editor));
  EXPECT_EQ(Format("text/plain"), "words");
  // A plain "q" is reported as consumed although the read-only document does not take it.
  EXPECT_TRUE(fmx::DeliverKeyPress(0x71, 0, editor));
  EXPECT_EQ(Html(), before);
}

namespace {

// An editor that records the characters its typed-character handler receives.
class TTypingEditor : public THtmlEditor {
 public:
  // The base handler is not called, so typed characters are only recorded and do not enter the
  // document.
  void KeyChar(char16_t Ch) override { Typed.push_back(Ch); }
  String Typed;
};

}  // namespace

TEST_F(InputTest, TabTypesOnlyWithWantTabsInAFocusedEditorElseTheFocusMovesOn) {
  auto typing = std::make_unique<TTypingEditor>();
  // The fixture's editor pointer takes over ownership, so this plain pointer is kept to reach the
  // recorded characters.
  TTypingEditor* t = typing.get();
  E = std::move(typing);
  // The replaced editor had its own parent and size, so the new one has to be given both before it
  // loads anything.
  E->SetParent(&Host);
  E->SetBounds(0, 0, 800, 600);
  const struct {
    bool WantTabs, Focused, ReadOnly;
    uint16_t KeyAfter;  // 0: the editor kept the key and the focus
    const char16_t* Typed;
  } cases[] = {
      {true, true, false, 0, u"\t"},
      {true, true, true, 0, u""},
      {false, true, false, fmx::vkTab, u""},
      {true, false, false, fmx::vkTab, u""},
  };
  for (const auto& c : cases) {
    Load("<p>text</p>", c.ReadOnly);
    E->WantTabs = c.WantTabs;
    if (c.Focused) E->FocusGained();
    else E->FocusLost();
    t->Typed.clear();
    int32_t seen = 0;
    // The host's handler sees the Tab once in each case, even when the editor then passes it on to
    // move the focus.
    E->OnKeyDown = [&](uint16_t& K, char16_t& C, fmx::TShiftState) {
      ++seen;
      EXPECT_EQ(K, fmx::vkTab);
      EXPECT_EQ(C, 0);
    };
    uint16_t key = fmx::vkTab;
    E->DialogKey(key, Shift);
    // In a read-only editor that wants tabs the key is still kept and the focus stays, but nothing
    // is typed.
    EXPECT_EQ(key, c.KeyAfter) << c.WantTabs << c.Focused << c.ReadOnly;
    EXPECT_EQ(t->Typed, String(c.Typed)) << c.WantTabs << c.Focused << c.ReadOnly;
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(E->ShiftPressed());
    // A host that takes the key leaves nothing to type.
    E->OnKeyDown = [](uint16_t& K, char16_t&, fmx::TShiftState) { K = 0; };
    key = fmx::vkTab;
    E->DialogKey(key, {});
    // In the first case this is still the single tab from before; a second one would mean that the
    // host's answer was ignored.
    EXPECT_EQ(t->Typed, String(c.Typed));
    E->OnKeyDown = nullptr;
  }
}

TEST_F(InputTest, AKeyReleaseEndsTheShiftStateOfItsPress) {
  Load("<p>alpha beta</p>", true);
  ASSERT_TRUE(Press(uint16_t(16), Shift));
  EXPECT_TRUE(E->ShiftPressed());
  uint16_t key = uint16_t(16);
  char16_t ch = 0;
  // The release passes an empty shift state, and that is what ends the state left by the press.
  E->KeyUp(key, ch, {});
  EXPECT_FALSE(E->ShiftPressed());
  // A click after the release places the caret without extending a selection.
  TTextElement* t = Text(u"alpha");
  E->CarettoElement(t, 1, true, false);
  const rtl::TPointF p = PointOf(t, 7);
  E->SetCarettoPoint(p.X, p.Y);
  // If Shift still counted as held, the click at position 7 would have selected everything from
  // position 1.
  EXPECT_TRUE(E->Selection()->Empty());
}
