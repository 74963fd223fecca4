// The save dialog and the page setup dialog. TSaveDialog asks for a file name to write, over
// GtkFileChooserDialog: Filter is the framework's "Name|Pattern|Name|Pattern" text, one GTK
// filter a pair, and FilterIndex (from 1) the pair shown first. TPageSetupDialog asks for
// paper and margins over GtkPageSetupUnixDialog, in hundredths of a millimetre. Execute shows
// the dialog and answers True when the user confirmed; without a display it answers False.
// Both Execute methods are virtual, so that a test can stand in for the user.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace fmx {

class TSaveDialog {
 public:
  virtual ~TSaveDialog() = default;
  rtl::String Filter;
  int32_t FilterIndex = 1;
  rtl::String FileName;
  rtl::String Title;
  virtual bool Execute();
  // The (name, pattern) pairs of Filter; a last name without a pattern is left out.
  static std::vector<std::pair<rtl::String, rtl::String>> FilterPairs(const rtl::String& Filter);
};

class TPageSetupDialog {
 public:
  virtual ~TPageSetupDialog() = default;
  // The paper in hundredths of a millimetre.
  int32_t PageWidth = 21000;
  int32_t PageHeight = 29700;
  // Margins and the smallest margins the dialog allows, in hundredths of a millimetre.
  rtl::TRect Margin{1500, 1500, 1500, 1500};
  rtl::TRect MinMargin{0, 0, 0, 0};
  virtual bool Execute();
};

}  // namespace fmx
