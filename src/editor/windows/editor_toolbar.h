// A toolbar of the editor: a small document panel that shows its items as HTML, one element of
// class "ecbutton" per item. The editor lays it over the bottom of its view and paints it there
// over a blurred strip of the document; the items themselves come from the host
// (OnCreateContextToolbar) or, later, from the editor's formatting commands.
#pragma once

#include <cstdint>
#include <vector>

#include "elements/windows/panel.h"

namespace qv {

class THtmlEditor;

class THtEditorToolbar : public THtPanel {
 public:
  explicit THtEditorToolbar(THtmlEditor* AEditor) : Editor(AEditor) {}

  struct TItem {
    String Name;
    // The item's content as HTML (a label, a symbol, a picture).
    String Content;
    bool Enabled = true;
    bool Down = false;
  };
  std::vector<TItem> Items;
  // The items as markup: names and states in attributes, the content as it stands.
  String ItemsHTML() const;
  // The standard items of the editor's own toolbars: inline formatting, a spacer, then block,
  // list and colour items.
  static std::vector<TItem> StandardItems();
  // Marks the inline items down whose tag (or a synonym) holds the selection's start.
  void UpdateStates();
  // Runs the item called Name on the editor's selection; False for a name no command answers.
  bool RunItem(const String& Name);
  // The name of the item under the view point (X, Y), empty when there is none.
  String ItemAtPoint(float X, float Y);
  // A release over an item runs it after the panel has seen the release.
  void MouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  // The pointer's place in form coordinates and the scale (pixels per inch over 96) that the
  // editor reports while the toolbar shows beside a selection; the item under it shows its
  // hover.
  void PointerMoved(const rtl::TPointF& FormPoint, float Scale);
  rtl::TPointF PointerPos{-1, -1};
  float PointerScale = 1;
  // Height of the strip in pixels at 96 dots per inch.
  int32_t StripHeight = 32;
  THtmlEditor* const Editor;
};

}  // namespace qv
