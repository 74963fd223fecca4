/*
 * Builds and shares fonts through a string key, and keeps a separate process-wide table of font
 * data by name. GetFont turns its arguments into a key with FontKeyOf, returns the stored font for
 * that key or creates one, then applies the requested style. The document font functions share one
 * mutex-guarded map whose names are lower-cased on both store and look-up.
 */
#include "canvas/font_collection.h"

#include <map>
#include <memory>
#include <mutex>

#include "canvas/canvas.h"
#include "foundation/number_routines.h"
#include "rtl/files.h"
#include "rtl/numbers.h"

namespace qv {

uint8_t FontStyleByte(THtFontStyles Style) {
  uint8_t b = 0;
  for (int i = 0; i < 8; ++i)
    if (Style.Contains(THtFontStyle(i))) b |= uint8_t(1u << i);
  return b;
}

void AppendFoldedFamily(String& Key, const String& Family) {
  const size_t Start = Key.size();
  for (Char C : Family) {
    if (C >= 0x80) {
      // Only what this call appended is dropped, so earlier text in Key survives, and the whole
      // name is folded again by the general mapping.
      Key.resize(Start);
      Key += rtl::LowerCase(Family);
      return;
    }
    Key += C >= u'A' && C <= u'Z' ? Char(C + 32) : C;
  }
}

THtFontStyles FontStylesOfByte(uint8_t B) {
  THtFontStyles S;
  for (int i = 0; i < 8; ++i)
    if (B & (1u << i)) S.Include(THtFontStyle(i));
  return S;
}

// A document uses a handful of fonts: the table grows from a few slots as fonts are made.
THtFontCollection::THtFontCollection(const THtCanvasClass* ACanvasClass, bool AFlag)
    : THtObjectDictionary(8, true, THtFont::FontKeyOffset()),
      FCanvasClass(ACanvasClass),
      FFlag(AFlag) {}

THtFontCollection::~THtFontCollection() { delete FCustomFonts; }

THtObjectDictionary& THtFontCollection::CustomFonts() {
  if (!FCustomFonts) FCustomFonts = new THtObjectDictionary(16, true, FieldOffset(&THtCustomFont::FontNameLower));
  return *FCustomFonts;
}

String THtFontCollection::FontKeyOf(const String& Family, THtFontStyles Style,
                                    const std::vector<String>& FontFeatures, float Height) {
  String Key;
  Key.reserve(Family.size() + 12);
  AppendFoldedFamily(Key, Family);
  Key += u'|';
  Key += FloatToShortStr(Height, 2);
  Key += u'|';
  // 0xF3 clears bits 2 and 3: style bytes 0x01 and 0x05 both give "1" and so share a font.
  Key += rtl::IntToStr(FontStyleByte(Style) & 0xF3);
  // Features enter in list order, so the same features in another order make another key.
  for (const String& F : FontFeatures) {
    Key += u'|';
    Key += F;
  }
  return Key;
}

THtFont* THtFontCollection::GetFont(const String& Family, THtFontStyles Style,
                                    const std::vector<String>& FontFeatures, float Height) {
  String Key = FontKeyOf(Family, Style, FontFeatures, Height);
  TObject* Obj = nullptr;
  THtFont* F;
  if (TryGetValue(Key, Obj)) {
    F = static_cast<THtFont*>(Obj);
  } else {
    // A family is kept to 31 characters, never ending in half a surrogate pair.
    size_t n = std::min<size_t>(Family.size(), 31);
    // With 40 characters and a high surrogate at index 30, n drops from 31 to 30. The key still
    // holds the full name, so families alike in their first 31 characters stay separate fonts.
    if (n == 31 && n < Family.size() && Family[n - 1] >= 0xD800 && Family[n - 1] <= 0xDBFF) --n;
    const THtFontClass* FC = FCanvasClass ? FCanvasClass->FontClass() : THtFont::ClassRef();
    std::unique_ptr<THtFont> New(
        FC->Create(this, Family.substr(0, n), Height, FontStylesOfByte(FontStyleByte(Style) & 0xF3)));
    // The table finds its key inside the object, so the key must be set before AddObject.
    New->SetFontKey(Key);
    AddObject(New.get());
    F = New.release();
  }
  // This also runs for a font found in the table, so holders of the same pointer see the style
  // change.
  F->SetStyle(Style);
  return F;
}

void THtFontCollection::AddFontFile(const String& Name, const String& FileName) {
  if (!rtl::FileExists(FileName)) return;
  // The stream lives only for this call; an AddFontStream override must copy any bytes it keeps.
  rtl::TBytesStream S(rtl::ReadAllBytes(FileName));
  AddFontStream(Name, S);
}

namespace {

struct TDocumentFonts {
  std::mutex Lock;
  std::map<String, std::shared_ptr<const TBytes>> ByName;  // lower-case names
};

TDocumentFonts& DocumentFonts() {
  static TDocumentFonts* D = new TDocumentFonts();  // used up to exit, never freed
  return *D;
}

}  // namespace

void RegisterDocumentFont(const String& Name, std::shared_ptr<const TBytes> Bytes) {
  if (Name.empty() || !Bytes) return;
  TDocumentFonts& D = DocumentFonts();
  std::lock_guard<std::mutex> G(D.Lock);
  D.ByName[rtl::LowerCase(Name)] = std::move(Bytes);
}

void WithdrawDocumentFont(const String& Name, const TBytes* Bytes) {
  TDocumentFonts& D = DocumentFonts();
  std::lock_guard<std::mutex> G(D.Lock);
  auto It = D.ByName.find(rtl::LowerCase(Name));
  // Only the entry this collection made: another may have taken the name since.
  if (It != D.ByName.end() && It->second.get() == Bytes) D.ByName.erase(It);
}

std::shared_ptr<const TBytes> FindDocumentFont(const String& Name) {
  TDocumentFonts& D = DocumentFonts();
  std::lock_guard<std::mutex> G(D.Lock);
  auto It = D.ByName.find(rtl::LowerCase(Name));
  // The returned pointer shares ownership, so the bytes outlive a later withdrawal or replacement.
  return It == D.ByName.end() ? nullptr : It->second;
}

}  // namespace qv
