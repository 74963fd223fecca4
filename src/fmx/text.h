// Fonts and text layouts over pango: a font is a family, a size in pixels and a style set; a
// layout lays out one text with one font in a maximum size (no wrapping, leading alignment),
// answers its width and the region of a character range, and renders onto a TCanvas at its
// top-left with a colour and an opacity. Metrics are taken with hint metrics off, so no
// display changes a width. Layouts use a font map: the process's, or a private one that holds
// the fonts of one document besides the system's (TFontMap).
//
// Also here: the screen scale, the list of system fonts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/geometry.h"
#include "rtl/strings.h"

typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _FcConfig FcConfig;

namespace fmx {

using rtl::String;
using rtl::TPointF;
using rtl::TRectF;

class TCanvas;

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = uint8_t;  // bit n for member n
inline constexpr TFontStyles FontStyleBit(TFontStyle S) { return TFontStyles(1u << S); }

class TFont {
 public:
  String Family;
  float Size = 12;  // pixels
  TFontStyles Style = 0;
  bool operator==(const TFont& O) const = default;
};

// A font map: the system's fonts, and, for a private map, font files added to it alone.
class TFontMap {
 public:
  // The process's map of the system fonts (never freed); waits for it when StartSystem has begun
  // making it.
  static TFontMap* System();
  // Begins making the system's map and reading fontconfig's default configuration on a thread of
  // their own; a later System waits for them. Calling it again does nothing.
  static void StartSystem();
  // fontconfig's default configuration, the system map's own and the process's current one, read
  // once (never freed; nil when fontconfig could not make one).
  static FcConfig* SystemConfig();
  // A new private map with the system fonts.
  static std::unique_ptr<TFontMap> CreatePrivate();
  ~TFontMap();
  TFontMap(const TFontMap&) = delete;
  TFontMap& operator=(const TFontMap&) = delete;

  // Adds a font file to a private map; false when the file holds no font it can use. The map
  // learns of it when its next layout is made: a document adding many fonts clears the map's
  // caches once, not once a font.
  bool AddFontFile(const String& FileName);
  PangoFontMap* Map() const { return FMap; }
  // A context with hint metrics and hinting off, on the map with every font added so far.
  PangoContext* CreateContext() const;

 private:
  TFontMap() = default;
  static void LoadSystem();
  PangoFontMap* FMap = nullptr;
  FcConfig* FConfig = nullptr;  // private maps only
  mutable std::atomic<bool> FFontsAdded{false};  // files added since the map last read its configuration
};

enum class TTextAlign : uint8_t { Center, Leading, Trailing };
enum class TTextTrimming : uint8_t { None, Character, Word };

class TTextLayout {
 public:
  explicit TTextLayout(TFontMap* AFontMap = nullptr);
  ~TTextLayout();
  TTextLayout(const TTextLayout&) = delete;
  TTextLayout& operator=(const TTextLayout&) = delete;

  void BeginUpdate() { ++FUpdating; }
  void EndUpdate();

  const String& Text() const { return FText; }
  void SetText(const String& Value);
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& Value);
  TPointF MaxSize() const { return FMaxSize; }
  void SetMaxSize(const TPointF& Value);
  TPointF TopLeft() const { return FTopLeft; }
  void SetTopLeft(const TPointF& Value) { FTopLeft = Value; }
  bool RightToLeft() const { return FRightToLeft; }
  void SetRightToLeft(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value) {
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    FWidthChanged = true;
    Changed();
  }
  // Line breaks in the text begin new lines (else they show as characters of the one paragraph).
  bool LineBreaks() const { return FLineBreaks; }
  void SetLineBreaks(bool Value);
  TTextTrimming Trimming() const { return FTrimming; }
  void SetTrimming(TTextTrimming Value) { FTrimming = Value; }
  TTextAlign HorizontalAlign() const { return FHAlign; }
  void SetHorizontalAlign(TTextAlign Value) { FHAlign = Value; }
  TTextAlign VerticalAlign() const { return FVAlign; }
  void SetVerticalAlign(TTextAlign Value) { FVAlign = Value; }
  uint32_t Color() const { return FColor; }
  void SetColor(uint32_t Value) { FColor = Value; }
  float Opacity() const { return FOpacity; }
  void SetOpacity(float Value) { FOpacity = Value; }

  // The logical width and height of the laid-out text, in pixels.
  float TextWidth();
  float TextHeight();
  // The distance from the top of the laid-out text to the baseline of its first line, in pixels:
  // where RenderLayout puts that baseline below TopLeft.
  float Baseline();
  // One rectangle per line for the UTF-16 range [Start, Start + Length), relative to TopLeft.
  std::vector<TRectF> RegionForRange(int32_t Start, int32_t Length);
  void RenderLayout(TCanvas* Canvas);
  // Shapes without kerning, ligatures or contextual forms, so each character of a text keeps the
  // glyph and advance it has alone.
  void SetPlainGlyphs(bool Value);
  // Draws character k of the text as rendering a layout of that character alone at
  // (X[k], TopLeft().Y) would (blanks and controls draw nothing), for the Count characters of the
  // text. False, with nothing drawn, unless the text is one line of one font with one glyph for
  // each character, of scripts without joining or marks, and the layout is left to right without
  // lines through it.
  bool RenderPlacedChars(TCanvas* Canvas, const float* X, size_t Count);

 private:
  void Changed();
  void Update();
  int32_t ByteIndex(int32_t CharIndex) const;

  TFontMap* FFontMap;
  PangoContext* FContext = nullptr;
  PangoLayout* FLayout = nullptr;
  String FText;
  std::string FUtf8;
  std::vector<int32_t> FByteOfChar;  // UTF-8 offset of every UTF-16 position (and the end)
  TFont FFont;
  TPointF FMaxSize{10000, 100};
  TPointF FTopLeft{0, 0};
  bool FRightToLeft = false, FWordWrap = false, FLineBreaks = false, FPlainGlyphs = false;
  TTextTrimming FTrimming = TTextTrimming::None;
  TTextAlign FHAlign = TTextAlign::Leading, FVAlign = TTextAlign::Leading;
  uint32_t FColor = 0xFF000000;
  float FOpacity = 1;
  int32_t FUpdating = 0;
  bool FDirty = true;
  // What changed since the last update: only that is handed to pango again.
  bool FTextChanged = true, FFontChanged = true, FDirChanged = true, FWidthChanged = true;
};

// Device pixels per logical pixel of the screen: 1 without a display.
float GetScreenScale();
// The names of the font families the system knows, in the platform's order.
std::vector<String> GetSystemFontNames();

}  // namespace fmx
