// Pointer input: clicks and drags through the mouse handlers, releases on line breaks, element
// drags that re-float, resizes, and the footnote dialog.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "canvas/windows/clipboard.h"
#include "css/css_style_getters.h"
#include "editor_test_support.h"
#include "elements/table_model.h"
#include "fmx/bitmap.h"
#include "fmx/canvas.h"
#include "fmx/windows/input_dialog.h"

using namespace qv;
using namespace qv::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class MouseTest : public ClipboardEditorTest {
 protected:
  void TearDown() override {
    fmx::SetInputQueryHook(nullptr);
    ClipboardEditorTest::TearDown();
  }
  const fmx::TShiftState Left{fmx::ssLeft};
  // Paints the view; the picture it made.
  std::unique_ptr<fmx::TBitmap> Paint() {
    auto view = std::make_unique<fmx::TBitmap>(800, 600);
    fmx::TCanvas C(view->Surface());
    C.BeginScene();
    E->PaintView(C, rtl::TRectF(0, 0, 800, 600));
    C.EndScene();
    return view;
  }
  TFloat FloatOf(const String& Id) {
    E->Refresh(false);
    return Float(*ById(Id)->BaseStyle());
  }
};

}  // namespace

TEST_F(MouseTest, AClickPlacesTheCaretOnTheCharacter) {
  Load("<p>first words here</p>", true);
  TTextElement* t = Text(u"words");
  const rtl::TPointF p = PointOf(t, 7);
  E->MouseDown(fmx::mbLeft, Left, p.X, p.Y);
  E->MouseUp(fmx::mbLeft, {}, p.X, p.Y);
  EXPECT_EQ(E->Current(), t);
  EXPECT_EQ(E->Caret.CurrentChar, 7);
  EXPECT_TRUE(E->Selection()->Empty());
}

TEST_F(MouseTest, DragSelectsASentenceAndCtrlCCopiesIt) {
  Load("<p>Der erste Satz steht hier. Der zweite Satz folgt.</p>", true);
  TTextElement* t = Text(u"Der erste");
  const String sentence = u"Der erste Satz steht hier.";
  const rtl::TPointF a = PointOf(t, 1), b = PointOf(t, int32_t(sentence.size()) + 1);
  Paint();  // the document takes pointer moves once it was painted
  E->MouseDown(fmx::mbLeft, Left, a.X, a.Y);
  for (int i = 1; i <= 8; i++) E->MouseMove(Left, a.X + (b.X - a.X) * float(i) / 8, a.Y);
  E->MouseUp(fmx::mbLeft, {}, b.X, b.Y);
  EXPECT_EQ(rtl::Trim(E->Selection()->Text()), sentence);
  // The caret stands at the selection's end.
  EXPECT_EQ(E->Current(), t);
  EXPECT_EQ(E->Caret.CurrentChar, int32_t(sentence.size()) + 1);
  uint16_t key = 'C';
  char16_t ch = 0;
  E->KeyDown(key, ch, fmx::TShiftState{fmx::ssCtrl});
  EXPECT_EQ(rtl::Trim(rtl::UTF8ToUTF16(Format("text/plain"))), sentence);
  EXPECT_NE(Format("text/html").find("Der erste Satz steht hier."), std::string::npos);
  // A drag from the left margin across the whole line selects the line.
  E->MouseDown(fmx::mbLeft, Left, 2, a.Y);
  E->MouseMove(Left, 400, a.Y);
  E->MouseMove(Left, 770, a.Y);
  E->MouseUp(fmx::mbLeft, {}, 770, a.Y);
  EXPECT_EQ(rtl::Trim(E->Selection()->Text()), u"Der erste Satz steht hier. Der zweite Satz folgt.");
}

TEST_F(MouseTest, AReleaseOnALineBreakEndsAfterTheTextBeforeIt) {
  Load("<p>abc<br id=b>def</p>", true);
  TDocSelection* s = E->Selection();
  s->SetStartElement(Text(u"abc"));
  s->StartPos = 1;
  s->SetEndElement(ById(u"b"));
  s->EndPos = 1;
  E->MouseUp(fmx::mbRight, {}, 700, 590);
  EXPECT_EQ(s->EndElement(), Text(u"abc"));
  EXPECT_EQ(s->EndPos, 4);
}

