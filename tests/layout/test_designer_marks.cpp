// Designer marks on the recording canvas: the frame and fill of a selected element, its round
// handles by resize mode, their size at surface scales 1, 2 and 4 and their colour while a
// picture is sized freely, the frame that follows a size being dragged, table cells, pictures
// and the square handle of the selection markers.
#include <gtest/gtest.h>

#include "layout/element_pointer.h"
#include "layout/element_registry.h"
#include "pointer_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

// Logs the shape calls the marks make, with colour and box.
class TMarkCanvas : public TRecCanvas {
 public:
  void FillEllipse(THtBrush* B, float X, float Y, float w, float h) override {
    Log("Ellipse " + Hex(B->Color()) + " " + Num(X) + "," + Num(Y) + "," + Num(w) + "," + Num(h));
  }
  void FillRectangle(THtBrush* B, float X, float Y, float w, float h) override {
    Log("Fill " + Hex(B->Color()) + " " + Num(X) + "," + Num(Y) + "," + Num(w) + "," + Num(h));
  }
  void DrawRectangle(THtPen* P, float X, float Y, float w, float h) override {
    Log("Rect " + Hex(P->Color()) + " w" + Num(P->Width()) + " " + Num(X) + "," + Num(Y) + "," + Num(w) + "," + Num(h));
  }
};

size_t Count(const std::string& Prefix) { return RecLines(Prefix).size(); }

// A picture element as the picture kinds name theirs.
class TImageElement : public TElement {
  QV_NODE_CLASS(TImageElement)
};
QV_DEFINE_NODE_CLASS(TImageElement, TElement)

struct Marks {
  std::unique_ptr<THtDocument> Doc;
  TElement* E = nullptr;
  // A 200 x 100 box at (20, 10) of the document.
  explicit Marks(const std::string& Resize, bool Highlight = true) {
    Doc = PointerDoc("<div id=e></div>", "body{padding:10px 0 0 20px}#e{width:200px;height:100px;overflow:hidden;resize:" +
                                             Resize + "}");
    E = ById(*Doc, "e");
    E->Flags.Include(efDesignerSelected);
    Doc->DesignerSelectionColor = 0xFF3366CC;
    Doc->HighlightCurrentBlock = Highlight;
    Doc->EnableResize = true;
  }
  void Draw(float Scale = 1) {
    RecLog().clear();
    TMarkCanvas C;
    C.SetScaleFactor(Scale);
    E->DrawDesignerSelection(C, THtDrawInfo());
  }
};

TEST(DesignerMarks, TransparentSelectionColourPaintsNothing) {
  Marks m("both");
  m.Doc->DesignerSelectionColor = 0x00FF0000;
  m.Draw();
  EXPECT_TRUE(RecLog().empty());
}

TEST(DesignerMarks, FrameAndFillOfABlockWithoutResize) {
  Marks m("none");
  m.Draw();
  EXPECT_EQ(RecLog(), (std::vector<std::string>{"Fill 103366CC 21,11,198,98", "Smoothing off",
                                                "Rect 803366CC w1 20,10,200,100", "Smoothing on"}));
}

TEST(DesignerMarks, HandlesByResizeMode) {
  struct Case {
    const char* Resize;
    size_t Handles;
    bool HandleFrame;
  } cases[] = {{"both", 8, true}, {"horizontal", 2, false}, {"vertical", 2, false}};
  for (const Case& c : cases) {
    Marks m(c.Resize, false);
    m.Draw();
    // Two ellipses a handle: the disc and its highlight.
    EXPECT_EQ(Count("Ellipse FFAAAAFE"), c.Handles) << c.Resize;
    EXPECT_EQ(Count("Ellipse "), 2 * c.Handles) << c.Resize;
    EXPECT_EQ(Count("Rect FFAAAAFE w1 20,10,200,100"), c.HandleFrame ? 1u : 0u) << c.Resize;
    // No text-selection frame while the highlight is off, no fill.
    EXPECT_EQ(Count("Fill "), 0u);
  }
  Marks h("horizontal", false);
  h.Draw();
  // The side handles sit on the middles of the left and right edges, 5 px half-size.
  EXPECT_EQ(RecLines("Ellipse FFAAAAFE"),
            (std::vector<std::string>{"Ellipse FFAAAAFE 15,55,10,10", "Ellipse FFAAAAFE 215,55,10,10"}));
}

