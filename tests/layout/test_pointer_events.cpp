// The document's pointer entry points driven as a host drives them: hover chains entered and
// left, a press on a link released elsewhere, the innermost cursor, layers and pointer-events in
// the target search, resize edges and sizing through moves, drags with their drag-over events and
// drops, a group tag dropped on a table header, and the wheel over scrolling boxes.
#include <gtest/gtest.h>

#include "css/css_style_getters.h"
#include "layout/element_registry.h"
#include "layout/table_interface.h"
#include "pointer_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

struct Host {
  std::unique_ptr<THtDocument> Doc;
  TRecordingAdapter Adapter;
  std::vector<std::string> Log;  // enter/exit notifications and clicks
  explicit Host(const std::string& Body, const std::string& Css = "") : Doc(PointerDoc(Body, "p{margin:0}" + Css)) {
    Doc->SetScriptAdapter(&Adapter);
    Doc->OnElementEnter = [this](TElement* E) { Log.push_back("enter " + Name(E)); };
    Doc->OnElementExit = [this](TElement* E) { Log.push_back("exit " + Name(E)); };
    Doc->OnClick = [this](TElement* E) { Log.push_back("click " + Name(E)); };
  }
  ~Host() {
    if (Doc) Doc->SetScriptAdapter(nullptr);
  }
  TElement* operator[](const char* Id) { return ById(*Doc, Id); }
  void Move(int32_t X, int32_t Y, TShiftState S = {}) {
    Log.clear();
    Doc->OnMouseMove(X, Y, S);
  }
  void Down(int32_t X, int32_t Y, TShiftState S = {ssLeft}) {
    Log.clear();
    Doc->OnMouseDown(X, Y, true, S);
  }
  void Up(int32_t X, int32_t Y, TShiftState S = {ssLeft}) {
    Log.clear();
    Doc->OnMouseDown(X, Y, false, S);
  }
  std::vector<std::string> Only(const std::string& Prefix) const {
    std::vector<std::string> r;
    for (auto& l : Log)
      if (l.compare(0, Prefix.size(), Prefix) == 0) r.push_back(l);
    return r;
  }
};

// Three nested blocks in a column at the top, a sibling block below.
const char* kNested =
    "<div id=o style=\"height:40px\"><div id=m style=\"height:20px\"><p id=i>x</p></div></div>"
    "<div id=q style=\"height:40px\">q</div>";

TEST(PointerEvents, MovesBeforeTheFirstPaintAreIgnored) {
  THtDocument doc;
  doc.Parse(u"<p>x</p>");
  doc.CalcSize(200, 100);
  doc.OnMouseMove(5, 5, {});
  EXPECT_EQ(doc.HoverElement, nullptr);
  EXPECT_TRUE(doc.PendingEvents.empty());
}

TEST(PointerEvents, HoverChainsAreEnteredAndLeft) {
  Host h(kNested);
  h.Move(2, 2);
  EXPECT_EQ(h.Doc->HoverElement, h["i"]);
  EXPECT_EQ(h.Only("enter"), (std::vector<std::string>{"enter p#i", "enter div#m", "enter div#o", "enter body", "enter html"}));
  EXPECT_TRUE(h["o"]->FStyle->CurrentPC.Contains(pcHover));
  // Into the sibling: the old chain is left up to the common ancestor, only q is entered.
  h.Move(2, 50);
  EXPECT_EQ(h.Doc->HoverElement, h["q"]);
  EXPECT_EQ(h.Only("exit"), (std::vector<std::string>{"exit p#i", "exit div#m", "exit div#o"}));
  EXPECT_EQ(h.Only("enter"), (std::vector<std::string>{"enter div#q"}));
  EXPECT_FALSE(h["i"]->FStyle->CurrentPC.Contains(pcHover));
  EXPECT_TRUE(h.Doc->BodyElement->FStyle->CurrentPC.Contains(pcHover));
}

TEST(PointerEvents, ASecondMoveQueuesMousemoveButEntersNothing) {
  Host h("<div id=o onmousemove=\"om\" style=\"height:40px\"><p id=i onmousemove=\"im\">x</p></div>");
  h.Move(2, 2);
  h.Adapter.Calls.clear();
  h.Move(3, 3);
  EXPECT_TRUE(h.Only("enter").empty());
  // mousemove runs again for the whole chain, innermost first.
  EXPECT_EQ(h.Adapter.Calls, (std::vector<std::string>{"run p#i mousemove im", "run div#o mousemove om"}));
}

TEST(PointerEvents, HoverStyleFollowsThePointer) {
  Host h("<div id=a>a</div><div id=b>b</div>", "div{height:20px}#a:hover{background-color:#ff0000}");
  h.Move(2, 2);
  EXPECT_EQ(BackgroundColor(*h["a"]->FStyle), 0xFFFF0000u);
  EXPECT_TRUE(h.Doc->NeedsRepaint());
  h.Move(2, 30);
  EXPECT_EQ(BackgroundColor(*h["a"]->FStyle) >> 24, 0u);
}

