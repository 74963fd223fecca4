/*
 * Pages an HTML report onto a recording surface and shows the pages as pictures in two HTML
 * panels, a large preview and a strip of thumbnails, with a toolbar to zoom, print, copy and
 * export. Prepare parses the report, runs the pager and replaces pager, surface and document
 * together; BuildPages then writes a generated page list into each panel, whose picture requests
 * come back to PreviewPanelGetImageObject. When a page limit stops Prepare early, paging stays
 * open and the paging controls stay disabled until PageOn or PageOnStep reaches the last page. A
 * new zoom only rebuilds the page lists, while a new page setup pages the whole report again.
 */
#include "viewer/print_preview_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "canvas/canvas.h"
#include "canvas/meta_canvas_fmx.h"
#include "canvas/meta_records.h"
#include "canvas/windows/clipboard.h"
#include "canvas/windows/meta_canvas_print.h"
#include "elements/table_model.h"
#include "fmx/windows/forms.h"
#include "foundation/text_files.h"
#include "layout/document.h"
#include "layout/document_pager.h"
#include "layout/paging.h"
#include "rtl/exceptions.h"
#include "rtl/files.h"
#include "rtl/stream.h"
#include "viewer/tools.h"

namespace qv {

const char16_t* const PreviewPanelStyle =
    u"html, body {  background: #888 }\n"
    u".page, .pagex {\n"
    u"  border: solid #777 1px;\n"
    u"  border-color: #777;\n"
    u"  box-shadow: 3 3 4 #555;\n"
    u"  display: inline-block;\n"
    u"  background: white;\n"
    u"  transition: box-shadow 0.2s;\n"
    u"  transition: border-color 0.2s;\n"
    u"  position: relative;\n"
    u"}\n"
    u" .page:hover, .pagex:hover {box-shadow: 7 7 7 #555; border-color: white;}\n"
    u" .pagenum {text-align: center; position: absolute; right: 2%; top: 1.5%; color: gray;\n"
    u"   border: solid #aaa 1px; border-radius: 5px; font-size: 26px; padding: 5 10; opacity: 0.5; "
    u"background-color: #eee; transition: opacity 0.2s }\n"
    u" .page:hover .pagenum, .pagex:hover .pagenum {opacity: 1; }\n"
    u"\n"
    u"\n";

// Base rules of the thumbnails. BuildPages appends FThumbStyle, which holds the .page size at 12
// percent.
const char16_t* const ThumbPanelStyle =
    u"body {background: #888 }\n"
    u".page, .pagex {\n"
    u" border: solid #888 2px;\n"
    u" border-color: #888;\n"
    u" box-shadow: 2 2 4 #555;\n"
    u" display: inline-block;\n"
    u" background: white;\n"
    u" position: relative;\n"
    u" font-family: Arial;\n"
    u"}\n"
    u" .page:hover, .pagex:hover {border-color: #ea5; }\n"
    u" .pagenum {text-align: center; position: absolute; left: 4; top: 4; background: #aa606060;\n"
    u"  color: white; border: solid #555 1px; border-radius: 2px; font-size: 16px; padding: 1 6; }\n"
    u" .selected {box-shadow: 0 0 10 #fa5; border: solid #da5 2px !important;}\n"
    u" .selected .pagenum {background: #ffee90; border-color: red; color: red !important;}\n"
    u"\n";

namespace {

String Int(int64_t V) { return rtl::UTF8ToUTF16(std::to_string(V)); }

// Rounds to the nearest integer, halves to the even one.
int64_t RoundEven(double V) { return std::isfinite(V) ? int64_t(std::nearbyint(V)) : 0; }

void SetupPanel(THtPanel& P) {
  P.Active = true;
  P.SetTouchScroll(true);
  P.SetContentScale(1);
  P.AdaptiveZoom = false;
  P.SetEnableSelection(false);
  P.WebLoading = false;
  P.SetScaleMin(0.1f);
  P.SetScaleMax(100);
}

// C on In, aligned by A, W x H before its alignment (0 x 0: as the alignment makes it).
void Place(fmx::TControl& C, fmx::TAlignContainer& In, fmx::TAlignLayout A, float W, float H) {
  C.SetParent(&In);
  if (W > 0 || H > 0) C.SetBounds(0, 0, W, H);
  In.AlignChild(&C, A);
}

// Item is the frame's own pointer member, filled here so that later code can tell entries apart by
// identity, as the loops below do with MenuItem8 and PagesModeClick does with Z100.
void AddZoomItem(fmx::TPopupMenu& M, fmx::TMenuItem*& Item, const char16_t* Name, int64_t Tag, const char16_t* Text) {
  Item = M.AddItem();
  Item->Name = Name;
  Item->Tag = Tag;
  Item->Text = Text;
}

}  // namespace

// Looks only at the last part of the path, so a dot in a folder name does not count: "a.b/report"
// gets the extension added. A name that already has an extension keeps it, even if it differs from
// Ext.
String WithDefaultExtension(const String& Name, const String& Ext) {
  return rtl::ExtractFileExt(rtl::ExtractFileName(Name)).empty() ? Name + Ext : Name;
}

// Matches whole units exactly, with the short side first, so the caller must sort the sides: 210
// and 297 can match, 297 and 210 cannot match the same entry. The first hit wins and an empty
// result means that no named size fits.
String NamedPageSizeFor(int32_t Short, int32_t Long) {
  for (const TNamedPageSize& s : NamedPageSizes())
    if (int32_t(s.W) == Short && int32_t(s.H) == Long) return s.Name;
  return String();
}

// ---- The frame ----

THtPreviewFrameFMX::THtPreviewFrameFMX()
    : PageSetupDialog1(std::make_unique<fmx::TPageSetupDialog>()),
      PrintDialog1(std::make_unique<fmx::TPrintDialog>()),
      SaveDialog(std::make_unique<fmx::TSaveDialog>()) {
  SetBounds(0, 0, 1068, 732);
  Place(pnlMain, *this, fmx::alClient, 0, 0);
  Place(Panel1, pnlMain, fmx::alTop, 1068, 32);
  Place(ToolBar1, Panel1, fmx::alTop, 1068, 28);
  struct TTool {
    fmx::TControl* C;
    float W;
    int Icon;
  };
  const TTool tools[] = {{&PrintBtn, 73, 6},     {&SaveAsBtn, 27, 8},     {&BrowserBtn, 27, 3},
                         {&CopyBtn, 27, 12},     {&PageSetupBtn, 27, 9},  {&ScaletoFitBtn, 27, 11},
                         {&SplitViewBtn, 27, 10}, {&PrevPageBtn, 27, 0},  {&PageEdit, 39, -1},
                         {&PAgeCountLabel, 41, -1}, {&NextPageBtn, 28, 1}, {&ZoomBoxBtn, 107, -1},
                         {&ViewModeBtn, 109, -1}, {&EmailBtn, 27, 2},     {&FindBtn, 27, 7}};
  for (const TTool& t : tools) {
    Place(*t.C, ToolBar1, fmx::alLeft, t.W, 28);
    // The cast is unchecked, so an entry with an icon number must be a speed button. An icon of -1
    // marks the controls that get none.
    if (t.Icon >= 0) static_cast<fmx::TSpeedButton*>(t.C)->SetIconName(PreviewIcons[t.Icon].ThemeName);
  }
  EmailBtn.SetVisible(false);
  FindBtn.SetVisible(false);
  PrintBtn.SetText(u"Print");
  PrintBtn.SetHint(u"PrintText");
  ScaletoFitBtn.StaysPressed = true;
  ScaletoFitBtn.SetHint(u"Scale to fit");
  SplitViewBtn.StaysPressed = true;
  SplitViewBtn.SetHint(u"Show Split View (Thumbnails)");
  PrevPageBtn.SetHint(u"Previous Page");
  PageEdit.SetText(u"1");
  PageEdit.NumberPad = true;
  // Stays disabled until paging is complete, when the page box is enabled along with the rest of
  // PagingControls.
  PageEdit.SetEnabled(false);
  PAgeCountLabel.SetText(u"/");
  NextPageBtn.SetHint(u"Next page");
  ZoomBoxBtn.SetText(u"100%");
  ZoomBoxBtn.SetHint(u"Zoom");
  ViewModeBtn.SetText(u"Pages");
  ViewModeBtn.SetHint(u"Page Preview type");

  Place(TabControl1, pnlMain, fmx::alLeft, 193, 700);
  TabControl1.TabsAtBottom = true;
  TabControl1.SetVisible(false);
  TabItem1.SetText(u"Thumbnails");
  TabControl1.AddTab(&TabItem1);
  Place(ThumbPanel, TabItem1, fmx::alClient, 0, 0);
  Place(Splitter1, pnlMain, fmx::alLeft, 8, 700);
  Place(Panel2, pnlMain, fmx::alClient, 0, 0);
  Place(HRuler, Panel2, fmx::alTop, 800, 18);
  Place(VRuler, Panel2, fmx::alLeft, 21, 600);
  Place(PreviewPanel, Panel2, fmx::alClient, 0, 0);
  SetupPanel(ThumbPanel);
  SetupPanel(PreviewPanel);
  PreviewPanel.Styles().SetText(PreviewPanelStyle);
  ThumbPanel.Styles().SetText(ThumbPanelStyle);

  PageSetupDialog1->MinMargin = rtl::TRect(0, 0, 0, 0);
  PageSetupDialog1->Margin = rtl::TRect(1500, 1500, 1500, 1500);
  // UpdatePagesettings divides these sizes by 100 before it looks for a named size: 21000 x 29700
  // becomes 210 x 297.
  PageSetupDialog1->PageWidth = 21000;
  PageSetupDialog1->PageHeight = 29700;
  PrintDialog1->PrintRange = fmx::prPageNums;
  // The save handlers pick an entry by its one-based position, 3 for PDF and 4 for CSV, so a
  // change of order here must be followed there.
  SaveDialog->Filter = u"*.*|*.*|HTML|*.htm|PDF|*.pdf|CSV|*.csv";

  SaveAsHTML = SaveAsMenu.AddItem();
  SaveAsHTML->Name = u"SaveAsHTML";
  SaveAsHTML->Text = u"HTML";
  SaveAsPDF = SaveAsMenu.AddItem();
  SaveAsPDF->Name = u"SaveAsPDF";
  SaveAsPDF->Text = u"PDF";
  SaveAsCSV = SaveAsMenu.AddItem();
  SaveAsCSV->Name = u"SaveAsCSV";
  SaveAsCSV->Text = u"CSV";
  // A positive tag is a zoom in percent. The tags -1, -2 and -3 are worked out from the panel and
  // page size in ZoomItemClick, at the time of the click.
  AddZoomItem(ZoomMenu, ZoomItem, u"ZoomItem", 25, u"25%");
  AddZoomItem(ZoomMenu, MenuItem2, u"MenuItem2", 50, u"50%");
  AddZoomItem(ZoomMenu, MenuItem3, u"MenuItem3", 75, u"75%");
  AddZoomItem(ZoomMenu, Z100, u"Z100", 100, u"100%");
  AddZoomItem(ZoomMenu, MenuItem5, u"MenuItem5", 125, u"125%");
  AddZoomItem(ZoomMenu, MenuItem6, u"MenuItem6", 150, u"150%");
  AddZoomItem(ZoomMenu, MenuItem7, u"MenuItem7", 200, u"200%");
  AddZoomItem(ZoomMenu, MenuItem8, u"MenuItem8", 0, u"-");
  AddZoomItem(ZoomMenu, MenuItem9, u"MenuItem9", -1, u"Page width");
  AddZoomItem(ZoomMenu, MenuItem10, u"MenuItem10", -3, u"Two pages");
  AddZoomItem(ZoomMenu, MenuItem11, u"MenuItem11", -2, u"Fit to window");
  AddZoomItem(ModeMenu, PagesMode, u"PagesMode", 0, u"Pages");
  AddZoomItem(ModeMenu, ColumnsMode, u"ColumnsMode", 0, u"Columns");
  AddZoomItem(ModeMenu, ContinuousModeItem, u"ContinuousModeItem", 0, u"Continuous");

  // Events: the handlers of the framework's controls show their errors (they never leave the
  // event loop's callbacks).
  PrintBtn.OnClick = [this] { Guarded([this] { PrintBtnClick(); }); };
  SaveAsBtn.OnClick = [this] { Guarded([this] { SaveAsBtnClick(); }); };
  BrowserBtn.OnClick = [this] { Guarded([this] { BrowserBtnClick(); }); };
  CopyBtn.OnClick = [this] { Guarded([this] { CopyBtnClick(); }); };
  PageSetupBtn.OnClick = [this] { Guarded([this] { PageSetupBtnClick(); }); };
  SplitViewBtn.OnClick = [this] { Guarded([this] { SplitViewBtnClick(); }); };
  PrevPageBtn.OnClick = [this] { Guarded([this] { PrevPageBtnClick(&PrevPageBtn); }); };
  NextPageBtn.OnClick = [this] { Guarded([this] { PrevPageBtnClick(&NextPageBtn); }); };
  ZoomBoxBtn.OnClick = [this] { Guarded([this] { ZoomBoxBtnClick(); }); };
  ViewModeBtn.OnClick = [this] { Guarded([this] { ViewModeBtnClick(); }); };
  // HTML and PDF share a handler, which tells them apart by comparing the clicked item with
  // SaveAsPDF.
  SaveAsHTML->OnClick = SaveAsPDF->OnClick = [this](fmx::TMenuItem* I) { Guarded([this, I] { SaveAsHTMLClick(I); }); };
  SaveAsCSV->OnClick = [this](fmx::TMenuItem*) { Guarded([this] { SaveAsCSVClick(); }); };
  // The "-" entry gets no handler. Its tag of 0 is no zoom value either: ZoomItemClick ignores
  // results below 1.
  for (int32_t i = 0; i < ZoomMenu.ItemsCount(); ++i)
    if (ZoomMenu.Items(i) != MenuItem8)
      ZoomMenu.Items(i)->OnClick = [this](fmx::TMenuItem* I) { Guarded([this, I] { ZoomItemClick(I); }); };
  for (int32_t i = 0; i < ModeMenu.ItemsCount(); ++i)
    ModeMenu.Items(i)->OnClick = [this](fmx::TMenuItem* I) { Guarded([this, I] { PagesModeClick(I); }); };
  ThumbPanel.OnElementClick = [this](TElement* E) { Guarded([this, E] { ThumbPanelElementClick(E); }); };
  VRuler.OnPaint = [this](fmx::TCanvas& C, const rtl::TRectF& R) { VRulerPaint(C, R); };
  HRuler.OnPaint = [this](fmx::TCanvas& C, const rtl::TRectF& R) { HRulerPaint(C, R); };
  // The rulers follow the preview's scrolling.
  PreviewPanel.OnViewportChange = [this] {
    VRuler.Repaint();
    HRuler.Repaint();
  };
  Splitter1.SetCursor(fmx::crHSplit);
  // A drag is on while FSplitStart is zero or more; it holds the X where the button went down, and
  // OnMouseUp sets it back to -1.
  Splitter1.OnMouseDown = [this](float X, float, float, float) { FSplitStart = X; };
  Splitter1.OnMouseMove = [this](float X, float, float, float) {
    if (FSplitStart < 0 || !std::isfinite(X)) return;
    const rtl::TRectF b = TabControl1.BoundsRect();
    // The panel grows by the distance from the press point: 193 wide, pressed at 3 and moved to 13
    // gives 203. The floor of 20 keeps the thumbnails from being dragged down to nothing or to a
    // negative width.
    TabControl1.SetBounds(b.Left, b.Top, std::max(20.0f, b.Width() + X - FSplitStart), b.Height());
    pnlMain.Realign();
  };
  Splitter1.OnMouseUp = [this](float, float, float, float) { FSplitStart = -1; };
  Splitter1.OnPaint = [](fmx::TCanvas& C, const rtl::TRectF& R) { DrawSplitterGrip(C, R, 0xFFD8D8D8, true); };
  // A replaceable hook: BrowserBtnClick calls it with the path of the file it wrote and skips it
  // when it is empty.
  OpenInBrowser = [](const String& File) { OpenWithDesktop(u"file://" + File); };
}

THtPreviewFrameFMX::~THtPreviewFrameFMX() {
  // The container the frame fills forgets it before it goes.
  if (auto* p = dynamic_cast<fmx::TAlignContainer*>(GetParent())) p->AlignChild(this, fmx::alNone);
  // The panels' documents ask the frame for pictures: they go before the pages they show.
  PreviewPanel.OnGetImageObject = nullptr;
  ThumbPanel.OnGetImageObject = nullptr;
  PreviewPanel.HTML().Clear();
  ThumbPanel.HTML().Clear();
  // The pager was built on PrintDoc and therefore goes before it.
  FPager.reset();
  FSurface.reset();
  PrintDoc.reset();
}

// An exception derived from std::exception ends here as a message. Whatever the handler had
// already changed by then stays changed.
void THtPreviewFrameFMX::Guarded(const std::function<void()>& Fn) {
  try {
    Fn();
  } catch (const std::exception& e) {
    fmx::TApplication::ShowException(e);
  }
}

int32_t THtPreviewFrameFMX::PageCount() const { return FSurface ? FSurface->GetPageCount() : 0; }

// The first page stands for the whole report. The result is 0 while there are no pages, so callers
// must test it before dividing by it.
float THtPreviewFrameFMX::PageWidthPx() const {
  THtPage* p = PageCount() > 0 ? FSurface->GetPage(0) : nullptr;
  return p ? float(p->WidthPx) : 0;
}

float THtPreviewFrameFMX::PageHeightPx() const {
  THtPage* p = PageCount() > 0 ? FSurface->GetPage(0) : nullptr;
  return p ? float(p->HeightPx) : 0;
}

void THtPreviewFrameFMX::EnableControls(const std::vector<fmx::TControl*>& Controls,
                                        const std::vector<fmx::TMenuItem*>& Items, bool Enabled) {
  for (fmx::TControl* c : Controls) c->SetEnabled(Enabled);
  for (fmx::TMenuItem* i : Items) i->Enabled = Enabled;
}

namespace {

// Whether a recorded page shows the page count, which the end of the paging writes over the
// layout's placeholder.
bool ShowsThePageCount(const THtCanvas& Surface) {
  static constexpr StringView kPageCount = u"$$|$#";
  const auto* meta = dynamic_cast<const THtMetaCanvas*>(&Surface);
  if (!meta) return true;  // not known: the count may be there
  // Each call scans all pages recorded so far, and Prepare repeats it before every page beyond its
  // limit. The placeholder is found only if it lies whole within one text record.
  for (int32_t p = 0; p < meta->PageCount(); ++p) {
    const THtPageMeta* page = meta->MetaPage(p);
    if (!page || !page->Meta) continue;
    for (int32_t i = 0; i < page->Meta->Count(); ++i)
      if (auto* t = dynamic_cast<THtMetaTextRec*>(page->Meta->GetRec(i)); t && t->Text.find(kPageCount) != String::npos)
        return true;
  }
  return false;
}

}  // namespace

// The controls that wait for the complete set of pages. Prepare disables them and they come back
// when paging ends; page setup, split view and scale to fit are not among them and stay usable
// meanwhile. SaveAsPDF is passed separately because it is a menu item.
std::vector<fmx::TControl*> THtPreviewFrameFMX::PagingControls() {
  return {&FindBtn, &PrintBtn, &PageEdit, &ZoomBoxBtn, &SaveAsBtn, &CopyBtn, &BrowserBtn, &PrevPageBtn, &NextPageBtn};
}

// Builds the new surface, document and pager in locals and moves them into the frame only after
// the first pages are recorded, so an exception during parsing or paging leaves the old ones in
// place. FirstPagesLimit must be set before the call.
void THtPreviewFrameFMX::Prepare(const String& AReport, THtDocument* ASourceDoc, const String& AAdditionalStyle) {
  const std::vector<fmx::TControl*> controls = PagingControls();
  EnableControls(controls, {SaveAsPDF}, false);
  FControlsEnabled = false;
  // UpdatePagesettings passes the frame's own Report and AdditionalStyle back in, so these two
  // lines may assign a string to itself.
  Report = AReport;
  AdditionalStyle = AAdditionalStyle;
  // No page pictures are handed out while the pages are being replaced. BuildPages sets both
  // callbacks again, or TRestore does so on failure.
  PreviewPanel.OnGetImageObject = nullptr;
  ThumbPanel.OnGetImageObject = nullptr;
  // A report that cannot be paged leaves the frame as it was: its pages, pictures and controls.
  struct TRestore {
    THtPreviewFrameFMX& F;
    const std::vector<fmx::TControl*>& Controls;
    bool Done = false;
    ~TRestore() {
      if (Done) return;
      // Captures the frame rather than this guard, because the callbacks live on after the guard
      // is gone.
      auto images = [&F = F](THtDocument* S, const String& U, TElement* E) {
        return F.PreviewPanelGetImageObject(S, U, E);
      };
      F.PreviewPanel.OnGetImageObject = images;
      F.ThumbPanel.OnGetImageObject = images;
      F.EnableControls(Controls, {F.SaveAsPDF}, true);
      F.FControlsEnabled = true;
    }
  } restore{*this, controls};

  // Without a RefCanvasClass the pages are recorded on THtMetaCanvasFMX, the kind PrintBtnClick
  // can print through its dialog.
  const THtCanvasClass* cls = RefCanvasClass ? RefCanvasClass->PrintCanvasClass() : THtMetaCanvasFMX::ClassRef();
  std::unique_ptr<THtCanvas> surface(cls->Create());
  if (!surface) throw rtl::Exception(SDefaultCanvasClassNull);
  auto doc = std::make_unique<THtDocument>();
  // The callbacks of the document the report came from; a new page setup (the print document
  // as its own source) keeps those of the first source, never ones bound to a freed document.
  if (!ASourceDoc) {
    FSource = TSourceCallbacks();
  } else if (ASourceDoc != PrintDoc.get()) {
    FSource.FromPanel = false;
    FSource.OnGetUrl = ASourceDoc->OnGetUrl;
    FSource.OnGetImage = ASourceDoc->OnGetImage;
    FSource.CurrentFile = ASourceDoc->CurrentFile;
    FSource.ResourceBase = ASourceDoc->ResourceBase;
    FSource.PackageBase = ASourceDoc->PackageBase;
  }
  if (FSource.FromPanel) {
    // The callback is stored in the very document it points to, so a plain pointer is enough.
    // Copied to another document, it would keep naming this one.
    THtDocument* d = doc.get();
    doc->OnGetUrl = [this, d](const String& Url, String& Text) {
      Text = PreviewPanel.DoGetURL(d, Url, nullptr);
      return !Text.empty();
    };
  } else {
    doc->OnGetUrl = FSource.OnGetUrl;
    doc->OnGetImage = FSource.OnGetImage;
    doc->CurrentFile = FSource.CurrentFile;
    doc->ResourceBase = FSource.ResourceBase;
    doc->PackageBase = FSource.PackageBase;
  }
  // The callbacks and base paths are set before this call, so that anything loaded while parsing
  // already goes through them.
  doc->Parse(Report);
  if (!AdditionalStyle.empty()) {
    doc->Styles.Parse(AdditionalStyle, -1, false);
    doc->MarkChanged();
  }
  auto pager = std::make_unique<TDocumentPager>(*doc);
  pager->GetPageBounds(Orientation, PageSize);
  // The frame shows, prints and saves the pages and the markup: no layout of the whole after them.
  pager->LayOutWholeAfterPaging = false;
  // The state of the scale to fit button is taken once, as paging begins. A later press counts
  // from the next Prepare on.
  pager->BeginPaging(*surface, 0, 0, ScaletoFitBtn.IsPressed(), 0);
  bool more = true;
  // A limit of 0 or less pages everything. With a limit of 10, ten steps are made and paging stays
  // open, unless one of those pages holds the page count: then the next loop runs on to the end,
  // because the number is known and written only by EndPaging.
  for (int32_t n = 0; more && (FirstPagesLimit <= 0 || n < FirstPagesLimit); ++n) more = pager->NextPage(*surface, 0);
  while (more && ShowsThePageCount(*surface)) more = pager->NextPage(*surface, 0);
  if (!more) pager->EndPaging(*surface);

  // The panels still show the old pages until BuildPages: their pictures hold the recordings.
  FPager = std::move(pager);
  FSurface = std::move(surface);
  // Frees the old document, after the old pager that was built on it. On a new page setup
  // ASourceDoc is that old document, so it must not be used from here on.
  PrintDoc = std::move(doc);
  FPagingOpen = more;
  PAgeCountLabel.SetText(u"/" + Int(PageCount()));
  // The new pages are in place now, so the guard has nothing left to put back.
  restore.Done = true;
  BuildPages();
  // The controls stay disabled here; EndOpenPaging enables them once the remaining pages are
  // recorded.
  if (FPagingOpen) return;
  EnableControls(controls, {SaveAsPDF}, true);
  FControlsEnabled = true;
}

// Records up to MaxPages further pages, or all the rest for 0 or less, and does nothing when
// paging is not open. Reaching the last page closes the paging and refreshes the frame; stopping
// earlier leaves label and panels as they were, which PageOnStep updates itself.
void THtPreviewFrameFMX::PageOn(int32_t MaxPages) {
  if (!FPagingOpen || !FPager || !FSurface) return;
  bool more = true;
  for (int32_t n = 0; more && (MaxPages <= 0 || n < MaxPages); ++n) more = FPager->NextPage(*FSurface, 0);
  if (more) return;
  EndOpenPaging();
}

// Returns true while pages remain, so a caller can repeat it until it returns false; it is also
// false when there was nothing to page. With 100 pages shown and a step of at most 50, the panels
// are next rebuilt once 150 pages are recorded.
bool THtPreviewFrameFMX::PageOnStep() {
  if (!FPagingOpen || !FPager || !FSurface) return false;
  PageOn(PreviewStepPages);
  if (!FPagingOpen) return false;
  PAgeCountLabel.SetText(u"/" + Int(PageCount()));
  // The panels take the pages once their number grew by half since they last did: every step
  // would build the page list again and again (quadratic in the pages).
  if (PageCount() >= FShownPages + std::max(PreviewStepPages, FShownPages / 2)) BuildPagesInPlace();
  return true;
}

// Keeps the reader's place while the markup of both panels is replaced, then gives each panel its
// own former setting back. It is meant for a page list that grows, where a jump to the top would
// disturb reading.
void THtPreviewFrameFMX::BuildPagesInPlace() {
  const bool keepPreview = PreviewPanel.PreservePositionOnHTMLChange;
  const bool keepThumbs = ThumbPanel.PreservePositionOnHTMLChange;
  PreviewPanel.PreservePositionOnHTMLChange = ThumbPanel.PreservePositionOnHTMLChange = true;
  BuildPages();
  PreviewPanel.PreservePositionOnHTMLChange = keepPreview;
  ThumbPanel.PreservePositionOnHTMLChange = keepThumbs;
}

// Needs a pager and a surface, which PageOn has checked. EndPaging comes before the rebuild, since
// pages recorded after the first ones may hold the page count it fills in, and the controls are
// enabled last, when the panels show the full list.
void THtPreviewFrameFMX::EndOpenPaging() {
  FPager->EndPaging(*FSurface);
  FPagingOpen = false;
  PAgeCountLabel.SetText(u"/" + Int(PageCount()));
  BuildPagesInPlace();
  EnableControls(PagingControls(), {SaveAsPDF}, true);
  FControlsEnabled = true;
}

// Needs a surface. FShownPages notes how many pages the panels have received, the number
// PageOnStep measures growth against.
void THtPreviewFrameFMX::BuildPages() {
  FShownPages = PageCount();
  const int64_t w = RoundEven(PageWidthPx()), h = RoundEven(PageHeightPx());
  // The factor 0.12 must agree with the 12 passed to the thumbnail template below. A page of 794 x
  // 1123 pixels gives a thumbnail of 95 x 135.
  FThumbStyle = u".page {width: " + Int(RoundEven(double(w) * 0.12)) + u"px; height: " +
                Int(RoundEven(double(h) * 0.12)) + u"px} ";
  ThumbPanel.Styles().SetText(String(ThumbPanelStyle) + FThumbStyle);
  PreviewPanel.Styles().SetText(String(PreviewPanelStyle) + FZoomStyle);
  auto images = [this](THtDocument* S, const String& U, TElement* E) { return PreviewPanelGetImageObject(S, U, E); };
  // Set before the markup, so that picture requests made while the new list loads are already
  // answered.
  PreviewPanel.OnGetImageObject = images;
  PreviewPanel.HTML().SetText(GeneratePrintPreviewTemplate(FSurface.get(), Zoom, HPages, VPages, false));
  ThumbPanel.OnGetImageObject = images;
  ThumbPanel.HTML().SetText(GeneratePrintPreviewTemplate(FSurface.get(), 12, 1, 1, false));
}

// Serves both panels. The page is found from the Url alone; the asking document and element play
// no part.
THtImage* THtPreviewFrameFMX::PreviewPanelGetImageObject(THtDocument*, const String& Url, TElement*) {
  // A source that names no page of the document gives no picture.
  if (!PrintDoc || !FSurface) return nullptr;
  return PreviewPageImage(*FSurface, Url, 0);
}

void THtPreviewFrameFMX::ZoomItemClick(fmx::TMenuItem* Item) {
  if (!PrintDoc || !Item) return;
  const double pw = PageWidthPx(), ph = PageHeightPx();
  int64_t zoom = Item->Tag;
  switch (Item->Tag) {
    // Leaves 5 percent of the panel free and cuts off fractions: a panel 800 wide and a page of
    // 794 give 95. An unknown page width gives 0, which the range check below turns away.
    case -1: zoom = pw > 0 ? int64_t(0.95 * PreviewPanel.Width() / pw * 100) : 0; break;
    case -2: zoom = ph > 0 ? int64_t(0.95 * PreviewPanel.Height() / ph * 100) : 0; break;
    // The factor 48 instead of 100 lets two pages stand side by side with a little room between
    // them: a panel of 800 and a page of 794 give 45.
    case -3: zoom = pw > 0 ? int64_t(0.95 * PreviewPanel.Width() / pw * 48) : 0; break;
    default: break;
  }
  // A fitting value without a page size (or panel) to fit leaves the zoom as it was.
  if (zoom < 1 || zoom > 10000) return;
  // Label and zoom change only after the range check, so a refused value leaves both as they were.
  ZoomBoxBtn.SetText(Item->Text);
  Zoom = int32_t(zoom);
  const int64_t w = RoundEven(pw), h = RoundEven(ph);
  // At 50 percent a page of 794 x 1123 becomes 397 x 562, the half in 561.5 going to the even
  // number. The .pagex rule takes the same two numbers the other way round, 562 x 397.
  const String zw = Int(RoundEven(double(w) * Zoom / 100.0)), zh = Int(RoundEven(double(h) * Zoom / 100.0));
  FZoomStyle = u".page {width: " + zw + u"px; height: " + zh + u"px} .pagex {width: " + zh + u"px; height: " + zw +
               u"px} ";
  BuildPages();
  if (THtDocument* d = PreviewPanel.Doc()) d->MarkChanged();
  PreviewPanel.Repaint();
  HRuler.Repaint();
  VRuler.Repaint();
}

// Choosing a mode returns to 100 percent through ZoomItemClick, which also rebuilds the page
// lists.
void THtPreviewFrameFMX::PagesModeClick(fmx::TMenuItem* Item) {
  if (Item) ViewModeBtn.SetText(Item->Text);
  ZoomItemClick(Z100);
}

void THtPreviewFrameFMX::UpdatePagesettings() {
  const int32_t pw = PageSetupDialog1->PageWidth, ph = PageSetupDialog1->PageHeight;
  // A paper without a size keeps the setup as it was.
  if (pw <= 0 || ph <= 0) return;
  // The sides are sorted so that both orientations find the same name: 29700 x 21000 is landscape
  // and is looked up as 210 x 297. A square page counts as portrait.
  const bool landscape = pw > ph;
  const int32_t shortSide = int32_t(RoundEven((landscape ? ph : pw) / 100.0));
  const int32_t longSide = int32_t(RoundEven((landscape ? pw : ph) / 100.0));
  Orientation = landscape ? coLandscape : coPortrait;
  const String named = NamedPageSizeFor(shortSide, longSide);
  // A size without a name keeps the previous PageSize, while the orientation above is taken over
  // in any case.
  if (!named.empty()) PageSize = named;
  // Passing the current print document as its own source tells Prepare to keep the callbacks of
  // the first source.
  Prepare(Report, PrintDoc.get(), AdditionalStyle);
}

void THtPreviewFrameFMX::PrintBtnClick() {
  if (!PrintDoc || !FSurface) return;
  // Recorded pages go through the print dialog, limited to the pages that exist, and to
  // PrintPrinter when one is set. Any other surface prints itself.
  if (auto* meta = dynamic_cast<THtMetaCanvasFMX*>(FSurface.get())) {
    PrintDialog1->MinPage = 1;
    PrintDialog1->MaxPage = PageCount();
    PrintMetaPages(*meta, PrintDialog1.get(), String(), PrintPrinter ? *PrintPrinter : fmx::Printer());
  } else {
    FSurface->Print(nullptr, String());
  }
}

void THtPreviewFrameFMX::SaveAsBtnClick() { SaveAsMenu.PopupAt(SaveAsBtn); }
void THtPreviewFrameFMX::ZoomBoxBtnClick() { ZoomMenu.PopupAt(ZoomBoxBtn); }
void THtPreviewFrameFMX::ViewModeBtnClick() { ModeMenu.PopupAt(ViewModeBtn); }

void THtPreviewFrameFMX::SplitViewBtnClick() { TabControl1.SetVisible(SplitViewBtn.IsPressed()); }

void THtPreviewFrameFMX::PageSetupBtnClick() {
  if (PageSetupDialog1->Execute()) UpdatePagesettings();
}

// An item other than SaveAsPDF, or none, saves the report's markup as it was handed in, without
// the additional style and without page breaks from the pager.
void THtPreviewFrameFMX::SaveAsHTMLClick(fmx::TMenuItem* Item) {
  if (!PrintDoc) return;
  const bool pdf = Item && Item == SaveAsPDF;
  SaveDialog->FilterIndex = pdf ? 3 : 1;
  if (!SaveDialog->Execute()) return;
  const String name = WithDefaultExtension(SaveDialog->FileName, pdf ? u".pdf" : u".htm");
  if (pdf) {
    // The pages are made whole before the file is touched: a failed export leaves no file.
    rtl::TBytesStream s;
    FSurface->SavetoPDFStream(s);
    rtl::WriteAllBytes(name, s.Bytes());
    return;
  }
  // One byte-order mark, then the text.
  SaveStringToFileUnicode(Report, name);
}

// Exports the first table of the document. Without one it returns before the dialog opens, so
// nobody is asked for a file name in vain.
void THtPreviewFrameFMX::SaveAsCSVClick() {
  if (!PrintDoc) return;
  TRef<IHtNodeList> tables = PrintDoc->XPath(u"//table", true);
  auto* table = tables && tables->GetCount() > 0 ? dynamic_cast<TTableElement*>(tables->GetNode(0)) : nullptr;
  if (!table) return;
  SaveDialog->FilterIndex = 4;
  if (!SaveDialog->Execute()) return;
  SaveStringToFileUnicode(table->AsCSV(), WithDefaultExtension(SaveDialog->FileName, u".csv"));
}

// Writes the print document as UTF-8 to a temporary file, with BrowserPolicyMeta inserted, opens
// it and returns its path. The result is empty when nothing has been prepared.
String THtPreviewFrameFMX::BrowserBtnClick() {
  if (!PrintDoc) return String();
  rtl::TBytesStream s;
  PrintDoc->SavetoStream(s, THtDocument::heUTF8);
  const TBytes b = s.Bytes();
  std::string text(b.begin(), b.end());
  // The policy goes first into the head (a head is made when the text has none).
  const std::string meta = rtl::UTF16ToUTF8(BrowserPolicyMeta);
  // Used for searching only. Lowering byte by byte keeps the length, so a position found here is
  // valid in text as well; the cast is needed because tolower is undefined for negative values.
  std::string lower = text;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  // The end of the first start tag named Tag ("<header" is not "<head").
  auto tagEnd = [&lower](const char* Tag) -> size_t {
    const size_t n = std::strlen(Tag);
    for (size_t at = lower.find(Tag); at != std::string::npos; at = lower.find(Tag, at + 1)) {
      const char next = at + n < lower.size() ? lower[at + n] : '\0';
      if (next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '/')
        return lower.find('>', at);
    }
    return std::string::npos;
  };
  // Yields the position of the closing '>': in "<head><title>" that is 5, and the policy goes in
  // at 6. A tag that is never closed counts as not found and leads to the next case.
  size_t at = tagEnd("<head");
  if (at != std::string::npos) {
    text.insert(at + 1, meta);
  } else if ((at = tagEnd("<html")) != std::string::npos) {
    text.insert(at + 1, "<head>" + meta + "</head>");
  } else {
    // A UTF-8 byte-order mark must remain the first three bytes of the file, so the new head goes
    // behind it.
    const size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    text.insert(start, "<head>" + meta + "</head>");
  }
  const String file = WriteTempFile(u"temp.htm", text.data(), text.size());
  if (OpenInBrowser) OpenInBrowser(file);
  return file;
}

void THtPreviewFrameFMX::CopyBtnClick() { THtClipboard::SetHTML(Report, String(), String()); }

// The caller owns the returned frame. AReport takes precedence over the markup of ASourceDoc,
// which still supplies the callbacks for links and pictures; with neither, an empty report is
// paged.
std::unique_ptr<THtPreviewFrameFMX> CreatePreviewFrame(fmx::TAlignContainer* Parent, THtDocument* ASourceDoc,
                                                       const String& AAdditionalStyle, const String* AReport,
                                                       int32_t FirstPages) {
  auto f = std::make_unique<THtPreviewFrameFMX>();
  // Must be set before Prepare, which reads it while paging.
  f->FirstPagesLimit = FirstPages;
  if (Parent) {
    f->SetParent(Parent);
    Parent->AlignChild(f.get(), fmx::alClient);
  }
  f->ViewModeBtn.SetVisible(false);
  // These texts replace the ones the constructor set.
  f->PrintBtn.SetText(u"Drucken");
  f->PrintBtn.SetHint(u"Text drucken");
  f->BrowserBtn.SetHint(u"HTML-Text im Browser anzeigen");
  f->CopyBtn.SetHint(u"HTML-Text in Zwischenablage kopieren");
  f->ScaletoFitBtn.SetHint(u"Seite anpassen");
  f->SplitViewBtn.SetHint(u"Splitt-Ansicht (Seitenleiste)");
  f->PrevPageBtn.SetHint(u"Seite zurück");
  f->NextPageBtn.SetHint(u"Seite vor");
  f->MenuItem9->Text = u"Seitenbreite";
  f->MenuItem10->Text = u"Doppelseite";
  f->MenuItem11->Text = u"Einpassen";
  f->ViewModeBtn.SetText(u"Seitenmodus");
  f->PagesMode->Text = u"Seitenmodus";
  f->ColumnsMode->Text = u"Spalten-Ansicht";
  f->ContinuousModeItem->Text = u"Fortlaufend";
  f->SetVisible(true);
  String html;
  if (AReport) {
    html = *AReport;
  } else if (ASourceDoc) {
    const THtDocument::THtmlEncoding encoding = ASourceDoc->Encoding;
    // The source document belongs to the caller, so its encoding is changed only for this one call
    // and put back on both ways out, normal return and exception.
    ASourceDoc->Encoding = THtDocument::heDefault;
    try {
      html = ASourceDoc->GetOuterHTML();
    } catch (...) {
      ASourceDoc->Encoding = encoding;
      throw;
    }
    ASourceDoc->Encoding = encoding;
  }
  // If this throws, the frame is destroyed on the way out, and its destructor takes it out of the
  // parent's alignment.
  f->Prepare(html, ASourceDoc, AAdditionalStyle);
  return f;
}

}  // namespace qv
