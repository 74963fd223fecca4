/*
 * Builds gutter numbers, caret labels and search positions from plain strings and counts.
 * TCaretStatus remembers the values last shown between calls, while the other functions keep no
 * state.
 */
#include "viewer/line_numbered_text.h"

#include <string>

#include "viewer/tools.h"

namespace qv {

using rtl::String;
using rtl::StringView;

std::vector<String> TextViewLines(StringView Text) { return SplitLines(Text); }

void UpdateGutterLines(std::vector<String>& Gutter, size_t Lines) {
  if (Gutter.size() > Lines) Gutter.resize(Lines);
  Gutter.reserve(Lines);
  for (size_t k = Gutter.size() + 1; k <= Lines; ++k) Gutter.push_back(u" " + rtl::UTF8ToUTF16(std::to_string(k)));
}

bool TCaretStatus::Update(int64_t Line, int64_t Position, StringView LineText) {
  bool changed = false;
  if (FRow != Line + 1) {
    FRow = Line + 1;
    RowLabel = u"Ze " + rtl::UTF8ToUTF16(std::to_string(FRow));
    changed = true;
  }
  if (FCol != Position + 1) {
    FCol = Position + 1;
    ColLabel = u"Sp " + rtl::UTF8ToUTF16(std::to_string(FCol));
    changed = true;
  }
  if (Position >= 0 && size_t(Position) < LineText.size()) {
    const char16_t c = LineText[size_t(Position)];
    // An empty FChar differs from every character, so the first one is always shown; 'A' gives "
    // ch 65".
    if (FChar != c) {
      FChar = c;
      CharLabel = u" ch " + rtl::UTF8ToUTF16(std::to_string(unsigned(c)));
      changed = true;
    }
  } else {
    // At the end of the line: nothing to show, and the next character is shown whatever it is.
    changed = changed || !CharLabel.empty();
    CharLabel.clear();
    FChar.reset();
  }
  return changed;
}

std::optional<TTextFound> FindTextInLines(StringView Text, const std::vector<String>& Lines) {
  if (Text.empty() || Lines.empty()) return std::nullopt;
  String joined;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (i) joined += u'\n';
    joined += Lines[i];
  }
  if (joined.empty()) return std::nullopt;
  // The joined text has line breaks in it, so a Text containing LF can match across lines.
  const size_t at = joined.find(Text);
  if (at == String::npos) return std::nullopt;
  TTextFound f;
  f.SelStart = at;
  f.SelLength = Text.size();
  size_t lineStart = 0;
  for (size_t i = 0; i < at; ++i)
    if (joined[i] == u'\n') {
      ++f.Line;
      lineStart = i + 1;
    }
  f.Column = int64_t(at - lineStart);
  return f;
}

}  // namespace qv
