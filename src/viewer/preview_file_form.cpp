#include "viewer/preview_file_form.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "canvas/document_converter.h"
#include "formats/engine.h"
#include "layout/image_cache.h"
#include "layout/replaced_elements.h"
#include "markup/html_tree_builder.h"
#include "office/metafile/metafile_image.h"
#include "rtl/base64.h"
#include "rtl/files.h"
#include "rtl/stream.h"
#include "viewer/desktop_clipboard.h"
#include "viewer/show_file_route.h"
#include "viewer/text_route.h"
#include "viewer/tools.h"

namespace qv {

using rtl::String;
using rtl::StringView;

namespace {

constexpr StringView kWindowPosKey = u"FilePreviewForm";
constexpr StringView kEditorStyles =
    u"body {margin: 8 8} td, th {resize: horizontal} img, svg {resize: both; draggable: true}";

bool Begins(const TBytes& B, const char* Magic, size_t N, size_t At = 0) {
  return B.size() >= At + N && std::memcmp(B.data() + At, Magic, N) == 0;
}

// The bytes of a regular file of at most Max bytes; false for anything else.
bool ReadFileBytes(const String& FileName, TBytes& Out, int64_t Max) {
  return rtl::TryReadFile(rtl::ToSysPath(FileName), Out, Max) == rtl::frOk;
}

// A tab's view filling it above its bottom bar: the clear button at the left, the check box
// "Webinhalte laden" at its place, the zoom at the right.
void PlaceView(fmx::TTabItem& Tab, THtPanel& View, fmx::TLabel& Bar, fmx::TSpeedButton& Clear, fmx::TCheckBox& Web,
               fmx::TTrackBar& Zoom) {
  Bar.SetParent(&Tab);
  Bar.SetBounds(0, 0, 100, 29);
  View.SetParent(&Tab);
  Clear.SetParent(&Bar);
  Clear.SetText(u"X");
  Clear.SetBounds(0, 0, 25, 29);
  Web.SetParent(&Bar);
  Web.SetText(u"Webinhalte laden");
  Web.SetBounds(33, 7, 144, 17);
  Zoom.SetParent(&Bar);
  Zoom.SetBounds(0, 0, 184, 29);
  Tab.AlignChild(&Bar, fmx::alBottom);
  Tab.AlignChild(&View, fmx::alClient);
  Bar.AlignChild(&Clear, fmx::alLeft);
  Bar.AlignChild(&Zoom, fmx::alRight, fmx::TMargins{0, 0, 5, 0});
}

}  // namespace

String MakePagedSvgHtml(const String& Html) {
  IHtImageConverterRef c = THtDocumentConverter::ImageConverter();
  if (!c) return Html;
  return c->HTMLtoSVG(Html, String(PagedPartStyle), 0, 0, true);
}

String FirstPagesSvgHtml(const String& Html, size_t Lines) {
  static constexpr StringView kLineEnd = u"<br>";
  size_t end = 0;
  for (size_t i = 0; i < Lines; ++i) {
    end = Html.find(kLineEnd, end);
    if (end == String::npos) return String();
    end += kLineEnd.size();
  }
  if (end >= Html.size()) return String();
  const String part = Html.substr(0, end);
  String pages = MakePagedSvgHtml(part);
  static constexpr StringView kPage = u"<div class=\"part\">";
  const size_t first = pages.find(kPage), last = pages.rfind(kPage);
  if (pages == part || first == String::npos || first == last) return String();
  pages.resize(last);
  pages += u"</body>";
  return pages;
}

bool LooksLikePicture(const TBytes& B, bool AllowSvg) {
  if (Begins(B, "\x89PNG\r\n\x1a\n", 8) || Begins(B, "\xFF\xD8\xFF", 3) || Begins(B, "GIF87a", 6) ||
      Begins(B, "GIF89a", 6) || Begins(B, "BM", 2) || Begins(B, "II*\0", 4) || Begins(B, "MM\0*", 4) ||
      (Begins(B, "RIFF", 4) && Begins(B, "WEBP", 4, 8)) || Begins(B, "\0\0\1\0", 4) ||
      Begins(B, "\xD7\xCD\xC6\x9A", 4) || (Begins(B, "\1\0\0\0", 4) && Begins(B, " EMF", 4, 40)))
    return true;
  if (!AllowSvg) return false;
  const size_t n = std::min<size_t>(B.size(), 4096);
  return std::string_view(reinterpret_cast<const char*>(B.data()), n).find("<svg") != std::string_view::npos;
}

// ---- TFormWindowPos ----

TWindowBounds TFormWindowPos::Bounds() const {
  const rtl::TRect r = FForm.NormalBounds();
  return TWindowBounds{r.Left, r.Top, r.Width(), r.Height()};
}

void TFormWindowPos::SetBounds(const TWindowBounds& B) { FForm.SetWindowBounds(B.Left, B.Top, B.Width, B.Height); }

TWindowState TFormWindowPos::WindowState() const { return TWindowState(int32_t(FForm.WindowState())); }

void TFormWindowPos::SetWindowState(TWindowState S) { FForm.SetWindowState(fmx::TWindowState(int32_t(S))); }

void TFormWindowPos::ScreenSize(int32_t& Width, int32_t& Height) const {
  const rtl::TRect r = fmx::TScreen::PrimaryMonitorBounds();
  Width = r.Width(), Height = r.Height();
}

void TFormWindowPos::DesktopSize(int32_t& Width, int32_t& Height) const {
  const rtl::TRect r = fmx::TScreen::DesktopRect();
  Width = r.Right, Height = r.Bottom;
}

// ---- The form ----

TF_PreviewFile::TF_PreviewFile(const std::vector<String>& Args) : FArgs(Args) {
  SetCaption(u"Dateibetrachter");
  SetClientSize(1032, 668);

  Panel1.SetParent(this);
  AlignClient(&Panel1);
  TabControl1.SetParent(&Panel1);
  Panel1.AlignChild(&TabControl1, fmx::alClient);
  TabItem1.SetText(u"Seitenansicht");
  TabItem2.SetText(u"Textauswahl");
  TabControl1.AddTab(&TabItem1);
  TabControl1.AddTab(&TabItem2);
  TabControl1.SetActiveTab(&TabItem1);

  // The page view and the text selection, each over its bottom bar.
  PlaceView(TabItem1, HtPanel2, Label1, SpeedButton1, CheckBox2, TrackBar2);
  PlaceView(TabItem2, HtPanel1, Panel2, bnClearContent, CheckBox1, TrackBar1);

  HtPanel2.Active = true;
  // A long document shows its first screen before the rest is laid out.
  HtPanel2.FirstScreenFirst = true;
  HtPanel2.SetTouchScroll(true);
  HtPanel2.SetContentScale(1);
  HtPanel2.AdaptiveZoom = false;
  HtPanel2.SetEnableSelection(false);
  HtPanel2.SelectHandleStyle = shPlatform;
  HtPanel2.WebLoading = false;
  HtPanel2.SetScaleMin(0.1f);
  HtPanel2.SetScaleMax(100);

  HtPanel1.Styles().SetText(kEditorStyles);
  HtPanel1.HTML().SetText(u"<p>&nbsp;</p>");
  HtPanel1.OnGetImage = [this](THtDocument* Sender, const String& Url, TElement* Element) {
    return HtPanel1GetImage(Sender, Url, Element);
  };
  HtPanel1.Active = true;
  HtPanel1.SetContentScale(1);
  HtPanel1.AdaptiveZoom = false;
  HtPanel1.SetEnableSelection(true);
  HtPanel1.SetTouchScroll(false);
  HtPanel1.SelectHandleStyle = shPlatform;
  HtPanel1.WebLoading = false;
  HtPanel1.SetScaleMin(0.1f);
  HtPanel1.SetScaleMax(100);
  HtPanel1.SetReadOnly(true);
  HtPanel1.SetBlockHighlightColor(0x508080A0u);
  HtPanel1.Encoding = THtDocument::heDefault;
  HtPanel1.SetOptions(THtEditorOptions{eoCaretVisible, eoAnimateCaret, eoAddColMarks, eoAddRowMarks});
  HtPanel1.SetDefaultParaTag(u"p");
  HtPanel1.PopupMenu = &PopupMenu1;

  for (fmx::TTrackBar* t : {&TrackBar1, &TrackBar2}) {
    t->SetRange(0.1f, 3);
    t->SetValue(1);
  }
  TrackBar1.OnChange = [this] { TrackBar1Change(); };
  TrackBar2.OnChange = [this] { TrackBar2Change(); };
  CheckBox1.OnMouseUp = [this] { CheckBox1MouseUp(); };
  CheckBox2.OnMouseUp = [this] { CheckBox2MouseUp(); };
  SpeedButton1.OnClick = [this] { bnClearContentClick(); };
  bnClearContent.OnClick = [this] { bnClearContentClick(); };

  Timer1.SetEnabled(false);
  Timer1.SetInterval(500);
  Timer1.OnTimer = [this] { Timer1Timer(); };

  mnu_Copy = PopupMenu1.AddItem();
  mnu_Copy->Name = u"mnu_Copy";
  mnu_Copy->Text = u"Kopiere selektierten Text oder Grafik";
  mnu_Copy->OnClick = [this](fmx::TMenuItem*) { mnu_CopyClick(); };

  Panel1.Realign();
  FormCreate();
}

TF_PreviewFile::~TF_PreviewFile() {
  DropLaterSteps();
  // The preview's callbacks name its source document: the preview goes first.
  pv.reset();
  FPreviewSource.reset();
  if (FIdleSource) g_source_remove(FIdleSource);
  if (FInlineSource) g_source_remove(FInlineSource);
  // FormDestroy. A position that cannot be stored costs the next start its place, nothing else.
  if (!FStopped) try {
      TFormWindowPos pos(*this);
      SaveWindowPos(pos, kWindowPosKey);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quorvel: %s\n", e.what());
    }
}

void TF_PreviewFile::FormCreate() {
  TFormWindowPos pos(*this);
  if (!LoadWindowPos(pos, kWindowPosKey)) SetPosition(fmx::poScreenCenter);
  const String first = FArgs.size() > 0 ? FArgs[0] : String();
  const String second = FArgs.size() > 1 ? FArgs[1] : String();
  if (!second.empty()) SetCaption(second == u"GlobalFilePreview" ? u"Datei-Vorschau: " + first : second);
  if (!first.empty()) FileToOpen = first;
}

void TF_PreviewFile::StartLoading() {
  if (FileToOpen.empty() || FIdleSource) return;
  // After the window's first paint (redraws run before idle sources of default priority).
  FIdleSource = g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer P) -> gboolean {
        auto* f = static_cast<TF_PreviewFile*>(P);
        f->FIdleSource = 0;
        f->Timer1Timer();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void TF_PreviewFile::Later(std::function<void()> Step) { FLaterSteps.push_back(std::move(Step)); }

void TF_PreviewFile::PreviewPagesLater() {
  // A few pages a step, input handled between the steps; the preview shows the pages (and its
  // scroll range grows) as they come. The next step goes before the other waiting ones.
  FLaterSteps.insert(FLaterSteps.begin(), [this] {
    if (pv && pv->PageOnStep()) PreviewPagesLater();
  });
}

void TF_PreviewFile::DropLaterSteps() {
  FLaterSteps.clear();
  if (FLaterSource) g_source_remove(FLaterSource);
  FLaterSource = 0;
  if (FDrawHook && Window()) g_signal_handler_disconnect(Window(), FDrawHook);
  FDrawHook = 0;
}

void TF_PreviewFile::ScheduleLaterStep() {
  if (FLaterSteps.empty() || FLaterSource || FDrawHook) return;
  auto idle = [](gpointer P) -> gboolean {
    auto* f = static_cast<TF_PreviewFile*>(P);
    f->FLaterSource = 0;
    f->RunLaterStep();
    return G_SOURCE_REMOVE;
  };
  if (!FAwaitPaint) {
    FLaterSource = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, idle, this, nullptr);
    return;
  }
  // The first step waits for the window's paint of what is there now (a window not on the screen
  // yet, or minimized, paints when it shows; without a window FinishLoading runs the steps).
  GtkWidget* w = Window();
  if (!w) return;
  FDrawHook = g_signal_connect_after(
      w, "draw", G_CALLBACK(+[](GtkWidget* W, cairo_t*, gpointer P) -> gboolean {
        auto* f = static_cast<TF_PreviewFile*>(P);
        g_signal_handler_disconnect(W, f->FDrawHook);
        f->FDrawHook = 0;
        f->FAwaitPaint = false;
        f->ScheduleLaterStep();
        return FALSE;
      }),
      this);
}

void TF_PreviewFile::RunLaterStep() {
  if (FLaterSteps.empty()) return;
  std::function<void()> step = std::move(FLaterSteps.front());
  FLaterSteps.erase(FLaterSteps.begin());
  try {
    step();
  } catch (const std::exception& e) {
    // As a failure of the load itself: the rest of it does not run, the tabs keep their text.
    DropLaterSteps();
    FFailed = true;
    fmx::TApplication::ShowException(e);
    return;
  }
  ScheduleLaterStep();
}

void TF_PreviewFile::FinishLoading() {
  if (FLaterSource) g_source_remove(FLaterSource);
  FLaterSource = 0;
  if (FDrawHook && Window()) g_signal_handler_disconnect(Window(), FDrawHook);
  FDrawHook = 0;
  while (!FLaterSteps.empty()) {
    const size_t before = FLaterSteps.size();
    RunLaterStep();
    if (FLaterSource) g_source_remove(FLaterSource);
    FLaterSource = 0;
    // (A step that queues its own next step leaves as many as before: the preview's pages.)
    if (FLaterSteps.size() > before) break;
  }
}

void TF_PreviewFile::LoadDone() {
  TabControl1.SetActiveTab(&TabItem1);
  HtPanel1.Refresh(false);
  HtPanel1.CaretStart();
  if (OnLoadDone) OnLoadDone();
}

void TF_PreviewFile::Timer1Timer() {
  Timer1.SetEnabled(false);
  DropLaterSteps();
  if (FileToOpen == u"STOP-BROWSER") {
    FStopped = true;
    if (OnStop) OnStop();
    return;
  }
  const String problem = ViewerFileProblem(FileToOpen);
  try {
    if (problem.empty()) {
      ShowFile(FileToOpen);
      FProblem.clear();
    } else {
      ShowProblem(problem);
    }
  } catch (const std::exception& e) {
    // The tabs keep what they showed; the framework shows the error once.
    FFailed = true;
    DropLaterSteps();
    fmx::TApplication::ShowException(e);
    return;
  }
  if (FLaterSteps.empty()) {
    LoadDone();
    return;
  }
  // The page view shows now; the editor is refreshed once its document is there.
  TabControl1.SetActiveTab(&TabItem1);
  Later([this] { LoadDone(); });
  FAwaitPaint = true;
  ScheduleLaterStep();
}

void TF_PreviewFile::ShowProblem(const String& Message) {
  FProblem = Message;
  std::fprintf(stderr, "quorvel: %s\n", rtl::UTF16ToUTF8(Message).c_str());
  const String html = u"<p>" + EscapeHTMLText(Message) + u"</p>";
  HtPanel2.HTML().SetText(String(GreyBodyStyle) + html);
  HtPanel1.HTML().SetText(html);
  FShown = true;
}

void TF_PreviewFile::ShowTextBytes(TBytes& bytes) {
  auto text = std::make_shared<const String>(TextToViewerHtml(bytes.data(), bytes.size()));
  TBytes().swap(bytes);
  auto pageAll = [this, text] {
    LastDoc = String(GreyPageStyle) + MakePagedSvgHtml(*text);
    // The view stays where it is while the pages after the first ones arrive.
    const bool keep = HtPanel2.PreservePositionOnHTMLChange;
    HtPanel2.PreservePositionOnHTMLChange = true;
    HtPanel2.HTML().SetText(LastDoc);
    HtPanel2.PreservePositionOnHTMLChange = keep;
  };
  auto editor = [this, text] { HtPanel1.HTML().SetText(*text); };
  FShown = true;
  // A long text shows its first pages at once; the whole text is paged and set into the editor
  // after their paint.
  const String first = FirstPagesSvgHtml(*text);
  if (first.empty()) {
    pageAll();
    editor();
    return;
  }
  HtPanel2.HTML().SetText(String(GreyPageStyle) + first);
  Later(pageAll);
  Later(editor);
}

void TF_PreviewFile::ShowWithEngine(const String& fn) {
  auto source = std::make_shared<const TDocumentSource>(ReadDocumentSource(fn));
  HtPanel2.HTML().SetText(source->HTML);
  LastDoc = source->HTML;
  // The editor takes the document after the page view's first paint.
  Later([this, source] { HtPanel1.HTML().SetText(source->HTML); });
}

void TF_PreviewFile::ReleasePreview() {
  if (!pv) return;
  pv.reset();
  FPreviewSource.reset();
  TabItem1.Realign();
}

void TF_PreviewFile::ReleaseEInvoiceView() {
  if (!F_ViewEBill) return;
  F_ViewEBill.reset();
  Panel1.SetVisible(true);
}

void TF_PreviewFile::ShowEInvoice(const TBytes& bytes) {
  Panel1.SetVisible(false);
  F_ViewEBill = std::make_unique<TFr_ViewEBill>();
  F_ViewEBill->SetParent(this);
  AlignClient(F_ViewEBill.get());
  F_ViewEBill->bnCloseView.SetVisible(false);
  F_ViewEBill->LoadXMLBytes(bytes.data(), bytes.size());
  if (F_ViewEBill->lbxmlAtt.Items().empty()) F_ViewEBill->LayXMLAtt.SetVisible(false);
  F_ViewEBill->Realign();
  FShown = true;
}

void TF_PreviewFile::ShowFile(const String& fn) {
  DropLaterSteps();
  FPendingInlines.clear();
  ReleasePreview();
  ReleaseEInvoiceView();
  HtPanel1.HTML().Clear();
  const String ext = ViewerExtension(fn);
  // Local references of every document resolve inside the file's folder.
  HtPanel1.SetCurrentFile(fn);
  HtPanel2.SetCurrentFile(fn);
  const TViewerRoute route = ViewerRouteFor(
      fn, [](StringView e) { return bool(THtDocumentConverter::GetConverter(String(e))); });
  switch (route) {
    case TViewerRoute::vrEInvoice: {
      TBytes bytes;
      if (!ReadFileBytes(fn, bytes, rtl::MaxFileBytes)) throw EOpenDocumentError(u"Kein lesbares Dokument: " + fn);
      // An XML file that is no invoice shows as text.
      if (XMLFileViewFor(bytes.data(), bytes.size()) == TXMLFileView::xvInvoice) {
        ShowEInvoice(bytes);
        return;
      }
      ShowTextBytes(bytes);
      return;
    }
    case TViewerRoute::vrNothing:
      HtPanel1.HTML().Clear();
      if (!ext.empty())
        std::fprintf(stderr, "quorvel: %s is not supported yet\n", PrintableFileName(rtl::ToSysPath(fn)).c_str());
      return;
    case TViewerRoute::vrMetafile: {
      TBytes bytes;
      if (!ReadFileBytes(fn, bytes, rtl::MaxFileBytes)) throw EOpenDocumentError(u"Kein lesbares Dokument: " + fn);
      HtPanel1.HTML().SetText(THtEMFImage::MetafiletoSVG(bytes, TRect(0, 0, 1024, 768), String(), false));
      FShown = true;
      return;
    }
    case TViewerRoute::vrText: {
      TBytes bytes;
      if (!ReadFileBytes(fn, bytes, rtl::MaxFileBytes)) throw EOpenDocumentError(u"Kein lesbares Dokument: " + fn);
      ShowTextBytes(bytes);
      return;
    }
    case TViewerRoute::vrEngine:
      ShowWithEngine(fn);
      FShown = true;
      return;
    case TViewerRoute::vrConverter:
      break;
  }
  IHtDocumentConverterRef conv = THtDocumentConverter::GetConverter(ext.substr(1));
  if (!conv) {
    HtPanel1.HTML().Clear();
    return;
  }
  // The file's HTML as it was read ahead, else converted here.
  String converted;
  if (!ReadAhead || !ReadAhead->Take(fn, converted)) converted = conv->FiletoHTML(fn, THtPasswordRequestEvent());
  auto html = std::make_shared<const String>(std::move(converted));
  HtPanel1.HTML().Clear();
  TrackBar2.SetVisible(false);
  CheckBox2.SetVisible(false);
  SpeedButton1.SetVisible(false);
  Label1.SetText(String(PreviewWarning));
  FShown = true;
  // The print preview over the page view, in page mode at 100 %. It pages the converted document
  // itself: the page view's pictures of whole pages, paged again, would each overflow a sheet.
  // Its links and pictures resolve as the page view's do, through a document of the page view
  // that lives as long as the preview (the page view's own is replaced when its text arrives).
  FPreviewSource = HtPanel2.CreateDocument();
  pv = CreatePreviewFrame(&TabItem1, FPreviewSource.get(), String(), html.get(), FirstScreenPages);
  pv->PagesModeClick(pv->PagesMode);
  if (StringView(u".xls.xlsx.ppt.pptx").find(ext) != StringView::npos) {
    pv->PageSetupDialog1->PageWidth = 29700;
    pv->PageSetupDialog1->PageHeight = 21000;
    fmx::Printer().SetOrientation(fmx::poLandscape);
    pv->UpdatePagesettings();
  }
  if (pv->PageCount() >= 2) {
    pv->SplitViewBtn.SetIsPressed(true);
    pv->SplitViewBtnClick();
  }
  // The keys scroll the preview, which covers the page view.
  if (HtPanel2.IsFocused()) pv->PreviewPanel.SetFocus();
  if (OnPreviewCreated) OnPreviewCreated(*pv);
  // The page view (under the preview) and the editor take the document; for a document of more
  // than one page after the preview's first paint of its first pages.
  auto views = std::make_shared<TConvertedViews>();
  auto pageView = [this, html, views, ext] {
    *views = ConvertedViewsFor(ext, *html, MakePagedSvgHtml);
    LastDoc = views->LastDoc;
    HtPanel2.HTML().SetText(views->PageHtml);
  };
  auto editor = [this, views] { HtPanel1.HTML().SetText(views->EditorHtml); };
  if (pv->PageCount() < 2) {
    pageView();
    editor();
    return;
  }
  // The preview's other pages first, then the tabs.
  PreviewPagesLater();
  Later(pageView);
  Later(editor);
}

TBytes TF_PreviewFile::HtPanel1GetImage(THtDocument* Sender, const String& Url, TElement* Element) {
  // A picture beside the shown file: only inside its folder, never through a link out of it,
  // and only bytes that are a picture.
  const String path = ConfinedResourcePath(HtPanel1.CurrentFile(), Url);
  if (!path.empty()) {
    TBytes bytes;
    const bool svg = rtl::AsciiLowerCase(Url).find(u".svg") != String::npos;
    if (!ReadFileBytes(path, bytes, MaxLocalResourceBytes) || !LooksLikePicture(bytes, svg)) return TBytes();
    // The element is being loaded from Url right now: its address changes after the load.
    if (!svg && dynamic_cast<TImageElement*>(Element) && Sender) {
      FPendingInlines.push_back({Sender, Element, Url, u"data:image/bitmap;base64," + rtl::EncodeBase64(bytes)});
      if (!FInlineSource)
        FInlineSource = g_idle_add(
            +[](gpointer P) -> gboolean {
              auto* f = static_cast<TF_PreviewFile*>(P);
              f->FInlineSource = 0;
              f->InlineLoadedPictures();
              return G_SOURCE_REMOVE;
            },
            this);
    }
    return bytes;
  }
  return HtPanel1.DefaultGetImage(Sender, Url, Element);
}

void TF_PreviewFile::InlineLoadedPictures() {
  std::vector<TPendingInline> pending;
  pending.swap(FPendingInlines);
  THtDocument* doc = HtPanel1.Doc();
  if (!doc || pending.empty()) return;
  // Only elements still in the editor's document are touched.
  std::vector<TElement*> live;
  for (TElement* e = doc->NextElement(); e; e = e->NextElement())
    if (dynamic_cast<TImageElement*>(e)) live.push_back(e);
  for (const TPendingInline& p : pending) {
    if (p.Doc != doc || std::find(live.begin(), live.end(), p.Element) == live.end()) continue;
    auto* img = static_cast<TImageElement*>(p.Element);
    if (img->Url() == p.Url) img->SetSrc(p.DataUrl);
  }
}

TBytes TF_PreviewFile::PictureBytes(TImageElement& Image) {
  const String url = Image.Url();
  TDataURL data;
  if (ParseDataURL(url, data)) return DataURLBytes(data);
  return HtPanel1.DoGetImage(HtPanel1.Doc(), url, &Image);
}

void TF_PreviewFile::mnu_CopyClick() {
  auto* img = dynamic_cast<TImageElement*>(HtPanel1.Current());
  if (!img) {
    HtPanel1.CopySelectiontoClipboard();
    return;
  }
  const TBytes bytes = PictureBytes(*img);
  if (bytes.empty()) return;
  fmx::TBitmap bmp;
  try {
    rtl::TBytesStream in(bytes);
    bmp.LoadFromStream(in);
  } catch (const std::exception&) {
    return;  // not a picture the bitmap reads: nothing is copied
  }
  rtl::TMemoryStream png;
  if (SaveBitmapToStream(bmp, u".png", png, 100)) {
    bmp.LoadFromStream(png);
    CopyBitmapToClipboard(bmp);
  }
}

void TF_PreviewFile::bnClearContentClick() {
  // Setting the text rebuilds the editor's document at once.
  HtPanel1.HTML().SetText(u"");
}

void TF_PreviewFile::CheckBox1MouseUp() {
  HtPanel1.WebLoading = CheckBox1.IsChecked();
  Timer1.SetEnabled(true);
}

void TF_PreviewFile::CheckBox2MouseUp() {
  HtPanel2.WebLoading = CheckBox2.IsChecked();
  Timer1.SetEnabled(true);
}

void TF_PreviewFile::TrackBar1Change() { HtPanel1.SetContentScale(TrackBar1.Value()); }

void TF_PreviewFile::TrackBar2Change() { HtPanel2.SetContentScale(TrackBar2.Value()); }

}  // namespace qv
