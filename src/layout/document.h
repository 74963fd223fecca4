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

namespace qv {

class TDocSelection;
class THitTestIndex;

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

  // ---- Selection, queries under a point, text search and generated HTML (selection.cpp,
  // document_queries.cpp) ----
  std::unique_ptr<TDocSelection> Selection;  // created with the document
  bool EnableSelection = true;
  // Set only while the selected HTML is written: elements then write only what is selected.
  bool SelectedMarkup = false;
  // The view's scale and scroll offset between view port and document coordinates.
  float SceneScale = 1;
  float FDocOffsetX = 0, FDocOffsetY = 0;
  rtl::TPointF ViewporttoDocument(rtl::TPointF P) const;
  rtl::TPointF DocumenttoViewport(rtl::TPointF P) const;
  TElement* GetElementbyId(const String& AID);
  void GetElementsbyID(const String& ID, THtNodeList& List);
  void GetElementsbyAttr(const String& AttrName, const String& AttrValue, THtNodeList& List);
  TElement* ElementbyAbsoluteTagIndex(int32_t AIndex);
  TElement* GetElementbyAbsolutePosition(int32_t Value, bool SelectRight);
  THtLineBlock* GetLineBlockbyAbsoluteCharPosition(int32_t& CharPos);
  TElement* GetElementAt(int32_t X, int32_t Y, const String& ATag, const String& AStyleClass);
  void GetLineBlockAt(float X, float Y, const String& ATag, const String& AStyleClass, THtLineBlock*& Res);
  void GetNearestElement(int32_t X, int32_t Y, TElement*& E, int32_t& CharPos);
  // The elements under a view port point, topmost first, each after its descendants.
  TRef<IHtNodeList> ElementsFromPoint(float X, float Y);
  TElement* FindText(const String& AText, int32_t& TextPos, TElement* StartElement, bool Down, bool CaseSensitive);
  bool GetFirstWord(THtWord& W) override;
  bool GetNextWord(THtWord& W, bool LettersOnly);
  bool ReplaceWord(THtWord& W, const String& NewText);
  String GetSelectedText();
  String GetSelectedHTML();
  String SelectedText() { return GetSelectedText(); }
  String CreateSearchResult(const String& S, bool AllWords);
  String CreateTableofContents();
  String FormattedHTML(int32_t Spaces);
  static String SupportedCSSProperties();
  void ConvertAttributesToStyle();
  TElement* AddStyleElement(const String& StyleContent);
  TElement* AddScriptElement(const String& ScriptContent);
  // Counts the layouts (CalcSize); the hit-test index of the current layout is built on first
  // use and answers null while a layout is due.
  int64_t LayoutGeneration = 0;
  THitTestIndex* CurrentHitIndex();
  std::unique_ptr<THitTestIndex> FHitIndex;
  int64_t FHitIndexGeneration = -1;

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
