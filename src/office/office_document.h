// The base of every converted document and of the parts documents hand out (sheets, slides,
// PDF pages). A document object is created, loaded once from a file, byte array or stream, asked
// for its HTML (an optional style block, then the body) or its text, and freed; the class
// functions FiletoHTML, StreamtoHTML and StreamtoText run that whole life in one call.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/document_converter.h"
#include "css/css_style_set.h"
#include "foundation/fast_string.h"
#include "foundation/object.h"
#include "foundation/object_list.h"
#include "office/office_exceptions.h"
#include "rtl/classref.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

// The bytes of a file its caller has read, with the file's name: a document loaded from this
// stream knows its file (and so its folder) as one loaded from the file itself does.
class TFileBytesStream : public rtl::TPointerStream {
 public:
  TFileBytesStream(const void* Data, int64_t Size, const String& AFileName)
      : rtl::TPointerStream(Data, Size), FileName(AFileName) {}
  const String FileName;
};

class TCDFContainer;
class THtOfficeDocument;

using THtOfficeDocumentClassRef = rtl::TClassRef<THtOfficeDocument>;
using THtOfficeDocumentClass = const THtOfficeDocumentClassRef*;

// Declares a document class's descriptor and the virtual that answers it.
#define QV_OFFICE_DOCUMENT_CLASS(Name)                                            \
 public:                                                                         \
  static const ::qv::THtOfficeDocumentClassRef ClassRef;                         \
  ::qv::THtOfficeDocumentClass ClassType() const override { return &ClassRef; } \
                                                                                 \
 private:
