// Caret stops over the box tree and the edits of an equation editor.
#include <gtest/gtest.h>

#include <string>

#include "elements/math_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

std::string Name(TMathElement* E) {
  if (!E) return "-";
  std::string t = E->FTag.empty() ? "#text" : rtl::UTF16ToUTF8(E->FTag);
  const std::string x = rtl::UTF16ToUTF8(E->Text());
  if (!x.empty()) t += "(" + x + ")";
  return t;
}

std::string Stop(TMathDocument& D) { return Name(D.Caret.Element) + ":" + std::to_string(D.Caret.CharPos); }

// Every stop from the caret on, forward or backward, joined by blanks.
std::string Walk(TMathDocument& D, bool Forward) {
  std::string s = Stop(D);
  for (int guard = 0; guard < 1000 && (Forward ? D.CaretNext() : D.CaretPrevious()); ++guard) s += " " + Stop(D);
  return s;
}

// The tree as compact markup.
std::string Tree(TMathElement* E) { return rtl::UTF16ToUTF8(E->XML()); }

TEST(MathCaret, StopsForwardAndBack) {
  auto d = MathOf(
      "<math><mi>a</mi><mfrac><mi>b</mi><mi>c</mi></mfrac><msup><mi>x</mi><mn>2</mn></msup>"
      "<mroot><mi>y</mi><mn>3</mn></mroot><mi>z</mi></math>");
  d->CaretStart();
  // The base and index of a root are one sequence, as in a square root: they share a gap.
  const std::string fwd = Walk(*d, true);
  EXPECT_EQ(fwd,
            "mi(a):1 mi(a):2 mfrac:1 mi(b):1 mi(b):2 mi(c):1 mi(c):2 msup:1 mi(x):1 mi(x):2 mn(2):1 mn(2):2 "
            "mroot:1 mi(y):1 mi(y):2 mn(3):2 mi(z):1 mi(z):2");
  // Backward from before a box, a token of the same row is entered before its last character:
  // the gap after it is the one before the box.
  const std::string back = Walk(*d, false);
  EXPECT_EQ(back,
            "mi(z):2 mi(z):1 mn(3):2 mn(3):1 mi(y):1 mroot:1 mn(2):2 mn(2):1 mi(x):2 mi(x):1 msup:1 "
            "mi(c):2 mi(c):1 mi(b):2 mi(b):1 mfrac:1 mi(a):1");
  // Tokens of one row share the gap between them.
  auto r = MathOf("<math><mi>ab</mi><mo>+</mo></math>");
  r->CaretStart();
  EXPECT_EQ(Walk(*r, true), "mi(ab):1 mi(ab):2 mi(ab):3 mo(+):2");
  EXPECT_EQ(Walk(*r, false), "mo(+):2 mo(+):1 mi(ab):2 mi(ab):1");
  // A row that ends in a box has a stop after it.
  auto s = MathOf("<math><mi>a</mi><msqrt><mi>b</mi></msqrt></math>");
  s->CaretEnd();
  EXPECT_EQ(Stop(*s), "math:2");
  EXPECT_EQ(Walk(*s, false), "math:2 mi(b):2 mi(b):1 msqrt:1 mi(a):1");
}

TEST(MathCaret, FocusAndAbsolutePositions) {
  auto d = MathOf("<math><mi>a</mi><mfrac><mi>b</mi><mi>c</mi></mfrac></math>");
  TMathElement* b = Box(d.get(), "mi", 1);
  d->Caret.CharPos = 1;
  d->SetCurrent(b);
  // The numerator is an argument slot: it is focused itself.
  EXPECT_EQ(d->FocusedElement, b);
  TMathElement* a = Box(d.get(), "mi", 0);
  d->SetCurrent(a);
  EXPECT_EQ(d->FocusedElement, nullptr);  // a token of the document's own row
  EXPECT_EQ(a->AbsoluteCharPos(1), 1);
  EXPECT_EQ(b->AbsoluteCharPos(2), 5);  // a:1 a:2 mfrac:1 b:1 b:2
  // The caret rectangle follows the stop.
  d->Caret.CharPos = 2;
  d->SetCurrent(a);
  EXPECT_NEAR(d->Caret.X, 1 + 13, 1e-3f);
}

TEST(MathEdit, TypingIntoAnEmptyRow) {
  auto d = MathOf("<math><mfrac><mrow></mrow><mi>y</mi></mfrac></math>");
  ASSERT_TRUE(d->CarettoFirstPlaceholder(d.get()));
  EXPECT_EQ(Stop(*d), "mrow:1");
  d->AddString(u"x");
  EXPECT_EQ(Tree(d.get()), "<math><mfrac><mrow><mi>x</mi></mrow><mi>y</mi></mfrac></math>");
  EXPECT_EQ(Stop(*d), "mi(x):2");
  d->AddString(u"z");
  EXPECT_EQ(Tree(d.get()), "<math><mfrac><mrow><mi>xz</mi></mrow><mi>y</mi></mfrac></math>");
  EXPECT_EQ(Stop(*d), "mi(xz):3");
  // The layout follows the edit.
  EXPECT_NEAR(Box(d.get(), "mrow")->InnerWidth, 28, 1e-3f);
}

