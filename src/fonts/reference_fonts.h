// The reference fonts: canvas fonts backed by the system's own font files (THtRefFont), the
// font collection that loads and caches those files (THtRefFontCollection), and a canvas class
// whose only real work is measuring strings with them (THtRefCanvasClass), so text widths do
// not depend on a platform text renderer. THtMetaCanvasOTFClass is a recording canvas class
// that measures with the reference canvas.
#pragma once

#include <memory>
#include <unordered_map>

#include "canvas/canvas.h"
#include "canvas/font_collection.h"
#include "canvas/meta_canvas.h"
#include "fonts/opentype_font.h"

namespace qv {

// One loaded font file.
class THtRefFontData : public TObject {
 public:
  String Key;     // lower-case family, "|", one character: the style byte without underline and strike-out
  String Family;  // as asked
  uint8_t Style = 0;
  std::unique_ptr<TOTFFont> Font;
};

class THtRefFontCollection : public THtFontCollection {
 public:
  THtRefFontCollection(const THtCanvasClass* ACanvasClass, bool AShared);
  ~THtRefFontCollection() override;
  // The cached data of (Family, Style); otherwise the font file from the font lookup, loaded
  // and cached; null when the system has no file for the family. Loading errors pass.
  THtRefFontData* FindFontData(const String& Family, THtFontStyles Style);
  // How many font files the collection has loaded.
  size_t LoadedCount() const { return FFontDataCache.size(); }

 private:
  std::unordered_map<String, std::unique_ptr<THtRefFontData>> FFontDataCache;
};

class THtRefFont : public THtFont {
 public:
  // Raises EHtFontException "Fonts <Family>, Arial not found in system" when neither the family
  // nor the fallbacks (Arial, then its metric twin Liberation Sans) have a file.
  THtRefFont(THtFontCollection* AOwner, const String& AFamily, float AHeight, THtFontStyles AStyle);
  static const THtFontClass* ClassRef();
  const THtFontClass* ClassType() const override { return ClassRef(); }
  // A change of underline or strike-out alone keeps the font data; any other style change
  // looks it up again.
  void SetStyle(THtFontStyles Value) override;

  TOTFFont* OTFFont = nullptr;  // not owned: the collection's data

 private:
  void LoadData(THtFontStyles AStyle);
  void UpdateMetrics();
};

class THtRefCanvasClass : public THtCanvasClass {
 public:
  THtRefCanvasClass() : THtCanvasClass(u"THtRefCanvas", nullptr) {}
  const THtFontClass* FontClass() const override { return THtRefFont::ClassRef(); }
  THtFontCollection* CreateFontCollection() const override { return new THtRefFontCollection(this, false); }
  bool HasFont(const String& FontName) const override { return true; }
  // The shaped width of ALength characters from the 1-based AFirstChar (a negative length:
  // to the end) at the font's height; TextStyle and Scale are not used.
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                      int32_t AFirstChar, int32_t ALength) const override;
};
const THtCanvasClass* RefCanvasClassOTF();

// A recording canvas class measuring with the reference canvas.
class THtMetaCanvasOTFClass : public THtMetaCanvasClass {
 public:
  THtMetaCanvasOTFClass() : THtMetaCanvasClass(u"THtMetaCanvasOTF", nullptr) {}
  const THtCanvasClass* RefCanvas() const override { return RefCanvasClassOTF(); }
};
const THtCanvasClass* MetaCanvasOTFClass();

}  // namespace qv
