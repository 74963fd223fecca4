// The token text (inline or shared with the style sheet's characters), the small arrays that
// hold token lists and class lists, and the 16-bit flag set of lengths.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "css/css_parser.h"
#include "css/css_small_array.h"
#include "css/css_small_set.h"
#include "css/css_token_text.h"
#include "rtl/set.h"

using namespace qv;
using namespace std::string_view_literals;

namespace {

std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }

// An owner whose references the tests can count.
class TCountedText : public TRefCounted {
 public:
  // Tokens built on Text.data() point into this member, so Text must stay unchanged while such a
  // token lives.
  explicit TCountedText(String S) : Text(std::move(S)) {}
  String Text;
};

// The limit is eight characters: up to there a token holds its own copy, from nine on it points
// into the owner's text and keeps the owner alive through a reference.
TEST(CSSTokenText, ShortTextsAreCopiedLongOnesShareTheirOwner) {
  TRef<TCountedText> owner = MakeRef<TCountedText>(u"abcdefgh-and-more");
  // Later counts are compared with this starting value, so the test does not depend on what
  // MakeRef itself leaves in the counter.
  const int32_t base = owner->RefCount();
  {
    TCSSTokenText shortText(owner->Text.data(), 8, owner.get());
    EXPECT_EQ(owner->RefCount(), base);  // eight characters fit in the text itself
    EXPECT_EQ(shortText, u"abcdefgh");
    EXPECT_NE(shortText.data(), owner->Text.data());

    TCSSTokenText longText(owner->Text.data(), 9, owner.get());
    EXPECT_EQ(owner->RefCount(), base + 1);
    EXPECT_EQ(longText.data(), owner->Text.data());
    EXPECT_EQ(longText, u"abcdefgh-");
    {
      // The copy takes a second reference. The move then hands that reference on instead of adding
      // a third, which leaves the count at base + 2 and the source empty.
      TCSSTokenText copy = longText;
      EXPECT_EQ(owner->RefCount(), base + 2);
      TCSSTokenText moved = std::move(copy);
      EXPECT_EQ(owner->RefCount(), base + 2);
      EXPECT_TRUE(copy.empty());
      EXPECT_EQ(moved, longText);
      moved = shortText;  // the reference goes with the text it replaces
      EXPECT_EQ(owner->RefCount(), base + 1);
      EXPECT_EQ(moved, u"abcdefgh");
    }
    // Leaving the inner block releases nothing more: copy was emptied by the move, and moved now
    // holds an inline text. The remaining reference belongs to longText.
    EXPECT_EQ(owner->RefCount(), base + 1);
    // Clearing gives the reference back at once, not just when the token is destroyed.
    longText.clear();
    EXPECT_EQ(owner->RefCount(), base);
    EXPECT_TRUE(longText.empty());
  }
  EXPECT_EQ(owner->RefCount(), base);
}

// A plain string brings no counted owner to share, so the token has to make its own copy even of a
// long text.
TEST(CSSTokenText, OwnTextsOutliveTheirSource) {
  TCSSTokenText t;
  {
    String source = u"a text of its own, longer than the inline room";
    t = source;
    // Writing the same number of characters fits the room the string already has, so the old text
    // is overwritten where it stood. A token still pointing there would read a row of x.
    source.assign(source.size(), u'x');
  }
  EXPECT_EQ(t, u"a text of its own, longer than the inline room");
  // The copy is taken before t is emptied and must keep its 46 characters, so tokens sharing a
  // text must not affect each other.
  TCSSTokenText copy = t;
  t = u"";
  EXPECT_EQ(copy.size(), 46u);
  EXPECT_TRUE(t.empty());
}

TEST(CSSTokenText, ReadsLikeAString) {
  // The lengths 0, 1, 4 and 8 fit inline, while 9 and 18 do not, so both forms of storage go
  // through the same checks.
  for (const String& s : {String(), String(u"a"), String(u"abcd"), String(u"abcdefgh"),
                          String(u"abcdefghi"), String(u"font-family: serif")}) {
    TCSSTokenText t(s);
    EXPECT_EQ(t.size(), s.size());
    EXPECT_EQ(t.str(), s);
    EXPECT_TRUE(t == s);
    EXPECT_TRUE(StringView(s) == t);
    EXPECT_EQ(t.empty(), s.empty());
    // An empty string has no front or back, and substr(1) would throw because position 1 lies past
    // its end.
    if (!s.empty()) {
      EXPECT_EQ(t.front(), s.front());
      EXPECT_EQ(t.back(), s.back());
      EXPECT_EQ(t.substr(1), s.substr(1));
      EXPECT_TRUE(t.starts_with(StringView(s).substr(0, 1)));
    }
    EXPECT_EQ(u"#" + t, u"#" + s);
    EXPECT_EQ(t + u"!", s + u"!");
  }
  EXPECT_LT(TCSSTokenText(u"abc"), TCSSTokenText(u"abd"));
  // These two differ in the tenth character, so a comparison that stopped after the eight inline
  // characters would call them equal.
  EXPECT_NE(TCSSTokenText(u"abcdefghij"), TCSSTokenText(u"abcdefghik"));
}

