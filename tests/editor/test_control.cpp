// The editor control: its defaults, read-only mode and its notices, the document it builds,
// its subscribers, and what happens to the caret when elements go.
#include <gtest/gtest.h>

#include "editor_test_support.h"
#include "fmx/bitmap.h"
#include "fmx/canvas.h"
#include "fmx/messages.h"

using namespace qv;
using namespace qv::test;

// Drives the control mostly through the fixture's editor E: a test loads markup, moves the caret
// or changes a property, then reads back the caret's element, the built document, counters raised
// by handlers, or painted pixels. Handlers and subscribers are plain counters, so a notice that
// comes twice or not at all shows up as a wrong number. Many tests depend on order, since focus,
// options or the Shift state must be set before the step that reads them. Leaks reported from
// libfontconfig are suppressed for the whole program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Has both bases: TObject, so that it can be added as a subscriber, and the interface through
// which the editor reports caret moves.
class TNotified : public TObject, public IHtEditNotify {
 public:
  int32_t Calls = 0;
  void EditorCaretMoved(THtmlEditor*) override { ++Calls; }
};

// A subscriber with nothing to call: it can be added but does not implement IHtEditNotify.
class TDeaf : public TObject {};

}  // namespace

TEST_F(EditorTest, DefaultsOfCreation) {
  EXPECT_EQ(EditorOptionsToBits(E->Options()), DefaultEditorOptionBits);
  // The same set as above, now by name, which ties the bit constant to the individual options.
  EXPECT_EQ(E->Options(), (THtEditorOptions{eoCaretVisible, eoAnimateCaret, eoAddColMarks, eoAddRowMarks,
                                            eoSelectionToolbar, eoHighlightCurrentBlock}));
  EXPECT_EQ(E->DefaultParaTag(), u"p");
  EXPECT_EQ(E->TabSpaces, 4);
  EXPECT_TRUE(E->WantReturns);
  EXPECT_EQ(E->DefaultCursor(), -4);
  EXPECT_EQ(E->BlockHighlightColor(), 0x508080A0u);
  EXPECT_EQ(E->Caret.Height, 16);
  EXPECT_EQ(E->PlatformCaret()->Color(), 0xFF000000u);
  // Before any placement the caret's X is a huge negative number, not 0, which would be a real
  // position.
  EXPECT_LT(E->PlatformCaret()->Pos().X, -1e38f);
  ASSERT_EQ(E->AutoreplaceCount(), 10u);
  EXPECT_EQ(E->AutoreplaceTemplate(0), u"(c)");
  // Entries 0 and 9 are the first and last of the ten, so their order is checked as well as their
  // number.
  EXPECT_EQ(E->AutoreplaceTemplate(9), u"---\r");
  EXPECT_NE(E->Styles().Text().find(u"img, svg {resize: both; draggable: true}"), String::npos);
}

TEST_F(EditorTest, StreamedWithoutHtmlShowsOneDefaultParagraph) {
  E->Loaded();
  ASSERT_EQ(E->HTML().Count(), 1);
  EXPECT_EQ(rtl::Trim(E->HTML().Text()), u"<p>&nbsp;</p>");
  ASSERT_NE(Text(u"\u00A0"), nullptr);
  // Emptied so that the second Loaded() again starts without HTML and has to use the new tag.
  E->HTML().Clear();
  E->SetDefaultParaTag(u"div");
  E->Loaded();
  EXPECT_EQ(rtl::Trim(E->HTML().Text()), u"<div>&nbsp;</div>");
}

TEST_F(EditorTest, DefaultParaTagTakesOnlyPlainNames) {
  // The order of cases matters: "p><script>" comes right after "h2" and still yields "p", so a
  // refused name falls back to "p" and does not keep the previous tag.
  struct {
    const char16_t* Tag;
    const char16_t* Kept;
  } cases[] = {{u"div", u"div"}, {u"my-para", u"my-para"}, {u"h2", u"h2"},
               {u"p><script>", u"p"}, {u"", u"p"}, {u"2p", u"p"}, {u"p x", u"p"}};
  for (const auto& c : cases) {
    E->SetDefaultParaTag(c.Tag);
    EXPECT_EQ(E->DefaultParaTag(), c.Kept) << rtl::UTF16ToUTF8(c.Tag);
  }
}