TEST_F(MouseTest, DroppedElementsFloatToTheEdgeTheyLandNear) {
  Load("<p><img id=l style=\"float:left;width:40px;height:40px\"><img id=n style=\"width:40px;height:40px\">"
       "text</p>");
  const int32_t w = E->Doc()->DocumentWidth;
  ASSERT_GT(w, 100);
  E->DoElementDragEnd(ById(u"l"), rtl::TPoint(w * 3 / 4, 10));
  EXPECT_EQ(FloatOf(u"l"), fRight);
  E->DoElementDragEnd(ById(u"l"), rtl::TPoint(10, 10));
  EXPECT_EQ(FloatOf(u"l"), fLeft);
  E->DoElementDragEnd(ById(u"n"), rtl::TPoint(w / 2, 10));
  EXPECT_EQ(FloatOf(u"n"), fNone);
  E->DoElementDragEnd(ById(u"n"), rtl::TPoint(10, 10));
  EXPECT_EQ(FloatOf(u"n"), fLeft);
  // Each re-float was recorded, and so was the move to the element nearest the middle: undo
  // brings the floats back.
  E->Undo();
  EXPECT_EQ(FloatOf(u"n"), fNone);
  E->Undo();
  E->Undo();
  E->Undo();
  EXPECT_EQ(FloatOf(u"l"), fLeft);
  // Read-only, nothing floats.
  E->SetReadOnly(true);
  E->DoElementDragEnd(ById(u"n"), rtl::TPoint(10, 10));
  EXPECT_EQ(FloatOf(u"n"), fNone);
}

TEST_F(MouseTest, AResizedPictureDropsItsSizeAttributes) {
  Load("<p><img id=i width=40 height=30><span id=s width=5>x</span></p>");
  E->DoElementResizeEnd(ById(u"i"));
  EXPECT_FALSE(ById(u"i")->HasAttribute(u"width"));
  EXPECT_FALSE(ById(u"i")->HasAttribute(u"height"));
  E->DoElementResizeEnd(ById(u"s"));
  EXPECT_TRUE(ById(u"s")->HasAttribute(u"width"));
}

TEST_F(MouseTest, TheFootnoteDialogEditsTheNoteAsText) {
  Load("<style>.fn {float: footnote}</style><p>body<span class=fn id=f>old note</span></p>");
  TElement* f = ById(u"f");
  ASSERT_EQ(Float(*f->BaseStyle()), fFootNote);
  auto* marker = dynamic_cast<TElement*>(f->After);
  if (!marker) GTEST_SKIP() << "the footnote has no ::after marker in this layout";
  String caption, prompt, shown;
  String answer;
  bool ok = false;
  int32_t asked = 0;
  fmx::SetInputQueryHook([&](const String& C, const String& P, String& V) {
    ++asked;
    caption = C;
    prompt = P;
    shown = V;
    V = answer;
    return ok;
  });
  auto release = [&] {
    E->Selection()->SetStartElement(marker);
    E->Selection()->StartPos = 1;
    E->MouseUp(fmx::mbRight, {}, 0, 0);
  };
  const String before = Html();
  release();
  ASSERT_EQ(asked, 1);
  EXPECT_EQ(caption, u"Edit footnote");
  EXPECT_EQ(prompt, u"Footnote text:");
  EXPECT_EQ(shown, u"old note");
  EXPECT_EQ(Html(), before);
  ok = true;
  answer = u"<b>new</b> & more";
  release();
  EXPECT_EQ(ById(u"f")->InnerText(), u"<b>new</b> & more");
  // Read-only, no dialog.
  E->SetReadOnly(true);
  marker = dynamic_cast<TElement*>(ById(u"f")->After);
  if (marker) release();
  EXPECT_EQ(asked, 2);
}

