// The editor's own context toolbar: its standard items, a click on an item routed through the
// strip at the bottom of the editor formatting the selection, and the indent keys.
#include <gtest/gtest.h>

#include <string>

#include "editor/windows/editor_toolbar.h"
#include "editor_test_support.h"
#include "layout/document.h"

using namespace qv;
using namespace qv::test;

// The program may hold only one definition of this hook, so this file and the template tests,
// which has its own, can't be linked into the same test program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Drives the toolbar from outside: items are found in the toolbar's own document and clicked
// through the editor's mouse methods, as a user would do it.
class ToolbarTest : public EditorTest {
 protected:
  // Loads Html and has the editor make its context toolbar (no host handler).
  void LoadWithToolbar(const std::string& Html) {
    Load(Html);
    THtEditorOptions o = E->Options();
    o.Include(eoContextToolbar);
    E->SetOptions(o);
    // The toolbar is looked for only after the option is set and the caret placed. The loaded
    // markup therefore needs a text with an o in it.
    CaretIn(u"o", 0);
    ASSERT_NE(E->ContextToolbar(), nullptr);
    ASSERT_NE(E->ContextToolbar()->Doc(), nullptr);
  }
  // The element of the toolbar's document that shows the item Name.
  TElement* ItemElement(const String& Name) {
    // Searches the toolbar's document, not the edited one, and returns the first element whose
    // name attribute matches.
    for (TElement* e = E->ContextToolbar()->Doc()->NextElement(); e; e = e->NextElement())
      if (!e->IsText() && e->GetAttribute(u"name") == Name) return e;
    return nullptr;
  }
  // A press and release of the left button on the item Name, in the editor's coordinates.
  void Click(const String& Name) {
    TElement* item = ItemElement(Name);
    ASSERT_NE(item, nullptr) << rtl::UTF16ToUTF8(Name);
    TTextElement* label = nullptr;
    // Takes the first text that follows the item in document order, since CharPoint needs a text
    // to measure.
    for (TElement* e = item->NextElement(); e && !label; e = e->NextElement())
      if (e->IsText()) label = static_cast<TTextElement*>(e);
    ASSERT_NE(label, nullptr);
    const rtl::TPointF p = label->CharPoint(1, false);
    const float s = E->Doc()->DPI / 96;
    const float h = label->Font ? label->Font->Size() : 12;
    // The point is scaled from layout units to the editor's, and ToolbarTop is added unscaled as
    // it already is in the editor's. The 1 and h / 2 move it off the character's edge. At 192 DPI
    // with p at (10, 4) and h 12, x is 22 and y is the top plus 20.
    const float x = (p.X + 1) * s, y = E->ToolbarTop() + (p.Y + h / 2) * s;
    // A point outside the strip would go to the document and could move the caret or drop the
    // selection, so the click is sent only when this holds.
    ASSERT_TRUE(E->IsInToolbarArea(y));
    E->MouseDown(fmx::mbLeft, fmx::TShiftState(), x, y);
    E->MouseUp(fmx::mbLeft, fmx::TShiftState(), x, y);
  }
  static String Names(const std::vector<THtEditorToolbar::TItem>& Items) {
    String r;
    // Each name ends in a space, so a search for a name plus a space can't stop at a longer name
    // that merely begins with it.
    for (const auto& i : Items) r += i.Name + u" ";
    return r;
  }
};

TEST_F(ToolbarTest, WithoutAHostHandlerTheToolbarHasTheStandardItems) {
  LoadWithToolbar("<p>one two three</p>");
  const String names = Names(E->ContextToolbar()->Items);
  for (const char16_t* n : {u"bold", u"italic", u"underline", u"strike", u"fontsize", u"fontfamily", u"superscript",
                            u"subscript", u"spacer", u"bullets", u"numbering", u"indent", u"outdent", u"alignleft",
                            u"aligncenter", u"alignright", u"color"})
    EXPECT_NE(names.find(String(n) + u" "), String::npos) << rtl::UTF16ToUTF8(n);
  // Inline items first, the spacer between them and the block items.
  EXPECT_LT(names.find(u"subscript"), names.find(u"spacer"));
  EXPECT_LT(names.find(u"spacer"), names.find(u"bullets"));
  // Every item is drawn in the toolbar's document.
  for (const auto& i : E->ContextToolbar()->Items) EXPECT_NE(ItemElement(i.Name), nullptr) << rtl::UTF16ToUTF8(i.Name);
}

