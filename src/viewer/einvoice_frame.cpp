/*
 * Builds the e-invoice view's controls and fills them from one file's bytes. LoadXMLBytes decodes
 * the bytes for the "XML" tab, then hands the same bytes to LoadEInvoice, whose result feeds the
 * key labels, the grid and the attachment list. Grid and list handlers work on what the last load
 * left behind: FAttachments runs parallel to the items of lbxmlAtt, so a list index is also an
 * attachment index. F_MemoL must exist before a load or a text search, which is why the
 * constructor runs InitFrame.
 */
#include "viewer/einvoice_frame.h"

#include <algorithm>

#include "fmx/messages.h"
#include "fmx/windows/forms.h"
#include "formats/engine.h"
#include "rtl/files.h"
#include "viewer/ebill_words.h"
#include "viewer/einvoice_grid_paint.h"
#include "viewer/ebill_xml_dom.h"
#include "viewer/paintings_module.h"
#include "viewer/tools.h"

namespace qv {

using rtl::Char;
using rtl::String;
using rtl::StringView;

namespace {

// Labels are 19 high and the bar's rows start at 3, 23 and 43, so one unit stays free between two
// rows.
void PlaceLabel(fmx::TLabel& L, fmx::TControl* Parent, const String& Text, float X, float Y, float W) {
  L.SetParent(Parent);
  L.SetText(Text);
  L.SetBounds(X, Y, W, 19);
}

}  // namespace

TFr_ViewEBill::TFr_ViewEBill() : savexmlAtt(std::make_unique<fmx::TSaveDialog>()) {
  SetBounds(0, 0, 1032, 668);
  // The title bar.
  Panel1.SetParent(this);
  Panel1.SetBounds(0, 0, 100, 36);
  AlignChild(&Panel1, fmx::alTop);
  Label1.SetParent(&Panel1);
  Label1.SetText(u"E-Rechnungs Informationen (aus XML)");
  Label1.SetBounds(0, 0, 320, 36);
  Label1.SetBold(true);
  Panel1.AlignChild(&Label1, fmx::alLeft, fmx::TMargins{10, 0, 0, 0});
  bnCloseView.SetParent(&Panel1);
  bnCloseView.SetText(u"Schließen");
  bnCloseView.SetBounds(0, 0, 72, 36);
  Panel1.AlignChild(&bnCloseView, fmx::alRight, fmx::TMargins{0, 4, 8, 4});
  bnCloseView.OnClick = [this] { bnCloseViewClick(); };

  pnEViewBack.SetParent(this);
  AlignChild(&pnEViewBack, fmx::alClient);

  // The key values at the very bottom.
  Panel2.SetParent(&pnEViewBack);
  Panel2.SetBounds(0, 0, 100, 65);
  pnEViewBack.AlignChild(&Panel2, fmx::alBottom);
  PlaceLabel(lbCapReNr, &Panel2, u"Rechnungs-Nr:", 30, 3, 120);
  PlaceLabel(lbCapReDatum, &Panel2, u"Rechnungs-Datum:", 30, 23, 120);
  PlaceLabel(lbCapReSumme, &Panel2, u"Fälliger-Betrag:", 30, 43, 120);
  PlaceLabel(lblReNr, &Panel2, u"-", 155, 3, 260);
  PlaceLabel(lblReDatum, &Panel2, u"-", 155, 23, 260);
  PlaceLabel(lblReSumme, &Panel2, u"-", 155, 43, 260);
  PlaceLabel(lbCapCustomer, &Panel2, u"Käufer:", 430, 3, 80);
  PlaceLabel(lbCapSeller, &Panel2, u"Verkäufer:", 430, 23, 80);
  PlaceLabel(lblCustomer, &Panel2, u"-", 512, 3, 463);
  PlaceLabel(lblSeller, &Panel2, u"-", 512, 23, 480);
  for (fmx::TLabel* l : {&lblReNr, &lblReDatum, &lblReSumme, &lblCustomer, &lblSeller}) l->SetBold(true);

  TCXMLData.SetParent(&pnEViewBack);
  pnEViewBack.AlignChild(&TCXMLData, fmx::alClient, fmx::TMargins{30, 0, 0, 0});
  TabViewXML.SetText(u"Ansicht");
  TabSourceXML.SetText(u"XML");
  TCXMLData.AddTab(&TabViewXML);
  TCXMLData.AddTab(&TabSourceXML);
  TCXMLData.SetActiveTab(&TabViewXML);

  // The attachments at the right of the grid, with the splitter at their left edge.
  LayXMLAtt.SetParent(&TabViewXML);
  LayXMLAtt.SetBounds(0, 0, 150, 100);
  TabViewXML.AlignChild(&LayXMLAtt, fmx::alRight);
  Label12.SetParent(&LayXMLAtt);
  Label12.SetText(u"Anlagen:");
  Label12.SetBounds(0, 0, 150, 20);
  LayXMLAtt.AlignChild(&Label12, fmx::alTop);
  Splitter2.SetParent(&LayXMLAtt);
  Splitter2.SetBounds(0, 0, 6, 100);
  Splitter2.MinSize = 20;
  // The splitter sits inside the pane it resizes. After a move the tab is realigned first, so that
  // the grid has its new bounds when CheckResized looks at them.
  Splitter2.Target = &LayXMLAtt;
  Splitter2.TargetAfter = true;
  LayXMLAtt.AlignChild(&Splitter2, fmx::alLeft);
  Splitter2.OnPaint = [this](fmx::TCanvas& C, const rtl::TRectF& R) { Splitter2Paint(C, R); };
  Splitter2.OnMoved = [this] { TabViewXML.Realign(); sgXML.CheckResized(); };
  lbxmlAtt.SetParent(&LayXMLAtt);
  LayXMLAtt.AlignChild(&lbxmlAtt, fmx::alClient);
  // Opening and saving an attachment write files and can throw, so the double-click and both menu
  // items of this list go through Guarded.
  lbxmlAtt.OnDblClick = [this] { Guarded([this] { lbxmlAttDblClick(); }); };
  lbxmlAtt.OnContextPopup = [this](const rtl::TPointF& P, void* E) { PopXMLAtt.Popup(P, E); };

  sgXML.SetParent(&TabViewXML);
  TabViewXML.AlignChild(&sgXML, fmx::alClient);
  sgXML.Options = fmx::TGridOptions{fmx::goEditing,  fmx::goColumnResize,     fmx::goColumnMove, fmx::goColLines,
                                    fmx::goRowLines, fmx::goRowSelect,        fmx::goAlwaysShowSelection,
                                    fmx::goTabs,     fmx::goHeader,           fmx::goHeaderClick,
                                    fmx::goAutoDisplacement};
  // The column pointers are kept because drawing and resizing identify columns by them;
  // goColumnMove lets the user change the order on screen. The width of the third column is only a
  // start value, replaced in sgXMLResized.
  scMainHeader = &sgXML.AddColumn(u"Oberbegriff", 308);
  scSubHeader = &sgXML.AddColumn(u"Unterbegriff", 267);
  scValueHeader = &sgXML.AddColumn(u"Wert", 423);
  sgXML.PopupMenu = &PopXML;
  sgXML.OnDrawColumnCell = [this](fmx::TCanvas& C, fmx::TStringColumn& Col, const rtl::TRectF& B, int32_t Row,
                                  fmx::TGridDrawStates S) { sgXMLDrawColumnCell(C, Col, B, Row, S); };
  sgXML.OnResized = [this] { sgXMLResized(); };

  mnu_openXMLFile = PopXMLAtt.AddItem();
  mnu_openXMLFile->Name = u"mnu_openXMLFile";
  mnu_openXMLFile->Text = u"Datei öffnen";
  mnu_openXMLFile->OnClick = [this](fmx::TMenuItem*) { Guarded([this] { lbxmlAttDblClick(); }); };
  mnu_SaveXMLFileAs = PopXMLAtt.AddItem();
  mnu_SaveXMLFileAs->Name = u"mnu_SaveXMLFileAs";
  mnu_SaveXMLFileAs->Text = u"Datei speichern unter...";
  mnu_SaveXMLFileAs->OnClick = [this](fmx::TMenuItem*) { Guarded([this] { mnu_SaveXMLFileAsClick(); }); };
  MenuItem17 = PopXML.AddItem();
  MenuItem17->Name = u"MenuItem17";
  MenuItem17->Text = u"Zeige Text in XML-Datei";
  MenuItem17->OnClick = [this](fmx::TMenuItem*) { MenuItem17Click(); };

  bnCloseView.SetVisible(false);
  InitFrame();
  EBillWordList();
  Realign();
}

TFr_ViewEBill::~TFr_ViewEBill() = default;

// A second call returns at once and keeps the existing memo with its text.
void TFr_ViewEBill::InitFrame() {
  if (F_MemoL) return;
  F_MemoL = std::make_unique<TFrameMemoLineCount>();
  F_MemoL->SetParent(&TabSourceXML);
  TabSourceXML.AlignChild(F_MemoL.get(), fmx::alClient);
  // A desktop without the family shows the text in its monospace font.
  F_MemoL->mTxt.FontFamily = u"Consolas,monospace";
  F_MemoL->mTxt.ApplyFont();
}

void TFr_ViewEBill::Realign() {
  // Works from the outside in: the frame places its children, then the tab control and the memo
  // lay out within the bounds they were given, and the grid checks its size last.
  TAlignContainer::Realign();
  TCXMLData.Realign();
  if (F_MemoL) F_MemoL->Realign();
  sgXML.CheckResized();
}

// Catches what derives from std::exception; anything else thrown passes through to the caller.
void TFr_ViewEBill::Guarded(const std::function<void()>& Fn) {
  try {
    Fn();
  } catch (const std::exception& e) {
    fmx::TApplication::ShowException(e);
  }
}

// The file is read before LoadXMLBytes clears the view, so a file that cannot be read leaves the
// invoice shown before in place.
void TFr_ViewEBill::LoadXMLFile(const String& FileName) {
  // A file that cannot be read raises the runtime's file error.
  const TBytes bytes = rtl::ReadAllBytes(FileName);
  LoadXMLBytes(bytes.data(), bytes.size());
}

// The raw text goes into the memo before the invoice is parsed, so text that decodes but is not
// well-formed can still be read in the "XML" tab after the exception.
void TFr_ViewEBill::LoadXMLBytes(const uint8_t* Data, size_t Size) {
  // Every load starts from a clear view: nothing of an earlier file stays.
  lbxmlAtt.Clear();
  FAttachments.clear();
  for (fmx::TLabel* l : {&lblReNr, &lblReDatum, &lblReSumme, &lblSeller, &lblCustomer}) l->SetText(u"-");
  sgXML.SetRowCount(0);
  // The text as its lines joined by LF, as the memo joins them (CR LF and CR become LF, a line
  // break at the very end starts no line), made in place.
  String text = DecodeEBillText(Data, Size);
  // w never passes i, so no unread character is overwritten. For "a", CR, LF, "b", CR the loop
  // writes "a", LF, "b", LF (w = 4), and the step after it drops the last LF, leaving three
  // characters.
  size_t w = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    Char c = text[i];
    if (c == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      c = u'\n';
    }
    text[w++] = c;
  }
  // Only one break is dropped: a text ending in two LFs keeps the first, and so its empty last
  // line.
  if (w > 0 && text[w - 1] == u'\n') --w;
  text.resize(w);
  F_MemoL->mTxt.SetText(text);
  F_MemoL->mTxt.SetCaretPosition(fmx::TMemo::TCaretPosition{0, 0});