TEST_F(EditorTest, ReadOnlyChangeFiresOneCaretMove) {
  Load("<p>text</p>");
  int32_t moves = 0;
  E->OnCaretMoved = [&](THtmlEditor*) { ++moves; };
  // Setting the value it already has is no change, so no notice is sent; the same holds for the
  // second true further down.
  E->SetReadOnly(false);
  EXPECT_EQ(moves, 0);
  E->SetReadOnly(true);
  EXPECT_EQ(moves, 1);
  EXPECT_TRUE(E->PlatformCaret()->ReadOnly);
  EXPECT_FALSE(E->Doc()->EnableResize);
  EXPECT_FALSE(E->Doc()->DesignerGrid);
  EXPECT_FALSE(E->CanEdit());
  E->SetReadOnly(true);
  EXPECT_EQ(moves, 1);
  E->SetReadOnly(false);
  EXPECT_EQ(moves, 2);
  EXPECT_TRUE(E->Doc()->EnableResize);
  // A document built later takes the state over.
  E->SetReadOnly(true);
  E->HTML().SetText(u"<p>other</p>");
  EXPECT_FALSE(E->Doc()->EnableResize);
}

TEST_F(EditorTest, ModifiedTrueFiresOnChangeEachTime) {
  int32_t changes = 0;
  E->OnChange = [&](THtmlEditor*) { ++changes; };
  // Unlike read-only, a repeated true counts again, giving 2; setting false clears the flag
  // silently.
  E->SetModified(true);
  E->SetModified(true);
  EXPECT_EQ(changes, 2);
  E->SetModified(false);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(E->Modified());
}

TEST_F(EditorTest, SubscribersWithoutTheInterfaceAreSkipped) {
  Load("<p>one two</p>");
  TNotified told;
  TDeaf deaf;
  // Added first, so the editor must pass over it and still reach the subscriber behind it. It
  // stays in the list, which is why the size below is 2.
  E->AddSubscriber(&deaf);
  E->AddSubscriber(&told);
  E->CaretStart();
  EXPECT_EQ(told.Calls, 1);
  E->CaretNext();
  EXPECT_EQ(told.Calls, 2);
  EXPECT_EQ(E->Subscribers().size(), 2u);
  E->RemoveSubscriber(&told);
  E->CaretNext();
  EXPECT_EQ(told.Calls, 2);
}

TEST_F(EditorTest, RemovedCurrentElementMovesTheCaretToANeighbour) {
  Load("<p id=a>first</p><div id=b>second</div><p id=c>third</p>");
  // The caret has to stand inside the element about to go. Deleting b then moves it forward to
  // "third", deleting c moves it back to "first", and deleting a leaves no text and a null
  // Current().
  ASSERT_TRUE(E->CarettoElement(Text(u"second"), 2, true, false));
  TElement* b = ById(u"b");
  b->GetParent()->DeleteChild(b);
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(static_cast<TTextElement*>(E->Current())->Text, u"third");
  // Nothing follows: the previous line element.
  TElement* c = ById(u"c");
  c->GetParent()->DeleteChild(c);
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(static_cast<TTextElement*>(E->Current())->Text, u"first");
  TElement* a = ById(u"a");
  a->GetParent()->DeleteChild(a);
  EXPECT_EQ(E->Current(), nullptr);
}