// Defines it: the class's name, its parent's descriptor, a factory.
#define QV_DEFINE_OFFICE_DOCUMENT_CLASS(Name, Parent) \
  const ::qv::THtOfficeDocumentClassRef Name::ClassRef{u## #Name, &Parent::ClassRef, [] { return static_cast<::qv::THtOfficeDocument*>(new Name()); }};

// A picture-store entry: the picture's bytes come first; readers derive their entries from it.
class TOfficeBlip : public TObject {
 public:
  TBytes Data;
};

// One style run of a text: a paragraph run (with its outline level and bullet HTML) or a
// character run (with its colour-index value, 0 for none, and its font index, -1 for none).
// Start is the 1-based position of the run's first character.
struct TOfficeTextRun {
  int32_t Start = 0;
  int32_t Count = 0;
  int32_t IndentLevel = 0;
  String Bullet;
  // Paragraph runs: whether the run's own properties turn its bullet on (1) or off (0), or
  // leave it to the styles it inherits (-1).
  int8_t HasBullet = -1;
  TCSSStyleSet Style;
  uint32_t Color = 0;
  int32_t FontIndex = 0;
};
using TOfficeTextRuns = std::vector<TOfficeTextRun>;

// A text with its paragraph and character style runs, as slides and text boxes hand them out.
struct TOfficeTextRecord {
  String Text;
  TOfficeTextRuns ParagraphRuns;
  TOfficeTextRuns CharacterRuns;
  // The text type the text was listed with; -1 when its list gives none.
  int32_t TextType = -1;
};
using TOfficeText = TOfficeTextRecord;

class TOfficeObject : public TObject {
 public:
  ~TOfficeObject() override = default;

  float FPageWidth = 0;
  float FPageHeight = 0;
  // False: vector graphics are left out and only text is written.
  bool FDrawGraphics = false;

  virtual bool GetDrawGraphics() { return true; }
  virtual void SetDrawGraphics(bool Value) {}
  // The look-ups through which a drawing reaches the document or slide that owns it.
  virtual String FontNamebyIndex(int32_t Index) { return String(); }
  virtual uint32_t ColorbyIndex(int32_t Index) { return 0; }
  virtual TOfficeBlip* BlipbyIndex(int32_t Index) { return nullptr; }
  virtual TOfficeTextRecord TextbyIndex(int32_t Index) { return TOfficeTextRecord(); }
  virtual String EmbeddedObjectHTML(int32_t Id, int32_t Width, int32_t Height) { return String(); }
  virtual void MakeTransparent(TBytes& Data, String& Ext, uint32_t TransparentColor) {}
  virtual String AsHTML() { return String(); }
  virtual String AlternateHTML() { return AsHTML(); }
  // The text of AsHTML as the HTML parser reads it; the callback is for readers that deliver
  // their text piece by piece.
  virtual String AsText(const THtTextCallback& Callback);
  // The document this object belongs to: itself for a document; parts answer their owner.
  // Raises EInvalidCast for an object that is neither.
  virtual THtOfficeDocument* Document();
};

class THtOfficeDocument : public TOfficeObject {
 public:
  static const THtOfficeDocumentClassRef ClassRef;
  virtual THtOfficeDocumentClass ClassType() const { return &ClassRef; }

  THtOfficeDocument();
  ~THtOfficeDocument() override;
  THtOfficeDocument(const THtOfficeDocument&) = delete;
  THtOfficeDocument& operator=(const THtOfficeDocument&) = delete;

  bool FEmbedImages = true;
  bool FEmbedFonts = true;
  bool FFontFaces = true;
  int32_t FMaxElements = 2147483647;
  String FPassword;
  THtPasswordRequestEvent FOnPasswordRequest;
  String FFileName;
  String FShortFileName;
  int32_t FMaxPages = 2147483647;
  std::unique_ptr<TFastString> FHTML;
  rtl::TStream* FStream = nullptr;
  bool FStreamNotOwned = false;
  String FImageURLPrefix;
  // The SVG id counter shared by every shape of the document, so that ids stay unique.
  int32_t FSVGCounter = 0;
  bool FTextOnly = false;
  int64_t FStreamSize = 0;

  // ---- The whole life of a conversion, on a document class ----
  // Each creates one instance of the class, loads the source, takes the result and frees the
  // instance, also when a step raises (the exception then reaches the caller).
  static String FiletoHTML(THtOfficeDocumentClass AClass, const String& FileName,
                           const THtPasswordRequestEvent& OnPassword);
  static String StreamtoHTML(THtOfficeDocumentClass AClass, rtl::TStream& Stream,
                             const THtPasswordRequestEvent& OnPassword);
  // Loads without pictures (no image converter needed) when the class can extract text so.
  static String StreamtoText(THtOfficeDocumentClass AClass, rtl::TStream& Stream,
                             const THtPasswordRequestEvent& OnPassword, const THtTextCallback& Callback);

  bool GetDrawGraphics() override { return FDrawGraphics; }
  void SetDrawGraphics(bool Value) override { FDrawGraphics = Value; }
  // Hands the picture to the registered image converter, when there is one.
  void MakeTransparent(TBytes& Data, String& Ext, uint32_t TransparentColor) override;
  // The body HTML; no style block.
  String AsHTML() override;
  // The base text with graphics, embedded pictures and fonts switched off for the while.
  String AsText(const THtTextCallback& Callback) override;
  THtOfficeDocument* Document() override { return this; }

  // Reads FStream; every reader overrides it.
  virtual void LoadDocument() = 0;
  virtual int32_t PartCount() { return 0; }
  // Raises EHtOfficeException "NAME do not support parts" in the base.
  virtual TOfficeObject* Parts(int32_t Index);
  // True for readers that produce their text without pictures.
  virtual bool CanExtractText() const { return false; }
  virtual bool IsFlagged() const { return false; }
  // False for flowing documents (word processing, text, HTML, e-books).
  virtual bool FixedLayout() const { return true; }
  // Raises rtl::EAssertionFailed when no image converter is registered (unless text only), the
  // stream error when the file cannot be opened.
  virtual void LoadFromFile(const String& FileName);
  virtual void LoadFromBytes(const TBytes& Bytes);
  // The caller keeps the stream, which stays usable after the document is freed.
  virtual void LoadFromStream(rtl::TStream& Stream);
  // The picture whose name is a number of the picture store; empty for anything else.
  virtual TBytes GetImage(const String& Name);
  // "<style>" CSS "</style>" followed by the body, or the body alone when there is no CSS.
  virtual String GetHTML();
  // The document (or its first part) as a PNG through the registered image converter; False
  // when none is registered.
  virtual bool RenderPNG(TBytes& Res, int32_t MaxWidth, int32_t MaxHeight);
  virtual String GetCSS() { return String(); }
  // The style block and the body as UTF-16LE code units, without a byte-order mark.
  virtual void SaveToStream(rtl::TStream& Stream);
  virtual void SaveToFile(const String& FileName);
  virtual TObject* ExtraObject() { return nullptr; }
  virtual bool IsTextBased() const { return false; }

  // True also clears FDrawGraphics and FFontFaces: set before loading.
  void SetTextOnly(bool Value);

 private:
  void CheckImageConverter() const;
  std::unique_ptr<rtl::TStream> FOwnedStream;
};

// The document of a compound file: LoadDocument opens FContainer over the source, and binary
// readers call it first.
class THtOfficeBinaryDocument : public THtOfficeDocument {
  QV_OFFICE_DOCUMENT_CLASS(THtOfficeBinaryDocument)
 public:
  THtOfficeBinaryDocument();
  ~THtOfficeBinaryDocument() override;
  void LoadDocument() override;

  std::unique_ptr<TCDFContainer> FContainer;
  // An object a descendant keeps for the life of the document.
  std::unique_ptr<TObject> FExtra;
};

enum THtHeaderFooterPageType : uint8_t { hfpNone, hfpDefault, hfpFirst, hfpEven, hfpOdd };

// A page header or footer of a word-processing document.
class THtPageHeaderFooter : public TObject {
 public:
  explicit THtPageHeaderFooter(THtOfficeDocument* Document) : FDocument(Document) {}
  virtual String AsHTML() { return String(); }

  THtOfficeDocument* FDocument;
  bool FIsHeader = false;
  THtHeaderFooterPageType FPageType = hfpNone;
  String FHTML;
};

// An owning list of headers or footers.
class THtHeaderFooterList : public THtObjectList {
 public:
  THtHeaderFooterList() : THtObjectList(true) {}
};

}  // namespace qv
