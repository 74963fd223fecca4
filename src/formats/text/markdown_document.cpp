// The block rendering of the Markdown reader and the Markdown document.
#include "formats/text/markdown_document.h"

#include "formats/text/markdown_blocks.h"
#include "foundation/fast_string.h"
#include "markup/attributes.h"
#include "markup/html_tree_builder.h"
#include "markup/untrusted_html.h"
#include "rtl/codepage.h"
#include "rtl/files.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Render compares these pointers, not their text, to learn whether the innermost open list is of
// the other kind, so list end tags must go on the stack through these two constants.
const char16_t* const kCloseUL = u"</ul>";
const char16_t* const kCloseOL = u"</ol>";

// The cells of a table line after its leading '|': runs between separators; an empty run and a
// blank run after the last separator are no cells.
std::vector<String> TableCells(const String& S) {
  // The first character is skipped unseen, so S has to start with its separator. "|a||b|" gives
  // the two cells a and b, because the empty run in between is dropped and b moves up to the
  // second column; "|a| |b|" gives three, the middle one empty.
  std::vector<String> cells;
  size_t b = 1;
  while (b <= S.size()) {
    size_t e = S.find(u'|', b);
    if (e == String::npos) e = S.size();
    if (e > b) {
      String piece = rtl::Trim(StringView(S).substr(b, e - b));
      if (!(e == S.size() && piece.empty())) cells.push_back(std::move(piece));
    }
    b = e + 1;
  }
  return cells;
}

}  // namespace

// The code of an indented line starts behind one level of indentation: four spaces, or a tab
// after up to three.
size_t TMDParser::CodeIndentWidth(StringView S) {
  // A result below 4 is an indentation only if it ends in a tab: "  \tx" gives 3 and counts, "  x"
  // gives 2 and does not. Callers that need the difference must test for it, as CodeGoesOnAfter
  // does.
  size_t k = 0;
  while (k < 4 && k < S.size() && S[k] == u' ') ++k;
  if (k < 4 && k < S.size() && S[k] == u'\t') ++k;
  return k;
}

// Blank lines inside indented code belong to it when the code goes on below them. The line
// after a run of blank lines is found once for the whole run.
bool TMDParser::CodeGoesOnAfter(int32_t Index) {
  // An Index below FNextText lies in the run already looked past, so the remembered record is
  // still the right one. Render resets the field, since the answer belongs to one pass over the
  // records.
  if (FNextText <= Index) {
    FNextText = Index + 1;
    while (FNextText < Count() && Lines[size_t(FNextText)].LType == mlBlankLine) ++FNextText;
  }
  if (FNextText >= Count()) return false;
  const TMDLine& N = Lines[size_t(FNextText)];
  // List kinds count as text here because Render turns an item indented deeper than the open lists
  // into text, which then continues the code.
  const bool text = N.LType == mlNone || N.LType == mlList || N.LType == mlOrderedList;
  const size_t w = CodeIndentWidth(N.S);
  return text && N.QuoteLevel == Lines[size_t(Index)].QuoteLevel && N.Ident > FListLevel && w > 0 &&
         (w == 4 || N.S[w - 1] == u'\t');
}

String TMDParser::Convert(const String& AText) {
  TMDParser parser(AText);
  parser.Render();
  // OutStream is a member, so a plain return would copy the whole HTML; the parser is about to go,
  // and its string is moved out instead.
  return std::move(parser.OutStream);
}

void TMDParser::OpenParagraph() {
  // Paragraphs do not nest: opening one ends the one before, so callers need not check
  // FParaOpened.
  CloseParagraph();
  OutStream += u"\r\n<p>";
  FParaOpened = true;
}

void TMDParser::CloseParagraph() {
  if (!FParaOpened) return;
  OutStream += u"</p>\r\n";
  FParaOpened = false;
}

// A paragraph opened inside a list item ends with the item, so that the paragraph state stays
// what the HTML says.
void TMDParser::CloseListLevel() {
  CloseParagraph();
  // The stack must not be empty here. FListLevel is left alone, so the caller has to lower it in
  // step with the stack.
  OutStream += FListStack.back();
  OutStream += u"\r\n";
  FListStack.pop_back();
}

void TMDParser::CloseLists() {
  // From the innermost list outwards, the open item ends before its list does.
  while (!FListStack.empty()) {
    CloseParagraph();
    OutStream += u"</li>\r\n";
    CloseListLevel();
  }
  FListLevel = 0;
}

