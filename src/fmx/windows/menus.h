// The popup menu and its items over GtkMenu. Item texts are plain labels (no mnemonics, no
// markup). OnPopup runs before the menu opens, with PopupPoint the screen point it opens at;
// without a display the menu is a plain list that tests open with DoPopup.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "rtl/geometry.h"
#include "rtl/strings.h"

typedef struct _GtkWidget GtkWidget;

namespace fmx {

class TControl;

class TMenuItem {
 public:
  rtl::String Text;  // "-" makes a separator
  rtl::String Name;
  rtl::String HelpKeyword;
  int64_t Tag = 0;
  // A disabled item shows greyed and cannot be chosen.
  bool Enabled = true;
  std::function<void(TMenuItem* Sender)> OnClick;
  void Click() {
    if (OnClick) OnClick(this);
  }
};

class TPopupMenu {
 public:
  TPopupMenu() = default;
  ~TPopupMenu();
  TPopupMenu(const TPopupMenu&) = delete;
  TPopupMenu& operator=(const TPopupMenu&) = delete;

  int32_t ItemsCount() const { return int32_t(FItems.size()); }
  TMenuItem* Items(int32_t Index) const { return FItems.at(size_t(Index)).get(); }
  TMenuItem* AddItem();
  void DeleteItem(int32_t Index);

  std::function<void()> OnPopup;
  rtl::TPointF PopupPoint;
  // Runs OnPopup; then, with a display, shows the menu at the pointer (Event: the GdkEvent that
  // opened it, or null).
  void Popup(const rtl::TPointF& ScreenPoint, void* Event = nullptr);
  // Runs OnPopup; then, with a display, shows the menu below Control's widget (at the pointer
  // while the control shows in no window).
  void PopupAt(TControl& Control);
  void DoPopup(const rtl::TPointF& ScreenPoint);

 private:
  void Show(const rtl::TPointF& ScreenPoint, void* Event, GtkWidget* Below);
  std::vector<std::unique_ptr<TMenuItem>> FItems;
  GtkWidget* FMenu = nullptr;
};

}  // namespace fmx
