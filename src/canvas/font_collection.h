// The font collection: one shared THtFont per family, height, style and feature list, created
// by the font class of the canvas class the collection belongs to.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/drawing_tools.h"
#include "foundation/robin_hood_dictionary.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

class THtCanvasClass;

// A font supplied as data rather than installed.
class THtCustomFont : public TObject {
 public:
  String FontNameLower;  // the key
  String FontName;
  TBytes FontData;
};

// Owning table of fonts keyed by their FontKey.
class THtFontCollection : public THtObjectDictionary {
 public:
  THtFontCollection(const THtCanvasClass* ACanvasClass, bool AFlag);
  ~THtFontCollection() override;
  THtFontCollection(const THtFontCollection&) = delete;
  THtFontCollection& operator=(const THtFontCollection&) = delete;

  // The shared font for these values; fonts that differ only in underline or strike-out are
  // one object whose style is that of the latest request.
  virtual THtFont* GetFont(const String& Family, THtFontStyles Style, const std::vector<String>& FontFeatures,
                           float Height);
  // Hands an existing file to AddFontStream; a missing file is ignored.
  virtual void AddFontFile(const String& Name, const String& FileName);
  // Registers font data under a family name; nothing in the base.
  virtual void AddFontStream(const String& Name, TStream& Stream) {}

  // The key GetFont files a font under.
  static String FontKeyOf(const String& Family, THtFontStyles Style, const std::vector<String>& FontFeatures,
                          float Height);

  const THtCanvasClass* CanvasClass() const { return FCanvasClass; }
  bool Flag() const { return FFlag; }
  // Custom fonts by lower-case name (THtCustomFont), owned; the base never fills it. Created
  // on first use: most documents have none.
  THtObjectDictionary& CustomFonts();

 protected:
  const THtCanvasClass* FCanvasClass;
  bool FFlag;
  THtObjectDictionary* FCustomFonts = nullptr;
};

// The fonts documents brought (@font-face), by the name each was added under, for back ends
// that embed the fonts they draw with (PDF) and find no installed file of that name. The
// names are generated, unique in the process; a collection withdraws its own when it goes.
void RegisterDocumentFont(const String& Name, std::shared_ptr<const TBytes> Bytes);
void WithdrawDocumentFont(const String& Name, const TBytes* Bytes);
std::shared_ptr<const TBytes> FindDocumentFont(const String& Name);

// The style byte: bit n set for member n.
uint8_t FontStyleByte(THtFontStyles Style);
THtFontStyles FontStylesOfByte(uint8_t B);

// Appends Family lower-cased as rtl::LowerCase does, the nearly universal ASCII names without the
// general case mapping (font keys are built for every text that asks for a font).
void AppendFoldedFamily(String& Key, const String& Family);

}  // namespace qv