TEST(PointerEvents, WithoutDynamicRulesOnlyTheUserAgentsHoverElementsRestyle) {
  // No sheet of the page names :hover: entering the body's content restyles no element of it
  // (so the page is not laid out again), yet a button still takes the user-agent hover style.
  Host h("<div id=a>a</div><button id=b>b</button>", "div{height:20px}");
  EXPECT_FALSE(h.Doc->DynamicPseudoRules);
  h.Doc->CancelLayout();
  h.Move(2, 2);
  EXPECT_TRUE(h["a"]->FStyle->CurrentPC.Contains(pcHover));
  EXPECT_FALSE(h.Doc->NeedsLayout());
  TElement* b = h["b"];
  rtl::TRectF r = b->GetBoundingClientRect();
  h.Move(int32_t(r.Left + 2), int32_t(r.Top + 2));
  EXPECT_TRUE(b->FStyle->CurrentPC.Contains(pcHover));
  EXPECT_NEAR(Opacity(*b->FStyle), 0.7f, 1e-4);
  // A sheet with a dynamic rule brings the subtree restyle back.
  Host d("<div id=a>a</div>", "div{height:20px} div:HOVER{color:#00ff00}");
  EXPECT_TRUE(d.Doc->DynamicPseudoRules);
}

TEST(PointerEvents, APressOnALinkReleasedElsewhereGoesToTheLink) {
  Host h("<p id=p><a id=a href=\"#x\" onclick=\"form.Open\">link</a></p><div id=d style=\"height:40px\">d</div>");
  h.Down(2, 2);
  EXPECT_EQ(h.Doc->ActiveElement, h["a"]);
  EXPECT_TRUE(h["a"]->FStyle->CurrentPC.Contains(pcActive));
  h.Up(2, 30);
  EXPECT_EQ(h.Doc->ActiveElement, nullptr);
  EXPECT_FALSE(h["a"]->FStyle->CurrentPC.Contains(pcActive));
  // The link's click runs, and stops the clicks of its ancestors.
  EXPECT_EQ(h.Only("click"), (std::vector<std::string>{"click a#a"}));
  EXPECT_NE(std::find(h.Adapter.Calls.begin(), h.Adapter.Calls.end(), "run a#a click form.Open"), h.Adapter.Calls.end());
}

TEST(PointerEvents, TheInnermostCursorWins) {
  Host h("<div id=t style=\"cursor:text;height:40px\">text <span id=s style=\"cursor:pointer\">link</span></div>"
         "<div style=\"height:40px\">plain</div>");
  fmx::TControl host;
  h.Doc->Control = &host;
  struct Case {
    int32_t X, Y;
    fmx::TCursor Cursor;
  } cases[] = {{30, 2, fmx::crHandPoint}, {2, 2, fmx::crIBeam}, {2, 50, fmx::crDefault}, {-1, 2, fmx::crDefault}};
  for (const Case& c : cases) {
    h.Move(c.X, c.Y);
    EXPECT_EQ(h.Doc->Cursor, c.Cursor) << c.X << "," << c.Y;
    EXPECT_EQ(host.Cursor(), c.Cursor);
  }
}

TEST(PointerEvents, HigherLayersAndPointerEventsDecideTheTarget) {
  Host h("<div id=base style=\"height:40px\">under the box</div>"
         "<div id=top style=\"position:absolute;left:0;top:0;width:30px;height:30px;z-index:2\"></div>"
         "<div id=none style=\"pointer-events:none;height:40px\"><span id=inner>x</span>"
         "<span id=back style=\"pointer-events:auto\">y</span></div>");
  h.Move(5, 5);
  EXPECT_EQ(h.Doc->Event.Target, h["top"]);
  h.Move(35, 5);
  EXPECT_EQ(h.Doc->Event.Target, h["base"]);
  h.Move(2, 45);
  EXPECT_NE(h.Doc->Event.Target, h["inner"]);
  EXPECT_NE(h.Doc->Event.Target, h["none"]);
  h.Move(7, 45);
  EXPECT_EQ(h.Doc->Event.Target, h["back"]);
}