void TMDParser::ReadTableAlign(const TMDLine& L) {
  // ":--:" centres a column and "--:" sets it right; ":--" changes nothing and leaves the left
  // alignment that WriteTableRow gave all columns when it opened the table. Only rows written
  // after this record see the result.
  const std::vector<String> cells = TableCells(L.S);
  for (size_t c = 0; c < cells.size() && c < size_t(AlignCount); ++c) {
    const String& p = cells[c];
    if (p.size() >= 2 && p.front() == u':' && p.back() == u':') FTableAlign[c] = mlaCenter;
    else if (!p.empty() && p.back() == u':') FTableAlign[c] = mlaRight;
  }
}

void TMDParser::WriteTableRow(const TMDLine& L) {
  // The first row opens the table and clears the alignment of the table before. Render writes the
  // end tag when it meets a record of another kind, or after the last record.
  if (!FInTable) {
    FInTable = true;
    CloseParagraph();
    OutStream += u"<table>";
    for (TMDAlign& a : FTableAlign) a = mlaLeft;
  }
  OutStream += u"<tr>";
  const char16_t* tag = L.IsTableHeader ? u"th" : u"td";
  const std::vector<String> cells = TableCells(L.S);
  for (size_t c = 0; c < cells.size(); ++c) {
    OutStream += u'<';
    OutStream += tag;
    // Cells beyond the alignment array are still written, just without an attribute.
    if (c < size_t(AlignCount)) {
      if (FTableAlign[c] == mlaRight) OutStream += u" align=\"right\"";
      else if (FTableAlign[c] == mlaCenter) OutStream += u" align=\"center\"";
    }
    OutStream += u'>';
    OutStream += Escape(cells[c]);
    OutStream += u"</";
    OutStream += tag;
    OutStream += u'>';
  }
  OutStream += u"</tr>";
}

