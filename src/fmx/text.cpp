#include "fmx/text.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "fmx/canvas.h"

namespace fmx {

// ---- TFontMap

// The system's map and fontconfig's default configuration are made once, on a thread of their
// own, so that a command can start them before it reads its file. The configuration is made the
// process's current one before pango's map exists, so pango finds it ready instead of reading the
// configuration and the cache files a second time, and the font manager shares it for the same file.
namespace {

struct TSystemFonts {
  std::mutex Lock;
  std::condition_variable Ready;
  bool Started = false, Done = false;
  TFontMap* Map = nullptr;
  std::atomic<TFontMap*> Made{nullptr};  // Map once Done, read without the lock
  FcConfig* Config = nullptr;
};

TSystemFonts& SystemFonts() {
  static auto* Fonts = new TSystemFonts();  // never freed, as the map it holds
  return *Fonts;
}

}  // namespace

void TFontMap::LoadSystem() {
  TSystemFonts& F = SystemFonts();
  FcConfig* Config = FcConfigReference(nullptr);  // loads the default and makes it current
  auto* M = new TFontMap();
  M->FMap = pango_cairo_font_map_new();
  {
    std::lock_guard<std::mutex> Guard(F.Lock);
    F.Config = Config;
    F.Map = M;
    F.Done = true;
  }
  F.Made.store(M, std::memory_order_release);
  F.Ready.notify_all();
}

void TFontMap::StartSystem() {
  TSystemFonts& F = SystemFonts();
  {
    std::lock_guard<std::mutex> Guard(F.Lock);
    if (F.Started) return;
    F.Started = true;
  }
  try {
    std::thread(LoadSystem).detach();
  } catch (const std::system_error&) {
    LoadSystem();  // no thread to be had: load here
  }
}

TFontMap* TFontMap::System() {
  TSystemFonts& F = SystemFonts();
  if (TFontMap* M = F.Made.load(std::memory_order_acquire)) return M;
  StartSystem();
  // While fontconfig reads its configuration on the loading thread, this one, which would only
  // wait, brings in the text libraries the map is made of (a program that loads them on first use
  // would otherwise open them on the loading thread after the configuration).
  // (The type function is declared const: its result is kept so that the call stays.)
  if (!F.Made.load(std::memory_order_acquire)) {
    volatile GType Type = pango_cairo_font_map_get_type();
    (void)Type;
  }
  std::unique_lock<std::mutex> Guard(F.Lock);
  F.Ready.wait(Guard, [&F] { return F.Done; });
  return F.Map;
}

FcConfig* TFontMap::SystemConfig() {
  System();
  std::lock_guard<std::mutex> Guard(SystemFonts().Lock);
  return SystemFonts().Config;
}

std::unique_ptr<TFontMap> TFontMap::CreatePrivate() {
  std::unique_ptr<TFontMap> M(new TFontMap());
  M->FConfig = FcInitLoadConfigAndFonts();
  M->FMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (M->FMap && M->FConfig && PANGO_IS_FC_FONT_MAP(M->FMap))
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(M->FMap), M->FConfig);
  if (!M->FMap) M->FMap = pango_cairo_font_map_new();
  return M;
}

TFontMap::~TFontMap() {
  if (FMap) g_object_unref(FMap);
  if (FConfig) FcConfigDestroy(FConfig);
}

bool TFontMap::AddFontFile(const String& FileName) {
  if (!FConfig || !PANGO_IS_FC_FONT_MAP(FMap)) return false;
  std::string Path = rtl::UTF16ToUTF8(FileName);
  // A file fontconfig cannot read as a font adds nothing.
  int Count = 0;
  FcPattern* P = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(Path.c_str()), 0, nullptr, &Count);
  if (!P) return false;
  FcPatternDestroy(P);
  if (!FcConfigAppFontAddFile(FConfig, reinterpret_cast<const FcChar8*>(Path.c_str()))) return false;
  FFontsAdded = true;
  return true;
}

