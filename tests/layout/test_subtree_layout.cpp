// A part of a laid-out document styled and laid out again (CalcSubtreeStyle, RelayoutSubtree):
// after a text changes, the box tree is that of a layout of the whole document, and the parts
// that cannot be laid out alone are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layout/document.h"
#include "layout/flow.h"
#include "layout/layout_dump.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

using K = THtDocument::TSubtreeLayout;

struct TSubtreeCase {
  const char* Name;
  const char* Html;
  const char* Id;       // the element whose first text changes
  const char* Text;     // its new text
  const char* LaidOut;  // the id of the element laid out again ("" when refused)
  K Kind;
};

const TSubtreeCase kCases[] = {
    {"SameSize", "<p id=a>one two</p><p>three</p>", "a", "one tw0", "a", K::InPlace},
    {"Taller", "<div><p id=a>one</p><p>two</p></div><p>three</p>", "a",
     "one two three four five six seven eight nine ten eleven twelve thirteen", "a", K::Shifted},
    {"Shorter", "<p id=a>one two three four five six seven eight nine ten eleven twelve</p><p>x</p>", "a", "one",
     "a", K::Shifted},
    {"LastOfTheBody", "<p>first</p><p id=a>one</p>", "a", "one two three four five six seven eight nine ten",
     "a", K::Shifted},
    {"InAListItem", "<ol><li id=a>one</li><li>two</li></ol>", "a", "one two three four five six seven eight nine",
     "a", K::Shifted},
    {"ColumnsAround", "<div id=c style='column-count:2'><p id=a>one</p><p>two</p></div><p>after</p>", "a",
     "one two three four five six seven eight nine ten", "c", K::Shifted},
    {"FloatBeside", "<div style='float:left;width:50px;height:50px'></div><p id=a>one</p>", "a", "one two", "",
     K::Whole},
    {"BecomesEmpty", "<p id=a>one</p><p>two</p>", "a", "", "", K::Whole},
};

class SubtreeLayoutTest : public testing::TestWithParam<TSubtreeCase> {};

TEST_P(SubtreeLayoutTest, TheBoxesAreThoseOfAWholeLayout) {
  const TSubtreeCase& c = GetParam();
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16(std::string("<style>p{margin:10px 0} body{width:200px}</style>") + c.Html));
  doc.CalcSize(400, 300);
  TElement* e = doc.GetElementbyId(rtl::UTF8ToUTF16(c.Id));
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->ChildCount() > 0 && e->GetChild(0)->IsText());
  auto* t = static_cast<TTextElement*>(e->GetChild(0));
  t->SetContent(rtl::UTF8ToUTF16(c.Text));
  t->Text = t->Content();
  doc.MarkChanged();
  doc.RecalcIndexes();
  ASSERT_TRUE(doc.CalcSubtreeStyle(e));
  EXPECT_FALSE(doc.NeedsRestyle());
  TElement* laid = nullptr;
  const K kind = doc.RelayoutSubtree(e, &laid);
  EXPECT_EQ(int(kind), int(c.Kind));
  if (*c.LaidOut) {
    EXPECT_EQ(laid, doc.GetElementbyId(rtl::UTF8ToUTF16(c.LaidOut)));
  }
  if (kind == K::Whole) return;
  EXPECT_FALSE(doc.NeedsLayout());
  const std::string local = rtl::UTF16ToUTF8(LayoutBoxTree(doc));
  const int32_t height = doc.DocumentHeight;
  doc.MarkChanged();
  doc.Recalc();
  EXPECT_EQ(local, rtl::UTF16ToUTF8(LayoutBoxTree(doc)));
  EXPECT_EQ(height, doc.DocumentHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, SubtreeLayoutTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TSubtreeCase>& I) { return std::string(I.param.Name); });

// Counters count over the whole tree: a subtree is not styled alone.
TEST(SubtreeStyle, CountersAreStyledWithTheWholeDocument) {
  THtDocument doc;
  doc.Parse(u"<style>p{counter-increment:n}</style><p id=a>one</p><p>two</p>");
  doc.CalcSize(400, 300);
  EXPECT_FALSE(doc.CalcSubtreeStyle(doc.GetElementbyId(u"a")));
}

