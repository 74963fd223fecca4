// The font service the canvas layer offers the layout engine: embedded fonts completed as WOFF
// and web fonts of a document decoded into font files under a family name of the document's
// choosing. StartFontService registers it once; programs call it at start-up.
#pragma once

#include "canvas/canvas.h"

namespace qv {

class THtFontService : public IHtFontService {
 public:
  TBytes CompleteFont(const TBytes& Data, THtBaseFont* Font) override;
  // WOFF 1.0 data, or a plain sfnt font file, renamed to FamilyName when it is not empty; the
  // fonts' loading errors (EHtFontException) pass to the caller.
  TBytes DecodeWebFont(const TBytes& Data, const String& FamilyName) override;
};

// Creates the service and registers it with the canvas layer (once; later calls do nothing).
void StartFontService();

}  // namespace qv
