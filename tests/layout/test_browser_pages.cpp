// Pages of the box model, margins, sizes, floats, positioning, lists, inline formatting and line
// heights, checked against a browser's boxes (browser_pages.h).
#include "browser_pages.h"

using namespace qv;

// The boxes named below differ by this engine's own rules:
// - a font's box is 1.25 em tall with its ascent four fifths of that, so inline boxes and line
//   breaks are taller than the browser's and text of a larger size on a line stands higher;
// - an inline block without lines of text has its baseline a font ascent below its top (not at
//   its bottom), so a line holding one is shorter, and the boxes below it move up;
// - a block grows to hold the floats it contains;
// - percentage sizes of an absolute box are of its container's content box.
TEST(BrowserPages, BoxesAndLineBreaksAgree) {
  const std::string dir = std::string(QV_TEST_DIR) + "/fixtures/chapters";
  test::ExpectPageAgrees(dir, "box_model", {9});
  test::ExpectPageAgrees(dir, "box_model2", {});
  test::ExpectPageAgrees(dir, "margins", {});
  test::ExpectPageAgrees(dir, "margins2", {});
  test::ExpectPageAgrees(dir, "sizes", {});
  test::ExpectPageAgrees(dir, "floats", {6, 11});
  test::ExpectPageAgrees(dir, "floats2", {});
  test::ExpectPageAgrees(dir, "positioning", {9});
  test::ExpectPageAgrees(dir, "positioning2", {});
  test::ExpectPageAgrees(dir, "lists", {});
  test::ExpectPageAgrees(dir, "inline", {0, 2, 3, 5, 6, 9, 10, 11, 12});
  test::ExpectPageAgrees(dir, "line_height", {7});
  // Lines of text at several widths: indents, justification, breaks, pre-formatted text, a
  // word longer than its line (the breaks and inline boxes are a font's box tall).
  test::ExpectPageAgrees(dir, "text", {6, 7, 8, 12, 13});
}