// A float or a positioned box marks the boxes around it: a float up to the box that keeps its
// floats, a positioned box up to the document.
TEST(SubtreeStyle, BoxesOutOfFlowMarkTheirAncestors) {
  THtDocument doc;
  doc.Parse(u"<div id=o><div id=k style='overflow:hidden'><p id=f><span style='float:left'>x</span></p></div>"
            "<p id=a><span style='position:absolute'>y</span></p></div><p id=n>plain</p>");
  doc.CalcSize(400, 300);
  auto has = [&](const char16_t* Id, TElementFlag F) { return doc.GetElementbyId(Id)->Flags.Contains(F); };
  EXPECT_TRUE(has(u"f", efHasFloatElements));
  EXPECT_TRUE(has(u"k", efHasFloatElements));
  EXPECT_TRUE(has(u"a", efHasOutOfFlowElements));
  EXPECT_TRUE(has(u"o", efHasOutOfFlowElements));
  EXPECT_FALSE(has(u"o", efHasFloatElements));
  EXPECT_FALSE(has(u"n", efHasOutOfFlowElements));
  // Restyled without its positioned box, the paragraph loses the mark.
  TElement* a = doc.GetElementbyId(u"a");
  a->GetChild(0)->SetAttribute(u"style", u"position:static");
  doc.MarkChanged();
  doc.CalcSize(400, 300);
  EXPECT_FALSE(a->Flags.Contains(efHasOutOfFlowElements));
}

// A style pass over the whole document gives every box the sides of its new style: until the
// document is laid out again nothing of it is laid out alone.
TEST(SubtreeStyle, AWholeStylePassWaitsForItsLayout) {
  THtDocument doc;
  doc.Parse(u"<p id=a>one</p><p id=b>two</p>");
  doc.CalcSize(400, 300);
  TElement* a = doc.GetElementbyId(u"a");
  doc.GetElementbyId(u"b")->SetAttribute(u"style", u"margin-left:40px");
  doc.MarkChanged();
  doc.CalcStyle(&doc.Styles);
  EXPECT_FALSE(doc.CalcSubtreeStyle(a));
  EXPECT_EQ(int(doc.RelayoutSubtree(a)), int(K::Whole));
  doc.CalcSize(400, 300);
  EXPECT_TRUE(doc.CalcSubtreeStyle(a));
  EXPECT_EQ(int(doc.RelayoutSubtree(a)), int(K::InPlace));
}

// A paragraph taken out of the tree since the last layout: the body's chain no longer matches its
// children, so the paragraph before it is not laid out alone in that chain, and no run of the freed
// paragraph is read (the sanitizers would say so).
TEST(SubtreeLayout, AnElementTakenOutSinceTheLayoutIsNeverRead) {
  THtDocument doc;
  doc.Parse(u"<html><head><style>body{width:200px}</style></head><body><p id=a>one</p><p id=b>two</p>"
            u"<p id=c>three</p></body></html>");
  doc.CalcSize(400, 300);
  TElement* b = doc.GetElementbyId(u"b");
  b->GetParent()->DeleteChild(b);
  TElement* a = doc.GetElementbyId(u"a");
  auto* t = static_cast<TTextElement*>(a->GetChild(0));
  t->SetContent(u"one two three four five six seven eight nine ten eleven twelve");
  t->Text = t->Content();
  doc.RecalcIndexes();
  ASSERT_TRUE(doc.CalcSubtreeStyle(a));
  TElement* laid = nullptr;
  const K kind = doc.RelayoutSubtree(a, &laid);
  EXPECT_NE(laid, a);
  if (kind == K::Whole) return;
  const std::string local = rtl::UTF16ToUTF8(LayoutBoxTree(doc));
  doc.MarkChanged();
  doc.Recalc();
  EXPECT_EQ(local, rtl::UTF16ToUTF8(LayoutBoxTree(doc)));
}

// Blocks brought into a laid-out flow (RelayoutChildren): the new paragraphs go in after the
// element of id After; the lines before them stay, they and the block after them are laid out,
// the rest moves; the boxes are those of a whole layout. What the flow cannot hold is refused.
struct TChildrenCase {
  const char* Name;
  const char* Html;
  const char* After;  // the new paragraphs follow this element
  int32_t Count;      // how many
  K Kind;
};

