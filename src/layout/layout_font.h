// Fonts of the layout engine and the seam through which text is measured. A THtFont is a
// family, a pixel size and style bits with the metrics the line builder needs. Widths come
// from the installed text measurer: the canvas's reference canvas installs its own once it
// exists; until then, and in tests, a measurer with fixed metrics answers (every character
// half an em wide, ascent 0.8 em, lines 1.25 em tall), so layout never depends on the fonts of
// the machine.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

#include "css/css_computed_style.h"
#include "rtl/strings.h"

namespace qv {

class THtFont {
 public:
  String FFamily;
  float FSize = 0;  // the em size in CSS px
  THtFontStyles FStyle;
  // Metrics in CSS px, filled by the measurer.
  float Ascent = 0;
  float Descent = 0;
  float LineHeight = 0;  // the height of a text run
  float SpaceWidth = 0;
  float Height() const { return Ascent + Descent; }
};

class TTextMeasurer {
 public:
  virtual ~TTextMeasurer() = default;
  // Fills the metrics of F from its family, size and style.
  virtual void GetMetrics(THtFont& F) = 0;
  // The advance width of N characters at S in font F, CSS px.
  virtual float MeasureString(const THtFont& F, const Char* S, int32_t N) = 0;
};

// Fixed metrics: each character is CharWidth em wide (tabs too; they are sized by the layout).
class TFixedTextMeasurer : public TTextMeasurer {
 public:
  explicit TFixedTextMeasurer(float ACharWidth = 0.5f, float AAscent = 0.8f, float ADescent = 0.2f,
                              float ALineHeight = 1.25f)
      : CharWidth(ACharWidth), AscentEm(AAscent), DescentEm(ADescent), LineHeightEm(ALineHeight) {}
  void GetMetrics(THtFont& F) override;
  float MeasureString(const THtFont& F, const Char* S, int32_t N) override;
  float CharWidth, AscentEm, DescentEm, LineHeightEm;
};

// The measurer in use (never null); SetTextMeasurer installs another (not owned) and answers
// the previous one; null restores the fixed default.
TTextMeasurer& GetTextMeasurer();
TTextMeasurer* SetTextMeasurer(TTextMeasurer* M);

// The fonts of one document, each made once per family, size and style.
class THtFontCollection {
 public:
  THtFont* GetFont(const String& Family, float Size, THtFontStyles Style);
  void Clear() { FFonts.clear(); }

 private:
  std::map<std::tuple<String, float, uint32_t>, std::unique_ptr<THtFont>> FFonts;
};

}  // namespace qv
