// A litehtml container that measures text with pango and draws with cairo, for the benchmarks
// that compare our painting with litehtml's: fonts are pango font descriptions at an absolute
// pixel size with hint metrics off (as our screen canvas measures), text is one pango layout drawn
// at its box, backgrounds and borders are cairo rectangles and lines (solid colours; pictures
// are not loaded), list markers small discs or squares. The clip litehtml sets applies to every
// drawing call until it is removed. The drawing target (litehtml's hdc) is a cairo_t*.
#pragma once

#include <cairo.h>
#include <litehtml/litehtml.h>
#include <pango/pangocairo.h>

#include <cstring>
#include <string>
#include <vector>

#include "../litehtml_null_container.h"

// Measures text and paints for litehtml, using one pango layout for both and the cairo context
// passed with each drawing call. Font handles are pango font descriptions cast to integers, which
// litehtml holds until it gives them to delete_font. Each drawing method works between Begin,
// which applies the recorded clips, and End, which undoes them. The two share one flag, so such
// pairs must not be nested.
class TCairoContainer final : public TNullContainer {
 public:
  explicit TCairoContainer(int Width = 800, int Height = 600) : TNullContainer(Width, Height) {
    FFontMap = pango_cairo_font_map_new();
    FContext = pango_font_map_create_context(FFontMap);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(FContext, o);
    cairo_font_options_destroy(o);
    FMeasure = pango_layout_new(FContext);
  }
  ~TCairoContainer() {
    g_object_unref(FMeasure);
    g_object_unref(FContext);
    g_object_unref(FFontMap);
  }
  TCairoContainer(const TCairoContainer&) = delete;
  TCairoContainer& operator=(const TCairoContainer&) = delete;

  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int, litehtml::font_metrics* fm) override {
    PangoFontDescription* d = pango_font_description_from_string(faceName ? faceName : "sans-serif");
    // Pango counts in units of 1/1024 pixel, so 16 px becomes 16384. An absolute size isn't scaled
    // by the font map's resolution.
    pango_font_description_set_absolute_size(d, double(size) * PANGO_SCALE);
    // CSS and pango weights use the same scale, 400 being normal and 700 bold, so a cast is
    // enough.
    pango_font_description_set_weight(d, PangoWeight(weight));
    pango_font_description_set_style(d, italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    if (fm) {
      PangoFontMetrics* m = pango_context_get_metrics(FContext, d, nullptr);
      // Ascent and descent are rounded separately and height is their sum, so the three always
      // agree: 14.6 and 3.4 give 15, 3 and 18. The x-height is an estimate, here 15 / 2 = 7.
      fm->ascent = PANGO_PIXELS(pango_font_metrics_get_ascent(m));
      fm->descent = PANGO_PIXELS(pango_font_metrics_get_descent(m));
      fm->height = fm->ascent + fm->descent;
      fm->x_height = fm->ascent / 2;
      fm->draw_spaces = false;
      pango_font_metrics_unref(m);
    }
    return reinterpret_cast<litehtml::uint_ptr>(d);
  }
  void delete_font(litehtml::uint_ptr hFont) override {
    pango_font_description_free(reinterpret_cast<PangoFontDescription*>(hFont));
  }
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override {
    // draw_text uses the same layout, so font and text are both set again before each use; nothing
    // may rely on what an earlier call left there.
    pango_layout_set_font_description(FMeasure, reinterpret_cast<PangoFontDescription*>(hFont));
    pango_layout_set_text(FMeasure, text, -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(FMeasure, &w, &h);
    return w;
  }
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                 litehtml::web_color color, const litehtml::position& pos) override {
    cairo_t* cr = Begin(hdc);
    PangoLayout* l = FMeasure;
    pango_layout_set_font_description(l, reinterpret_cast<PangoFontDescription*>(hFont));
    pango_layout_set_text(l, text, -1);
    SetColor(cr, color);
    // Pango places the layout's top left corner at the current point, so pos is the top of the
    // text box, not the baseline.
    cairo_move_to(cr, pos.x, pos.y);
    pango_cairo_show_layout(cr, l);
    End(cr);
  }
  const litehtml::tchar_t* get_default_font_name() const override { return "Liberation Serif"; }
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
    cairo_t* cr = Begin(hdc);
    SetColor(cr, marker.color);
    const double s = marker.pos.width;
    if (marker.marker_type == litehtml::list_style_type_square) {
      cairo_rectangle(cr, marker.pos.x, marker.pos.y, s, marker.pos.height);
      cairo_fill(cr);
    } else {
      // The width is the diameter: a 6 x 6 marker at (10, 20) gets centre (13, 23) and radius 3. A
      // circle is outlined, and other types except the square become a filled disc.
      cairo_arc(cr, marker.pos.x + s / 2, marker.pos.y + marker.pos.height / 2.0, s / 2, 0, 6.283185307179586);
      if (marker.marker_type == litehtml::list_style_type_circle)
        cairo_stroke(cr);
      else
        cairo_fill(cr);
    }
    End(cr);
  }
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
    // A fully transparent colour would paint nothing, so it returns before the context is touched.
    if (bg.color.alpha == 0) return;
    cairo_t* cr = Begin(hdc);
    SetColor(cr, bg.color);
    cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
    cairo_fill(cr);
    End(cr);
  }
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& p, bool) override {
    cairo_t* cr = Begin(hdc);
    auto side = [cr](const litehtml::border& B, double X0, double Y0, double X1, double Y1) {
      if (B.width <= 0 || B.style == litehtml::border_style_none || B.style == litehtml::border_style_hidden) return;
      SetColor(cr, B.color);
      cairo_set_line_width(cr, B.width);
      cairo_move_to(cr, X0, Y0);
      cairo_line_to(cr, X1, Y1);
      cairo_stroke(cr);
    };
    // Cairo centres a stroke on its path, so each line is moved inwards by half its width: a 4 px
    // top border at y = 10 is drawn along y = 12 and covers 10 to 14. The sides span the whole box
    // and overlap at the corners, where left and right paint over top and bottom.
    side(b.top, p.x, p.y + b.top.width / 2.0, p.x + p.width, p.y + b.top.width / 2.0);
    side(b.bottom, p.x, p.y + p.height - b.bottom.width / 2.0, p.x + p.width, p.y + p.height - b.bottom.width / 2.0);
    side(b.left, p.x + b.left.width / 2.0, p.y, p.x + b.left.width / 2.0, p.y + p.height);
    side(b.right, p.x + p.width - b.right.width / 2.0, p.y, p.x + p.width - b.right.width / 2.0, p.y + p.height);
    End(cr);
  }
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override {
    // No context is passed here, so the box is just recorded for the next Begin. Corner radii are
    // ignored and the clip stays rectangular.
    FClips.push_back(pos);
  }
  void del_clip() override {
    if (!FClips.empty()) FClips.pop_back();
  }

 private:
  PangoFontMap* FFontMap = nullptr;
  PangoContext* FContext = nullptr;
  PangoLayout* FMeasure = nullptr;  // measures and draws text
  std::vector<litehtml::position> FClips;
  bool FSaved = false;  // Begin saved the state to clip

  static void SetColor(cairo_t* cr, const litehtml::web_color& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
  }
  cairo_t* Begin(litehtml::uint_ptr hdc) {
    cairo_t* cr = reinterpret_cast<cairo_t*>(hdc);
    // Without clips nothing is saved, so the colour and line width set by the caller stay on the
    // context after End.
    FSaved = !FClips.empty();
    if (FSaved) {
      cairo_save(cr);
      for (const litehtml::position& c : FClips) {
        cairo_rectangle(cr, c.x, c.y, c.width, c.height);
        // Each clip intersects with the one before and clears the path: x ranges 0 to 100 and 50
        // to 150 leave 50 to 100. A clip can't be widened this way, which is why End restores the
        // saved state.
        cairo_clip(cr);
      }
    }
    return cr;
  }
  void End(cairo_t* cr) {
    // Takes the context Begin returned; the restore must match its save, so a method may not
    // return between the two.
    if (FSaved) cairo_restore(cr);
    FSaved = false;
  }
};
