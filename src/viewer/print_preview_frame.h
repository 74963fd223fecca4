// THtPreviewFrameFMX, the print preview the main form lays over its page view for a converted
// document: the document's HTML laid out again in a print document of its own, paged onto a
// recording canvas, each page shown as a picture in the preview panel (and as a thumbnail in a
// side panel), centimetre rulers along the top and the left, and a toolbar that prints, saves
// as HTML, PDF or CSV, opens the HTML in the browser, copies it, changes page setup and zoom,
// and moves between pages (print_preview_navigation.cpp).
//
// The pages' pictures share the recorded pages (no bitmap a page): a page is painted only when
// the panel paints it. Headless the frame keeps its state, so tests drive its handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "css/css_values.h"
#include "elements/windows/panel.h"
#include "fmx/windows/dialogs.h"
#include "fmx/windows/menus.h"
#include "fmx/windows/paint_box.h"
#include "fmx/windows/printer.h"
#include "fmx/windows/standard_controls.h"
#include "fmx/edit_controls.h"
#include "rtl/strings.h"

namespace qv {

class THtCanvas;
class THtImage;
class TDocumentPager;

// The icons of the toolbar, in their order, with the desktop icon theme's name for each.
struct TPreviewIcon {
  const char16_t* Name;
  const char16_t* ThemeName;
};
inline constexpr TPreviewIcon PreviewIcons[13] = {
    {u"ppLeft", u"go-previous"},     {u"ppRight", u"go-next"},         {u"ppMail", u"mail-send"},
    {u"ppStar", u"web-browser"},     {u"ppCancel", u"process-stop"},   {u"ppShop", u"emblem-shared"},
    {u"ppPrinter", u"document-print"}, {u"ppSearch", u"edit-find"},    {u"ppSave", u"document-save"},
    {u"ppUtil", u"document-page-setup"}, {u"ppPause", u"view-dual"},  {u"ppFull", u"zoom-fit-best"},
    {u"copy", u"edit-copy"}};

// The styles of the preview and thumbnail panels.
extern const char16_t* const PreviewPanelStyle;
extern const char16_t* const ThumbPanelStyle;

// The security policy the HTML opened in the browser carries: no script of the document runs.
inline constexpr const char16_t* BrowserPolicyMeta =
    u"<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'\">";

// Name with Ext (".htm") added when its last path part has no extension.
String WithDefaultExtension(const String& Name, const String& Ext);
// The named page size whose millimetres are Short x Long, or empty.
String NamedPageSizeFor(int32_t Short, int32_t Long);
// The page number a page button goes to from the text of the page field: the number plus Step
// (-1 or 1), at least 1 and at most Count (0 without pages). A text that is not a whole number
// raises EConvertError; a number too large for an integer counts as the largest.
int32_t PageAfterStep(const String& PageText, int32_t Step, int32_t Count);

// The preview's document panel: it reports every move of its view (the rulers follow it).
class TPreviewPanel : public THtPanel {
 public:
  std::function<void()> OnViewportChange;

 protected:
  void ViewportPositionChange(const rtl::TPointF& OldPos, const rtl::TPointF& NewPos) override {
    THtPanel::ViewportPositionChange(OldPos, NewPos);
    if (OnViewportChange) OnViewportChange();
  }
};

class THtPreviewFrameFMX : public fmx::TAlignContainer {
 public:
  THtPreviewFrameFMX();
  ~THtPreviewFrameFMX() override;

  // ---- Components ----
  fmx::TPanel pnlMain, Panel1, ToolBar1;
  fmx::TSpeedButton PrintBtn, SaveAsBtn, BrowserBtn, CopyBtn, PageSetupBtn, ScaletoFitBtn, SplitViewBtn,
      PrevPageBtn;
  fmx::TEdit PageEdit;
  fmx::TLabel PAgeCountLabel;
  fmx::TSpeedButton NextPageBtn, ZoomBoxBtn, ViewModeBtn, EmailBtn, FindBtn;
  fmx::TTabControl TabControl1;
  fmx::TTabItem TabItem1;
  THtPanel ThumbPanel;
  // Dragged, it sizes the thumbnails' side panel (at least 20 pixels wide).
  fmx::TPaintBox Splitter1;
  fmx::TPanel Panel2;
  fmx::TPaintBox VRuler, HRuler;
  TPreviewPanel PreviewPanel;
  // The dialogs; a test may put its own in their place.
  std::unique_ptr<fmx::TPageSetupDialog> PageSetupDialog1;
  std::unique_ptr<fmx::TPrintDialog> PrintDialog1;
  std::unique_ptr<fmx::TSaveDialog> SaveDialog;
  fmx::TPopupMenu SaveAsMenu, ZoomMenu, ModeMenu;
  fmx::TMenuItem *SaveAsHTML = nullptr, *SaveAsPDF = nullptr, *SaveAsCSV = nullptr;
  fmx::TMenuItem *ZoomItem = nullptr, *MenuItem2 = nullptr, *MenuItem3 = nullptr, *Z100 = nullptr,
                 *MenuItem5 = nullptr, *MenuItem6 = nullptr, *MenuItem7 = nullptr, *MenuItem8 = nullptr,
                 *MenuItem9 = nullptr, *MenuItem10 = nullptr, *MenuItem11 = nullptr;
  fmx::TMenuItem *PagesMode = nullptr, *ColumnsMode = nullptr, *ContinuousModeItem = nullptr;