// Each record first settles what is open around it (table, quotes, lists, paragraph, indented
// code) and then writes its own HTML. The records are changed on the way: joining moves a line's
// text into the next record, and an item indented too deep becomes text.
void TMDParser::Render() {
  OutStream.clear();
  OutStream.reserve(65535);
  FQuoteDepth = 0;
  FListLevel = 0;
  FInCode = false;
  FNextText = 0;
  FListStack.clear();
  // A blank line counts as a list kind, so that it does not end the list between two items.
  const auto isListKind = [](TMDLineType t) { return t == mlBlankLine || t == mlOrderedList || t == mlList; };

  for (int32_t i = 0; i < Count(); ++i) {
    if (FInTable && Lines[size_t(i)].LType != mlTableRow && Lines[size_t(i)].LType != mlTableHeader) {
      FInTable = false;
      OutStream += u"</table>";
    }
    for (const auto& e : FExtensions) e->ProcessLine(*this, i);
    // An extension may have moved i or changed the number of records, so the index is tested again
    // before a record is taken.
    if (i < 0 || i >= Count()) break;
    TMDLine& L = Lines[size_t(i)];
    // The lines of a paragraph, or of a bullet item and its unindented continuation, become one.
    if (!FInCode && i + 1 < Count() && (L.LType == mlNone || L.LType == mlList)) {
      TMDLine& N = Lines[size_t(i) + 1];
      if (N.LType == mlNone && L.Ident == 0 && N.Ident == 0 && L.QuoteLevel == N.QuoteLevel && !L.AddLineBreak) {
        // Escape closes open elements at the end of each text, so emphasis that runs over a line
        // end works only on the joined text. Three plain lines a, b and c are carried forward and
        // written once, as "a b c", when the loop reaches the third.
        String joined = std::move(L.S);
        size_t e = joined.size();
        while (e > 0 && joined[e - 1] <= u' ') --e;
        joined.resize(e);
        joined += u' ';
        joined += N.S;
        N.S = std::move(joined);
        // The kind travels with the text: "- a" followed by "b" leaves one bullet item "- a b" in
        // the second record.
        N.LType = L.LType;
        continue;
      }
    }
    // Code, lists and paragraphs end where the quote around them does, so that no end tag
    // crosses a quote's.
    if (FQuoteDepth != L.QuoteLevel) {
      if (FInCode) {
        OutStream += u"</code></pre>\r\n";
        FInCode = false;
      }
      CloseLists();
      CloseParagraph();
    }
    if (FQuoteDepth < L.QuoteLevel) {
      CloseParagraph();
      for (int32_t k = FQuoteDepth; k < L.QuoteLevel; ++k) OutStream += u"<blockquote>\r\n";
    } else if (FQuoteDepth > L.QuoteLevel) {
      for (int32_t k = L.QuoteLevel; k < FQuoteDepth; ++k) OutStream += u"</blockquote>\r\n";
      // Inside an outer quote this is what gives the following text a paragraph, because the
      // general rule below opens one only at quote level 0. Headings and code blocks close it
      // again.
      OpenParagraph();
    }
    FQuoteDepth = L.QuoteLevel;
    if (L.Ident == 0 && !isListKind(L.LType)) CloseLists();
    if (L.Ident < FListLevel && !isListKind(L.LType))
      while (L.Ident < FListLevel && !FListStack.empty()) {
        // With three lists open, text at level 1 closes two of them and goes on inside the item of
        // the first.
        CloseListLevel();
        --FListLevel;
      }
    // A list deepens by one level per item only.
    if ((L.LType == mlList || L.LType == mlOrderedList) && L.Ident > FListLevel) L.LType = mlNone;
    if (L.LType == mlNone && L.QuoteLevel == 0 && !FParaOpened) OpenParagraph();
    // Code lies one level deeper than the open lists: level 1 is enough outside a list, while
    // inside a single list level 1 is still the item's text and code needs level 2.
    if (FListLevel < L.Ident && !FInCode && L.LType == mlNone && L.S.compare(0, 4, u"    ") == 0) {
      OutStream += u"<pre><code>\r\n";
      FInCode = true;
    } else if (FListLevel >= L.Ident && FInCode && !(L.LType == mlBlankLine && CodeGoesOnAfter(i))) {
      OutStream += u"</code></pre>\r\n";
      FInCode = false;
    }

    switch (L.LType) {
      case mlNone:
        // Only one level of indentation is removed, so the code keeps its inner indentation, and
        // the text is not read for inline markup.
        if (FInCode) OutStream += EscapeHTMLText(L.S.substr(CodeIndentWidth(L.S)));
        else OutStream += Escape(L.S);
        OutStream += u"\r\n";
        break;
      case mlHTML:
        OutStream += L.S;
        OutStream += u"\r\n";
        break;
      case mlBlankLine:
        // A new paragraph starts only if plain text follows outside code, quotes and lists. In the
        // other cases the blank line is just a line end in the HTML.
        if (LineType(i + 1) != mlNone || i + 1 >= Count() || FInCode || L.QuoteLevel != 0 || QuoteLevelAt(i + 1) != 0 ||
            !FListStack.empty())
          OutStream += u"\r\n";
        else
          OpenParagraph();
        break;
      case mlH1Line:
      case mlH2Line: {
        // A heading cannot stand inside a paragraph; plain text after it opens a new one.
        CloseParagraph();
        const char16_t* h = L.LType == mlH1Line ? u"h1" : u"h2";
        OutStream += u'<';
        OutStream += h;
        OutStream += u'>';
        OutStream += Escape(L.S);
        OutStream += u"</";
        OutStream += h;
        OutStream += u">\r\n";
        break;
      }
      case mlHeader: {
        CloseParagraph();
        const String level = rtl::IntToStr(L.Param);
        OutStream += u"<h" + level + u">";
        OutStream += Escape(L.S);
        OutStream += u"</h" + level + u">\r\n";
        break;
      }
      case mlHRuler:
        OutStream += u"<hr/>\r\n";
        break;
      case mlCodeblock: {
        CloseParagraph();
        OutStream += u"<pre><code>";
        String code;
        int32_t k = i + 1;
        // Everything up to the next fence record is taken as text, whatever kind the records have.
        // Without a closing fence that is the rest of the document, and the outer loop ends as
        // well.
        for (; k < Count() && Lines[size_t(k)].LType != mlCodeblock; ++k) {
          code += Lines[size_t(k)].S;
          code += u'\n';
        }
        const String lang = L.Lang;
        i = k;  // the closing fence, when there is one, is consumed
        // HTML from the handler is written as it is; with no handler, no language or a False
        // answer the code is escaped here.
        if (FOnSyntaxHighlight && !lang.empty() && FOnSyntaxHighlight(code, lang)) OutStream += code;
        else OutStream += EscapeHTMLText(code);
        OutStream += u"</code></pre>";
        break;
      }
      case mlTableRow:
        WriteTableRow(L);
        break;
      case mlTableHeader:
        ReadTableAlign(L);
        break;
      case mlOrderedList:
      case mlList: {
        const bool ordered = L.LType == mlOrderedList;
        const char16_t* close = ordered ? kCloseOL : kCloseUL;
        String text, number;
        // "3. Pears" splits at the first dot into the start number 3 and the item's text.
        if (ordered) {
          const size_t dot = L.S.find(u'.');
          number = rtl::Trim(StringView(L.S).substr(0, dot));
          text = L.S.substr(dot + 1);
        } else {
          const String t = rtl::Trim(L.S);
          // Drops the bullet and the character after it; a lone "-" is shorter than that and gives
          // an empty item.
          text = rtl::Trim(StringView(t).substr(t.size() >= 2 ? 2 : t.size()));
        }
        int32_t j = L.Ident;
        // An item of the other kind at the level of the innermost list opens a list inside the
        // current item: with one bullet list open, "1. x" at level 0 gets j = 1 and starts a
        // numbered list at level 2.
        if (j + 1 == FListLevel && !FListStack.empty() && FListStack.back() != close) ++j;
        if (j + 1 > MaxListLevel) j = MaxListLevel - 1;
        if (FListLevel < j + 1) {
          CloseParagraph();
          OutStream += ordered ? u"<ol start=\"" + EscapeAttributeValue(number) + u"\">\r\n" : String(u"<ul>\r\n");
          // Ident is at most FListLevel here, so one push is enough and the stack stays as deep as
          // FListLevel says.
          FListStack.push_back(close);
        }
        while (j + 1 < FListLevel && !FListStack.empty()) {
          CloseListLevel();
          --FListLevel;
        }
        // FListLevel still has its old value if a list was just opened, so the outer item stays
        // open around the new list. It equals j + 1 for a further item of the same list, or after
        // deeper lists were closed, and then the previous item ends.
        if (FListLevel == j + 1) {
          CloseParagraph();
          OutStream += u"</li>\r\n";
        }
        OutStream += u"<li>";
        OutStream += Escape(text);
        FListLevel = j + 1;
        break;
      }
    }
    if (L.AddLineBreak) OutStream += u"<br/>";
  }
  // What is still open is closed from the inside out, with the quotes last because they surround
  // the rest.
  if (FInCode) OutStream += u"</code></pre>\r\n";
  if (FInTable) OutStream += u"</table>";
  CloseLists();
  CloseParagraph();
  for (int32_t k = 0; k < FQuoteDepth; ++k) OutStream += u"</blockquote>\r\n";
  FInCode = FInTable = false;
  FQuoteDepth = 0;
  // Raw markup of the file and the markup made of it leave only what a viewer may show, in one
  // pass over the finished text.
  OutStream = ConfineUntrustedHTML(OutStream, umForeignWeb);
}