TEST_F(MouseTest, ADoubleTapPutsTheCaretAtTheStartOfTheSelection) {
  Load("<p>alpha beta gamma</p>", true);
  TTextElement* t = Text(u"beta");
  TDocSelection* s = E->Selection();
  s->SetStartElement(t);
  s->StartPos = 11;
  s->SetEndElement(t);
  s->EndPos = 7;
  E->MouseUp(fmx::mbLeft, fmx::TShiftState{fmx::ssTouch, fmx::ssDouble}, 0, 0);
  ASSERT_FALSE(s->Empty());
  EXPECT_EQ(E->Current(), t);
  EXPECT_EQ(E->Caret.CurrentChar, s->RealStartPos());
}

TEST_F(MouseTest, AddMarksInsertARowOrAColumnAtTheReleaseWhereTheEditorMayChange) {
  const struct {
    bool ReadOnly;
    int32_t RowMark, ColMark;
    int32_t Rows, Cols;  // after the release
  } cases[] = {
      {false, 1, -1, 3, 2},
      {false, -1, 0, 2, 3},
      {false, 0, 1, 3, 2},  // a row mark wins
      {false, -1, -1, 2, 2},
      {true, 1, 0, 2, 2},
  };
  for (const auto& c : cases) {
    Load("<table id=t><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>", c.ReadOnly);
    const String before = Html();
    auto* t = dynamic_cast<TTableElement*>(ById(u"t"));
    ASSERT_NE(t, nullptr);
    E->Doc()->ActiveTable = t;
    t->AddRowMark = c.RowMark;
    t->AddColMark = c.ColMark;
    E->MouseUp(fmx::mbLeft, {}, 700, 590);
    t = dynamic_cast<TTableElement*>(ById(u"t"));
    EXPECT_EQ(t->RowCount(), c.Rows) << c.RowMark << " " << c.ColMark;
    EXPECT_EQ(t->ColCount(), c.Cols) << c.RowMark << " " << c.ColMark;
    // What was inserted is one undo step; nothing inserted records nothing.
    const bool inserted = c.Rows != 2 || c.Cols != 2;
    EXPECT_EQ(E->CanUndo(), inserted);
    if (inserted) {
      E->Undo();
      EXPECT_EQ(Html(), before);
    }
  }
  // A table at its column limit takes no column, and the release leaves nothing to undo.
  std::string wide = "<table id=t><tr>";
  for (int32_t i = 1; i < TableColumnLimit; ++i) wide += "<td>c</td>";
  Load(wide + "</tr></table>");
  auto* t = dynamic_cast<TTableElement*>(ById(u"t"));
  ASSERT_NE(t, nullptr);
  const int32_t cols = t->ColCount();
  E->Doc()->ActiveTable = t;
  t->AddColMark = 0;
  EXPECT_NO_THROW(E->MouseUp(fmx::mbLeft, {}, 700, 590));
  EXPECT_EQ(dynamic_cast<TTableElement*>(ById(u"t"))->ColCount(), cols);
  EXPECT_FALSE(E->CanUndo());
}