TEST(DesignerMarks, HandleSizeFollowsTheSurfaceScale) {
  struct Case {
    float Scale;
    const char* FirstDisc;
  } cases[] = {{1, "Ellipse FFAAAAFE 15,55,10,10"}, {2, "Ellipse FFAAAAFE 16,56,8,8"}, {4, "Ellipse FFAAAAFE 18,58,4,4"}};
  for (const Case& c : cases) {
    Marks m("horizontal", false);
    m.Draw(c.Scale);
    auto l = RecLines("Ellipse FFAAAAFE");
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0], c.FirstDisc) << c.Scale;
  }
  EXPECT_EQ(DesignerHandleSize(0), 5);
}

TEST(DesignerMarks, HighlightOfAHandleIsLighterAndSmaller) {
  Marks m("horizontal", false);
  m.Draw();
  auto all = RecLines("Ellipse ");
  ASSERT_GE(all.size(), 2u);
  // a = 5: the highlight box starts 1 + a/2 left and above the centre, a/2 + 1 wide.
  EXPECT_EQ(all[1], "Ellipse FFDDDDFE 16.5,56.5,3.5,3.5");
}

TEST(DesignerMarks, FreeAspectSizingTurnsHandlesRed) {
  Marks m("both", false);
  m.Doc->FreeAspectSizing = true;
  m.Draw();
  EXPECT_EQ(Count("Ellipse A0FF5050"), 8u);
  EXPECT_EQ(Count("Ellipse FFAAAAFE"), 0u);
}

TEST(DesignerMarks, FrameFollowsTheSizeBeingDragged) {
  Marks m("both", false);
  THtDocument& d = *m.Doc;
  d.SizingElement = m.E;
  d.SizingPoint = spLM;
  d.SizingWidth = 150;
  rtl::TRectF r = m.E->DesignerFrameRect();
  EXPECT_FLOAT_EQ(r.Left, m.E->OuterRect.Left + 50);
  EXPECT_FLOAT_EQ(r.Right, m.E->OuterRect.Right);
  d.SizingPoint = spRB;
  d.SizingHeight = 40;
  r = m.E->DesignerFrameRect();
  EXPECT_FLOAT_EQ(r.Right, m.E->OuterRect.Left + 150);
  EXPECT_FLOAT_EQ(r.Bottom, m.E->OuterRect.Top + 40);
  // Another element does not follow the size.
  d.SizingElement = d.BodyElement;
  EXPECT_FLOAT_EQ(m.E->DesignerFrameRect().Right, m.E->OuterRect.Right);
}

TEST(DesignerMarks, TableCellsGetTheFillOnly) {
  Marks m("both");
  m.E->FStyle->FDisplay = dsTableCell;
  m.Draw();
  EXPECT_EQ(RecLog(), (std::vector<std::string>{"Fill 103366CC 21,11,198,98", "Smoothing off", "Smoothing on"}));
}

TEST(DesignerMarks, ProportionalPicturesShowCornerHandlesOnly) {
  RegisterElementClass(u"img", &TImageElement::ClassRef);
  for (bool proportional : {true, false}) {
    auto doc = PointerDoc("<img id=i>", "#i{display:block;width:40px;height:30px;overflow:hidden;resize:both}");
    TElement* e = ById(*doc, "i");
    ASSERT_TRUE(IsImageElement(e));
    e->Flags.Include(efDesignerSelected);
    doc->DesignerSelectionColor = 0xFF3366CC;
    doc->EnableResize = true;
    doc->ProportionalImageResize = proportional;
    RecLog().clear();
    TMarkCanvas C;
    e->DrawDesignerSelection(C, THtDrawInfo());
    EXPECT_EQ(Count("Ellipse FFAAAAFE"), proportional ? 4u : 8u);
  }
  RegisterElementClass(u"img", &TElement::ClassRef);
}

TEST(DesignerMarks, SquareHandleAndGrid) {
  Marks m("none");
  RecLog().clear();
  TMarkCanvas C;
  m.E->DrawSizingHandle(C, 4, 0xFF112233, false, 50, 60);
  m.E->DrawDesignerGrid(C, THtDrawInfo());
  EXPECT_EQ(RecLog(), (std::vector<std::string>{"Fill 50112233 46,56,8,8", "Rect FF112233 w1 46,56,8,8",
                                                "Rect A0E0E0FF w1 19.5,9.5,201,101"}));
}

TEST(DesignerMarks, PainterDrawsTheMarksOfSelectedElements) {
  Marks m("both");
  RecLog().clear();
  TMarkCanvas C;
  PaintDocument(*m.Doc, C, TPaintOptions());
  EXPECT_EQ(Count("Rect 803366CC w1 20,10,200,100"), 1u);
  EXPECT_EQ(Count("Ellipse FFAAAAFE"), 8u);
}

}  // namespace