// ---- The document ----

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TMarkDownDocument, THtOfficeDocument)

void TMarkDownDocument::LoadFromFile(const String& FileName) {
  FFileName = FileName;
  const size_t slash = FileName.rfind(u'/');
  // A name without a slash is its own short name.
  FShortFileName = slash == String::npos ? FileName : FileName.substr(slash + 1);
  LoadFromBytes(rtl::ReadAllBytes(FileName));
}

void TMarkDownDocument::LoadFromStream(rtl::TStream& Stream) {
  FStream = &Stream;
  FStreamNotOwned = true;
  FStreamSize = Stream.Size();
  LoadDocument();
}

void TMarkDownDocument::LoadDocument() {
  TBytes bytes;
  uint8_t buf[1 << 16];
  for (;;) {
    // Reads from the stream's current position until a read brings nothing or fails; the size is
    // not consulted.
    const int64_t n = FStream->Read(buf, sizeof buf);
    if (n <= 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  // The parser gets the text whole, because a reference definition may stand below the links that
  // use it.
  TMDParser parser(rtl::DecodeText(bytes.data(), bytes.size()));
  // Frees the file's bytes before rendering; clear() would keep the memory.
  TBytes().swap(bytes);
  parser.Render();
  // The frame is added around HTML that Render has already confined, so its class attribute does
  // not pass through that step.
  FHTML->Add(u"<div class=\"part docbody\">");
  FHTML->Add(parser.OutStream);
  FHTML->Add(u"</div>");
}

String TMarkDownDocument::GetCSS() {
  // The rule for code inside pre takes back the rounded background, so that a block shows one box
  // and not two.
  return u" pre, code {background: #eee; border-radius: 4px} pre {padding: 5px 8px 5px 8px} code {padding: 2px 3px "
         u"2px 3px}pre code {border-radius: 0px; background: none}blockquote {border-left: solid silver 2px; color: "
         u"gray}a {text-decoration: none; color: steelblue}a:hover {text-decoration: underline}img {max-width: "
         u"90%}table {border-collapse: collapse} td, th { border: solid silver 1px; padding: 3px}";
}

}  // namespace qv