const TChildrenCase kChildrenCases[] = {
    {"OneInTheMiddle", "<p id=a>one</p><p>two</p><p>three</p>", "a", 1, K::Shifted},
    {"TwoInANestedBlock", "<div><p id=a>one</p><p>two</p></div><p>after</p>", "a", 2, K::Shifted},
    {"BetweenBlanks", "<div>\n<p id=a>one</p>\n<p>two</p>\n</div><p>after</p>", "a", 1, K::Shifted},
    {"AtTheEnd", "<p>one</p><p id=a>two</p>", "a", 1, K::Shifted},
    {"AtTheEndOfANestedBlock", "<div>\n<p id=a>one</p>\n</div><p>after</p>", "a", 2, K::Shifted},
    {"BesideAFloat", "<div style='float:left;width:40px;height:90px'></div><p id=a>one</p><p>two</p>", "a", 1,
     K::Whole},
    {"InlineContentAround", "<div>text <p id=a>one</p><p>two</p></div>", "a", 1, K::Whole},
};

// Count new paragraphs of a wrapping text after At in Parent (at its start when At is null); the
// last one, or At when none.
TElement* InsertParagraphs(TElement* Parent, TElement* At, int32_t Count) {
  for (int32_t k = 0; k < Count; ++k) {
    auto* p = static_cast<TElement*>(Parent->GetElementClass(u"p", nullptr)->Create());
    p->SetTag(u"p");
    Parent->InsertAfter(At, p);
    auto* t = static_cast<TTextElement*>(p->AddChild(&TTextElement::ClassRef));
    t->SetContent(u"a new paragraph of words that wraps over lines");
    t->Text = t->Content();
    p->FindContainer();
    t->FindContainer();
    At = p;
  }
  return At;
}

// The boxes and the height a layout left are those a layout of the whole document gives.
void ExpectTheBoxesOfAWholeLayout(THtDocument& Doc) {
  const std::string local = rtl::UTF16ToUTF8(LayoutBoxTree(Doc));
  const int32_t height = Doc.DocumentHeight;
  Doc.MarkChanged();
  Doc.Recalc();
  EXPECT_EQ(local, rtl::UTF16ToUTF8(LayoutBoxTree(Doc)));
  EXPECT_EQ(height, Doc.DocumentHeight);
}

class ChildrenLayoutTest : public testing::TestWithParam<TChildrenCase> {};

TEST_P(ChildrenLayoutTest, TheBoxesAreThoseOfAWholeLayout) {
  const TChildrenCase& c = GetParam();
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16(std::string("<style>p{margin:10px 0} body{width:200px}</style>") + c.Html));
  doc.CalcSize(400, 300);
  TElement* a = doc.GetElementbyId(rtl::UTF8ToUTF16(c.After));
  ASSERT_NE(a, nullptr);
  TElement* parent = a->GetParent();
  TElement* at = InsertParagraphs(parent, a, c.Count);
  doc.RecalcIndexes();
  const int32_t from = parent->ChildNodeList()->IndexOfNode(a) + 1;
  const int32_t to = parent->ChildNodeList()->IndexOfNode(at);
  for (int32_t i = from; i <= to; ++i) ASSERT_TRUE(doc.CalcSubtreeStyle(AsElement(parent->GetNode(i))));
  const K kind = doc.RelayoutChildren(parent, from, to);
  EXPECT_EQ(int(kind), int(c.Kind));
  if (kind == K::Whole) return;
  EXPECT_FALSE(doc.NeedsLayout());
  // The lines it left are whole again: the same range laid out once more keeps its place.
  EXPECT_EQ(int(doc.RelayoutChildren(parent, from, to)), int(K::InPlace));
  ExpectTheBoxesOfAWholeLayout(doc);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChildrenLayoutTest, testing::ValuesIn(kChildrenCases),
                         [](const testing::TestParamInfo<TChildrenCase>& I) { return std::string(I.param.Name); });

// Every line's runs are runs of the chain, the chain holds only runs of elements in the tree,
// and its links agree both ways: what readers of a flow between layouts may rely on.
std::string FlowFault(TFlow& F) {
  std::vector<const THtLineBlock*> chain;
  for (THtLineBlock* b = F.FirstBlock; b; b = b->NextBlock) {
    if (b->NextBlock ? b->NextBlock->PreviousBlock != b : F.LastBlock != b) return "links";
    chain.push_back(b);
    if (chain.size() > 100000) return "cycle";
  }
  for (const THtLineBlock* b : chain) {
    const TElement* e = b->E;
    while (e && e != F.Owner) e = e->GetParent();
    if (!e) return "a run of an element outside the tree";
  }
  auto chained = [&](const THtLineBlock* B) { return std::find(chain.begin(), chain.end(), B) != chain.end(); };
  for (const THtLineInfo& li : F.Lines)
    if ((li.FirstBox && !chained(li.FirstBox)) || (li.LastBox && !chained(li.LastBox)) || !li.FirstBox != !li.LastBox)
      return "a line outside the chain";
  return "";
}

