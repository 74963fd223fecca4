// The viewer's main form "Dateibetrachter": the page view ("Seitenansicht", a document panel with
// paged HTML) and the text selection ("Textauswahl", the read-only editor whose text and
// pictures can be copied), each with a bottom bar (clear button, "Webinhalte laden", zoom). The
// form takes the command line, restores its window position, and loads the file named there
// once the window is up: by its extension through the metafile player, the text route, the
// converter registry or, for HTML and SVG that no converter reads, the engine itself.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "editor/windows/html_editor.h"
#include "elements/windows/panel.h"
#include "fmx/windows/forms.h"
#include "fmx/windows/menus.h"
#include "fmx/windows/standard_controls.h"
#include "fmx/windows/timer.h"
#include "rtl/strings.h"
#include "viewer/einvoice_frame.h"
#include "viewer/print_preview_frame.h"
#include "viewer/read_ahead.h"
#include "viewer/window_pos.h"

namespace qv {

class TImageElement;

// The style put in front of paged pictures: white pages with a margin, inline, links keeping
// the text's look.
inline constexpr rtl::StringView PagedPartStyle =
    u".docbody, .part {background:white; margin: 10px 16px; display: inline-block} .docbody a, .part a "
    u"{text-decoration:inherit;color:inherit}";

// Html as paged SVG pictures through the registered image converter; Html itself when none is
// registered.
rtl::String MakePagedSvgHtml(const rtl::String& Html);

// The pages of a converted document the print preview makes before its first paint.
inline constexpr int32_t FirstScreenPages = 3;
// The lines of a text the window pages first, so that its first screen is painted before the
// whole text is paged.
inline constexpr size_t FirstScreenLines = 200;
// The first pages of MakePagedSvgHtml(Html) for the text route's HTML (lines ending in "<br>"),
// made from its first Lines lines only: the pages of that part but its last one (which the lines
// after it would fill further), each as the whole text's paging makes it. Empty when the text
// has no more than Lines lines, no image converter is registered or the part makes one page.
rtl::String FirstPagesSvgHtml(const rtl::String& Html, size_t Lines = FirstScreenLines);

// The text of the bottom bar of a converted document.
inline constexpr rtl::StringView PreviewWarning =
    u"  ACHTUNG: Diese Vorschau kann Unrichtigkeiten enthalten oder Elemente können fehlen.";

// True when the bytes begin as a picture the engine shows (PNG, JPEG, GIF, BMP, TIFF, WebP, ICO,
// WMF, EMF) or, with AllowSvg, hold an svg element near their start.
bool LooksLikePicture(const TBytes& Bytes, bool AllowSvg);

// IWindowPosForm over a framework form: its normal bounds, its state, the primary monitor and the
// desktop of the display.
class TFormWindowPos : public IWindowPosForm {
 public:
  explicit TFormWindowPos(fmx::TForm& F) : FForm(F) {}
  TWindowBounds Bounds() const override;
  void SetBounds(const TWindowBounds& B) override;
  TWindowState WindowState() const override;
  void SetWindowState(TWindowState S) override;
  void ScreenSize(int32_t& Width, int32_t& Height) const override;
  void DesktopSize(int32_t& Width, int32_t& Height) const override;

 private:
  fmx::TForm& FForm;
};

class TF_PreviewFile : public fmx::TForm {
 public:
  // Args: the command line after the program's name. Runs FormCreate.
  explicit TF_PreviewFile(const std::vector<rtl::String>& Args);
  // FormDestroy: stores the window position.
  ~TF_PreviewFile() override;

  // ---- Components ----
  fmx::TLabel Panel1;
  fmx::TTabControl TabControl1;
  fmx::TTabItem TabItem1, TabItem2;
  THtPanel HtPanel2;
  fmx::TLabel Label1;
  fmx::TSpeedButton SpeedButton1;
  fmx::TCheckBox CheckBox2;
  fmx::TTrackBar TrackBar2;
  THtmlEditor HtPanel1;
  fmx::TLabel Panel2;
  fmx::TSpeedButton bnClearContent;
  fmx::TCheckBox CheckBox1;
  fmx::TTrackBar TrackBar1;
  fmx::TTimer Timer1;
  fmx::TPopupMenu PopupMenu1;
  fmx::TMenuItem* mnu_Copy = nullptr;

