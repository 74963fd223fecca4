// Printing a panel's document: a second document of the same HTML is paged for A4 and goes to
// the printer page by page; form controls print as text, and the panel's own document is left
// as it was.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

#include "canvas/screen_canvas.h"
#include "elements/element_kinds.h"
#include "elements/form_controls.h"
#include "elements/windows/panel.h"
#include "elements/log_printer.h"
#include "fmx/windows/printer.h"

using namespace qv;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

TEST(PanelPrint, TwoPages) {
  RegisterElementKinds();
  fmx::TControl host;
  THtPanel panel;
  panel.SetParent(&host);
  panel.SetBounds(0, 0, 500, 400);
  panel.HTML().SetText(
      u"<body style='margin:0'><div style='height:1200px'>eins</div><input id=a value=Hallo>"
      u"<div style='height:300px'>zwei</div></body>");
  panel.Resize();
  TLogPrinter printer;
  EXPECT_FALSE(THtPanel().PrintTo(nullptr, printer));  // no document, nothing printed
  ASSERT_TRUE(panel.PrintTo(nullptr, printer));
  EXPECT_EQ(printer.Pages, 2);
  EXPECT_EQ(printer.Ends, 1);
  // The panel's document is untouched and still its own.
  ASSERT_NE(panel.Doc(), nullptr);
  EXPECT_EQ(panel.Doc()->Control, &panel);
}

}  // namespace
