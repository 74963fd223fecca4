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
#include "fmx/windows/printer.h"

using namespace qv;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// A printer that records its pages' calls and draws on a small image.
class TLogPrinter : public fmx::TPrinter {
 public:
  TLogPrinter() : FDevice(u"log", {{96, 96}}) { FDevice.SelectDPI(96, 96); }
  ~TLogPrinter() override {
    if (FCr) cairo_destroy(FCr);
    if (FSurface) cairo_surface_destroy(FSurface);
  }
  int32_t Pages = 0, Ends = 0;

 protected:
  fmx::TPrinterDevice* DoActivePrinter() override { return &FDevice; }
  rtl::TSize DoPageSize() override { return {794, 1123}; }
  bool DoBeginDoc() override {
    Pages = 1;
    return true;
  }
  void DoNewPage() override { ++Pages; }
  void DoEndDoc() override { ++Ends; }
  void DoAbort() override {}
  cairo_t* DoGetContext() override {
    if (!FCr) {
      FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 794, 1123);
      FCr = cairo_create(FSurface);
    }
    return FCr;
  }

 private:
  fmx::TPrinterDevice FDevice;
  cairo_surface_t* FSurface = nullptr;
  cairo_t* FCr = nullptr;
};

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
