// The working parts of the line-numbered text view, free of the window: the gutter's lines for a
// text's line count, the caret status labels ("Ze", "Sp", " ch "), rewritten only when a value
// changed, and the search that puts the caret and selection on a text in the view.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "rtl/strings.h"

namespace qv {

// The lines of a text as a text view holds them: split at LF, CR LF and CR; a line break at the
// very end starts no further line; an empty text has none.
std::vector<rtl::String> TextViewLines(rtl::StringView Text);

// Grows or shrinks the gutter to Lines lines, line n reading " n"; lines already there stay.
void UpdateGutterLines(std::vector<rtl::String>& Gutter, size_t Lines);

// The status bar's labels and the values last shown.
class TCaretStatus {
 public:
  rtl::String RowLabel = u"Ze 1", ColLabel = u"Sp 1", CharLabel = u"-";
  // The caret at 0-based Line and Position, LineText the text of its line. Returns true when a
  // label changed.
  bool Update(int64_t Line, int64_t Position, rtl::StringView LineText);

 private:
  int64_t FRow = 1, FCol = 1;
  std::optional<char16_t> FChar;
};

// Where a search from the grid puts the caret: the first occurrence of Text in the view's lines
// joined by LF (case-sensitive). Nothing for an empty text, an empty view or no occurrence.
struct TTextFound {
  int64_t Line = 0, Column = 0;
  size_t SelStart = 0, SelLength = 0;
};
std::optional<TTextFound> FindTextInLines(rtl::StringView Text, const std::vector<rtl::String>& Lines);

}  // namespace qv