TEST(CSSTokenText, TokensKeepTheSheetTextAfterTheParserIsGone) {
  // Long names, values, selectors and at-rules are views into the parser's copy of the text;
  // the rules and the read tokens must stay readable when parser and text are gone.
  std::vector<std::unique_ptr<TCSSSection>> rules;
  TCSSTokens tokens;
  {
    String text =
        u".navigation-bar-item { background-color: transparent; font-family: 'Helvetica Neue' }"
        u"@media screen-and-print { a { color: red } }";
    TCSSParser parser(std::move(text));
    while (parser.NextSection()) rules.emplace_back(parser.TakeSection());
    TCSSParser tokenReader(String(u"calc(100% - 20px) url(  some/long/address.png  )"));
    tokens = tokenReader.ReadTokens();
  }
  // How many sections the @media part yields is left open, since the checks below use the first
  // rule.
  ASSERT_GE(rules.size(), 1u);
  const TCSSSection& r = *rules[0];
  ASSERT_EQ(r.Selectors.Count(), 1);
  ASSERT_EQ(r.Selectors[0]->Classes.size(), 1u);
  EXPECT_EQ(U8(r.Selectors[0]->Classes[0].s), "navigation-bar-item");
  ASSERT_EQ(r.Values.size(), 2u);
  EXPECT_EQ(U8(r.Values[0].NameToken.Name), "background-color");
  EXPECT_EQ(U8(r.Values[0].Tokens[0].Name), "transparent");
  EXPECT_EQ(U8(r.Values[1].Tokens[0].Name), "Helvetica Neue");
  // Parsing alone has filled CompiledValues; no call to ExpandShorthands is needed for it.
  ASSERT_FALSE(r.CompiledValues.empty());
  EXPECT_EQ(U8(r.CompiledValues[0].Name), "background-color");
  std::string all;
  for (const TCSSToken& t : tokens) all += U8(t.Name) + "|";
  // Blanks are tokens of their own, a function name is separate from its bracket, and a number
  // keeps its unit. The url becomes one token that holds just the address, without the blanks
  // around it.
  EXPECT_EQ(all, "calc|(|100%| |-| |20px|)| |some/long/address.png|");
}

// These texts differ from the characters in the sheet, so a token cannot point at them there and
// must store the result itself.
TEST(CSSTokenText, DecodedAndLowerCasedTextsAreTheTokensOwn) {
  std::vector<std::unique_ptr<TCSSSection>> rules;
  {
    TCSSParser parser(String(u"p { Font-Family: \\4C ong\\ Escaped\\ Name; "
                             u"width: CALC(100% - 2px) }"));
    while (parser.NextSection()) rules.emplace_back(parser.TakeSection());
  }
  ASSERT_EQ(rules.size(), 1u);
  const TCSSSection& r = *rules[0];
  ASSERT_EQ(r.Values.size(), 2u);
  EXPECT_EQ(U8(r.Values[0].NameToken.Name), "Font-Family");
  EXPECT_EQ(U8(r.Values[0].Name), "font-family");
  // The escape \4C stands for L and the blank after it ends the number, so it vanishes; a blank
  // behind a backslash is kept as part of the name.
  EXPECT_EQ(U8(r.Values[0].Tokens[0].Name), "Long Escaped Name");
  EXPECT_EQ(U8(r.Values[1].Tokens[0].Name), "calc");
  ASSERT_NE(r.Values[1].Measure.Calc, nullptr);
}

// The small array against std::vector, operation by operation.
template <typename A>
std::vector<std::string> Contents(const A& a) {
  std::vector<std::string> r;
  for (const auto& x : a) r.push_back(x);
  return r;
}

