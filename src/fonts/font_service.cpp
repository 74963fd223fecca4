/*
 * Offers the font conversions through the canvas layer's service interface and registers one
 * instance of it. Web font data that does not begin with the bytes wOFF is loaded as a plain font
 * and saved again.
 */
#include "fonts/font_service.h"

#include <mutex>

#include "fonts/font_rebuilder.h"
#include "fonts/opentype_tables.h"

namespace qv {

TBytes THtFontService::CompleteFont(const TBytes& Data, THtBaseFont* Font) {
  // Without a document font there is nothing to complete from, so the result is empty.
  if (!Font) return TBytes();
  return qv::CompleteFont(Data, *Font);
}

TBytes THtFontService::DecodeWebFont(const TBytes& Data, const String& FamilyName) {
  const bool woff = Data.size() >= 4 && Data[0] == 'w' && Data[1] == 'O' && Data[2] == 'F' && Data[3] == 'F';
  if (woff) return qv::DecodeWebFont(Data, FamilyName);
  // A plain font file: loaded as it is (a collection gives its first font) and renamed.
  TOTFFont font;
  font.SkipLayoutTables = true;
  font.LoadFromBytes(Data);
  if (!FamilyName.empty() && font.Name) RenameFamily(*font.Name, FamilyName);
  TBytesStream out;
  font.SaveToStream(out);
  return out.Bytes();
}

void StartFontService() {
  static std::once_flag once;
  std::call_once(once, [] { THtCanvas::RegisterFontService(IHtFontServiceRef(new THtFontService())); });
}

}  // namespace qv