TEST_F(ToolbarTest, AHostHandlerFillsTheToolbarInstead) {
  Load("<p>one</p>");
  // The handler is assigned before the option is set, so it is in place when the toolbar is made.
  // ContextToolbar() already has to return the new toolbar inside the handler.
  E->OnCreateContextToolbar = [](THtmlEditor* Sender) { Sender->ContextToolbar()->Items = {{u"mine", u"M"}}; };
  THtEditorOptions o = E->Options();
  o.Include(eoContextToolbar);
  E->SetOptions(o);
  CaretIn(u"one", 0);
  ASSERT_NE(E->ContextToolbar(), nullptr);
  // The whole list is compared, which shows that no standard item was added beside the host's.
  EXPECT_EQ(Names(E->ContextToolbar()->Items), u"mine ");
}

TEST_F(ToolbarTest, AClickOnAnInlineItemTagsTheSelection) {
  struct TCase {
    const char16_t* Item;
    const char16_t* Tag;
  };
  const TCase cases[] = {{u"bold", u"b"},   {u"italic", u"i"},        {u"underline", u"u"},
                         {u"strike", u"s"}, {u"superscript", u"sup"}, {u"subscript", u"sub"}};
  for (const TCase& c : cases) {
    LoadWithToolbar("<p>one two three</p>");
    // In "one two three" the word two takes characters 5 to 7 and the end is exclusive, hence 5 to
    // 8.
    SelectTexts(u"two", 5, u"two", 8);
    Click(c.Item);
    const String body = BodyHTML();
    const String tag = c.Tag;
    EXPECT_NE(body.find(u"<" + tag + u">two</" + tag + u">"), String::npos)
        << rtl::UTF16ToUTF8(c.Item) << ": " << rtl::UTF16ToUTF8(body);
    // Only the selected word: the words beside it stay outside the tag.
    EXPECT_EQ(body.find(u"<" + tag + u">one"), String::npos) << rtl::UTF16ToUTF8(body);
    // The text read without markup must be the same and begin the body, so tagging may split the
    // text but not lose or move a character.
    EXPECT_EQ(E->Doc()->BodyElement->InnerText().find(u"one two three"), 0u) << rtl::UTF16ToUTF8(c.Item);
  }
}

// An item removes the tags of equal meaning too, strong for bold and em for italic. The body is
// compared whole, so an emptied or left-over tag would fail.
TEST_F(ToolbarTest, AClickOnAnItemWhoseTagIsThereTakesItAway) {
  struct TCase {
    const char* Html;
    const char16_t* Item;
  };
  const TCase cases[] = {{"<p>one <b>two</b> three</p>", u"bold"},
                         {"<p>one <strong>two</strong> three</p>", u"bold"},
                         {"<p>one <em>two</em> three</p>", u"italic"}};
  for (const TCase& c : cases) {
    LoadWithToolbar(c.Html);
    // Here two is a text of its own inside its tag, so its characters start at 1 and not at 5.
    SelectTexts(u"two", 1, u"two", 4);
    Click(c.Item);
    EXPECT_EQ(BodyHTML(), u"<p>one two three</p>") << c.Html;
  }
}

TEST_F(ToolbarTest, TheBoldItemIsDownWhileTheCaretIsInBoldText) {
  LoadWithToolbar("<p>one <strong>two</strong> three</p>");
  auto down = [&](const String& Name) {
    // The item is looked up on every call, so no element is held across a caret move that may
    // redraw the toolbar.
    TElement* item = ItemElement(Name);
    return item && item->GetAttribute(u"class").find(u"down") != String::npos;
  };
  CaretIn(u"two", 1);
  EXPECT_TRUE(down(u"bold"));
  EXPECT_FALSE(down(u"italic"));
  CaretIn(u"three", 2);
  EXPECT_FALSE(down(u"bold"));
}