  // ---- State ----
  // The print preview over the page view of the converted document shown last (none before one
  // was shown; a new file releases it).
  std::unique_ptr<THtPreviewFrameFMX> pv;
  // The e-invoice view of the invoice shown last (none before one was shown; a new file
  // releases it).
  std::unique_ptr<TFr_ViewEBill> F_ViewEBill;
  // Fired once a converted document's preview is made and paged.
  std::function<void(THtPreviewFrameFMX& Frame)> OnPreviewCreated;
  rtl::String LastDoc;
  rtl::String FileToOpen;
  // A conversion of the file begun before the form (not owned; none: the form converts it).
  TDocumentReadAhead* ReadAhead = nullptr;
  // Why the file named on the command line could not be shown ("Datei nicht gefunden: NAME"),
  // empty while nothing went wrong.
  const rtl::String& Problem() const { return FProblem; }
  // 2 when the file could not be shown (missing, unreadable, or its conversion failed), else 0.
  int ExitStatus() const { return FProblem.empty() && !FFailed ? 0 : 2; }
  // The file shown last went through the page view (the paint after it shows the document).
  bool DocumentShown() const { return FShown; }
  // Work of the shown file that waits until its first screen is painted (the rest of a text's
  // pages, the editor's document): it runs from the main loop once the window has drawn, one
  // step an idle moment.
  bool Loading() const { return !FLaterSteps.empty(); }
  // Runs the waiting steps now (a host without a main loop, a test).
  void FinishLoading();
  // Fired when a load is over: the file's views are complete and the editor refreshed.
  std::function<void()> OnLoadDone;
  // "STOP-BROWSER" ends the program: OnStop runs (the program exits with status 0).
  std::function<void()> OnStop;
  bool Stopped() const { return FStopped; }

  // ---- Handlers ----
  void FormCreate();
  // The first load, at the first idle moment of the main loop after the window is shown.
  void StartLoading();
  void Timer1Timer();
  void ShowFile(const rtl::String& fn);
  // The editor's pictures: a file beside the shown file (inside its folder, and only when it is a
  // picture) or the panel's own loading. A local picture that is not SVG is afterwards carried in
  // its element as a data URL ("data:image/bitmap;base64,"), so that copies take it along; the
  // element is rewritten once its load is over (InlineLoadedPictures, from the main loop).
  TBytes HtPanel1GetImage(THtDocument* Sender, const rtl::String& Url, TElement* Element);
  // Rewrites the pictures loaded since the last call, where their elements are still in the
  // editor's document with the address they were loaded from.
  void InlineLoadedPictures();
  void mnu_CopyClick();
  void bnClearContentClick();
  void CheckBox1MouseUp();
  void CheckBox2MouseUp();
  void TrackBar1Change();
  void TrackBar2Change();

 private:
  void ShowProblem(const rtl::String& Message);
  // Frees the print preview of an earlier file.
  void ReleasePreview();
  // Frees the e-invoice view of an earlier file; the tabs show again.
  void ReleaseEInvoiceView();
  // An invoice's bytes in the e-invoice view, which takes the window (the tabs hide).
  void ShowEInvoice(const TBytes& bytes);
  void ShowWithEngine(const rtl::String& fn);
  // A text file's bytes in both tabs as escaped lines (the bytes are released first).
  void ShowTextBytes(TBytes& bytes);
  // The picture's bytes for the copy command: a data URL decoded, else the image callback's.
  TBytes PictureBytes(TImageElement& Image);

  // Queues Step behind the waiting ones.
  void Later(std::function<void()> Step);
  // Queues the next step of the preview's pages before the waiting ones.
  void PreviewPagesLater();
  // Runs the first waiting step; the next one follows at the next idle moment.
  void RunLaterStep();
  void ScheduleLaterStep();
  void DropLaterSteps();
  // The end of a load: the page view selected, the editor refreshed with its caret at the start.
  void LoadDone();
  std::vector<std::function<void()>> FLaterSteps;
  unsigned FLaterSource = 0;
  unsigned long FDrawHook = 0;
  // The next step waits for the window's paint of what the load showed.
  bool FAwaitPaint = false;

  struct TPendingInline {
    THtDocument* Doc;
    TElement* Element;
    rtl::String Url, DataUrl;
  };
  std::vector<TPendingInline> FPendingInlines;
  // The document of the page view whose callbacks the print preview uses (kept while it lives).
  std::unique_ptr<THtDocument> FPreviewSource;
  unsigned FInlineSource = 0;
  std::vector<rtl::String> FArgs;
  rtl::String FProblem;
  bool FFailed = false;
  bool FShown = false;
  bool FStopped = false;
  unsigned FIdleSource = 0;
};

}  // namespace qv
