// The top of a caret run, which placements compare with a point's y line by line: for every run
// of a page with wrapped, justified, right-to-left, broken, preformatted, raised and vertical
// text it is the y of the caret before the run's first character.
#include <gtest/gtest.h>

#include "editor/caret_runs.h"
#include "editor_test_support.h"

namespace qv::test {
namespace {

class CaretRuns : public EditorTest {};

TEST_F(CaretRuns, ARunsTopIsTheCaretsTopBeforeItsFirstCharacter) {
  Load("<p>" + std::string(40, 'w') + " one two three four five six seven eight nine ten eleven twelve thirteen</p>"
       "<p style='text-align: justify; width: 200px'>justified words that wrap over several lines of this "
       "narrow box, one after another, to the end</p>"
       "<p dir=rtl>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D abc</p>"
       "<p>a<br>b<br><br>c <sup>raised</sup> <sub>lowered</sub> <span style='font-size: 30px'>big</span> end</p>"
       "<pre>line one\n  line two\n\nline four</pre>"
       "<div style='writing-mode: vertical-rl; height: 120px'>vertical text in a column that wraps</div>",
       true);
  int runs = 0;
  for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement()) {
    if (!e->IsText()) continue;
    for (int32_t i = 0; i < e->LineBlocks.Count(); ++i) {
      THtLineBlock* r = e->LineBlocks.GetBlock(i);
      SCOPED_TRACE(rtl::UTF16ToUTF8(static_cast<TTextElement*>(e)->Text) + " run " + std::to_string(i));
      EXPECT_FLOAT_EQ(RunDocTop(r), e->CharPoint(r->Start, false).Y);
      ++runs;
    }
  }
  EXPECT_GT(runs, 20);
}

}  // namespace
}  // namespace qv::test