TEST(CSSSmallArray, BehavesLikeAVector) {
  // The fixed seed lets a failure be repeated with the same build, and the round and step in the
  // message tell where it happened.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    TCSSSmallArray<std::string, 1> a;
    std::vector<std::string> v;
    for (int step = 0; step < 40; ++step) {
      std::string item(size_t(rng() % 40), char('a' + rng() % 26));  // some on the heap
      switch (rng() % 9) {
        case 0:
        case 1:
          a.push_back(item);
          v.push_back(item);
          break;
        case 2:
          if (!v.empty()) {
            a.pop_back();
            v.pop_back();
          }
          break;
        case 3: {
          // Adding one makes the end a valid place to insert: with three elements the position
          // runs from 0 to 3.
          size_t at = v.empty() ? 0 : rng() % (v.size() + 1);
          a.insert(a.begin() + at, item);
          v.insert(v.begin() + long(at), item);
          break;
        }
        case 4:
          if (!v.empty()) {
            size_t at = rng() % v.size();
            // The count may be zero and may reach the end, but not pass it: with five elements and
            // position 3 it is 0, 1 or 2.
            size_t n = rng() % (v.size() - at + 1);
            a.erase(a.begin() + at, a.begin() + at + n);
            v.erase(v.begin() + long(at), v.begin() + long(at + n));
          }
          break;
        case 5: {
          // A range of the array itself, inserted into it.
          size_t at = v.empty() ? 0 : rng() % (v.size() + 1);
          size_t n = std::min<size_t>(v.size(), 3);
          // std::vector does not allow its own range to be inserted into itself, so the model
          // works from a copy. The small array gets its own iterators and must cope with the
          // elements shifting underneath them.
          std::vector<std::string> range(v.begin(), v.begin() + long(n));
          a.insert(a.begin() + at, a.begin(), a.begin() + range.size());
          v.insert(v.begin() + long(at), range.begin(), range.end());
          break;
        }
        case 6: {
          size_t n = rng() % 6;
          a.resize(n, item);
          v.resize(n, item);
          break;
        }
        case 7: {
          // The move must leave a empty, and the copy back restores it so that the next step
          // starts equal to v again. Comparing moved afterwards shows that the copy took nothing
          // from it.
          TCSSSmallArray<std::string, 1> moved(std::move(a));
          EXPECT_TRUE(a.empty());
          a = moved;  // a copy back; moved stays as it was
          EXPECT_EQ(Contents(moved), v);
          break;
        }
        case 8:
          // The argument refers to an element that growing may relocate, so the new element has to
          // be built before the old storage goes away.
          if (!v.empty()) a.emplace_back(a.front());  // an element of the array itself
          if (!v.empty()) v.push_back(std::string(v.front()));
          break;
      }
      // Stops at the first difference, because later steps would build on arrays that no longer
      // match.
      ASSERT_EQ(Contents(a), v) << "round " << round << " step " << step;
    }
  }
}

TEST(CSSSmallArray, MovingKeepsHeapElementsInPlace) {
  TCSSSmallArray<int, 1> one{7};
  TCSSSmallArray<int, 1> many{1, 2, 3};
  const int* heap = many.data();
  TCSSSmallArray<int, 1> a(std::move(one)), b(std::move(many));
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0], 7);
  EXPECT_EQ(b.data(), heap);  // a heap block changes hands
  EXPECT_TRUE(one.empty() && many.empty());
  // Swaps an array holding its single element inside itself with one that uses a heap block, so
  // the two kinds of storage have to change sides.
  a.swap(b);
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(b.size(), 1u);
  EXPECT_EQ(b.at(0), 7);
  EXPECT_THROW(b.at(1), std::out_of_range);
}

TEST(CSSSmallSet, AnswersAsTheRuntimeSet) {
  // The values have gaps, and 15 is the highest bit a uint16_t can hold, so both ends of the range
  // are covered.
  enum E : uint8_t { e0, e1, e2, e5 = 5, e9 = 9, e15 = 15 };
  using TSmall = TCSSSmallSet<E, uint16_t>;
  using TBig = rtl::Set<E, 16>;
  const E all[] = {e0, e1, e2, e5, e9, e15};
  std::mt19937 rng(3);
  for (int round = 0; round < 500; ++round) {
    TSmall a, b;
    TBig x, y;
    for (E e : all) {
      // One draw decides for both set types, which keeps a equal to x and b equal to y; the second
      // draw fills its pair through += instead of Include.
      if (rng() % 2) {
        a.Include(e);
        x.Include(e);
      }
      if (rng() % 2) {
        b += e;
        y += e;
      }
    }
    for (E e : all) {
      ASSERT_EQ(a.Contains(e), x.Contains(e));
      ASSERT_EQ((a + b).Contains(e), (x + y).Contains(e));
      ASSERT_EQ((a * b).Contains(e), (x * y).Contains(e));
      ASSERT_EQ((a - b).Contains(e), (x - y).Contains(e));
    }
    ASSERT_EQ(a.Empty(), x.Empty());
    ASSERT_EQ(a.Count(), x.Count());
    ASSERT_EQ(a == b, x == y);
    ASSERT_EQ(a.ContainsAll(b), x.ContainsAll(y));
    ASSERT_EQ(a.Intersects(b), x.Intersects(y));
    // In some rounds e5 is not a member, so excluding an absent element is covered as well.
    a.Exclude(e5);
    x.Exclude(e5);
    ASSERT_EQ(a.Contains(e5), x.Contains(e5));
  }
  // The set must take no more room than its uint16_t, so an added field would fail here.
  EXPECT_EQ(sizeof(TSmall), 2u);
  // The order of the initialisers must not matter. The extra parentheses keep the commas in the
  // braces from splitting the macro's arguments.
  EXPECT_EQ((TSmall{e1, e15}), (TSmall{e15, e1}));
}

}  // namespace
