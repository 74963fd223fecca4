// The user's styles of the service object, which every new document takes before its own
// sheets, and the process-wide dictionary of parsed inline style texts.
#include <gtest/gtest.h>

#include <memory>

#include "css/css_style_getters.h"
#include "css/css_style_sheet.h"
#include "layout/document.h"
#include "layout/element_registry.h"
#include "layout/self_styles.h"
#include "rtl/list.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

// The background colour of the body's first element in a new document of Html.
uint32_t FirstBackground(const String& Html, THtDocument* Keep = nullptr) {
  THtDocument own;
  THtDocument& doc = Keep ? *Keep : own;
  doc.Parse(u"<!doctype html><html><head><style>" + Html);
  doc.CalcSize(200, 100);
  TElement* e = doc.BodyElement ? doc.BodyElement->GetChild(0) : nullptr;
  return e && e->FStyle ? BackgroundColor(*e->FStyle) : 0;
}

class UserStyles : public ::testing::Test {
 protected:
  void TearDown() override { GetHtGlobal()->SetStyles(rtl::TStringList()); }
};

TEST_F(UserStyles, ComeBeforeTheDocumentsOwnRules) {
  rtl::TStringList lines;
  lines.Add(u"p { background: #ff0000 }");
  lines.Add(u"body p.x { background: #00ff00 }");
  GetHtGlobal()->SetStyles(lines);
  // A user rule applies where the document says nothing.
  EXPECT_EQ(FirstBackground(u"</style></head><body><p>a</p></body></html>"), 0xFFFF0000u);
  // A document rule of the same specificity comes later and wins.
  EXPECT_EQ(FirstBackground(u"p{background:#0000ff}</style></head><body><p>a</p></body></html>"), 0xFF0000FFu);
  // A more specific user rule wins over a plain document rule.
  EXPECT_EQ(FirstBackground(u"p{background:#0000ff}</style></head><body><p class=x>a</p></body></html>"),
            0xFF00FF00u);
}

TEST_F(UserStyles, AppendedLinesAreParsedOnceAndReachNewDocuments) {
  auto g = GetHtGlobal();
  g->Styles().Add(u"p { background: #ff0000 }");
  int32_t first = g->StyleSheet()->SectionCount();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(g->StyleSheet()->SectionCount(), first);
  g->Styles().Add(u"div { background: #00ff00 }");
  EXPECT_EQ(FirstBackground(u"</style></head><body><div>a</div></body></html>"), 0xFF00FF00u);
  EXPECT_EQ(g->StyleSheet()->SectionCount(), 2);
  EXPECT_FALSE(g->StylesHaveDynamicPseudoRules());
  g->Styles().Add(u"a:hover { color: red }");
  g->StyleSheet();
  EXPECT_TRUE(g->StylesHaveDynamicPseudoRules());
}

TEST_F(UserStyles, ReplacedLinesLeaveOlderDocumentsIntact) {
  auto g = GetHtGlobal();
  rtl::TStringList a;
  a.Add(u"p { background: #ff0000 }");
  g->SetStyles(a);
  THtDocument older;
  EXPECT_EQ(FirstBackground(u"</style></head><body><p>a</p></body></html>", &older), 0xFFFF0000u);
  rtl::TStringList b;
  b.Add(u"div { background: #00ff00 }");
  g->SetStyles(b);
  // The new sheet holds only the new lines.
  EXPECT_EQ(g->StyleSheet()->SectionCount(), 1);
  EXPECT_EQ(FirstBackground(u"</style></head><body><p>a</p></body></html>"), 0u);
  // The older document still matches the rules it took (they stay alive).
  older.RecalcStyles();
  older.CalcSize(200, 100);
  EXPECT_EQ(BackgroundColor(*older.BodyElement->GetChild(0)->FStyle), 0xFFFF0000u);
}

