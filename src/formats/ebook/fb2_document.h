// A FictionBook 2 e-book (one XML file) as one flowing document: every body of the book (the
// text, then its notes) translated element by element into HTML, pictures from the book's
// Base64 "binary" elements as data URLs (or names that GetImage answers), the book's own style
// sheets after a fixed one. Text extraction reads the file with the SAX reader.
//
// Only the FictionBook elements that have an HTML meaning keep their names; any other element
// becomes a div (a span inside a paragraph), so a book cannot bring script, frames or objects.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "office/converters.h"
#include "office/oo_document.h"

namespace qv {

class TFB2Document : public TOODocument {
  QV_OFFICE_DOCUMENT_CLASS(TFB2Document)
 public:
  void LoadDocument() override;
  // Pictures are the book's own bytes: no image converter is needed.
  void LoadFromFile(const String& FileName) override;
  void LoadFromStream(rtl::TStream& Stream) override;
  String AsText(const THtTextCallback& Callback) override;
  bool CanExtractText() const override { return true; }
  bool FixedLayout() const override { return false; }
  // The decoded bytes of the binary element whose id is Name; empty when there is none.
  TBytes GetImage(const String& Name) override;
  String GetCSS() override { return FCSS; }

  // The code page of the book's bytes, from the encoding its XML declaration names (single or
  // double quotes); 65001 without one.
  static int32_t DeclaredCodePage(const TBytes& Bytes);

  String FCSS;

 private:
  // The book, kept in the main part so that GetImage can serve pictures.
  THtXMLNode* Root() const { return FMainPart.get(); }
  void ConvertNode(THtXMLNode* Node, bool InParagraph, int32_t Depth);
  void ExtractText();
  THtXMLNode* Binary(const String& Id);

  std::unordered_map<String, THtXMLNode*> FBinaries;
  bool FBinariesIndexed = false;
};

class TFB2ConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override { return &TFB2Document::ClassRef; }
};

}  // namespace qv