TEST(PointerEvents, ResizeEdgeSizingThroughMovesAndRelease) {
  Host h("<div id=r>box</div>", "#r{width:100px;height:50px;overflow:auto;resize:both}");
  fmx::TControl host;
  h.Doc->Control = &host;
  h.Doc->EnableResize = true;
  h.Move(98, 20);
  EXPECT_EQ(h.Doc->Cursor, fmx::crHSplit);
  EXPECT_EQ(h.Doc->SizingElement, h["r"]);
  h.Move(50, 48);
  EXPECT_EQ(h.Doc->Cursor, fmx::crVSplit);
  h.Move(98, 20);
  h.Down(98, 20);
  EXPECT_TRUE(h["r"]->Flags.Contains(efHSizeTracking));
  EXPECT_EQ(h.Doc->SizingPoint, spRM);
  h.Move(150, 20, {ssLeft});
  EXPECT_EQ(h.Doc->SizingWidth, 150);
  EXPECT_EQ(host.Cursor(), fmx::crSizeWE);
  int ended = 0;
  h.Doc->OnElementResizeEnd = [&](TElement* E) { ended += E == h["r"]; };
  h.Up(150, 20);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(h.Doc->SizingElement, nullptr);
  EXPECT_EQ(rtl::UTF16ToUTF8(h["r"]->GetAttribute(u"style")), "width:150px;");
  EXPECT_FALSE(h["r"]->Flags.Contains(efHSizeTracking));
}

TEST(PointerEvents, AMoveWithoutTheButtonEndsSizing) {
  Host h("<div id=r>box</div>", "#r{width:100px;height:50px;overflow:auto;resize:both}");
  h.Doc->EnableResize = true;
  h.Move(98, 20);
  h.Down(98, 20);
  ASSERT_TRUE(h["r"]->Flags.Contains(efHSizeTracking));
  h.Move(140, 20);  // the button came up outside the window
  EXPECT_EQ(h.Doc->SizingElement, nullptr);
  EXPECT_FALSE(h["r"]->Flags.Contains(efHSizeTracking));
  EXPECT_EQ(h.Doc->SizingPoint, spNone);
}

TEST(PointerEvents, DragRaisesDragOverEventsAndDrops) {
  Host h("<div id=src draggable=\"true\" ondragstart=\"s\" ondragend=\"e\" style=\"height:20px;width:40px\">drag</div>"
         "<div id=outer ondragenter=\"oe\" ondragleave=\"ol\" ondrop=\"od\" style=\"height:60px\">"
         "<div id=inner ondragenter=\"ie\" ondragleave=\"il\" style=\"height:30px;width:100px\">in</div></div>");
  auto calls = [&](const std::string& C) {
    return std::count(h.Adapter.Calls.begin(), h.Adapter.Calls.end(), C);
  };
  std::vector<std::string> events;
  h.Down(5, 5);
  ASSERT_EQ(h.Doc->DragElement, h["src"]);
  h.Move(10, 10, {ssLeft});  // inside the dead zone
  EXPECT_FALSE(h["src"]->Flags.Contains(efDragMoved));
  EXPECT_TRUE(h.Doc->DropTargets.empty());
  h.Move(5, 30, {ssLeft});
  ASSERT_TRUE(h["src"]->Flags.Contains(efDragMoved));
  EXPECT_EQ(calls("run div#src dragstart s"), 1);
  // Entering the text of inner enters it, inner and outer, each again with its ancestors.
  EXPECT_EQ(calls("run div#inner dragenter ie"), 2);
  EXPECT_EQ(calls("run div#outer dragenter oe"), 3);
  EXPECT_EQ(calls("run div#inner dragleave il"), 0);
  EXPECT_EQ(h.Doc->DragY, 25);
  // The chain from the element under the pointer (inner's text) up to the root.
  auto chainHas = [&](const char* Id) {
    auto& t = h.Doc->DropTargets;
    return std::find(t.begin(), t.end(), h[Id]) != t.end();
  };
  ASSERT_FALSE(h.Doc->DropTargets.empty());
  EXPECT_TRUE(h.Doc->DropTargets.front() == h["inner"] || h.Doc->DropTargets.front()->GetParent() == h["inner"]);
  EXPECT_TRUE(chainHas("inner") && chainHas("outer"));
  EXPECT_EQ(h.Doc->DropTargets.back(), h.Doc.get());
  // Out of inner into outer's lower half: inner is left, outer stays.
  h.Move(5, 70, {ssLeft});
  EXPECT_EQ(h.Doc->DropTargets.front(), h["outer"]);
  EXPECT_FALSE(chainHas("inner"));
  // The text left first: dragleave for it and each of its ancestors; nothing entered anew.
  EXPECT_EQ(calls("run div#inner dragleave il"), 1);
  EXPECT_EQ(calls("run div#outer dragleave ol"), 1);
  EXPECT_EQ(calls("run div#outer dragenter oe"), 3);
  h.Adapter.Calls.clear();
  h.Up(5, 70);
  EXPECT_EQ(calls("run div#outer drop od"), 1);
  EXPECT_EQ(calls("run div#src dragend e"), 1);
  // The release leaves the drop targets: outer among them.
  EXPECT_EQ(calls("run div#outer dragleave ol"), 1);
  EXPECT_EQ(h.Doc->DragElement, nullptr);
  EXPECT_TRUE(h.Doc->DropTargets.empty());
  EXPECT_FALSE(h["src"]->Flags.Contains(efDrag));
  // A drag sends no click.
  EXPECT_TRUE(h.Only("click").empty());
}

