// Recorded drawings replayed: opacity, tool conversion for a canvas of another family, text
// normalisation, detaching from the document, and the draw event.
#include <gtest/gtest.h>

#include "canvas/font_collection.h"
#include "canvas/meta_canvas.h"
#include "meta_test_support.h"

namespace qv::test {
namespace {

// A second canvas family: every tool class is its own.
class TOtherBrush : public THtBrush {
 public:
  using THtBrush::THtBrush;
  // The static local gives the class one address for the whole run, so class references can be
  // compared as pointers.
  static const THtBrushClass* ClassRef() {
    static const THtBrushClass C = THtBrushClass::Of<TOtherBrush>(u"TOtherBrush", THtBrush::ClassRef());
    return &C;
  }
  // Without this override the brush would inherit the answer of THtBrush and could not be told
  // from a tool of the first family.
  const THtBrushClass* ClassType() const override { return ClassRef(); }
};
class TOtherPen : public THtPen {
 public:
  using THtPen::THtPen;
  static const THtPenClass* ClassRef() {
    static const THtPenClass C = THtPenClass::Of<TOtherPen>(u"TOtherPen", THtPen::ClassRef());
    return &C;
  }
  const THtPenClass* ClassType() const override { return ClassRef(); }
};
class TOtherFont : public THtFont {
 public:
  using THtFont::THtFont;
  static const THtFontClass* ClassRef() {
    static const THtFontClass C = THtFontClass::Of<TOtherFont>(u"TOtherFont", THtFont::ClassRef());
    return &C;
  }
  const THtFontClass* ClassType() const override { return ClassRef(); }
};
class TOtherPath : public THtCustomPath {
 public:
  using THtCustomPath::THtCustomPath;
  // A copy has to stay in this family, so it is built as TOtherPath with the same clip flag and
  // then takes over the contents. The caller owns the result.
  THtPath* Clone() const override {
    auto* P = new TOtherPath(FForClip);
    P->Assign(*this);
    return P;
  }
};
const THtPathClass OtherPathClass = {u"TOtherPath", nullptr, []() -> THtPath* { return new TOtherPath(false); }};

class TOtherCanvasClass : public TRecCanvasClass {
 public:
  // Only declared here, because TOtherCanvas is not defined yet. The body follows that class.
  THtCanvas* Create() const override;
  // These four overrides name the tool classes that recorded tools have to be converted to when
  // they are played on this canvas.
  const THtBrushClass* BrushClass() const override { return TOtherBrush::ClassRef(); }
  const THtPenClass* PenClass() const override { return TOtherPen::ClassRef(); }
  const THtFontClass* FontClass() const override { return TOtherFont::ClassRef(); }
  const THtPathClass* PathClass() const override { return &OtherPathClass; }
};

std::string Cls(const char16_t* n) { return rtl::UTF16ToUTF8(n); }

class TOtherCanvas : public TRecCanvas {
 public:
  static const THtCanvasClass* ClassRef() {
    static const TOtherCanvasClass C;
    return &C;
  }
  const THtCanvasClass* ClassType() const override { return ClassRef(); }
  // The cast shows whether the path was converted too: "own" is a TOtherPath, "foreign" is the
  // recorded path passed on as it was.
  void FillPath(THtBrush* Brush, const THtPath* Path) override {
    Log("other.FillPath " + Cls(Brush->ClassType()->ClassName) + (dynamic_cast<const TOtherPath*>(Path) ? " own" : " foreign") +
        " " + Hex(Brush->Color()));
  }
  void DrawPath(THtPen* Pen, const THtPath* Path) override {
    Log("other.DrawPath " + Cls(Pen->ClassType()->ClassName) + (dynamic_cast<const TOtherPath*>(Path) ? " own" : " foreign") +
        " " + Hex(Pen->Color()) + " style" + Num(Pen->Style()));
  }
  // Name, height and bold are logged because a converted font must keep them while its class
  // changes.
  void DrawString(const String& s, const TRectF&, THtFont* Font, const THtTextStyle&, int32_t, int32_t) override {
    Log("other.DrawString " + rtl::UTF16ToUTF8(s) + " " + Cls(Font->ClassType()->ClassName) + " " +
        rtl::UTF16ToUTF8(Font->RealName) + " h" + Num(Font->Height()) + (Font->Style().Contains(hfsBold) ? " bold" : ""));
  }
};
THtCanvas* TOtherCanvasClass::Create() const { return new TOtherCanvas(); }

class MetaRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    OldRef = RefCanvasClass;
    // Fonts made from this class belong to the first family, so playing them on TOtherCanvas calls
    // for a conversion.
    RefCanvasClass = TRecImgCanvas::ClassRef();
    RecLog().clear();
    Fonts.reset(RefCanvasClass->CreateFontCollection());
  }
  void TearDown() override { RefCanvasClass = OldRef; }
  const THtCanvasClass* OldRef = nullptr;
  std::unique_ptr<THtFontCollection> Fonts;
};

