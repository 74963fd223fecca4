// Plain text as a document: the text decoded as documents are read (byte-order mark, else
// UTF-8, else Windows-1252) on a page of its own, its lines kept and wrapped at the page's width.
#pragma once

#include "canvas/document_converter.h"

namespace qv {

class TTextConverterInt : public IHtDocumentConverter {
 public:
  String FiletoHTML(const String& AFileName, const THtPasswordRequestEvent& APassword) override;
  String StreamtoHTML(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword) override;
  String StreamtoText(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword,
                      const THtTextCallback& AOnText) override;
  // No document class drives this converter.
  THtDocumentClass DocumentClass() override { return nullptr; }
};

// The page of a text: escaped into a pre-wrapped block.
String TextPageHTML(const String& Text);

}  // namespace qv
