// The document's handler slots: set, tested, called, cleared and copied like the functions they
// hold, while an unset slot costs the document one pointer.
#include <gtest/gtest.h>

#include <functional>

#include "layout/document.h"

using namespace qv;

TEST(DocumentEvent, UnsetSlotsReadAsEmptyFunctions) {
  THtDocument doc;
  EXPECT_FALSE(doc.OnClick);
  EXPECT_FALSE(doc.OnGetUrl.get());
  String text;
  EXPECT_THROW(doc.OnGetUrl(u"a.css", text), std::bad_function_call);
  // An empty function assigned leaves the slot unset, and so does nullptr.
  doc.OnClick = std::function<void(TElement*)>();
  EXPECT_FALSE(doc.OnClick);
  int clicks = 0;
  doc.OnClick = [&](TElement*) { ++clicks; };
  ASSERT_TRUE(doc.OnClick);
  doc.OnClick(nullptr);
  EXPECT_EQ(clicks, 1);
  doc.OnClick = nullptr;
  EXPECT_FALSE(doc.OnClick);
}

TEST(DocumentEvent, CopiesAreIndependentAndPassArgumentsThrough) {
  THtDocument a, b;
  int fromA = 0;
  a.OnElementDragEnd = [&](TElement*, rtl::TPoint& P) {
    ++fromA;
    P.X = 7;
  };
  b.OnElementDragEnd = a.OnElementDragEnd;
  a.OnElementDragEnd = nullptr;
  ASSERT_TRUE(b.OnElementDragEnd);
  rtl::TPoint p(1, 2);
  b.OnElementDragEnd(nullptr, p);
  EXPECT_EQ(fromA, 1);
  EXPECT_EQ(p.X, 7);
  // Copying an unset slot unsets the target; a function handed over through get() keeps the
  // answer of the slot.
  b.OnElementDragEnd = a.OnElementDragEnd;
  EXPECT_FALSE(b.OnElementDragEnd);
  a.OnGetUrl = [](const String& Url, String& Text) {
    Text = Url + u"!";
    return true;
  };
  std::function<bool(const String&, String&)> handed = a.OnGetUrl.get();
  String text;
  ASSERT_TRUE(handed && handed(u"x", text));
  EXPECT_EQ(text, u"x!");
  handed = b.OnGetUrl.get();
  EXPECT_FALSE(handed);
}