// A header cell and its table as the table kinds give them, recording Ungroup.
class TTestTable : public TElement, public ITableElement {
  QV_NODE_CLASS(TTestTable)
  std::vector<std::string> Ungrouped;
  int32_t TableRowCount() override { return 1; }
  int32_t TableColumnCount() override { return 1; }
  TElement* GetLastCell() override { return nullptr; }
  TElement* CellAt(int32_t, int32_t) override { return nullptr; }
  int32_t SelectedColumn() override { return -1; }
  void Ungroup(const String& Field, int32_t Col) override {
    Ungrouped.push_back(rtl::UTF16ToUTF8(Field) + "@" + std::to_string(Col));
  }
};
QV_DEFINE_NODE_CLASS(TTestTable, TElement)

class TTestCell : public TElement, public ITableCell {
  QV_NODE_CLASS(TTestCell)
  int32_t TableColCount() override { return 1; }
  TElement* CellTable() override {
    for (TElement* p = GetParent(); p; p = p->GetParent())
      if (dynamic_cast<TTestTable*>(p)) return p;
    return nullptr;
  }
  int32_t CellRow() override { return 0; }
  int32_t CellCol() override { return 3; }
  int32_t CellRowSpan() override { return 1; }
  int32_t CellColSpan() override { return 1; }
  TElement* NextCell() override { return nullptr; }
  TElement* PreviousCell() override { return nullptr; }
};
QV_DEFINE_NODE_CLASS(TTestCell, TElement)

TEST(PointerEvents, AGroupTagDroppedOnAHeaderUngroupsAndLeavesAfterTheRelease) {
  RegisterElementClass(u"xtable", &TTestTable::ClassRef);
  RegisterElementClass(u"th", &TTestCell::ClassRef);
  {
    Host h("<div id=g class=\"group-tag\" field=\"city\" draggable=\"true\" style=\"height:20px;width:40px\">City</div>"
           "<xtable id=t style=\"display:block\"><th id=h style=\"display:block;height:30px\">Head</th></xtable>",
           "");
    TElement* table = h["t"];
    ASSERT_NE(AsTableCell(h["h"]), nullptr);
    h.Down(5, 5);
    h.Move(5, 30, {ssLeft});
    ASSERT_TRUE(h["g"]->Flags.Contains(efDragMoved));
    h.Up(5, 30);
    EXPECT_EQ(static_cast<TTestTable*>(table)->Ungrouped, (std::vector<std::string>{"city@3"}));
    EXPECT_EQ(h["g"], nullptr);
    EXPECT_EQ(h.Doc->DragElement, nullptr);
    EXPECT_EQ(h.Doc->HoverElement == nullptr || h.Doc->HoverElement->GetParent() != nullptr, true);
  }
  RegisterElementClass(u"xtable", &TElement::ClassRef);
  RegisterElementClass(u"th", &TElement::ClassRef);
}

// A box that scrolls: its offset is its own (the overflow machinery is another unit's).
class TScrollBox : public TElement {
  QV_NODE_CLASS(TScrollBox)
  int32_t Top = 0;
  int32_t GetScrollTop() override { return Top; }
  void SetScrollTop(int32_t Value) override { Top = Value; }
};
QV_DEFINE_NODE_CLASS(TScrollBox, TElement)

TEST(PointerEvents, WheelScrollsTheBoxesUnderThePointer) {
  RegisterElementClass(u"scrollbox", &TScrollBox::ClassRef);
  {
    Host h("<scrollbox id=s>a<br>b<br>c<br>d<br>e</scrollbox>", "scrollbox{display:block;height:20px;overflow:auto}");
    auto* s = static_cast<TScrollBox*>(h["s"]);
    s->SetFlag(efHasOverflow, true, true);
    struct Case {
      int32_t Delta, Top;
    } cases[] = {{120, -12}, {-5, -12}, {-120, 0}, {35, -3}};
    for (const Case& c : cases) {
      h.Doc->OnMouseWheel({}, c.Delta, rtl::TPoint(5, 5));
      EXPECT_EQ(s->Top, c.Top) << c.Delta;
    }
    // Outside the box nothing scrolls.
    h.Doc->OnMouseWheel({}, 120, rtl::TPoint(5, 100));
    EXPECT_EQ(s->Top, -3);
  }
  RegisterElementClass(u"scrollbox", &TElement::ClassRef);
}

}  // namespace
