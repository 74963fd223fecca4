// A page of tables with column and row spans, checked against a browser's boxes
// (../layout/browser_pages.h).
#include "../layout/browser_pages.h"
#include "elements/element_kinds.h"

using namespace qv;

// The cells named below differ by the column solver's own rules: the room a spanning cell needs
// beyond its columns goes to the first auto column it spans (a browser shares it by the columns'
// content widths), and a table of a given width shares what its fixed column leaves among the
// auto ones in proportion to their widths.
TEST(TableBrowserPage, BoxesAndLineBreaksAgree) {
  RegisterElementKinds();
  test::ExpectPageAgrees(std::string(QV_TEST_DIR) + "/fixtures/chapters", "tables", {4, 5, 15, 16, 17, 28, 29, 30});
}
