// A PDF file as an office document: the file structure with its security handler, the catalog,
// the pages of the page tree with their sizes, rotation and page matrix, the Info title and the
// outline as the table of contents. The document writes its style sheet and one page block per
// page; the converter TPDFConverterInt is registered for "*.pdf".
//
// Every walk over the file is bounded: the page tree, the parent chains, the outline and the
// name tree keep a set of the nodes visited and stop MaxTreeDepth levels down.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "canvas/matrix.h"
#include "css/css_style_indexer.h"
#include "formats/pdf/pdf_encryption.h"
#include "formats/pdf/pdf_file_structure.h"
#include "office/converters.h"
#include "office/office_document.h"

namespace qv {

class TPDFDocument;
class TPDFFontStore;
class TPDFImageCache;
class TPDFWebFonts;

// The file structure of a document being read: strings and streams are decrypted through the
// document's security handler once a password opened it. Objects taken from an object stream
// were decrypted with their stream and are not decrypted again on their own.
class TPDFDocumentStructure : public TPDFFileStructure {
 public:
  using TPDFFileStructure::TPDFFileStructure;
  bool DrawGraphics() const override { return FDrawGraphics; }
  bool Encrypted() const override { return Encryption && Encryption->Authenticated(); }
  void DecryptString(TBytes& Bytes, int32_t ObjectNumber, int32_t Generation) override;
  void DecryptStream(TBytes& Bytes, int32_t ObjectNumber, int32_t Generation) override;
  // A metadata stream of a file whose metadata is not encrypted is decoded as it stands.
  void DecodeStream(TPDFStreamObject& Stream) override;

  std::unique_ptr<TPDFEncryption> Encryption;
  bool FDrawGraphics = true;

 private:
  // The generation the object was stored with, or nothing to decrypt (-1) for an object that
  // stands in an object stream or has no number.
  int32_t StoredGeneration(int32_t ObjectNumber, int32_t Generation) const;
  bool FPlainStream = false;
};

// A table-of-contents entry: the escaped title, the level from 1, the target block's id.
struct TPDFTOCRec {
  String Title;
  String Text;  // the title as it reads
  int32_t Page = -1;
  int32_t Level = 0;
  String Target;
};

class TPDFPage : public TOfficeObject {
 public:
  TPDFPage(TPDFDocument* ADocument, TPDFDictionary* APageDict);

  // The page block: a doc-section marker and the page div of the page's size holding the
  // page's drawing as one svg element.
  String AsHTML() override;
  void WriteHTML(TFastString& Out);
  // The page's svg element: the content streams run into a page output (pdf_page_render.cpp).
  void RenderSVG(TFastString& Out);
  // ContentData: the decoded content stream, or the streams of a Contents array joined by blanks.
  void LoadContents();
  // Releases ContentData.
  void UnloadContents();
  // The page's Resources, or those of its nearest ancestor that has them.
  TPDFDictionary* GetResources();
  // The page's plain text, through the text-only loop of the interpreter; it ends with a line
  // break so that the next page's text does not run into it.
  String AsText(const THtTextCallback& Callback) override;
  THtOfficeDocument* Document() override;

  // Size in page pixels after rotation.
  float Width = 793.7f;
  float Height = 1122.5f;
  TPDFDocument* FDocument;
  TPDFArray* MediaBox = nullptr;
  TPDFDictionary* PageDict;
  TPDFObject* Contents = nullptr;
  int32_t PageIndex = 0;
  TBytes ContentData;
  // The rotation in degrees: 0, 90, 180 or 270.
  int32_t Rotate = 0;
  THtMatrixData PageMatrix;
  // The visible area in points before rotation: the crop box clipped to the media box.
  double BoxWidth = 595.275, BoxHeight = 841.875;
};

// The hook that may render a form field instead of the page output: the document, the widget
// annotation, its rectangle in page pixels, the page matrix and the markup to place; true when it
// produced the markup.
using TPDFFormFieldEvent = bool (*)(TPDFDocument* Sender, TPDFDictionary* Field, const TRectF& R,
                                    const THtMatrixData& M, String& ResHTML);

class TPDFDocument : public THtOfficeDocument {
  QV_OFFICE_DOCUMENT_CLASS(TPDFDocument)
 public:
  TPDFDocument();
  ~TPDFDocument() override;

