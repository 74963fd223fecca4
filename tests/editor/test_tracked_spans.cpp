// Tracked changes stay recorded under the commands that take formatting away: the "_added"
// and "_deleted" spans are no formatting.
#include <gtest/gtest.h>

#include "editor_test_support.h"
#include "layout/document.h"

using namespace qv;
using namespace qv::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using TrackedSpansTest = EditorTest;

}  // namespace

TEST_F(TrackedSpansTest, ClearingFormattingKeepsTrackedChanges) {
  struct {
    const char* Html;
    const char16_t* From;
    const char16_t* To;
    const char16_t* Expected;
  } cases[] = {
      {"<p><span class=\"_deleted\" title=\"A\">gone</span> kept <b>bold</b></p>", u"gone", u"bold",
       u"<p><span class=\"_deleted\" title=\"A\">gone</span> kept bold</p>"},
      {"<p><b>x<span class=\"_added\" title=\"A\">new</span></b> y</p>", u"x", u"y",
       u"<p>x<span class=\"_added\" title=\"A\">new</span> y</p>"},
      // A deletion that holds a whole paragraph, inside the selection.
      {"<p>a</p><span class=\"_deleted\" title=\"A\"><p>old <i>it</i></p></span><p>z</p>", u"a", u"z",
       u"<p>a</p><span class=\"_deleted\" title=\"A\"><p>old it</p></span><p>z</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Html);
    Load(c.Html);
    const String before = BodyHTML();
    TTextElement* to = Text(c.To);
    ASSERT_NE(to, nullptr);
    SelectTexts(c.From, 1, c.To, int32_t(to->Content().size()) + 1);
    E->ClearSelectionFormatting();
    EXPECT_EQ(BodyHTML(), c.Expected);
    ASSERT_TRUE(E->CanUndo());
    E->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
}
