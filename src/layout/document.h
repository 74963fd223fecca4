// THtDocument: the HTML document object and the root element of its tree. It parses HTML into
// elements of the registered classes, normalises the tree (one html root, one body), collects
// the document's style sheets, and runs the lazy style and layout passes: CalcStyle when the
// style changed, CalcSize for a view port. The document is the front door of the layout
// engine: tools and hosts go through it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "css/css_style_sheet.h"
#include "layout/element.h"
#include "layout/layout_font.h"
#include "rtl/stream.h"

namespace qv {

class THtSharedImages;
class THostedControl;
class THtMetaCanvas;
class THtMetaTextRec;
class THtImage;

class THtDocument : public TElement {
  QV_NODE_CLASS(THtDocument)

  THtDocument();
  ~THtDocument() override;

  // ---- Flags of the lazy cycle ----
  bool Changed = true;      // restyle before the next layout
  bool NeedReindex = false; // renumber before the next restyle
  bool NeedRecalc = true;   // relayout before the next paint
  bool NeedRepaint = true;
  bool Painting = false;
  bool Calculating = false;
  bool FQuirksMode = false;

  // ---- Geometry of the view ----
  float DPI = 96;
  rtl::TRectF ViewRect;  // the view port in CSS px
  int32_t ClientWidth = 0, ClientHeight = 0;
  int32_t DocumentWidth = 0, DocumentHeight = 0;
  float PageWidthPixels = 0, PageHeightPixels = 0;

  // ---- Content ----
  TCSSStyleSheet Styles;  // the document's sheets (style elements, linked and imported sheets)
  // The canvas class that measures text and makes fonts, and the fonts it made.
  const THtCanvasClass* CanvasClass = nullptr;
  std::unique_ptr<THtFontCollection> FontCollection;
  String Title;
  String CurrentFile;
  TElement* BodyElement = nullptr;  // not owned
  int64_t IndexCounter = 0;
  // A host's resolver for linked sheets; without one, links and imports load nothing.
  std::function<bool(const String& URL, String& Text)> OnGetUrl;
  // Fired by CalcSize when the laid-out content's width or height changed (not while painting).
  std::function<void(THtDocument* Sender)> OnSizeChanged;

  // ---- Parsing ----
  void Parse(const String& HTML) override;
  // Reads a file as text (byte-order mark, then UTF-8, then Windows-1252) and parses it; the
  // file's folder becomes the base of relative resources.
  void LoadfromFile(const String& FileName);
  void NormalizeDocumentTree();
  // Collects the sheets of style and link elements into Styles.
  void ParseStyles();
  // The text of URL through OnGetUrl; False when nothing answers.
  bool GetURL(const String& URL, String& Text);

  // ---- Style and layout ----
  bool QuirksMode() override { return FQuirksMode; }
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  const float* ViewportWidthBase() override { return &ViewWidth; }
  const float* ViewportHeightBase() override { return &ViewHeight; }
  float GetRealLeft() override { return 0; }
  float GetRealTop() override { return 0; }
  // Restyles the tree with Styles; False while painting.
  bool CalcStyle(TCSSStyleSheet* AStyles) override;
  void RecalcStyles();
  void RecalcIndexes();
  int64_t GenIndex() { return IndexCounter++ * 10000; }
  // Lays the document out for a view port in device pixels.
  void CalcSize(const rtl::TRect& AViewPort);
  void CalcSize(int32_t AWidth, int32_t AHeight) { CalcSize(rtl::TRect(0, 0, AWidth, AHeight)); }
  void Recalc() { CalcSize(ViewPort); }
  void Refresh();

  rtl::TRect ViewPort;

  // ---- Pictures, linked resources and saving (document_images.cpp, document_saving.cpp) ----
  using TGetImageEvent = std::function<TBytes(THtDocument* Sender, const String& Url, TElement* Element)>;
  using TGetImageObject = std::function<THtImage*(THtDocument* Sender, const String& Url, TElement* Element)>;
  using TAfterImageLoadedEvent = std::function<void(THtImage* Image)>;
  // The host's sources of pictures: bytes, or a picture object the document takes over. With
  // BackgroundImageLoading OnGetImage runs on the loader thread and must be safe there.
  TGetImageEvent OnGetImage;
  TGetImageObject OnGetImageObject;
  // Fired on the GUI thread when a background load was taken in (TakeLoadedImages).
  TAfterImageLoadedEvent AfterImageLoaded, OnImageLoadedFailed;
  bool BackgroundImageLoading = false;
  bool LazyImageLoading = false;
  bool ShowImages = true;
  bool Paged = false;
  bool EditorMode = false;
  // The folder or package root that local references resolve inside (LoadfromFile sets the
  // file's folder); empty: local references load nothing. PackageBase: the host's handlers
  // look names up in a package, and references are names inside it.
  String ResourceBase;
  bool PackageBase = false;
  // 0 for a top document; nested documents (frames, markup pictures) count their depth.
  int32_t NestingLevel = 0;
  // The document's pictures by URL (owning); see document_images.cpp.
  std::unique_ptr<THtSharedImages> SharedImages;
  // The picture for Url (null when nothing gives one; that answer is cached too).
  THtImage* GetImage(const String& Url, TElement* Element, bool SetURLOnly = false);
  bool AllImagesLoaded();
  void ClearSharedImages();
  void ResetImageCache();
  // Takes in the background loads that finished (decoding them here, on the GUI thread);
  // True when any arrived. Painting and the host's timer call it.
  bool TakeLoadedImages();
  static TBytes ImageFiletoBytes(const String& FileName);
  // Host-supplied controls for "control" elements (replaced_elements.h).
  std::function<THostedControl*(THtDocument* Sender, TElement* Element)> OnCreateControl;
  std::function<void(TElement* Element, THostedControl* Control)> AfterControlCreated;
  // Saving as HTML.
  enum THtmlEncoding : uint8_t { heDefault, heUTF8, heUTF16, heANSI };
  THtmlEncoding Encoding = heDefault;
  int32_t Codepage = 0;
  void SavetoFile(const String& FileName, THtmlEncoding AEncoding);
  void SaveToFileUTF8(const String& FileName);
  void SavetoFileUnicode(const String& FileName);
  void SaveToFileANSI(const String& FileName, uint32_t ACodePage);
  void SaveToFileANSIEncoded(const String& FileName);
  void SavetoStream(rtl::TStream& AStream, THtmlEncoding AEncoding);
  void SaveToStreamANSIEncoded(rtl::TStream& AStream);
  void SavetoLocalFile(const String& FileName, THtmlEncoding AEncoding);
  void EmbedAllImages();
  // The first text record of recorded page Page of Canvas (the recording canvas the document
  // was paged on) whose rectangle, under the matrices recorded before it, holds (X, Y).
  THtMetaTextRec* GetMetaTextRecAt(THtMetaCanvas* Canvas, int32_t Page, float X, float Y);
  // The style pass is running (generated content is refreshed only then).
  bool InStylePass = false;
  // The page being laid out or painted, 0 for the first (counter(page) shows it plus one).
  int32_t Page = 0;

 private:
  float ViewWidth = 0, ViewHeight = 0;
  int32_t FImports = 0;
  void AddSheet(const String& CSS, int32_t Level, int64_t Weight = TCSSStyleSheet::SpecificityWeight);
  std::set<String> FSeenImports;  // each address is imported once
};

// A resource name made safe as a file name inside a folder: path separators, wildcards,
// "..", ":" and control characters become "_", and the answer is never "", "." or "..".
String SafeFileName(const String& S);

}  // namespace qv