TEST_F(MetaRecords, RecordedTextHasNoBreaksOrNoBreakSpaces) {
  THtTextStyle TS;
  THtMetaTextRec R(u"a\u00A0b\r\n", TRectF(), nullptr, TS);
  // The no-break space, the carriage return and the line feed each become one space, so the text
  // keeps its length of 5 and positions in it still fit.
  EXPECT_EQ(R.Text, u"a b  ");
}

TEST_F(MetaRecords, PlayingWithOpacityLeavesToolColoursAsTheyWere) {
  THtCustomPath P;
  P.AddRectangle(0, 0, 10, 10);
  THtBrush Solid(0xFF112233);
  THtBrush G(TRectF(0, 0, 10, 10), 0, 0, 0, TRectF(0, 0, 10, 10));
  G.SetGradientColors({0, 1}, {0xFFFF0000, 0xFF0000FF});
  THtPen Dotted(0xFF445566, 2);
  Dotted.SetStyle(hpsDot);
  THtMetaList L(true);
  L.Add(new THtMetaPathRec(&P, &Solid, nullptr, true));
  L.Add(new THtMetaPathRec(&P, &G, nullptr, true));
  L.Add(new THtMetaPathRec(&P, nullptr, &Dotted, false));
  L.Add(new THtMetaEllipseRec(0, 0, 5, 5, nullptr, &Dotted));
  L.Add(new THtMetaRectRec(0, 0, 5, 5, &G, nullptr));
  TRecImgCanvas C;
  C.BeginScene(RecScene(100, 100));
  // Half of alpha FF is 127.5, which shows up as 80 in the drawn colours below.
  L.Play(C, 0.5f);
  auto Lines = RecLines("FillPath");
  // At least two, not exactly two: the rectangle record with the gradient brush may add a line of
  // its own. The checks below need the first two.
  ASSERT_GE(Lines.size(), 2u);
  // Drawn faded...
  EXPECT_EQ(Lines[0].substr(0, 17), "FillPath 80112233");
  EXPECT_NE(Lines[1].find("0:80FF0000"), std::string::npos) << Lines[1];
  // ...and afterwards the recorded tools are as they were.
  auto* P0 = static_cast<THtMetaPathRec*>(L.GetRec(0));
  auto* P1 = static_cast<THtMetaPathRec*>(L.GetRec(1));
  auto* P2 = static_cast<THtMetaPathRec*>(L.GetRec(2));
  auto* E = static_cast<THtMetaEllipseRec*>(L.GetRec(3));
  auto* RR = static_cast<THtMetaRectRec*>(L.GetRec(4));
  // The tools are read from the records, not from the locals above. A colour left faded would fade
  // again at the next playing, from FF to 80 and then to 40.
  EXPECT_EQ(P0->Brush->Color(), 0xFF112233u);
  EXPECT_EQ(P1->Brush->GradientColors, (TCardinalArray{0xFFFF0000, 0xFF0000FF}));
  EXPECT_EQ(P2->Pen->Color(), 0xFF445566u);
  EXPECT_EQ(E->Pen->Color(), 0xFF445566u);
  EXPECT_EQ(RR->Brush->Color(), G.Color());
}

