// The painters' data module: the file-type icons (15 named 16 x 16 pictures, from the desktop
// icon theme's mimetype icons, else drawn) and the installers that give every item of a list box
// its icon and painter. One instance serves the program.
#pragma once

#include "fmx/edit_controls.h"
#include "fmx/image_list.h"
#include "rtl/strings.h"

namespace qv {

class TdmPaintings {
 public:
  TdmPaintings();

  fmx::TImageList ilFileExt;
  // The visual style in use; a dark style's name gives the painters their dark colours.
  rtl::String AStyle;

  // Installers: every item of Control gets its icon (where the installer gives icons) and the
  // painter; items added later need the installer again. Controls other than list and combo boxes
  // are left alone.
  void SetFileItemDrawing(fmx::TControl* Control);
  void SetFilePathItemDrawing(fmx::TControl* Control);
  void SetItemItemDrawing(fmx::TControl* Control);
  void SetContentItemDrawing(fmx::TControl* Control, rtl::StringView Kind);

  // The painters: item Index of List on Canvas in ARect.
  void ListBoxItemFilePainting(fmx::TListControl& List, int32_t Index, fmx::TCanvas& Canvas, const rtl::TRectF& ARect);
  void ListBoxItemFileWithPathPainting(fmx::TListControl& List, int32_t Index, fmx::TCanvas& Canvas,
                                       const rtl::TRectF& ARect);
  void ListBoxItemItemPainting(fmx::TListControl& List, int32_t Index, fmx::TCanvas& Canvas, const rtl::TRectF& ARect);
  void ListBoxItemMailMsgPainting(fmx::TListControl& List, int32_t Index, fmx::TCanvas& Canvas,
                                  const rtl::TRectF& ARect);

  // How many icons came from the desktop's theme (the rest are drawn).
  int32_t ThemeIcons() const { return FThemeIcons; }

 private:
  // Icons by the item's text up to the first U+0001 (else U+0003 when CutAt3 and not a combo
  // box), then Painter.
  using TPainter = void (TdmPaintings::*)(fmx::TListControl&, int32_t, fmx::TCanvas&, const rtl::TRectF&);
  void Install(fmx::TControl* Control, bool Icons, bool CutAt3, TPainter Painter);
  int32_t FThemeIcons = 0;
};

// The program's one module, made on first use.
TdmPaintings& dmPaintings();

}  // namespace qv
