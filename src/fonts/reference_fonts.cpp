/*
 * Loads font files found by the system lookup and measures text with them. A THtRefFont asks its
 * collection for the data of its family and style, keeps a plain pointer to the loaded font and
 * derives its metrics from it; MeasureString later measures through that pointer. The collection
 * owns the loaded fonts, so it must outlive the fonts made from it.
 */
#include "fonts/reference_fonts.h"

#include "canvas/font_manager.h"
#include "fonts/font_stream.h"
#include "fonts/glyph_run.h"
#include "fonts/opentype_tables.h"

namespace qv {

namespace {

constexpr THtFontClass RefFontClass = THtFontClass::Of<THtRefFont>(u"THtRefFont", nullptr);
const THtRefCanvasClass gRefCanvasClass;
const THtMetaCanvasOTFClass gMetaCanvasOTFClass;

// The style byte without underline (bit 2) and strike-out (bit 3).
uint8_t LoadStyle(THtFontStyles Style) { return uint8_t(FontStyleByte(Style) & 0xF3); }

}  // namespace

THtRefFontCollection::THtRefFontCollection(const THtCanvasClass* ACanvasClass, bool AShared)
    : THtFontCollection(ACanvasClass, AShared) {}

THtRefFontCollection::~THtRefFontCollection() = default;

// Spellings that differ in case share an entry. A failed lookup is not remembered, so a missing
// family is searched for again at each call.
THtRefFontData* THtRefFontCollection::FindFontData(const String& Family, THtFontStyles Style) {
  uint8_t style = LoadStyle(Style);
  String key = rtl::LowerCase(Family) + u"|" + Char(style);
  auto it = FFontDataCache.find(key);
  if (it != FFontDataCache.end()) return it->second.get();
  TBytes bytes = THtFontManager::GetFont(Family, FontStylesOfByte(style));
  if (bytes.empty()) return nullptr;
  auto data = std::make_unique<THtRefFontData>();
  data->Key = key;
  data->Family = Family;
  data->Style = style;
  data->Font = std::make_unique<TOTFFont>();
  // Loading comes before the insertion: if it throws, the cache stays unchanged and the half-built
  // data are freed.
  data->Font->LoadFromBytes(bytes);
  // Taken before the move below empties data. The pointer survives later growth of the map,
  // because the entry holds the object through a unique_ptr.
  THtRefFontData* r = data.get();
  FFontDataCache.emplace(key, std::move(data));
  return r;
}

THtRefFont::THtRefFont(THtFontCollection* AOwner, const String& AFamily, float AHeight, THtFontStyles AStyle)
    : THtFont(AOwner, AFamily, AHeight, AStyle) {
  LoadData(AStyle);
}

const THtFontClass* THtRefFont::ClassRef() { return &RefFontClass; }

// An owner of another collection class ends in the same exception as a missing font. OTFFont is
// replaced only after the check, so a failure leaves the previous font in place.
void THtRefFont::LoadData(THtFontStyles AStyle) {
  auto* owner = dynamic_cast<THtRefFontCollection*>(Owner());
  THtRefFontData* data = nullptr;
  if (owner) {
    data = owner->FindFontData(Family(), AStyle);
    // Arial's metric twin stands in on systems without Arial.
    if (!data) data = owner->FindFontData(u"Arial", AStyle);
    if (!data) data = owner->FindFontData(u"Liberation Sans", AStyle);
  }
  if (!data) throw EHtFontException(u"Fonts " + Family() + u", Arial not found in system");
  OTFFont = data->Font.get();
  UpdateMetrics();
}

void THtRefFont::SetStyle(THtFontStyles Value) {
  // Loading goes first, so that an exception leaves the old style together with the old font.
  if (LoadStyle(Style()) != LoadStyle(Value)) LoadData(Value);
  THtFont::SetStyle(Value);
}

void THtRefFont::UpdateMetrics() {
  float size = Height();
  Ascent = FontAscent(OTFFont, size);
  Descent = FontDescent(OTFFont, size);
  LineHeight = Ascent + Descent;
  int32_t upem = OTFFont->UnitsPerEm();
  // Guards the divisions below. The gap is scaled from font units: 128 units at 2048 per em and
  // size 16 add 1.0 to the line height.
  if (upem > 0) {
    if (OTFFont->OS2)
      LineHeight += float(OTFFont->OS2->OS2.sTypoLineGap) * size / float(upem);
    else if (OTFFont->HHea)
      LineHeight += float(OTFFont->HHea->Header.lineGap) * size / float(upem);
  }
  SpaceWidth = MeasureText(OTFFont, u" ", size);
}

float THtRefCanvasClass::MeasureString(const String& s, THtFont* Font, const THtTextStyle&, float, int32_t AFirstChar,
                                       int32_t ALength) const {
  auto* f = dynamic_cast<THtRefFont*>(Font);
  if (!f || !f->OTFFont) return 0;
  int64_t first = AFirstChar < 1 ? 1 : AFirstChar;
  // For five characters, a start of 2 and a negative length give 5 - 2 + 1 = 4. A length past the
  // end is cut by substr, but a start past the end would make it throw, hence the test below.
  int64_t length = ALength < 0 ? int64_t(s.size()) - first + 1 : ALength;
  if (first > int64_t(s.size()) || length <= 0) return 0;
  String part = s.substr(size_t(first - 1), size_t(length));
  return MeasureText(f->OTFFont, part, f->Height());
}

const THtCanvasClass* RefCanvasClassOTF() { return &gRefCanvasClass; }
const THtCanvasClass* MetaCanvasOTFClass() { return &gMetaCanvasOTFClass; }

}  // namespace qv