// Children taken out of a laid-out flow (ids in Remove, by DeleteChild; "*" takes all), and
// Insert new paragraphs put at the first one's place: the flow keeps its lines, holds no run of
// them, and RelayoutChildren over the place gives the boxes of a whole layout.
struct TRemovalCase {
  const char* Name;
  const char* Html;
  const char* Remove;  // ids, space-separated, of children of one parent
  int32_t Insert;      // new paragraphs at the place
  K Kind;
};

const TRemovalCase kRemovalCases[] = {
    {"OneInTheMiddle", "<p>one</p><p id=a>two</p><p>three</p>", "a", 0, K::Shifted},
    {"TheFirst", "<p id=a>one</p><p>two</p><p>three</p>", "a", 0, K::Shifted},
    {"TwoInANestedBlock", "<div id=p><p>zero</p><p id=a>one</p><p id=b>two</p><p>three</p></div><p>after</p>",
     "a b", 0, K::Shifted},
    {"BetweenBlanks", "<div>\n<p id=a>one</p>\n<p>two</p>\n</div><p>after</p>", "a", 0, K::Shifted},
    {"AnEmptyOne", "<p>one</p><p id=a></p><p>three</p>", "a", 0, K::InPlace},
    {"ReplacedByAnother", "<p>one</p><p id=a>two</p><p>three</p>", "a", 1, K::Shifted},
    {"ReplacedByTwo", "<p id=a>one</p><p>two</p>", "a", 2, K::Shifted},
    {"InAList", "<ul><li>one</li><li id=a>two</li><li>three</li></ul><p>after</p>", "a", 0, K::Shifted},
    {"TheLast", "<p>one</p><p>two</p><p id=a>three</p>", "a", 0, K::Shifted},
    {"TheLastBeforeBlanks", "<div id=p>\n<p>one</p>\n<p id=a>two</p>\n</div><p>after</p>", "a", 0, K::Shifted},
    {"TheLastOfAPaddedBox", "<div style='padding:4px'><p>one</p><p id=a>two</p></div>", "a", 0, K::Shifted},
    {"TheLastReplaced", "<p>one</p><p id=a>two</p>", "a", 1, K::Shifted},
    {"TheLastWithAWiderMargin", "<div><p>one</p><p id=a style='margin-bottom:40px'>two</p></div><p>after</p>", "a", 0,
     K::Whole},
    {"TheOnlyOne", "<div style='padding:4px'><p id=a>one</p></div><p>after</p>", "a", 0, K::Whole},
    {"TheOnlyOneReplaced", "<div><p id=a>one</p></div><p>after</p>", "a", 1, K::Shifted},
    {"AllOfThem", "<div style='padding:4px'>\n<p id=a>one</p>\n<p id=b>two</p>\n</div><p>after</p>", "a b", 0,
     K::Whole},
    {"AllReplaced", "<div>\n<p id=a>one</p>\n<p id=b>two</p>\n</div><p>after</p>", "a b", 1, K::Shifted},
};

class RemovalLayoutTest : public testing::TestWithParam<TRemovalCase> {};