  void LoadDocument() override;
  int32_t PartCount() override { return int32_t(Pages.size()); }
  TOfficeObject* Parts(int32_t Index) override;
  bool CanExtractText() const override { return true; }
  String AsHTML() override;
  String AsText(const THtTextCallback& Callback) override;
  TBytes GetImage(const String& Name) override;
  String GetHTML() override;
  String GetCSS() override { return CSSText; }
  void BuildCSS();

  // A text string of the file as text: UTF-16 big-endian after FE FF, else PDFDocEncoding;
  // NUL characters become blanks.
  String DecodeTextString(TPDFObject* Obj);
  // A string's bytes, decrypted (also a hexadecimal string's); empty for other objects.
  TBytes PlainBytes(TPDFObject* Obj);
  // The zero-based index of the page a destination names, or -1.
  int32_t DestinationPage(TPDFObject* Dest);
  // The index of the page whose dictionary this is, or -1.
  int32_t PageIndexOf(const TPDFObject* Dict) const;
  // The page an outline item or annotation leads to: its Dest (an array, or a name or string
  // looked up in the catalog's destinations), else the D of its action; -1 for none.
  int32_t TargetOf(TPDFDictionary* Item);
  // The value of a page attribute that pages inherit from their ancestors.
  static TPDFObject* InheritedValue(TPDFDictionary* Dict, StringView Key);

  bool Encrypted() const { return Structure && Structure->Encryption; }
  TPDFEncryption* Encryption() const { return Structure ? Structure->Encryption.get() : nullptr; }

  std::unique_ptr<TPDFDocumentStructure> Structure;
  std::vector<std::unique_ptr<TPDFPage>> Pages;
  TStyleIndexer StyleIndexer;
  TPDFDictionary* InfoDict = nullptr;
  TPDFObject* NamedDests = nullptr;   // the catalog's "Dests" dictionary
  TPDFDictionary* NameTree = nullptr;  // the "Dests" of the catalog's "Names"
  TPDFDictionary* Catalog = nullptr;
  TPDFDictionary* PagesRoot = nullptr;
  TPDFDictionary* StructTreeRoot = nullptr;
  String CSSText;
  THtMatrixData CurrentPageMatrix;
  String FTitle;
  std::vector<TPDFTOCRec> FTOC;
  int32_t FLastCSSPage = -1;
  // Numbers of the clip paths of all pages, and the identifiers NextId hands out.
  int32_t FObjectCounter = 1;
  int32_t FNextId = 1;
  // The decoded bytes the document's streams may produce.
  int64_t FOutputBudget = PDFDocumentOutputLimit;
  // The fonts of the pages, their programs and CMaps (pdf_fonts.h: DocumentFonts).
  std::unique_ptr<TPDFFontStore> FontStore;
  // The @font-face rules of the fonts with programs, made once per font (pdf_webfonts.h).
  std::unique_ptr<TPDFWebFonts> WebFonts;
  // The pictures of the pages, decoded and prepared once (pdf_image.h).
  std::unique_ptr<TPDFImageCache> Images;
  // Form fields: an application's own rendering (unset here), and text fields as input elements
  // instead of read-only paragraphs (off).
  TPDFFormFieldEvent OnFormField = nullptr;
  bool EditableFormFields = false;

  static constexpr int32_t MaxTreeDepth = 64;

 private:
  void Unlock();
  void WalkPageTree();
  void WalkOutline(TPDFDictionary* Outlines);
  TPDFObject* LookupNameTree(const TBytes& Key);

  std::unordered_map<const TPDFObject*, int32_t> FPageIndexes;
};

// Bytes in PDFDocEncoding as text (a byte without a character as itself).
String PDFDocEncodingText(const TBytes& Bytes);

// The lines of "qvtool pdf --info" in UTF-8: "pages=N", "encrypted=none|RC4-40|...", one
// "page I: width=W height=H rotate=R" per page (the visible box in points before rotation) and
// one "outline LEVEL TITLE -> page I" per outline entry (I from 1, 0 for no page).
std::string PDFInfoText(TPDFDocument& Document);

class TPDFConverterInt : public IHtDocumentConverter {
 public:
  String FiletoHTML(const String& AFileName, const THtPasswordRequestEvent& APassword) override;
  String StreamtoHTML(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword) override;
  String StreamtoText(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword,
                      const THtTextCallback& AOnText) override;
  THtDocumentClass DocumentClass() override;
};

}  // namespace qv
