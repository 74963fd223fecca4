// THtDocument: the HTML document object and the root element of its tree. It parses HTML into
// elements of the registered classes, normalises the tree (one html root, one body), collects
// the document's style sheets, and runs the lazy style and layout passes: CalcStyle when the
// style changed, CalcSize for a view port. The document is the front door of the layout
// engine: tools and hosts go through it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "css/css_style_sheet.h"
#include "layout/animations.h"
#include "layout/element.h"
#include "layout/layout_font.h"

namespace fmx {
class TControl;
}

namespace qv {

class TBaseAnimationThread;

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
  // The host control that shows the document (a panel in a window), or null headless; not owned.
  // Scroll bars of scrolling boxes and native controls of hosted elements go on it, and pointer
  // input sets its cursor.
  fmx::TControl* Control = nullptr;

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

  // ---- Animations (document_animation.cpp) ----
  // The running animations, created with the first one; guarded by AnimationLock.
  std::unique_ptr<std::vector<std::unique_ptr<TAbstractAnimation>>> Animations;
  std::recursive_mutex AnimationLock;
  bool SubscribedtoAnimation = false;
  bool EnableAnimations = true;
  // An invisible document keeps its animations frozen.
  bool Visible = true;
  // Fired on the GUI thread when an animation has ended, before it is freed.
  std::function<void(THtDocument* Sender, TAbstractAnimation* Animation)> OnAnimationEnd;
  // The clock the document subscribes to; null for the process's (GetAnimationThread).
  TBaseAnimationThread* AnimationThread = nullptr;
  // Steps every animation by Step ms; ended ones are announced and freed.
  void Animate(int32_t Step);
  void SubscribetoAnimation();
  // Takes A over and subscribes the document.
  void AddAnimation(TAbstractAnimation* A);
  void RemoveAnimation(TAbstractAnimation* A);
  void DeleteElementAnimations(TElement* E, TAbstractAnimation* AExcept);
  void DeleteAllAnimations();
  // An element of the tree is being freed: its animations go.
  void ElementDestroyed(TElement* E);
  size_t AnimationCount();

  // ---- Paged mode and hosted controls (overflow_scroll.cpp) ----
  // The document is laid out in pages: flex boxes lay out as blocks, scroll bars hide.
  bool Paged = false;
  // Shows, hides and places the scroll bars of every scrolling box on the host control.
  void UpdateScrollBarPositions();

 private:
  TBaseAnimationThread* FAnimationClock = nullptr;  // the clock the document registered with
  std::vector<std::unique_ptr<TAbstractAnimation>>* FEnding = nullptr;  // ended, being announced
  void StopAnimations();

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
