// A printer for tests: it records its pages' calls and draws on a small image.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "fmx/windows/printer.h"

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
  // Pages of every job: a print splits into jobs where the page orientation changes.
  bool DoBeginDoc() override {
    ++Pages;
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
