// TF_MsgDlg, the program's own message dialog: a borderless window with a caption strip that
// drags it, a coloured header with the title, the message in a scroll box (copied through its
// context menu), and a row of rounded buttons that give the modal result. Enter presses the
// highlighted button, Tab moves the highlight on, a letter marked with "&" in a caption chooses
// that button. A long message grows the window by at most AddMaxHeight pixels; the rest scrolls.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fmx/text.h"
#include "fmx/windows/menus.h"
#include "fmx/windows/modal_form.h"
#include "fmx/windows/paint_box.h"
#include "fmx/windows/scroll_box.h"
#include "fmx/windows/standard_controls.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace qv {

struct TDlgSettings {
  int32_t lang = 1;  // 1 German, 2 English
  uint32_t btnColor = 0xFF4F4E4B;
  uint32_t btnTextColor = 0xFFFFFFFF;
  uint32_t btnStrokeColor = 0xFF1E90FF;
  uint32_t btnClickColor = 0xFFF07800;
  uint32_t recColor = 0xFF000000;
  uint32_t HeadBack = 0xFF4F4E4B;
  uint32_t HeadText = 0xFFFFFFFF;
  int32_t AddMaxHeight = 400;
  uint32_t MsgTextColor = 0xFFC0C0C0;
  bool HelpButtonNoReturn = true;
  bool UseFixedFont = false;
  bool AutoResetFixedFont = true;
  uint32_t DialogCaptionColor = 0x3A3A3A;
};

// The settings a new dialog starts with.
TDlgSettings& DefaultDlgSettings();

// The icons of the header, by their names, with the desktop icon theme's name for each.
inline constexpr const char16_t* DlgIconNames[3][2] = {
    {u"warning", u"dialog-warning"}, {u"help", u"dialog-question"}, {u"button-info@32pxblue", u"dialog-information"}};

inline constexpr const char16_t* CopyMessageCaptionDE = u"Meldung in die Zwischenablage kopieren";
inline constexpr const char16_t* CopyMessageCaptionEN = u"Copy Message into clipboard";

// One of the dialog's buttons: a rounded rectangle with its caption; its tag is the modal result.
class TMsgButton : public fmx::TPaintBox {
 public:
  String Caption;
  int64_t Tag = 0;
  uint32_t FillColor = 0xFF1E90FF;
  uint32_t StrokeColor = 0xFF1E70FF;
  uint32_t TextColor = 0xFFFFFFFF;
  float StrokeThickness = 1;
  void Paint(fmx::TCanvas& Canvas, const rtl::TRectF& R);
};

// The message label inside its scroll box: the text wrapped to the box's width.
class TMessageTextBox : public fmx::TScrollBox {
 public:
  TMessageTextBox();
  fmx::TTextLayout lbText;
  // The height the wrapped text takes at the box's width.
  float TextHeight();

 protected:
  void Painting(fmx::TCanvas& Canvas, const rtl::TRectF& ARect) override;
  rtl::TRectF DoCalcContentBounds() override;
};

class TF_MsgDlg : public fmx::TModalForm {
 public:
  TF_MsgDlg();
  ~TF_MsgDlg() override;

  // ---- Components ----
  fmx::TPanel Root;
  fmx::TPanel RecCaption;
  fmx::TPaintBox lblCaption;
  fmx::TPanel RecFrame;
  fmx::TPaintBox RecHeader;
  int32_t Glyph1 = 0;  // the header's icon: an index of DlgIconNames
  String lbInfo = u"Warnung";
  TMessageTextBox VertScrollBox1;
  fmx::TPaintBox RecLine;
  fmx::TPanel Layout1;
  TMsgButton bnOK;  // the template of the buttons
  fmx::TPopupMenu PopupCopy;
  fmx::TMenuItem* mnu_CopyStrToClipb = nullptr;

  TDlgSettings dlgSettings;
  int32_t Index = 0;
  int32_t HelpContext = 0;

  // ---- Content ----
  String Message() const { return VertScrollBox1.lbText.Text(); }
  void SetMessage(const String& Text);
  const std::vector<std::unique_ptr<TMsgButton>>& Buttons() const { return FButtons; }
  TMsgButton& CreateButton(const String& Caption, int64_t ModalResult);
  // The client height (the window's size as the dialog set it last).
  int32_t DialogClientHeight() const { return FClientHeight; }

  // ---- Handlers ----
  void FormShow();
  void RoundRectMouseEnter(TMsgButton& B);
  void RoundRectMouseLeave(TMsgButton& B);
  void bnMouseDown(TMsgButton& B);
  void bnMouseUp(TMsgButton& B);
  void bnClick(TMsgButton& B);
  void bnSendHelpMessageClick();
  void FormKeyDown(uint16_t& Key, char16_t& KeyChar, fmx::TShiftState Shift);
  void FormKeyUp(uint16_t& Key, char16_t& KeyChar, fmx::TShiftState Shift);
  void Highlight(int32_t NewIndex);
  void lblCaptionMouseDown(float X, float Y);
  void lblCaptionMouseMove(float X, float Y);
  void lblCaptionMouseUp();
  void mnu_CopyStrToClipbClick();
  void PopupCopyPopup();

 private:
  // A button's click: its modal result, or the help message for a help button.
  void Press(TMsgButton& B);
  void Layout();
  std::vector<std::unique_ptr<TMsgButton>> FButtons;
  bool FDragging = false;
  rtl::TPointF FStartPos;
  int32_t FClientHeight = 388;
};

}  // namespace qv