TEST_F(MetaRecords, ToolsAreConvertedForAnotherCanvasFamily) {
  THtFont* F = Fonts->GetFont(u"Arial", THtFontStyles{hfsBold}, {}, 14);
  THtTextStyle TS;
  TS.Color = 0xFF000000;
  THtCustomPath P;
  P.AddRectangle(0, 0, 10, 10);
  THtBrush Solid(0xFF112233);
  THtPen Dashed(0xFF445566, 2);
  Dashed.SetStyle(hpsDash);
  THtMetaList L(true);
  L.Add(new THtMetaTextRec(u"Text", TRectF(0, 0, 40, 14), F, TS));
  L.Add(new THtMetaPathRec(&P, &Solid, nullptr, true));
  L.Add(new THtMetaPathRec(&P, nullptr, &Dashed, false));

  TOtherCanvas C;
  std::unique_ptr<THtFontCollection> OtherFonts(C.CreateFontCollection());
  // The canvas needs a font collection of its own family before playing, because the recorded
  // Arial is looked up anew as a TOtherFont.
  C.SetFontCollection(OtherFonts.get());
  C.BeginScene(RecScene(100, 100));
  L.Play(C, 1);
  auto Lines = RecLines("other.");
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_EQ(Lines[0], "other.DrawString Text TOtherFont Arial h14 bold");
  EXPECT_EQ(Lines[1], "other.FillPath TOtherBrush own FF112233");
  // The dash style has to survive the change of class along with the colour.
  EXPECT_EQ(Lines[2], "other.DrawPath TOtherPen own FF445566 style1");
  // The shared pen is reset after the call.
  EXPECT_EQ(C.GetPen(0, 1)->Style(), hpsSolid);
}

TEST_F(MetaRecords, UnifyKeepsBytesAndStopsDrawing) {
  auto Img = std::make_unique<TBytesImage>();
  Img->LoadFromBytes({3, 3, 42}, false);
  THtMetaList L(true);
  L.Add(new THtMetaImageRec(Img.get(), TRectF(0, 0, 3, 3), TRectF(0, 0, 3, 3), 1));
  L.Unify();
  // Freed before playing, so the empty DrawImage log below belongs to a list that has only the
  // stored bytes left.
  Img.reset();  // the document's image is gone
  TRecImgCanvas C;
  C.BeginScene(RecScene(100, 100));
  L.Play(C, 1);
  EXPECT_TRUE(RecLines("DrawImage").empty());
  TBytes B = StreamBytes(L);
  ASSERT_GE(B.size(), 3u);
  // The image is the last record and its bytes close the stream. The size check above keeps end()
  // - 3 inside the buffer.
  EXPECT_EQ(TBytes(B.end() - 3, B.end()), (TBytes{3, 3, 42}));
}

TEST_F(MetaRecords, RecordsOutsideTheDirtyAreaAreSkippedAndTheEventSeesEveryRecord) {
  THtBrush Solid(0xFF000000);
  THtMetaList L(true);
  L.Page = 3;
  L.Add(new THtMetaRectRec(0, 0, 5, 5, &Solid, nullptr));
  // Lies wholly outside the 100 x 100 scene, so it is the record that playing has to skip.
  L.Add(new THtMetaRectRec(500, 500, 5, 5, &Solid, nullptr));
  std::vector<int32_t> Pages;
  // Collects the page number passed with each record, which comes from the Page set on the list.
  L.SetOnDrawRecord([&](THtMetaCanvasRec*, const THtCanvas&, float, int32_t APage) { Pages.push_back(APage); });
  TRecImgCanvas C;
  C.BeginScene(RecScene(100, 100));
  L.Play(C, 1);
  // Two entries, but only one FillPath: the event is raised for the skipped record as well, so a
  // handler cannot take a call as proof that something was drawn.
  EXPECT_EQ(Pages, (std::vector<int32_t>{3, 3}));
  EXPECT_EQ(RecLines("FillPath").size(), 1u);
}

}  // namespace
}  // namespace qv::test