  // The grid shows the rows; the dump's lines themselves are not kept.
  TEInvoice inv = LoadEInvoice(Data, Size, false);
  // Thrown while the labels still show "-" and the grid has no rows. A file not recognised as an
  // invoice sets no error; its message arrives as a grid row instead.
  if (!inv.Error.empty()) throw EOpenDocumentError(inv.Error);
  lblReNr.SetText(inv.Values.Number);
  lblReDatum.SetText(inv.Values.Date);
  lblReSumme.SetText(inv.Values.Amount);
  lblSeller.SetText(inv.Values.Seller);
  lblCustomer.SetText(inv.Values.Buyer);

  // The grid holds exactly the rows written, a column at a time.
  for (int32_t c = 0; c < 3; ++c) {
    std::vector<String> cells(inv.Rows.size());
    // The strings are moved out, so inv.Rows holds nothing usable after the last column.
    for (size_t r = 0; r < inv.Rows.size(); ++r) cells[r] = std::move(inv.Rows[r][size_t(c)]);
    sgXML.SetColumnCells(c, std::move(cells));
  }

  // Item i of the list must stay attachment i: the open and save handlers index FAttachments with
  // the list's ItemIndex.
  FAttachments = std::move(inv.Attachments);
  for (size_t i = 0; i < FAttachments.size(); ++i) {
    lbxmlAtt.AddItem(FAttachments[i].Name);
    lbxmlAtt.SetItemTagString(int32_t(i), FAttachments[i].Base64);
  }
  dmPaintings().SetFileItemDrawing(&lbxmlAtt);
}