TEST(MathEdit, InsertMathWrapsSeveralElementsInARow) {
  auto d = MathOf("<math><mi>a</mi></math>");
  d->Caret.CharPos = 2;
  d->SetCurrent(Box(d.get(), "mi"));
  d->Current()->InsertMath(u"<mi>b</mi><mo>+</mo>", 2);
  EXPECT_EQ(Tree(d.get()), "<math><mi>a</mi><mrow><mi>b</mi><mo>+</mo></mrow></math>");
  // A single element is inserted as it is, and the caret goes into its first empty row.
  d->Caret.CharPos = 1;
  d->SetCurrent(Box(d.get(), "mi"));
  d->Current()->InsertMath(u"<mfrac><mrow/><mrow/></mfrac>", 1);
  EXPECT_EQ(Tree(d.get()),
            "<math><mfrac><mrow/><mrow/></mfrac><mi>a</mi><mrow><mi>b</mi><mo>+</mo></mrow></math>");
  EXPECT_EQ(d->Current(), Box(d.get(), "mrow", 0));
  // Malformed fragments leave the formula as it was.
  const std::string before = Tree(d.get());
  EXPECT_THROW(d->Current()->InsertMath(u"<mi>x</mo>", 1), rtl::Exception);
  EXPECT_EQ(Tree(d.get()), before);
  // Plain text is typed.
  d->Current()->InsertMath(u"q", 1);
  EXPECT_EQ(Tree(Box(d.get(), "mfrac")), "<mfrac><mrow><mi>q</mi></mrow><mrow/></mfrac>");
}

TEST(MathEdit, InsertMathBeforeASiblingPutsTheCaretAtItsStart) {
  auto d = MathOf("<math><mi>a</mi></math>");
  d->Caret.CharPos = 1;
  d->SetCurrent(Box(d.get(), "mi"));
  d->Current()->InsertMath(u"<msqrt><mi>q</mi></msqrt>", 1);
  EXPECT_EQ(Tree(d.get()), "<math><msqrt><mi>q</mi></msqrt><mi>a</mi></math>");
  EXPECT_EQ(Stop(*d), "mi(a):1");
}

TEST(MathEdit, DeletingBoxesInARow) {
  struct {
    const char* Tag;  // the caret element
    int32_t CharPos;
    bool Back;  // DeletePreviousChar, else DeleteChar
    const char* Tree;
  } cases[] = {
      // Before a box: the box itself becomes an empty row.
      {"msqrt", 1, false, "<math><mi>a</mi><mrow/><mfrac><mi>c</mi><mi>d</mi></mfrac></math>"},
      // Backspace before a box that has a stop before it: the element before it.
      {"msqrt", 1, true, "<math><mrow/><msqrt><mi>b</mi></msqrt><mfrac><mi>c</mi><mi>d</mi></mfrac></math>"},
      // At the end of the row after a box: the last box becomes an empty row.
      {"math", 2, true, "<math><mi>a</mi><msqrt><mi>b</mi></msqrt><mrow/></math>"},
  };
  for (const auto& c : cases) {
    auto d = MathOf("<math><mi>a</mi><msqrt><mi>b</mi></msqrt><mfrac><mi>c</mi><mi>d</mi></mfrac></math>");
    d->Caret.CharPos = c.CharPos;
    d->SetCurrent(Box(d.get(), c.Tag));
    if (c.Back) d->DeletePreviousChar();
    else d->DeleteCurrentChar();
    EXPECT_EQ(Tree(d.get()), c.Tree) << c.Tag << c.CharPos << c.Back;
  }
}

TEST(MathEdit, DeletingATokenDownToAnEmptyRow) {
  auto d = MathOf("<math><mfrac><mi>ab</mi><mi>c</mi></mfrac></math>");
  TMathElement* ab = Box(d.get(), "mi");
  d->Caret.CharPos = 3;
  d->SetCurrent(ab);
  d->DeletePreviousChar();
  EXPECT_EQ(Tree(d.get()), "<math><mfrac><mi>a</mi><mi>c</mi></mfrac></math>");
  EXPECT_EQ(Stop(*d), "mi(a):2");
  d->DeletePreviousChar();
  // The numerator slot keeps an empty row.
  EXPECT_EQ(Tree(d.get()), "<math><mfrac><mrow/><mi>c</mi></mfrac></math>");
  EXPECT_EQ(Stop(*d), "mrow:1");
  // In a row an emptied token goes away.
  auto r = MathOf("<math><mi>a</mi><mi>b</mi></math>");
  r->Caret.CharPos = 1;
  r->SetCurrent(Box(r.get(), "mi", 1));
  r->DeleteCurrentChar();
  EXPECT_EQ(Tree(r.get()), "<math><mi>a</mi></math>");
  EXPECT_EQ(Name(r->Current()), "mi(a)");
}

TEST(MathEdit, ReplaceWithPlaceholderAndDeleteElement) {
  auto d = MathOf("<math><mi>a</mi><msqrt><mi>b</mi></msqrt><mi>c</mi></math>");
  TMathElement* s = Box(d.get(), "msqrt");
  d->Caret.CharPos = 1;
  d->SetCurrent(Box(d.get(), "mi", 1));  // inside the root
  d->ReplaceWithPlaceholder(s);
  EXPECT_EQ(Tree(d.get()), "<math><mi>a</mi><mrow/><mi>c</mi></math>");
  EXPECT_EQ(Stop(*d), "mrow:1");
  // A row is not replaced by another.
  d->ReplaceWithPlaceholder(Box(d.get(), "mrow"));
  EXPECT_EQ(Tree(d.get()), "<math><mi>a</mi><mrow/><mi>c</mi></math>");
  // Deleting the element under the caret moves the caret out of it first.
  d->DeleteElement(Box(d.get(), "mrow"));
  EXPECT_EQ(Tree(d.get()), "<math><mi>a</mi><mi>c</mi></math>");
  ASSERT_NE(d->Current(), nullptr);
  EXPECT_EQ(Name(d->Current()), "mi(c)");
}

}  // namespace