TEST_F(EditorTest, RemovedSubtreeTakesEveryReferenceOfTheEditor) {
  // The caret, the Shift anchor, the highlighted block and a selected picture all lie inside the
  // removed div; none may be reached afterwards (the sanitizer sees any that is).
  Load("<div id=d><p>inside <b>bold</b></p><img id=i style=\"width:40px;height:40px\"></div><p>after</p>");
  ASSERT_TRUE(E->CarettoElement(Text(u"inside"), 2, true, false));
  // With Shift held, the next caret move leaves its starting point behind as ShiftElement. The
  // state is cleared afterwards so that later moves do not extend a selection.
  E->LastShiftState = fmx::TShiftState{fmx::ssShift};
  ASSERT_TRUE(E->CarettoElement(Text(u"bold"), 2, true, false));
  E->LastShiftState = fmx::TShiftState();
  // These must be set before the deletion, or the null checks after it would prove nothing.
  ASSERT_NE(E->ShiftElement, nullptr);
  ASSERT_NE(E->DesignerElement, nullptr);
  TElement* img = ById(u"i");
  const rtl::TRectF r = img->GetBoundingClientRect();
  // A point 5 pixels inside the picture's corner selects it; the fixed 40 by 40 style gives it an
  // area to hit without a source.
  E->SetCarettoPoint(r.Left + 5, r.Top + 5);
  ASSERT_EQ(E->SelectedImage(), img);
  E->LastShiftState = fmx::TShiftState{fmx::ssShift};
  ASSERT_TRUE(E->CarettoElement(Text(u"bold"), 3, true, false));
  E->LastShiftState = fmx::TShiftState();
  TElement* d = ById(u"d");
  d->GetParent()->DeleteChild(d);
  EXPECT_EQ(E->ShiftElement, nullptr);
  EXPECT_EQ(E->DesignerElement, nullptr);
  EXPECT_EQ(E->SelectedImage(), nullptr);
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(static_cast<TTextElement*>(E->Current())->Text, u"after");
  // Each of these calls works on the editor's state after the removal, so a reference left behind
  // would be used here.
  E->Resize();
  E->CaretNext();
  E->CaretStart();
  EXPECT_EQ(static_cast<TTextElement*>(E->Current())->Text, u"after");
}

TEST_F(EditorTest, CurrentMustBeAnElementOfTheDocument) {
  Load("<p>text</p>");
  TElement lone;
  EXPECT_THROW(E->SetCurrent(&lone), EHtmlEditorException);
  // EXPECT_THROW does not hand over the exception, so the call is repeated to read its message,
  // German for "assertion failed".
  try {
    E->SetCurrent(&lone);
  } catch (const EHtmlEditorException& X) {
    EXPECT_EQ(X.Message(), u"Assertion fehlgeschlagen");
  }
  E->SetCurrent(nullptr);
  EXPECT_EQ(E->Current(), nullptr);
}

TEST_F(EditorTest, VirtualKeyboardSubscriptionEndsWithTheEditor) {
  auto& mm = fmx::TMessageManager::DefaultManager();
  // Counted relative to the start, because other editors may already be subscribed to the shared
  // manager.
  const int32_t before = mm.SubscriptionCount(fmx::mkVKStateChange);
  {
    THtmlEditor second;
    EXPECT_EQ(mm.SubscriptionCount(fmx::mkVKStateChange), before + 1);
    EXPECT_NE(second.VirtualKeyboardSubscription(), 0);
  }
  EXPECT_EQ(mm.SubscriptionCount(fmx::mkVKStateChange), before);
}

TEST_F(EditorTest, VirtualKeyboardReservesRoomOnlyWithTheFocus) {
  Load("<p>text</p>");
  fmx::TMessageManager::DefaultManager().SendMessage(fmx::TVKStateChangeMessage(true, rtl::TRect(0, 400, 800, 600)));
  EXPECT_EQ(E->VirtualKeyboardOffset, 0);
  E->FocusGained();
  fmx::TMessageManager::DefaultManager().SendMessage(fmx::TVKStateChangeMessage(true, rtl::TRect(0, 400, 800, 600)));
  // The keyboard covers 400 to 600, so 200 is reserved; the same message before FocusGained() left
  // 0.
  EXPECT_EQ(E->VirtualKeyboardOffset, 200);
  E->FocusLost();
  fmx::TMessageManager::DefaultManager().SendMessage(fmx::TVKStateChangeMessage(false, rtl::TRect()));
  EXPECT_EQ(E->VirtualKeyboardOffset, 0);
}

TEST_F(EditorTest, RebuildForgetsTheCaretAndPlacesItAtTheStartWhenFocused) {
  Load("<p>one</p><p>two</p>");
  E->FocusGained();
  ASSERT_TRUE(E->CarettoElement(Text(u"two"), 2, true, false));
  int32_t loads = 0;
  // Attached after the first Load, so only the rebuild below is counted.
  E->AfterLoad = [&](THtmlEditor*) { ++loads; };
  E->HTML().SetText(u"<p>alpha</p><p>beta</p>");
  EXPECT_EQ(loads, 1);
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(static_cast<TTextElement*>(E->Current())->Text, u"alpha");
  EXPECT_EQ(E->Caret.CurrentChar, 1);
  EXPECT_TRUE(E->PlatformCaret()->Visible());
}