void TFr_ViewEBill::sgXMLDrawColumnCell(fmx::TCanvas& Canvas, fmx::TStringColumn& Column, const rtl::TRectF& Bounds,
                                        int32_t Row, fmx::TGridDrawStates State) {
  // The column is told by its address, not its place on screen; whatever is neither heading nor
  // key column is drawn as a value.
  const int32_t kind = &Column == scMainHeader ? 0 : &Column == scSubHeader ? 1 : 2;
  const bool selected = State.Contains(fmx::gdSelected) || State.Contains(fmx::gdRowSelected);
  DrawEInvoiceGridCell(Canvas, Bounds, kind, sgXML.Cells(Column.Index(), Row), selected, sgXML.Font);
}

void TFr_ViewEBill::sgXMLResized() {
  // The value column takes the width the other two leave, less 22. With those at 308 and 267, a
  // grid 1000 wide gives 403; one 500 wide would give -97, which becomes 0.
  scValueHeader->Width = std::max(0.0f, sgXML.Width() - scMainHeader->Width - scSubHeader->Width - 22);
  sgXML.Repaint();
}

void TFr_ViewEBill::lbxmlAttDblClick() {
  const int32_t i = lbxmlAtt.ItemIndex();
  // Without a chosen item nothing happens, and FLastOpened keeps the path of the attachment opened
  // before. It also keeps it when opening throws, since the assignment comes last.
  if (i < 0 || size_t(i) >= FAttachments.size()) return;
  FLastOpened = OpenEInvoiceAttachment(FAttachments[size_t(i)]);
}