  // ---- Fields ----
  String Report;
  String AdditionalStyle;
  int32_t Zoom = 100;
  TCSSOrientation Orientation = coDefault;
  String PageSize;
  int32_t HPages = 1, VPages = 1;
  int32_t DPI = 96;
  // The print document and the recording canvas its pages are on; replaced by every Prepare.
  std::unique_ptr<THtDocument> PrintDoc;
  THtCanvas* Surface() const { return FSurface.get(); }
  int32_t PageCount() const;
  // The first page's size in CSS px (0 without pages).
  float PageWidthPx() const;
  float PageHeightPx() const;
  // The printer the print button prints on (null: the process's).
  fmx::TPrinter* PrintPrinter = nullptr;

  // The pages Prepare makes before it shows them (0: every page); the rest follows with PageOn.
  // A document whose pages show the page count is paged whole at once (the count is known at
  // the end only).
  int32_t FirstPagesLimit = 0;

  // ---- Operations ----
  void Prepare(const String& AReport, THtDocument* ASourceDoc, const String& AAdditionalStyle);
  // Prepare stopped at FirstPagesLimit pages: more follow. Until the last one is made the
  // controls that need every page (printing, saving, the page field) stay disabled.
  bool PagingOpen() const { return FPagingOpen; }
  // Makes up to MaxPages more pages (0: all); after the last one the panels show every page,
  // the view staying where it is.
  void PageOn(int32_t MaxPages = 0);
  // One step of making the rest in the background: up to PreviewStepPages more pages; the page
  // count grows, and the panels show every page made so far (the view staying where it is) once
  // their number grew by half since the panels last took them. True while more follow.
  bool PageOnStep();
  void BuildPages();
  void UpdatePagesettings();
  THtImage* PreviewPanelGetImageObject(THtDocument* Sender, const String& Url, TElement* Element);
  void EnableControls(const std::vector<fmx::TControl*>& Controls, const std::vector<fmx::TMenuItem*>& Items,
                      bool Enabled);
  bool ControlsEnabled() const { return FControlsEnabled; }

  // ---- Handlers ----
  void PrintBtnClick();
  void SaveAsBtnClick();
  void ZoomBoxBtnClick();
  void ViewModeBtnClick();
  void SplitViewBtnClick();
  void PageSetupBtnClick();
  void ZoomItemClick(fmx::TMenuItem* Item);
  void PagesModeClick(fmx::TMenuItem* Item);
  void SaveAsHTMLClick(fmx::TMenuItem* Item);
  void SaveAsCSVClick();
  // Returns the file it opened in the browser.
  String BrowserBtnClick();
  void CopyBtnClick();
  // Navigation and rulers (print_preview_navigation.cpp).
  void PrevPageBtnClick(fmx::TControl* Sender);
  void NextPageBtnClick(fmx::TControl* Sender) { PrevPageBtnClick(Sender); }
  void ThumbPanelElementClick(TElement* Sender);
  void VRulerPaint(fmx::TCanvas& Canvas, const rtl::TRectF& ARect);
  void HRulerPaint(fmx::TCanvas& Canvas, const rtl::TRectF& ARect);
  // Opens a file with the desktop (xdg-open); a test may put its own in its place.
  std::function<void(const String& File)> OpenInBrowser;

 private:
  void Guarded(const std::function<void()>& Fn);
  void ScrollPreviewTo(const String& Id);
  struct TSourceCallbacks {
    bool FromPanel = true;  // no source document: links resolve through the preview panel
    decltype(THtDocument::OnGetUrl) OnGetUrl;
    decltype(THtDocument::OnGetImage) OnGetImage;
    String CurrentFile, ResourceBase;
    bool PackageBase = false;
  };
  TSourceCallbacks FSource;
  std::unique_ptr<THtCanvas> FSurface;
  std::unique_ptr<TDocumentPager> FPager;
  String FZoomStyle, FThumbStyle;
  float FSplitStart = -1;  // where a drag of the splitter began
  bool FControlsEnabled = true;
  bool FPagingOpen = false;
  int32_t FShownPages = 0;  // the pages the panels show
  // The controls Prepare disables while the pages are made.
  std::vector<fmx::TControl*> PagingControls();
  void EndOpenPaging();
  // The panels show the pages made so far; their views stay where they are.
  void BuildPagesInPlace();
};

// The pages one step of PageOnStep makes.
inline constexpr int32_t PreviewStepPages = 16;

// Makes the frame on Parent (filling it), pages the source document's HTML (or AReport when
// given: the document the source shows as pictures of its pages) with AdditionalStyle, links and
// pictures resolving as in the source, and answers the frame; the caller owns it. With
// FirstPages the frame shows that many pages first (FirstPagesLimit).
std::unique_ptr<THtPreviewFrameFMX> CreatePreviewFrame(fmx::TAlignContainer* Parent, THtDocument* ASourceDoc,
                                                       const String& AAdditionalStyle,
                                                       const String* AReport = nullptr, int32_t FirstPages = 0);

}  // namespace qv