TEST_F(MouseTest, TheSelectionToolbarStandsBesideAPictureOrAtTheRelease) {
  const struct {
    const char* Picture;  // style of the picture
    bool ReadOnly, Option;
    float X, Y;  // where the toolbar is asked for; -1: not asked
  } cases[] = {
      // The body's margin collapses with the picture's top margin: its top is at 60.
      {"margin-left:100px", false, true, 8 + 100 + 40 + 5, 60},
      {"margin-left:700px", false, true, 8 + 700 + 5, 60 - 50},
      {"margin-left:700px;margin-top:0", false, true, 8 + 700 + 5, 8 + 40},
      {"margin-left:100px", true, true, -1, -1},
      {"margin-left:100px", false, false, -1, -1},
  };
  for (const auto& c : cases) {
    Load(std::string("<body style='margin:8px'><img id=i style='display:block;width:40px;height:40px;margin-top:60px;") +
             c.Picture + "'><p>some text</p></body>",
         c.ReadOnly);
    E->SetOptions(c.Option ? THtEditorOptions{eoSelectionToolbar} : THtEditorOptions());
    float x = -1, y = -1, scale = 0;
    E->OnCreateSelectionToolbar = [&](THtmlEditor*, float X, float Y, float S) { x = X, y = Y, scale = S; };
    E->SetCurrent(ById(u"i"));
    E->MouseUp(fmx::mbLeft, {}, 1, 1);
    EXPECT_FLOAT_EQ(x, c.X) << c.Picture;
    EXPECT_FLOAT_EQ(y, c.Y) << c.Picture;
    EXPECT_EQ(scale, c.X >= 0 ? 1 : 0);
  }
  // A text selection: the toolbar at the release point.
  Load("<p>some text here</p>");
  E->SetOptions(THtEditorOptions{eoSelectionToolbar});
  float x = -1, y = -1;
  E->OnCreateSelectionToolbar = [&](THtmlEditor*, float X, float Y, float) { x = X, y = Y; };
  TTextElement* t = Text(u"some");
  E->Selection()->SetStartElement(t);
  E->Selection()->StartPos = 1;
  E->Selection()->SetEndElement(t);
  E->Selection()->EndPos = 5;
  E->MouseUp(fmx::mbLeft, {}, 33, 44);
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 44);
  // Without a host the editor shows its own, with the text items.
  E->OnCreateSelectionToolbar = nullptr;
  E->MouseUp(fmx::mbLeft, {}, 33, 44);
  ASSERT_NE(E->SelectionToolbar(), nullptr);
  EXPECT_EQ(E->SelectionToolbar()->Items.size(), 3u);
  EXPECT_EQ(E->SelectionToolbar()->BoundsRect().Left, 33);
}

TEST_F(MouseTest, TheFormatPainterIsTakenByTheNextSelectionWhereTheEditorMayChange) {
  for (bool readOnly : {true, false}) {
    Load("<p>some text here</p>", readOnly);
    E->FFormatPainter = u"color: red";
    TTextElement* t = Text(u"some");
    // An empty selection leaves the painter waiting.
    E->MouseUp(fmx::mbLeft, {}, 1, 1);
    EXPECT_EQ(E->FFormatPainter, u"color: red");
    E->Selection()->SetStartElement(t);
    E->Selection()->StartPos = 1;
    E->Selection()->SetEndElement(t);
    E->Selection()->EndPos = 5;
    E->MouseUp(fmx::mbLeft, {}, 1, 1);
    EXPECT_EQ(E->FFormatPainter.empty(), !readOnly);
    EXPECT_EQ(E->CanUndo(), !readOnly);
    // The selection is the same after it.
    EXPECT_EQ(E->Selection()->RealStartPos(), 1);
    EXPECT_EQ(E->Selection()->RealEndPos(), 5);
  }
}

TEST_F(MouseTest, APressInTableDrawModeEndsTheModeWhenNoTableIsMade) {
  Load("<p>text</p>", true);
  E->TableDrawMode = true;
  E->AddTableAttributes = u"border=1";
  E->MouseDown(fmx::mbLeft, Left, 10, 10);
  EXPECT_FALSE(E->TableDrawMode);
  EXPECT_TRUE(E->AddTableAttributes.empty());
  EXPECT_EQ(E->DefaultCursor(), fmx::crIBeam);
  EXPECT_EQ(Html().find(u"<table"), String::npos);
  // Editable, the press makes the table (with the attributes) and the mode stays for sizing it.
  Load("<p>text</p>");
  E->TableDrawMode = true;
  E->AddTableAttributes = u"border=1";
  E->MouseDown(fmx::mbLeft, Left, 10, 10);
  EXPECT_TRUE(E->TableDrawMode);
  EXPECT_TRUE(E->AddTableAttributes.empty());
  EXPECT_EQ(E->DefaultCursor(), fmx::crIBeam);
  EXPECT_NE(Html().find(u"<table border=\"1\""), String::npos) << rtl::UTF16ToUTF8(Html());
}