// The selection ends after the first letter of the second paragraph, yet that paragraph is
// formatted whole. For the lists both paragraphs have to land in one list and not in two.
TEST_F(ToolbarTest, AClickOnABlockItemFormatsTheSelectedParagraphs) {
  struct TCase {
    const char16_t* Item;
    const char16_t* Expect;  // found in the body afterwards
  };
  const TCase cases[] = {{u"bullets", u"<ul><li>one</li><li>two</li></ul>"},
                         {u"numbering", u"<ol><li>one</li><li>two</li></ol>"},
                         {u"aligncenter", u"center"},
                         {u"alignright", u"right"}};
  for (const TCase& c : cases) {
    LoadWithToolbar("<p>one</p><p>two</p><p>three</p>");
    SelectTexts(u"one", 1, u"two", 2);
    Click(c.Item);
    const String body = BodyHTML();
    EXPECT_NE(body.find(c.Expect), String::npos) << rtl::UTF16ToUTF8(c.Item) << ": " << rtl::UTF16ToUTF8(body);
    // The third paragraph was not selected and stays as it was.
    EXPECT_NE(body.find(u"<p>three</p>"), String::npos) << rtl::UTF16ToUTF8(c.Item) << ": " << rtl::UTF16ToUTF8(body);
  }
}

TEST_F(ToolbarTest, IndentAndOutdentItemsNestAndReleaseAListItem) {
  LoadWithToolbar("<ul><li>one</li><li>two</li></ul>");
  CaretIn(u"two", 1);
  const String before = BodyHTML();
  Click(u"indent");
  const String nested = BodyHTML();
  EXPECT_NE(nested.find(u"<ul><li>two</li></ul>"), String::npos) << rtl::UTF16ToUTF8(nested);
  // The caret is placed again because the item was moved into a nested list. Outdent must then
  // restore the exact markup, leaving no empty list behind.
  CaretIn(u"two", 1);
  Click(u"outdent");
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(ToolbarTest, TheSpacerAndAReadOnlyEditorChangeNothing) {
  LoadWithToolbar("<p>one two three</p>");
  SelectTexts(u"two", 5, u"two", 8);
  const String before = BodyHTML();
  Click(u"spacer");
  EXPECT_EQ(BodyHTML(), before);
  E->SetReadOnly(true);
  // The word is selected again after the switch, so the bold item has something to tag and
  // read-only is what holds it back.
  SelectTexts(u"two", 5, u"two", 8);
  Click(u"bold");
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(ToolbarTest, AClickOnTheSelectionToolbarTagsTheSelection) {
  Load("<p>one two three</p>");
  SelectTexts(u"two", 5, u"two", 8);
  // This toolbar is separate from the strip at the bottom and gets its mouse events directly, so
  // its points need neither the DPI scale nor ToolbarTop.
  E->ShowSelectionToolbar(10, 10, 1);
  THtEditorToolbar* t = E->SelectionToolbar();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->Doc(), nullptr);
  // The label of the italic item, in the toolbar's own coordinates.
  TTextElement* label = nullptr;
  for (TElement* e = t->Doc()->NextElement(); e && !label; e = e->NextElement())
    if (e->IsText() && e->Content() == u"I") label = static_cast<TTextElement*>(e);
  ASSERT_NE(label, nullptr);
  const rtl::TPointF p = label->CharPoint(1, false);
  t->MouseDown(fmx::mbLeft, fmx::TShiftState(), p.X + 1, p.Y + 4);
  t->MouseUp(fmx::mbLeft, fmx::TShiftState(), p.X + 1, p.Y + 4);
  EXPECT_NE(BodyHTML().find(u"one <i>two</i> three"), String::npos) << rtl::UTF16ToUTF8(BodyHTML());
}

TEST_F(ToolbarTest, CtrlMIndentsAndCtrlShiftMOutdents) {
  Load("<ul><li>one</li><li>two</li></ul>");
  CaretIn(u"two", 1);
  const String before = BodyHTML();
  uint16_t key = 'M';
  char16_t ch = 0;
  fmx::TShiftState ctrl;
  ctrl.Include(fmx::ssCtrl);
  E->KeyDown(key, ch, ctrl);
  EXPECT_NE(BodyHTML().find(u"<ul><li>two</li></ul>"), String::npos) << rtl::UTF16ToUTF8(BodyHTML());
  CaretIn(u"two", 1);
  // Shift goes into a copy, so ctrl still stands for Ctrl alone in the last key press.
  fmx::TShiftState ctrlShift = ctrl;
  ctrlShift.Include(fmx::ssShift);
  // The key is set afresh before each press, so no press depends on what the call before left in
  // the variable.
  key = 'M';
  E->KeyDown(key, ch, ctrlShift);
  EXPECT_EQ(BodyHTML(), before);
  // Read-only: the key changes nothing.
  Load("<ul><li>one</li><li>two</li></ul>", true);
  CaretIn(u"two", 1);
  key = 'M';
  E->KeyDown(key, ch, ctrl);
  EXPECT_EQ(BodyHTML(), before);
}

}  // namespace