PangoContext* TFontMap::CreateContext() const {
  if (FFontsAdded.exchange(false)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(FMap));
  PangoContext* C = pango_font_map_create_context(FMap);
  cairo_font_options_t* O = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(O, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(O, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(C, O);
  cairo_font_options_destroy(O);
  pango_context_set_round_glyph_positions(C, FALSE);
  return C;
}

// ---- TTextLayout

TTextLayout::TTextLayout(TFontMap* AFontMap) : FFontMap(AFontMap ? AFontMap : TFontMap::System()) {
  FContext = FFontMap->CreateContext();
  FLayout = pango_layout_new(FContext);
  pango_layout_set_single_paragraph_mode(FLayout, TRUE);
}

TTextLayout::~TTextLayout() {
  g_object_unref(FLayout);
  g_object_unref(FContext);
}

void TTextLayout::EndUpdate() {
  if (FUpdating > 0 && --FUpdating == 0 && FDirty) Update();
}

void TTextLayout::Changed() {
  FDirty = true;
  if (FUpdating == 0) Update();
}

void TTextLayout::SetText(const String& Value) {
  if (Value == FText) return;
  FText = Value;
  FTextChanged = true;
  Changed();
}

void TTextLayout::SetFont(const TFont& Value) {
  if (Value == FFont) return;
  FFont = Value;
  FFontChanged = true;
  Changed();
}

void TTextLayout::SetMaxSize(const TPointF& Value) {
  if (Value.X == FMaxSize.X && Value.Y == FMaxSize.Y) return;
  FMaxSize = Value;
  FWidthChanged = true;
  Changed();
}

void TTextLayout::SetLineBreaks(bool Value) {
  if (Value == FLineBreaks) return;
  FLineBreaks = Value;
  FTextChanged = true;
  Changed();
}

void TTextLayout::SetRightToLeft(bool Value) {
  if (Value == FRightToLeft) return;
  FRightToLeft = Value;
  FDirChanged = true;
  Changed();
}

void TTextLayout::Update() {
  FDirty = false;
  if (FDirChanged) {
    pango_context_set_base_dir(FContext, FRightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    pango_layout_set_auto_dir(FLayout, FALSE);
    pango_layout_context_changed(FLayout);
  }
  if (FFontChanged) {
    PangoFontDescription* D = pango_font_description_new();
    std::string Family = rtl::UTF16ToUTF8(FFont.Family);
    pango_font_description_set_family(D, Family.c_str());
    float Size = std::isfinite(FFont.Size) ? std::clamp(FFont.Size, 0.0f, 10000.0f) : 0.0f;
    pango_font_description_set_absolute_size(D, std::max(1.0, double(Size) * PANGO_SCALE));
    pango_font_description_set_weight(D,
                                      FFont.Style & FontStyleBit(fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(D,
                                     FFont.Style & FontStyleBit(fsItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(FLayout, D);
    pango_font_description_free(D);
    PangoAttrList* A = pango_attr_list_new();
    if (FFont.Style & FontStyleBit(fsUnderline))
      pango_attr_list_insert(A, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (FFont.Style & FontStyleBit(fsStrikeOut)) pango_attr_list_insert(A, pango_attr_strikethrough_new(TRUE));
    if (FPlainGlyphs)
      pango_attr_list_insert(A, pango_attr_font_features_new("kern 0, liga 0, clig 0, dlig 0, calt 0, rclt 0"));
    pango_layout_set_attributes(FLayout, A);
    pango_attr_list_unref(A);
  }
  if (FWidthChanged) {
    if (FWordWrap && std::isfinite(FMaxSize.X) && FMaxSize.X > 0 && FMaxSize.X < 1e6f)
      pango_layout_set_width(FLayout, int(FMaxSize.X * PANGO_SCALE));
    else
      pango_layout_set_width(FLayout, -1);
  }
  if (FTextChanged) {
    // UTF-8 with the byte offset of every UTF-16 position; a lone surrogate becomes U+FFFD.
    FUtf8.clear();
    FByteOfChar.assign(FText.size() + 1, 0);
    for (size_t i = 0; i < FText.size(); ++i) {
      FByteOfChar[i] = int32_t(FUtf8.size());
      char32_t c = FText[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < FText.size() && FText[i + 1] >= 0xDC00 && FText[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (FText[i + 1] - 0xDC00);
        rtl::AppendCodePointUTF8(FUtf8, c);
        ++i;
        FByteOfChar[i] = int32_t(FUtf8.size());  // the low half: the end of the pair
        continue;
      }
      if ((c >= 0xD800 && c <= 0xDFFF) || c == 0) c = 0xFFFD;
      rtl::AppendCodePointUTF8(FUtf8, c);
    }
    FByteOfChar[FText.size()] = int32_t(FUtf8.size());
    pango_layout_set_single_paragraph_mode(FLayout, !FLineBreaks);
    pango_layout_set_text(FLayout, FUtf8.data(), int(FUtf8.size()));
  }
  FTextChanged = FFontChanged = FDirChanged = FWidthChanged = false;
}

float TTextLayout::TextWidth() {
  if (FDirty) Update();
  PangoRectangle L;
  pango_layout_get_extents(FLayout, nullptr, &L);
  return float(L.width) / PANGO_SCALE;
}

float TTextLayout::TextHeight() {
  if (FDirty) Update();
  PangoRectangle L;
  pango_layout_get_extents(FLayout, nullptr, &L);
  return float(L.height) / PANGO_SCALE;
}

float TTextLayout::Baseline() {
  if (FDirty) Update();
  return float(pango_layout_get_baseline(FLayout)) / PANGO_SCALE;
}

int32_t TTextLayout::ByteIndex(int32_t CharIndex) const {
  if (CharIndex <= 0) return 0;
  if (size_t(CharIndex) >= FByteOfChar.size()) return FByteOfChar.back();
  return FByteOfChar[size_t(CharIndex)];
}

std::vector<TRectF> TTextLayout::RegionForRange(int32_t Start, int32_t Length) {
  if (FDirty) Update();
  std::vector<TRectF> Res;
  if (Length <= 0 || Start < 0) return Res;
  int32_t b0 = ByteIndex(Start), b1 = ByteIndex(int32_t(std::min<int64_t>(int64_t(Start) + Length, INT32_MAX)));
  if (b1 <= b0) return Res;
  PangoLayoutIter* It = pango_layout_get_iter(FLayout);
  do {
    PangoLayoutLine* Line = pango_layout_iter_get_line_readonly(It);
    int* Ranges = nullptr;
    int n = 0;
    pango_layout_line_get_x_ranges(Line, b0, b1, &Ranges, &n);
    if (n > 0) {
      int lo = Ranges[0], hi = Ranges[1];
      for (int i = 1; i < n; ++i) {
        lo = std::min(lo, Ranges[2 * i]);
        hi = std::max(hi, Ranges[2 * i + 1]);
      }
      int y0, y1;
      pango_layout_iter_get_line_yrange(It, &y0, &y1);
      if (hi > lo)
        Res.emplace_back(float(lo) / PANGO_SCALE, float(y0) / PANGO_SCALE, float(hi) / PANGO_SCALE,
                         float(y1) / PANGO_SCALE);
    }
    g_free(Ranges);
  } while (pango_layout_iter_next_line(It));
  pango_layout_iter_free(It);
  return Res;
}

void TTextLayout::RenderLayout(TCanvas* Canvas) {
  if (!Canvas) return;
  if (FDirty) Update();
  cairo_t* Cr = Canvas->Context();
  cairo_new_path(Cr);
  if (!Canvas->Prepare()) return;
  float x = FTopLeft.X, y = FTopLeft.Y;
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  // The font engine takes no glyph size beyond 65535 pixels, and a context whose font it refused
  // draws nothing more: text that would show larger than that (under a huge scale) is not drawn.
  constexpr double kMaxGlyphPixels = 32768;
  cairo_matrix_t m;
  cairo_get_matrix(Cr, &m);
  const double scale = std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
  const double size = std::isfinite(FFont.Size) ? std::clamp(double(FFont.Size), 1.0, 10000.0) : 1.0;
  if (!(scale * size <= kMaxGlyphPixels)) return;
  if (FRightToLeft && FHAlign == TTextAlign::Leading && std::isfinite(FMaxSize.X) && FMaxSize.X < 10000)
    x += FMaxSize.X - TextWidth();
  uint32_t C = FColor;
  float Op = std::isfinite(FOpacity) ? std::clamp(FOpacity, 0.0f, 1.0f) : 0.0f;
  cairo_set_source_rgba(Cr, ((C >> 16) & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0, (C & 0xFF) / 255.0,
                        ((C >> 24) & 0xFF) / 255.0 * Op);
  cairo_move_to(Cr, x, y);
  pango_cairo_show_layout(Cr, FLayout);
  cairo_new_path(Cr);
}

namespace {
// Characters that shape to one glyph of their own whatever their neighbours: Latin without
// combining marks, Greek, Cyrillic, punctuation, currency, letterlike and mathematical signs, the
// Latin ligature letters (no joining, reordering, marks or format characters).
bool PlacedAsAlone(char16_t c) {
  return (c >= 0x20 && c < 0x300 && (c < 0x7F || c >= 0xA0)) || (c >= 0x370 && c < 0x483) ||
         (c >= 0x48A && c < 0x530) || (c >= 0x2010 && c < 0x2028) || (c >= 0x2030 && c < 0x205F) ||
         (c >= 0x20A0 && c < 0x20C0) || (c >= 0x2100 && c < 0x2300) || (c >= 0xFB00 && c < 0xFB07);
}
}  // namespace

void TTextLayout::SetPlainGlyphs(bool Value) {
  if (Value == FPlainGlyphs) return;
  FPlainGlyphs = Value;
  FFontChanged = true;
  Changed();
}

bool TTextLayout::RenderPlacedChars(TCanvas* Canvas, const float* X, size_t Count) {
  if (!Canvas || Count != FText.size() || Count == 0 || FRightToLeft) return false;
  if (FFont.Style & (FontStyleBit(fsUnderline) | FontStyleBit(fsStrikeOut))) return false;
  for (char16_t c : FText)
    if (!PlacedAsAlone(c)) return false;
  if (FDirty) Update();
  if (pango_layout_get_line_count(FLayout) != 1) return false;
  PangoLayoutLine* Line = pango_layout_get_line_readonly(FLayout, 0);
  if (!Line || !Line->runs || Line->runs->next) return false;
  auto* Run = static_cast<PangoGlyphItem*>(Line->runs->data);
  PangoGlyphString* G = Run->glyphs;
  if (!G || size_t(G->num_glyphs) != Count || Run->item->offset != 0 || Run->item->analysis.level % 2) return false;
  for (size_t k = 0; k < Count; ++k) {
    const PangoGlyphInfo& gi = G->glyphs[k];
    if (G->log_clusters[k] != FByteOfChar[k] || (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) || gi.geometry.x_offset ||
        gi.geometry.y_offset)
      return false;
  }
  cairo_scaled_font_t* SF = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(Run->item->analysis.font));
  if (!SF || cairo_scaled_font_status(SF) != CAIRO_STATUS_SUCCESS) return false;
  // From here on as RenderLayout draws a layout of one character.
  cairo_t* Cr = Canvas->Context();
  cairo_new_path(Cr);
  if (!Canvas->Prepare()) return true;
  constexpr double kMaxGlyphPixels = 32768;
  cairo_matrix_t m;
  cairo_get_matrix(Cr, &m);
  const double scale = std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
  const double size = std::isfinite(FFont.Size) ? std::clamp(double(FFont.Size), 1.0, 10000.0) : 1.0;
  if (!(scale * size <= kMaxGlyphPixels)) return true;
  const float y = FTopLeft.Y;
  if (!std::isfinite(y)) return true;
  uint32_t C = FColor;
  float Op = std::isfinite(FOpacity) ? std::clamp(FOpacity, 0.0f, 1.0f) : 0.0f;
  cairo_set_source_rgba(Cr, ((C >> 16) & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0, (C & 0xFF) / 255.0,
                        ((C >> 24) & 0xFF) / 255.0 * Op);
  const int Baseline = pango_layout_get_baseline(FLayout);
  cairo_save(Cr);
  cairo_set_scaled_font(Cr, SF);
  // Each glyph is placed as the layout of its character alone would put it. Glyphs whose pixels
  // lie apart go to cairo in one call: their coverage never meets, so they blend as if drawn one
  // after another. A glyph whose pixel box meets the box of those gathered so far starts a new
  // call, so the anti-aliased edges of neighbours blend as when drawn alone. The box is the
  // glyph's ink rounded out to whole pixels at its device origin, which cairo before 1.17.2
  // rounds to a whole pixel; with later versions (which place glyphs between pixels) or
  // sub-pixel anti-aliasing (whose filter spreads coverage sideways) a pixel more each side.
  bool Subpixel = false;
  if (auto* FcFont = PANGO_IS_FC_FONT(Run->item->analysis.font) ? PANGO_FC_FONT(Run->item->analysis.font) : nullptr)
    if (FcPattern* P = pango_fc_font_get_pattern(FcFont)) {
      int Rgba = FC_RGBA_UNKNOWN;
      Subpixel = FcPatternGetInteger(P, FC_RGBA, 0, &Rgba) == FcResultMatch && Rgba != FC_RGBA_UNKNOWN &&
                 Rgba != FC_RGBA_NONE;
    }
  const bool WholePixels = cairo_version() < CAIRO_VERSION_ENCODE(1, 17, 2) && !Subpixel;
  const double Margin = WholePixels ? 1e-3 : 1;
  std::vector<cairo_glyph_t> Batch;
  Batch.reserve(Count);
  double ux1 = 0, ux2 = 0, uy1 = 0, uy2 = 0;
  auto flush = [&] {
    if (!Batch.empty()) cairo_show_glyphs(Cr, Batch.data(), int(Batch.size()));
    Batch.clear();
  };
  for (size_t k = 0; k < Count; ++k) {
    // A text of blanks alone draws nothing.
    if (FText[k] < 33 || !std::isfinite(X[k]) || G->glyphs[k].glyph == PANGO_GLYPH_EMPTY) continue;
    // The origin goes through the path's fixed point, as the current point of a layout does.
    cairo_move_to(Cr, X[k], y);
    double ox, oy;
    cairo_get_current_point(Cr, &ox, &oy);
    cairo_new_path(Cr);
    const cairo_glyph_t g{G->glyphs[k].glyph, ox + 0.0, oy + double(Baseline) / PANGO_SCALE};
    cairo_glyph_t AtZero{g.index, 0, 0};
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(SF, &AtZero, 1, &e);
    double gx = g.x, gy = g.y;
    cairo_user_to_device(Cr, &gx, &gy);
    if (WholePixels) gx = std::round(gx), gy = std::round(gy);
    double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
    for (int c = 0; c < 4; ++c) {
      double px = e.x_bearing + (c & 1 ? e.width : 0), py = e.y_bearing + (c & 2 ? e.height : 0);
      cairo_user_to_device_distance(Cr, &px, &py);
      x1 = std::min(x1, gx + px), y1 = std::min(y1, gy + py), x2 = std::max(x2, gx + px), y2 = std::max(y2, gy + py);
    }
    x1 = std::floor(x1 - Margin), y1 = std::floor(y1 - Margin), x2 = std::ceil(x2 + Margin), y2 = std::ceil(y2 + Margin);
    const bool Boxed = std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2);
    if (!Boxed || (!Batch.empty() && x1 < ux2 && x2 > ux1 && y1 < uy2 && y2 > uy1)) flush();
    if (!Boxed) {
      cairo_show_glyphs(Cr, &g, 1);  // no box to compare: the glyph goes alone
      continue;
    }
    if (Batch.empty()) {
      ux1 = x1, uy1 = y1, ux2 = x2, uy2 = y2;
    } else {
      ux1 = std::min(ux1, x1), uy1 = std::min(uy1, y1), ux2 = std::max(ux2, x2), uy2 = std::max(uy2, y2);
    }
    Batch.push_back(g);
  }
  flush();
  cairo_restore(Cr);
  cairo_new_path(Cr);
  return true;
}

float GetScreenScale() { return 1; }

std::vector<String> GetSystemFontNames() {
  std::vector<String> Res;
  PangoFontFamily** Families = nullptr;
  int n = 0;
  pango_font_map_list_families(TFontMap::System()->Map(), &Families, &n);
  for (int i = 0; i < n; ++i) Res.push_back(rtl::UTF8ToUTF16(pango_font_family_get_name(Families[i])));
  g_free(Families);
  return Res;
}

}  // namespace fmx