TEST_F(MouseTest, ADragSelectsTheTextAPictureDrawsAndCopyTakesItWithoutChangingAnything) {
  // A page as the page view draws converted documents: a picture of text lines, draggable as
  // the viewer's editor styles make pictures.
  Load("<style>svg {resize: both; draggable: true} text {white-space: pre}</style><body style='margin:0'><div>"
       "<svg width='400' height='100'><g><text x='10' y='40' style='font-size:16px'>Der erste Satz steht "
       "hier.</text>\n<text x='10' y='70' style='font-size:16px'>Second line</text></g></svg></div></body>",
       true);
  Paint();
  const String before = Html();
  // From inside the first word of the first line into the second line.
  E->MouseDown(fmx::mbLeft, Left, 22, 34);
  EXPECT_EQ(E->Doc()->DragElement, nullptr);
  for (int i = 1; i <= 8; i++) E->MouseMove(Left, 22 + 30.f * float(i), 34);
  E->MouseMove(Left, 62, 64);
  E->MouseUp(fmx::mbLeft, {}, 62, 64);
  const String text = E->Selection()->Text();
  const String first = u"er erste Satz steht hier.\n";
  ASSERT_EQ(text.substr(0, first.size()), first) << rtl::UTF16ToUTF8(text);
  // The end lies inside the second line, neither at its start nor at its end.
  EXPECT_GT(text.size(), first.size() + 1);
  EXPECT_LT(text.size(), first.size() + 11);
  EXPECT_EQ(String(u"Second line").substr(0, text.size() - first.size()), text.substr(first.size()));
  // The selection's end stands where the drag ended, at the top of the second line.
  TElement* end = E->Selection()->EndElement();
  ASSERT_NE(end, nullptr);
  const rtl::TPointF at = end->CharPoint(E->Selection()->EndPos, false);
  EXPECT_NEAR(at.X, 62, 8);
  EXPECT_NEAR(at.Y, 56, 4);
  uint16_t key = 'C';
  char16_t ch = 0;
  E->KeyDown(key, ch, fmx::TShiftState{fmx::ssCtrl});
  EXPECT_EQ(rtl::UTF8ToUTF16(Format("text/plain")), text);
  EXPECT_NE(Format("text/html").find(">er erste Satz steht hier.<"), std::string::npos) << Format("text/html");
  EXPECT_EQ(Html(), before);
  // The selected characters are drawn on the selection colour, the others on white.
  std::unique_ptr<fmx::TBitmap> view = Paint();
  fmx::TBitmapData d;
  ASSERT_TRUE(view->Map(fmx::TMapAccess::Read, d));
  // Pixels of the selection colour over the white page, in a box of the view.
  auto tinted = [&](int X1, int Y1, int X2, int Y2) {
    int n = 0;
    for (int y = Y1; y < Y2; ++y)
      for (int x = X1; x < X2; ++x) {
        const uint8_t* p = d.GetScanline(y) + x * 4;
        n += p[0] == 255 && p[1] == 238 && p[2] == 238;
      }
    return n;
  };
  EXPECT_GT(tinted(0, 20, 400, 50), 100);     // the first line, all selected
  EXPECT_GT(tinted(10, 50, 55, 80), 20);      // the start of the second
  EXPECT_EQ(tinted(80, 50, 400, 80), 0);      // the rest of it
  EXPECT_EQ(tinted(0, 80, 400, 100), 0);
  view->Unmap(d);
}

TEST_F(MouseTest, TheSpellingToolbarEndsWithTheWordAtTheCaret) {
  Load("<p>alpha <b>beta</b> gamma</p>");
  E->CarettoElement(Text(u"beta"), 2, true, false);
  E->ShowSpellToolbar(20, 30, 1);
  THtEditorToolbar* t = E->SpellToolbar();
  ASSERT_NE(t, nullptr);
  ASSERT_FALSE(t->Items.empty());
  EXPECT_EQ(t->Items.back().Content, u"beta");
  EXPECT_EQ(t->BoundsRect().Left, 20);
  EXPECT_EQ(t->BoundsRect().Top, 30);
  // A new one replaces it; a release frees both toolbars.
  E->ShowSpellToolbar(40, 30, 1);
  EXPECT_EQ(E->SpellToolbar()->BoundsRect().Left, 40);
  E->FreeSelectionToolbars();
  EXPECT_EQ(E->SpellToolbar(), nullptr);
}