// Only the part after the last dot of the file name counts: "png" has no dot, "f.png.txt" ends in
// txt, and the dot in "dir.jpg/file" belongs to the directory.
TEST(EditorNames, PictureFileNamesByExtensionInAnyCase) {
  struct {
    const char16_t* Name;
    bool Picture;
  } cases[] = {{u"a.PNG", true}, {u"b.jpeg", true}, {u"c.Gif", true}, {u"d.wmf", true}, {u"e.tif", false},
               {u"png", false}, {u"f.png.txt", false}, {u"dir.jpg/file", false}};
  for (const auto& c : cases) EXPECT_EQ(IsImageFileName(c.Name), c.Picture) << rtl::UTF16ToUTF8(c.Name);
}

TEST_F(EditorTest, ContextToolbarIsMadeOnceAndTakesTheBottomStrip) {
  Load("<p>text</p>");
  const int32_t fullHeight = E->ClientHeightInt();
  E->CaretStart();
  EXPECT_EQ(E->ContextToolbar(), nullptr);  // not asked for
  int32_t made = 0;
  E->OnCreateContextToolbar = [&](THtmlEditor* Sender) {
    ++made;
    // The toolbar already exists when the handler runs, so the handler only fills in its items.
    Sender->ContextToolbar()->Items.push_back({u"bold", u"<b>B</b>"});
  };
  THtEditorOptions o = E->Options();
  o.Include(eoContextToolbar);
  E->SetOptions(o);
  E->CaretNext();
  E->CaretNext();
  EXPECT_EQ(made, 1);
  THtEditorToolbar* t = E->ContextToolbar();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->Doc(), nullptr);
  EXPECT_NE(t->Doc()->OuterHTML().find(u"ecbutton"), String::npos);
  EXPECT_EQ(E->ClientHeightInt(), fullHeight - t->StripHeight);
  EXPECT_FLOAT_EQ(E->ToolbarTop(), 600.0f - float(t->StripHeight));
  // Y counts from the top of a view 600 high, so 590 lies in the strip at the bottom and 100 in
  // the page.
  EXPECT_TRUE(E->IsInToolbarArea(590));
  EXPECT_FALSE(E->IsInToolbarArea(100));
  // A new document goes with a new toolbar.
  E->HTML().SetText(u"<p>other</p>");
  EXPECT_EQ(E->ContextToolbar(), nullptr);
  EXPECT_EQ(E->ClientHeightInt(), fullHeight);
}

TEST_F(EditorTest, ContextToolbarIsPaintedOverTheBottomStripWithTheFocus) {
  Load("<p>text</p>");
  // Paints the editor into a fresh bitmap and returns one pixel's colour without its alpha byte,
  // or 0 if the bitmap cannot be mapped. The canvas lives in its own block so that it is gone
  // before the pixels are read.
  auto pixelAt = [&](int32_t X, int32_t Y) {
    fmx::TBitmap view(800, 600);
    {
      fmx::TCanvas C(view.Surface());
      C.BeginScene();
      E->Painting(C, rtl::TRectF(0, 0, 800, 600));
      C.EndScene();
    }
    fmx::TBitmapData d;
    if (!view.Map(fmx::TMapAccess::Read, d)) return 0u;
    const uint32_t px = reinterpret_cast<const uint32_t*>(d.GetScanline(Y))[X] & 0x00FFFFFFu;
    view.Unmap(d);
    return px;
  };
  // Taken before the option is set, as the reference for the bare page at a spot 10 pixels above
  // the bottom edge, far right of the short text.
  const uint32_t page = pixelAt(700, 590);
  THtEditorOptions o = E->Options();
  o.Include(eoContextToolbar);
  E->SetOptions(o);
  E->CaretStart();
  ASSERT_NE(E->ContextToolbar(), nullptr);
  EXPECT_EQ(pixelAt(700, 590), page);  // without the focus no overlay
  E->FocusGained();
  const uint32_t strip = pixelAt(700, 590);
  EXPECT_NE(strip, page);
  EXPECT_EQ(pixelAt(700, 300), page);  // above the strip the page shows
}
