/*
 * Splits Markdown text into lines and gives each a block type, quote level and indent in a single
 * forward pass. The constructor appends a line and classifies it at once, because its meaning
 * depends on the lines before it and on the state carried between calls: the quote level, an open
 * fence and an open HTML block. Some lines do not survive: a heading underline is folded into the
 * line above, and a link definition moves to the link table. A final backward pass marks table
 * header rows, which can only be known from the separator row beneath them.
 */
#include "formats/text/markdown_blocks.h"

namespace qv {

namespace {

bool IsBlank(Char c) { return c <= u' '; }

// Spaces between the marks are allowed, so "- - -" passes, but at least one mark is required.
bool OnlyOf(StringView S, Char c) {
  bool any = false;
  for (Char x : S) {
    if (x == c) any = true;
    else if (x != u' ') return false;
  }
  return any;
}

bool StartsWith(StringView S, StringView P) { return S.size() >= P.size() && S.substr(0, P.size()) == P; }

// The level of a heading line: the number of its leading "#"s, 0 when there are none or more than
// HTML has heading levels.
size_t HeadingMarks(StringView T) {
  size_t n = 0;
  while (n < T.size() && T[n] == u'#') ++n;
  return n <= TMDParser::MaxHeadingLevel ? n : 0;
}

// A static inside the function exists from its first use, so extensions can register during static
// initialisation whatever the order of the source files.
std::vector<TMDExtensionClass>& ExtensionClasses() {
  static std::vector<TMDExtensionClass> classes;
  return classes;
}

}  // namespace

void TMDParser::RegisterExtenstion(TMDExtensionClass AExtensionClass) {
  if (AExtensionClass) ExtensionClasses().push_back(AExtensionClass);
}

// Each tab adds a level, and so does the first of every group of up to four spaces: one space
// gives 1, five give 2. Level 0 therefore means no leading tab or space at all.
uint16_t MDIndentLevel(StringView S) {
  uint32_t level = 0, spaces = 0;
  for (Char c : S) {
    if (c == u'\t') {
      ++level;
      spaces = 0;
    } else if (c == u' ') {
      if (spaces % 4 == 0) ++level;
      ++spaces;
    } else {
      break;
    }
  }
  return uint16_t(level > 0xFFFF ? 0xFFFF : level);
}

TMDParser::TMDParser(const String& AText) {
  for (TMDExtensionClass c : ExtensionClasses()) FExtensions.push_back(c());
  const Char* p = AText.data();
  const Char* end = p + AText.size();
  while (p < end) {
    const Char* b = p;
    while (p < end && *p != u'\r' && *p != u'\n') ++p;
    Lines.emplace_back();
    Lines.back().S.assign(b, p);
    // Steps over the break, taking CR LF as one. A break at the very end of the text adds no empty
    // line.
    if (p < end && *p++ == u'\r' && p < end && *p == u'\n') ++p;
    Classify();
  }
  MarkHeaderRows();
}

// An index outside the text reads as a blank line, so callers may look past either end.
TMDLineType TMDParser::LineType(int32_t Index) const {
  return Index >= 0 && Index < Count() ? Lines[size_t(Index)].LType : mlBlankLine;
}

uint16_t TMDParser::QuoteLevelAt(int32_t Index) const {
  return Index >= 0 && Index < Count() ? Lines[size_t(Index)].QuoteLevel : 0;
}

// Turns the text line above into the heading and drops the underline. This destroys the line
// Classify holds a reference to, so on true the caller must return without touching it. It fails
// when there is no line above.
bool TMDParser::MergeUnderline(TMDLineType Kind) {
  if (Count() < 2) return false;
  Lines[Lines.size() - 2].LType = Kind;
  Lines.pop_back();
  return true;
}

namespace {
// The length of the run of the fence character T starts with.
size_t FenceRun(const String& T) {
  size_t n = 0;
  while (n < T.size() && T[n] == T[0]) ++n;
  return n;
}
}  // namespace

void TMDParser::Classify() {
  TMDLine& L = Lines.back();
  // A line without ">" continues the quote before it.
  L.QuoteLevel = uint16_t(LastQuoteLevel);
  bool quoted = false;
  // Inside a fence only the prefixes of the quotes around the fence are markup; a ">" beyond
  // them is the code's own.
  const uint16_t maxQuote = InFence ? uint16_t(LastQuoteLevel) : MaxQuoteLevel;
  if (!L.S.empty() && L.S[0] == u'>' && maxQuote > 0) {
    quoted = true;
    L.QuoteLevel = 0;
    size_t i = 0;
    while (i < L.S.size() && L.S[i] == u'>' && L.QuoteLevel < maxQuote) {
      ++L.QuoteLevel;
      ++i;
      // Up to three spaces go with each ">", so "> > text" is level 2 with "text" left; a fourth
      // space stays and counts as indent.
      for (int k = 0; k < 3 && i < L.S.size() && L.S[i] == u' '; ++k) ++i;
    }
    L.S.erase(0, i);
  }
  if (InFence) L.QuoteLevel = uint16_t(LastQuoteLevel);
  LastQuoteLevel = L.QuoteLevel;

  const String T = rtl::Trim(L.S);
  // Inside a fence every line is the block's text as it stands.
  if (InFence) {
    // Only a run of the opening fence's character, at least as long, closes it: a shorter or
    // other fence inside is the code's own text.
    if (!T.empty() && T[0] == FenceChar && FenceRun(T) >= FenceLength) {
      L.LType = mlCodeblock;
      InFence = false;
    }
    return;
  }

  bool blank = true;
  for (Char c : L.S)
    if (!IsBlank(c)) blank = false;
  if (blank) {
    L.LType = mlBlankLine;
    // An unquoted blank line ends the quote; a blank line with its own ">" keeps it open.
    if (!quoted) LastQuoteLevel = 0;
    InHTMLBlock = false;
  } else if (!InHTMLBlock) {
    L.Ident = MDIndentLevel(L.S);
    if (L.Ident == 0 && OnlyOf(L.S, u'=')) {
      L.LType = mlH1Line;
      if (MergeUnderline(mlH1Line)) return;
    } else if (StartsWith(T, u"~~~") || StartsWith(T, u"```")) {
      L.LType = mlCodeblock;
      FenceChar = T[0];
      FenceLength = FenceRun(T);
      // What follows the fence names the language: "```` cpp" has length 4 and language "cpp".
      L.Lang = rtl::Trim(StringView(T).substr(FenceLength));
      InFence = true;
      return;
    } else if (L.Ident == 0 && OnlyOf(L.S, u'-')) {
      // Dashes under text are a heading underline; after a blank line they are a ruler.
      if (PrevLineType() != mlBlankLine) {
        L.LType = mlH2Line;
        if (MergeUnderline(mlH2Line)) return;
      } else {
        L.LType = mlHRuler;
        if (!quoted) LastQuoteLevel = 0;
      }
    } else if (L.Ident == 0 && (OnlyOf(L.S, u'_') || OnlyOf(L.S, u'*'))) {
      // Must be tested before lists, since "* * *" also begins like a list item.
      L.LType = mlHRuler;
      if (!quoted) LastQuoteLevel = 0;
    } else if (L.Ident == 0 && HeadingMarks(T) > 0) {
      L.LType = mlHeader;
      String s = rtl::TrimLeft(L.S);
      const size_t n = HeadingMarks(s);
      L.Param = uint16_t(n);
      size_t e = s.size();
      while (e > n && s[e - 1] == u'#') --e;
      // Closing marks go too: "## Title ##" leaves " Title ". The loop stops at n, so a line of
      // marks alone gives empty text.
      L.S = s.substr(n, e - n);
    } else if (StartsWith(T, u"+ ") || StartsWith(T, u"* ") || StartsWith(T, u"- ")) {
      L.LType = mlList;
    } else if (const size_t dot = L.S.find(u'.'); dot != String::npos && dot >= 1) {
      bool number = true, digit = false;
      for (size_t k = 0; k < dot; ++k) {
        const Char c = L.S[k];
        if (c >= u'0' && c <= u'9') digit = true;
        else if (c != u' ' && c != u'\t') number = false;
      }
      // A dot after nothing but blanks is no list number.
      if (number && digit) L.LType = mlOrderedList;
    }
    if (L.LType == mlNone && L.Ident == 0 && !T.empty() && T[0] == u'[' && L.S.find(u"]:") != String::npos) {
      const StringView t = StringView(T).substr(1);
      const size_t sep = t.find(u"]:");
      // "[Name]: target" is stored under "name". The line itself is removed, so L must not be used
      // afterwards.
      String name = rtl::AsciiLowerCase(t.substr(0, sep));
      fLinks.emplace(std::move(name), rtl::Trim(t.substr(sep + 2)));
      Lines.pop_back();
      return;
    }
    if (L.LType == mlNone && L.Ident == 0 && L.S[0] == u'|')
      L.LType = L.S.find(u"---") != String::npos ? mlTableHeader : mlTableRow;
  }

  if (!InHTMLBlock && !L.S.empty() && L.S[0] == u'<' && PrevLineType() == mlBlankLine && L.Ident == 0) {
    const size_t close = L.S.find(u'>');
    const StringView tag = StringView(L.S).substr(1, close == String::npos ? String::npos : close - 1);
    // A colon or "@" inside the brackets points to an autolink such as <user@host>, which is
    // ordinary text. An HTML block runs until the next blank line.
    InHTMLBlock = tag.find(u':') == StringView::npos && tag.find(u'@') == StringView::npos;
  }
  if (InHTMLBlock) {
    L.LType = mlHTML;
  } else {
    size_t e = L.S.size();
    while (e > 0 && IsBlank(L.S[e - 1])) --e;
    // Two or more trailing blanks ask for a line break, as does a trailing backslash below.
    L.AddLineBreak = L.S.size() - e >= 2;
  }
  if (!L.S.empty() && L.S.back() == u'\\') {
    L.AddLineBreak = true;
    L.S.pop_back();
  }
}

void TMDParser::MarkHeaderRows() {
  bool header = false;
  // Going upwards, rows met after a separator row are header rows until a line outside the table
  // resets the flag. In a row, a separator and a row, only the top one is marked.
  for (size_t i = Lines.size(); i-- > 0;) {
    TMDLine& L = Lines[i];
    if (L.LType == mlTableHeader) header = true;
    else if (L.LType == mlTableRow) L.IsTableHeader = header;
    else header = false;
  }
}

}  // namespace qv