TEST_F(MouseTest, AClickAndShiftDownSelectLinesOfTheTextPicturesDraw) {
  // Two pages as the page view draws them, each a picture of its lines.
  const std::string page = "<div><svg width='400' height='100' style='resize: both'><text x='10' y='30' "
                           "style='font-size:16px'>%1 first line</text><text x='10' y='60' style='font-size:16px'>%1 "
                           "second line</text></svg></div>";
  auto pageOf = [&](const char* N) {
    std::string p = page;
    for (size_t at; (at = p.find("%1")) != std::string::npos;) p.replace(at, 2, N);
    return p;
  };
  Load("<style>text {white-space: pre}</style><body style='margin:0'>" + pageOf("A") + pageOf("B") + "</body>",
       true);
  Paint();
  const String before = Html();
  // A click on the first line, after "A f".
  TTextElement* first = Text(u"A first");
  ASSERT_NE(first, nullptr);
  rtl::TPointF at = first->CharPoint(4, false);
  E->MouseDown(fmx::mbLeft, Left, at.X + 1, at.Y + 8);
  E->MouseUp(fmx::mbLeft, {}, at.X + 1, at.Y + 8);
  EXPECT_EQ(E->Current(), first);
  EXPECT_EQ(E->Caret.CurrentChar, 4);
  const fmx::TShiftState shift{fmx::ssShift};
  const struct {
    int Presses;
    const char16_t* Text;
  } cases[] = {
      {1, u"irst line\nA s"},
      {2, u"irst line\nA second line\nB f"},
      {3, u"irst line\nA second line\nB first line\nB s"},
  };
  int pressed = 0;
  for (const auto& c : cases) {
    for (; pressed < c.Presses; ++pressed) {
      uint16_t key = 40;
      char16_t ch = 0;
      E->KeyDown(key, ch, shift);
    }
    EXPECT_EQ(E->Selection()->Text(), String(c.Text)) << c.Presses;
  }
  // Up again gives back the last line; a move without Shift ends the selection.
  uint16_t key = 38;
  char16_t ch = 0;
  E->KeyDown(key, ch, shift);
  EXPECT_EQ(E->Selection()->Text(), String(cases[1].Text));
  key = 38;
  E->KeyDown(key, ch, {});
  EXPECT_TRUE(E->Selection()->Empty());
  EXPECT_EQ(Html(), before);
}

TEST_F(MouseTest, AReadOnlyEditorSizesNothingByTheHandlesOfASelectedPicture) {
  for (bool readOnly : {true, false}) {
    Load("<body style='margin:0'><p><img id=i style='resize:both;width:40px;height:40px'> words</p></body>",
         readOnly);
    Paint();
    const String before = Html();
    // A click selects the picture; its bottom-right handle is then dragged 30 px out.
    E->MouseDown(fmx::mbLeft, Left, 20, 20);
    E->MouseUp(fmx::mbLeft, {}, 20, 20);
    Paint();
    const rtl::TRectF b = ById(u"i")->BorderRect();
    const float x = ById(u"i")->GetRealLeft() + b.Right - 1, y = ById(u"i")->GetRealTop() + b.Bottom - 1;
    E->MouseMove({}, x, y);
    E->MouseDown(fmx::mbLeft, Left, x, y);
    E->MouseMove(Left, x + 15, y + 15);
    E->MouseMove(Left, x + 30, y + 30);
    E->MouseUp(fmx::mbLeft, {}, x + 30, y + 30);
    if (readOnly) EXPECT_EQ(Html(), before);
    else EXPECT_NE(Html(), before);
  }
}