TEST_P(RemovalLayoutTest, TheFlowKeepsItsLinesAndTheBoxesAreThoseOfAWholeLayout) {
  const TRemovalCase& c = GetParam();
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16(std::string("<style>p{margin:10px 0} body{width:200px}</style>") + c.Html));
  doc.CalcSize(400, 300);
  std::vector<TElement*> gone;
  std::string ids = c.Remove;
  for (size_t k = 0; k < ids.size();) {
    size_t e = ids.find(' ', k);
    if (e == std::string::npos) e = ids.size();
    gone.push_back(doc.GetElementbyId(rtl::UTF8ToUTF16(ids.substr(k, e - k))));
    k = e + 1;
  }
  for (TElement* g : gone) ASSERT_NE(g, nullptr);
  TElement* parent = gone[0]->GetParent();
  const int32_t from = parent->ChildNodeList()->IndexOfNode(gone[0]);
  const size_t lines = parent->SelfFlow->Lines.size();
  for (TElement* g : gone) parent->DeleteChild(g);
  EXPECT_TRUE(doc.NeedsLayout());
  EXPECT_EQ(parent->SelfFlow->Lines.size(), lines);
  EXPECT_EQ(FlowFault(*parent->SelfFlow), "");
  EXPECT_EQ(FlowFault(*doc.SelfFlow), "");
  InsertParagraphs(parent, from > 0 ? AsElement(parent->GetNode(from - 1)) : nullptr, c.Insert);
  doc.RecalcIndexes();
  const int32_t to = from + c.Insert - 1;
  for (int32_t i = from; i <= to; ++i) ASSERT_TRUE(doc.CalcSubtreeStyle(AsElement(parent->GetNode(i))));
  const K kind = doc.RelayoutChildren(parent, from, to);
  EXPECT_EQ(int(kind), int(c.Kind));
  if (kind == K::Whole) return;
  EXPECT_FALSE(doc.NeedsLayout());
  EXPECT_FALSE(parent->SelfFlow->HasStaleLines());
  ExpectTheBoxesOfAWholeLayout(doc);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemovalLayoutTest, testing::ValuesIn(kRemovalCases),
                         [](const testing::TestParamInfo<TRemovalCase>& I) { return std::string(I.param.Name); });

// A removal the range does not cover leaves lines the call cannot lay out: it answers Whole,
// and so does a block laid out alone in a flow whose lines lost runs.
TEST(RemovalLayout, StaleLinesOutsideTheRangeAreNeverKept) {
  THtDocument doc;
  doc.Parse(u"<style>p{margin:10px 0} body{width:200px}</style><p id=a>one</p><p>two</p><p id=c>three</p>"
            u"<p>four</p>");
  doc.CalcSize(400, 300);
  TElement* a = doc.GetElementbyId(u"a");
  TElement* body = a->GetParent();
  body->DeleteChild(a);
  TElement* c = doc.GetElementbyId(u"c");
  auto* t = static_cast<TTextElement*>(c->GetChild(0));
  t->SetContent(u"three and more words");
  t->Text = t->Content();
  doc.RecalcIndexes();
  ASSERT_TRUE(doc.CalcSubtreeStyle(c));
  EXPECT_EQ(int(doc.RelayoutSubtree(c)), int(K::Whole));
  const int32_t i = body->ChildNodeList()->IndexOfNode(c);
  EXPECT_EQ(int(doc.RelayoutChildren(body, i, i)), int(K::Whole));
}

// A text and an inline element taken out of a paragraph's lines, an element moved to another
// parent, and all children of a block freed at once: the flows left are sound, and painting
// and hit tests before the next layout read nothing freed (the sanitizers would say so).
TEST(RemovalLayout, FlowsLeftBetweenLayoutsAreSound) {
  THtDocument doc;
  doc.Parse(u"<style>body{width:200px}</style><p id=p>one <b id=b>two <i>three</i> four</b> five six seven "
            u"eight nine ten eleven</p><div id=d><p id=m>moved</p><p>x</p></div><div id=e>\n<p>a</p>\n<p>b</p>\n</div>");
  doc.CalcSize(400, 300);
  TElement* p = doc.GetElementbyId(u"p");
  p->DeleteChild(doc.GetElementbyId(u"b"));
  EXPECT_EQ(FlowFault(*p->SelfFlow), "");
  p->DeleteChild(p->GetChild(0));
  EXPECT_EQ(FlowFault(*p->SelfFlow), "");
  TElement* m = doc.GetElementbyId(u"m");
  TElement* e = doc.GetElementbyId(u"e");
  e->InsertAfter(nullptr, m);
  EXPECT_EQ(FlowFault(*doc.GetElementbyId(u"d")->SelfFlow), "");
  EXPECT_EQ(m->FirstRun()->NextBlock, nullptr);
  e->DeleteChild(m);
  e->DeleteAllChildren();
  EXPECT_EQ(FlowFault(*e->SelfFlow), "");
  for (const THtLineInfo& li : e->SelfFlow->Lines) EXPECT_EQ(li.FirstBox, nullptr);
  EXPECT_EQ(FlowFault(*doc.SelfFlow), "");
  (void)doc.GetElementAt(20, 15, u"", u"");
  (void)p->GetNearestLineBlockAt(20, 15);
  doc.Recalc();
  EXPECT_EQ(FlowFault(*p->SelfFlow), "");
  EXPECT_EQ(e->SelfFlow ? e->SelfFlow->Lines.size() : 0, 0u);
}

}  // namespace