void TFr_ViewEBill::mnu_SaveXMLFileAsClick() {
  const int32_t i = lbxmlAtt.ItemIndex();
  if (i < 0 || size_t(i) >= FAttachments.size()) return;
  // The dialog object lives as long as the frame, so the name and filter of an earlier save are
  // cleared first. A cancelled dialog or an empty name writes nothing.
  savexmlAtt->FileName.clear();
  savexmlAtt->Filter.clear();
  if (!savexmlAtt->Execute() || savexmlAtt->FileName.empty()) return;
  SaveEInvoiceAttachment(FAttachments[size_t(i)], savexmlAtt->FileName);
}

void TFr_ViewEBill::MenuItem17Click() {
  // This is the stored text, not the German label the first two columns may show, so an element
  // name is searched for as the XML spells it. The tab is switched before the search so the memo
  // is on view when it takes the focus; without a match the tab stays switched.
  const String text = sgXML.Cells(sgXML.Col(), sgXML.Row());
  TCXMLData.SetActiveTab(&TabSourceXML);
  FindTextInMemo(text, F_MemoL->mTxt);
}

void TFr_ViewEBill::bnCloseViewClick() {
  // The frame does not close itself; it only sends this message, and closing is up to whoever
  // receives it.
  fmx::TMessageManager::DefaultManager().SendMessage(fmx::TStringMessage(u"CloseXMLView"));
}

void TFr_ViewEBill::Splitter2Paint(fmx::TCanvas& Canvas, const rtl::TRectF& ARect) {
  DrawSplitterGrip(Canvas, ARect, 0xFFC0C0C0u, true);
}

bool FindTextInMemo(StringView Text, fmx::TMemo& Memo) {
  const String& all = Memo.Text();
  if (Text.empty() || all.empty()) return false;
  // The position counts in the memo's own text, where LoadXMLBytes has made each line break a
  // single LF, so it serves as the selection start unchanged.
  const size_t at = all.find(Text);
  if (at == String::npos) return false;
  Memo.SetFocus();
  Memo.SetSelection(at, Text.size());
  return true;
}

}  // namespace qv
