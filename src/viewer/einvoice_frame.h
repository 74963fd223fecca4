// The e-invoice frame: the five key values in a bar at the bottom, every element of the invoice
// as a row of a three-column grid with German labels, the embedded attachments in a list (opened
// on the user's double-click or "Datei öffnen", saved where the user chooses), and on the "XML"
// tab the raw text with line numbers. It shows what the invoice model (einvoice_model.h) reads;
// it writes nothing back. Headless the frame keeps every state, so tests drive it without a
// display.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fmx/edit_controls.h"
#include "fmx/windows/dialogs.h"
#include "fmx/windows/grid_controls.h"
#include "fmx/windows/menus.h"
#include "fmx/windows/standard_controls.h"
#include "rtl/strings.h"
#include "viewer/einvoice_model.h"
#include "viewer/frame_memo_line_count.h"

namespace qv {

class TFr_ViewEBill : public fmx::TFrame {
 public:
  // Create: builds the controls, hides the close button, runs InitFrame and loads the label list
  // once for the program.
  TFr_ViewEBill();
  ~TFr_ViewEBill() override;

  // ---- Components ----
  fmx::TLabel Panel1, Label1;
  fmx::TSpeedButton bnCloseView;
  fmx::TPanel pnEViewBack;
  fmx::TTabControl TCXMLData;
  fmx::TTabItem TabViewXML, TabSourceXML;
  fmx::TLayout LayXMLAtt;
  fmx::TLabel Label12;
  fmx::TListBox lbxmlAtt;
  fmx::TSplitter Splitter2;
  fmx::TStringGrid sgXML;
  fmx::TStringColumn* scMainHeader = nullptr;
  fmx::TStringColumn* scSubHeader = nullptr;
  fmx::TStringColumn* scValueHeader = nullptr;
  fmx::TLabel Panel2;
  fmx::TLabel lbCapReNr, lbCapReDatum, lbCapReSumme, lbCapCustomer, lbCapSeller;
  fmx::TLabel lblReNr, lblReDatum, lblReSumme, lblCustomer, lblSeller;
  fmx::TPopupMenu PopXMLAtt, PopXML;
  fmx::TMenuItem* mnu_openXMLFile = nullptr;
  fmx::TMenuItem* mnu_SaveXMLFileAs = nullptr;
  fmx::TMenuItem* MenuItem17 = nullptr;
  // The save dialog (a test puts its own in).
  std::unique_ptr<fmx::TSaveDialog> savexmlAtt;
  // The line-numbered text in the "XML" tab; null until InitFrame makes it.
  std::unique_ptr<TFrameMemoLineCount> F_MemoL;

  // ---- Operations ----
  // Loads and shows one invoice file. A file that is no well-formed invoice raises
  // EOpenDocumentError ("Fehler beim Verarbeiten der E-Rechnung: " and the reason), the bar at
  // "-" and the grid not filled.
  void LoadXMLFile(const rtl::String& FileName);
  // The same for the file's bytes.
  void LoadXMLBytes(const uint8_t* Data, size_t Size);
  void InitFrame();
  // Places the controls for the frame's size.
  void Realign();

  // ---- Handlers ----
  void sgXMLDrawColumnCell(fmx::TCanvas& Canvas, fmx::TStringColumn& Column, const rtl::TRectF& Bounds, int32_t Row,
                           fmx::TGridDrawStates State);
  void sgXMLResized();
  void lbxmlAttDblClick();
  void MenuItem17Click();
  void mnu_SaveXMLFileAsClick();
  void bnCloseViewClick();
  void Splitter2Paint(fmx::TCanvas& Canvas, const rtl::TRectF& ARect);

  // The attachments the list shows, item by item.
  const std::vector<TEInvoiceAttachment>& Attachments() const { return FAttachments; }
  // The file the last "Datei öffnen" wrote (empty before one).
  const rtl::String& LastOpenedFile() const { return FLastOpened; }

 private:
  // Runs a user's action; an error is shown, never thrown into the main loop.
  void Guarded(const std::function<void()>& Fn);
  std::vector<TEInvoiceAttachment> FAttachments;
  rtl::String FLastOpened;
};

// Puts the memo's caret on the first occurrence of Text (case-sensitive) and selects it; False,
// and nothing done, for an empty text, an empty memo or no occurrence.
bool FindTextInMemo(rtl::StringView Text, fmx::TMemo& Memo);

}  // namespace qv