TEST(SelfStyles, OneSheetPerKeyWithinTheBound) {
  TSelfStyles cache(2);
  auto a = std::make_unique<TCSSStyleSheet>();
  TCSSStyleSheet* first = a.get();
  EXPECT_EQ(cache.AddSS(u"color:red", a), first);
  EXPECT_FALSE(a);
  EXPECT_EQ(first->Key, u"color:red");
  // A second sheet for the same text is freed; the stored one answers.
  auto b = std::make_unique<TCSSStyleSheet>();
  EXPECT_EQ(cache.AddSS(u"color:red", b), first);
  EXPECT_FALSE(b);
  TCSSStyleSheet* found = nullptr;
  EXPECT_TRUE(cache.FindSS(u"color:red", found));
  EXPECT_EQ(found, first);
  EXPECT_FALSE(cache.FindSS(u"color:blue", found));
  EXPECT_EQ(found, nullptr);
  auto c = std::make_unique<TCSSStyleSheet>();
  EXPECT_NE(cache.AddSS(u"color:blue", c), nullptr);
  // Full: the caller keeps its sheet.
  auto d = std::make_unique<TCSSStyleSheet>();
  EXPECT_EQ(cache.AddSS(u"color:green", d), nullptr);
  EXPECT_TRUE(d);
  EXPECT_EQ(cache.Count(), 2u);
}

TEST(SelfStyles, ElementsWithTheSameStyleTextShareOneSheet) {
  THtDocument doc;
  doc.Parse(u"<!doctype html><html><body><p style=\"color:#123456\">a</p><p style=\"color:#123456\">b</p>"
            u"<p style=\"color:#654321\">c</p></body></html>");
  doc.CalcSize(200, 100);
  TElement* p0 = doc.BodyElement->GetChild(0);
  TElement* p1 = doc.BodyElement->GetChild(1);
  TElement* p2 = doc.BodyElement->GetChild(2);
  ASSERT_TRUE(p0->SelfStyleSheet && p1->SelfStyleSheet && p2->SelfStyleSheet);
  EXPECT_EQ(p0->SelfStyleSheet, p1->SelfStyleSheet);
  EXPECT_NE(p0->SelfStyleSheet, p2->SelfStyleSheet);
  TCSSStyleSheet* stored = nullptr;
  ASSERT_TRUE(InlineStyleSheets().FindSS(u"color:#123456", stored));
  EXPECT_EQ(stored, p0->SelfStyleSheet);
}

}  // namespace

TEST(SelfStyles, ElementsWithTheSameStyleAndPresentationalAttributesShareOneSheet) {
  THtDocument doc;
  doc.Parse(u"<!doctype html><html><body>"
            u"<div bgcolor=\"#ff0000\" style=\"color:#123456\">a</div>"
            u"<div bgcolor=\"#ff0000\" style=\"color:#123456\">b</div>"
            u"<div bgcolor=\"#ff0000\">c</div>"
            u"<div bgcolor=\"#0000ff\" style=\"color:#123456\">d</div></body></html>");
  doc.CalcSize(200, 100);
  TElement* d[4];
  for (int i = 0; i < 4; ++i) {
    d[i] = doc.BodyElement->GetChild(i);
    ASSERT_TRUE(d[i] && d[i]->SelfStyleSheet && d[i]->FStyle);
  }
  EXPECT_EQ(d[0]->SelfStyleSheet, d[1]->SelfStyleSheet);
  EXPECT_NE(d[0]->SelfStyleSheet, d[2]->SelfStyleSheet);
  EXPECT_NE(d[0]->SelfStyleSheet, d[3]->SelfStyleSheet);
  const uint32_t background[] = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF0000FFu};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(BackgroundColor(*d[i]->FStyle), background[i]) << i;
    EXPECT_EQ(TextColor(*d[i]->FStyle) == 0xFF123456u, i != 2) << i;
  }
  // A change to one element's own style leaves the element it shared its sheet with alone.
  TCSSStyleSheet* shared = d[0]->SelfStyleSheet;
  d[1]->AddCSS(u"background-color:#00ff00", false, 0);
  EXPECT_EQ(d[0]->SelfStyleSheet, shared);
  ASSERT_NE(d[1]->SelfStyleSheet, shared);
  EXPECT_EQ(shared->AsInlineString().find(u"00ff00"), String::npos);
  EXPECT_NE(d[1]->SelfStyleSheet->AsInlineString().find(u"00ff00"), String::npos);
  EXPECT_NE(d[1]->SelfStyleSheet->AsInlineString().find(u"123456"), String::npos);
}
