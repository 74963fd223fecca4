/*
 * Fills one shared image list with the file-type icons, then hooks list and combo boxes up to the
 * painting code. The constructor loads each icon from the desktop theme or draws a page in its
 * place. The installers all go through Install, which sets the icon indexes and gives each present
 * item a callback. When an item is painted, its callback runs a painter method, which gathers the
 * list's state through PaintOf and passes it to the drawing functions.
 */
#include "viewer/paintings_module.h"

#include "fmx/windows/grid_controls.h"
#include "viewer/list_item_painters.h"
#include "viewer/tools.h"

namespace qv {

using rtl::String;
using rtl::StringView;

namespace {

// The theme's icons tried for each group, and the colour of the drawn page's band.
struct TIconChoice {
  const char16_t* Names[3];
  uint32_t Band;
};
// Row i belongs to entry i of FileExtIconNames(), so both must keep the same order, and that list
// may not grow past these 15 rows.
const TIconChoice kIcons[15] = {
    {{u"text-x-generic", u"x-office-document", nullptr}, 0xFF9E9E9Eu},
    {{u"x-office-document", u"application-msword", nullptr}, 0xFF2B579Au},
    {{u"application-pdf", u"x-office-document", nullptr}, 0xFFD32F2Fu},
    {{u"x-office-spreadsheet", u"application-vnd.ms-excel", nullptr}, 0xFF217346u},
    {{u"text-x-generic", nullptr, nullptr}, 0xFF607D8Bu},
    {{u"text-html", u"text-x-generic", nullptr}, 0xFFE65100u},
    {{u"image-x-generic", nullptr, nullptr}, 0xFF8E24AAu},
    {{u"package-x-generic", u"application-zip", nullptr}, 0xFF795548u},
    {{u"help-contents", u"text-x-generic", nullptr}, 0xFF0288D1u},
    {{u"x-office-presentation", u"application-vnd.ms-powerpoint", nullptr}, 0xFFC43E1Cu},
    {{u"message-x-generic", u"text-x-generic", nullptr}, 0xFF1565C0u},
    {{u"x-office-document", u"text-x-generic", nullptr}, 0xFF5D4037u},
    {{u"x-office-spreadsheet", u"text-x-generic", nullptr}, 0xFF388E3Cu},
    {{u"x-office-document", u"text-x-generic", nullptr}, 0xFF00897Bu},
    {{u"text-xml", u"text-html", u"text-x-generic"}, 0xFFF9A825u},
};

// A plain page with a coloured band, for a group the theme has no icon for.
void DrawPageIcon(fmx::TBitmap& B, uint32_t Band) {
  // All positions are fractions of the width, so the bitmap is taken as square: at 16 pixels the
  // page spans x 3.04 to 12.96 and the band y 8.8 to 12.
  const float s = float(B.Width());
  fmx::TCanvas c(B.Surface());
  const fmx::TBrush white(fmx::TBrushKind::Solid, 0xFFFFFFFFu), band(fmx::TBrushKind::Solid, Band);
  fmx::TStrokeBrush edge(fmx::TBrushKind::Solid, 0xFF757575u);
  const rtl::TRectF page(s * 0.19f, s * 0.06f, s * 0.81f, s * 0.94f);
  c.FillRect(page, 0, 0, 0, 1, &white);
  c.FillRect(rtl::TRectF(page.Left, s * 0.55f, page.Right, s * 0.75f), 0, 0, 0, 1, &band);
  // Half a pixel inwards, so that a stroke one pixel wide stays within the filled page.
  c.DrawRect(rtl::TRectF(page.Left + 0.5f, page.Top + 0.5f, page.Right - 0.5f, page.Bottom - 0.5f), 0, 0, 0, 1, &edge);
}

}  // namespace

TdmPaintings::TdmPaintings() : ilFileExt(16) {
  const std::vector<String>& names = FileExtIconNames();
  for (size_t i = 0; i < names.size(); ++i) {
    const int32_t at = ilFileExt.Add(names[i]);
    bool loaded = false;
    // The first name that loads wins; null entries only pad the row.
    for (const char16_t* n : kIcons[i].Names)
      if (n && !loaded) loaded = fmx::LoadThemeIconInto(ilFileExt, at, n);
    if (loaded) ++FThemeIcons;
    else DrawPageIcon(ilFileExt.Bitmap(at), kIcons[i].Band);
  }
}

void TdmPaintings::Install(fmx::TControl* Control, bool Icons, bool CutAt3, TPainter Painter) {
  // A null Control also gives null here and is left alone.
  auto* list = dynamic_cast<fmx::TListControl*>(Control);
  if (!list) return;
  const bool combo = dynamic_cast<fmx::TComboBox*>(Control) != nullptr;
  if (Icons) list->Images = &ilFileExt;
  for (int32_t i = 0; i < int32_t(list->Items().size()); ++i) {
    if (Icons) {
      // For a list box, SetFileItemDrawing passes false here; a combo box gets true from every
      // installer that sets icons.
      const String text = FileIconText(list->Items()[size_t(i)], combo || !CutAt3);
      list->SetItemImageIndex(i, FileIconIndex(text, list->ItemImageIndex(i)));
    }
    // The callback holds plain pointers to the module and the list, so this module must outlive
    // every list it was installed on.
    list->SetItemOnPainting(i, [this, list, Painter](int32_t Index, fmx::TCanvas& Canvas, const rtl::TRectF& R) {
      (this->*Painter)(*list, Index, Canvas, R);
    });
  }
}

void TdmPaintings::SetFileItemDrawing(fmx::TControl* Control) {
  Install(Control, true, true, &TdmPaintings::ListBoxItemFilePainting);
}

void TdmPaintings::SetFilePathItemDrawing(fmx::TControl* Control) {
  Install(Control, true, false, &TdmPaintings::ListBoxItemFileWithPathPainting);
}

void TdmPaintings::SetItemItemDrawing(fmx::TControl* Control) {
  Install(Control, true, false, &TdmPaintings::ListBoxItemItemPainting);
}

void TdmPaintings::SetContentItemDrawing(fmx::TControl* Control, StringView Kind) {
  // Any other Kind changes nothing, so painters installed earlier stay in place.
  if (Kind == u"MailMsg") Install(Control, false, false, &TdmPaintings::ListBoxItemMailMsgPainting);
}

namespace {

TListItemPaint PaintOf(const fmx::TListControl& List, int32_t Index, bool Dark) {
  TListItemPaint p;
  p.Text = List.Items().at(size_t(Index));
  p.Selected = List.IsSelected(Index);
  p.ShowCheckboxes = List.ShowCheckboxes;
  p.Dark = Dark;
  // The size follows the list's scale: 12 at scale 1.5 gives 18.
  p.Font = fmx::TFont{List.FontFamily, List.FontSize * List.Scale(), 0};
  return p;
}

}  // namespace

void TdmPaintings::ListBoxItemFilePainting(fmx::TListControl& List, int32_t Index, fmx::TCanvas& Canvas,
                                           const rtl::TRectF& ARect) {
  // The qv:: is needed because the method of the same name hides the free function. AStyle is read
  // at each painting, so a new style needs no new install.
  qv::ListBoxItemFilePainting(Canvas, ARect, PaintOf(List, Index, IsDarkStyleName(AStyle)));
}

void TdmPaintings::ListBoxItemFileWithPathPainting(fmx::TListControl& List, int32_t Index, fmx::TCanvas& Canvas,
                                                   const rtl::TRectF& ARect) {
  const TListItemPaint p = PaintOf(List, Index, IsDarkStyleName(AStyle));
  DrawListItem(Canvas, ARect, FileWithPathDisplayText(p.Text), p);
}

void TdmPaintings::ListBoxItemItemPainting(fmx::TListControl& List, int32_t Index, fmx::TCanvas& Canvas,
                                           const rtl::TRectF& ARect) {
  const TListItemPaint p = PaintOf(List, Index, IsDarkStyleName(AStyle));
  DrawListItem(Canvas, ARect, ItemItemDisplayText(p.Text), p);
}

void TdmPaintings::ListBoxItemMailMsgPainting(fmx::TListControl& List, int32_t Index, fmx::TCanvas& Canvas,
                                              const rtl::TRectF& ARect) {
  // Mail items get the light colours whatever AStyle says.
  qv::ListBoxItemMailMsgPainting(Canvas, ARect, PaintOf(List, Index, false));
}

TdmPaintings& dmPaintings() {
  static TdmPaintings module;  // lives as long as the program
  return module;
}

}  // namespace qv
