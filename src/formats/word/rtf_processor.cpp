/*
 * Turns RTF tokens into lists of paragraphs and writes those lists as HTML or plain text, along
 * with a style sheet. Run takes one token at a time: control words go through a table to handler
 * methods, text goes to the current destination, and braces push and pop a copy of the formatting
 * state. Text gathers in RunText until the formatting changes, when FlushRun writes it into the
 * open paragraph; ClosePara then hands that paragraph the state it was written with. The writers
 * run after the walk, because they need the finished paragraphs, margins and fonts.
 */
#include "formats/word/rtf_processor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "formats/word/doc_lists.h"
#include "formats/word/docx_shared_routines.h"
#include "formats/word/rtf_document.h"
#include "formats/word/rtf_text_routines.h"
#include "foundation/number_routines.h"
#include "markup/html_tree_builder.h"
#include "markup/untrusted_html.h"
#include "office/office_conversions.h"

namespace qv {

namespace {

String Px(int32_t Twips) { return RTFDecimal(TwipstoPixels(Twips)) + u"px"; }

}  // namespace

// Border, PardStarted and LastRow are not carried over, so the copy starts with their defaults. A
// border therefore belongs to the paragraph closed with it, and ParaListToHTML keeps its box open
// over the paragraphs that follow until the next \pard.
std::unique_ptr<TRTFState> TRTFState::Copy() const {
  auto s = std::make_unique<TRTFState>();
  s->Destination = Destination;
  s->ParaStyle = ParaStyle;
  s->CharStyle = CharStyle;
  s->CodePage = CodePage;
  s->InTable = InTable;
  s->CellEnd = CellEnd;
  s->RowEnd = RowEnd;
  s->ListOverride = ListOverride;
  s->ListLevel = ListLevel;
  s->SkipCount = SkipCount;
  s->FontCodePage = FontCodePage;
  return s;
}

void TRTFDestination::AddText(TRTFProcessor& P, StringView Text) {
  // The paragraph is opened before the text is stored, so pending text has a paragraph to go to
  // when FlushRun writes it.
  P.CurrentPara();
  P.RunText += Text;
}

void TRTFDestination::AddHTML(TRTFProcessor& P, StringView HTML) {
  // HTML is appended straight to the paragraph, so the pending text must be written first to stay
  // in front of it.
  P.FlushRun();
  P.CurrentPara().HTML += HTML;
}

void TRTFHTMLDestination::AddText(TRTFProcessor& P, StringView S) {
  P.FlushRun();
  P.CurrentPara().HTML += S;
}

// The paragraph joins Main's list, which keeps it in its place among the body's paragraphs.
// Untrusted makes ParaListToHTML pass its markup through ConfineUntrustedHTML instead of copying
// it.
TRTFPara* TRTFHTMLDestination::AddPara(std::unique_ptr<TRTFPara> Para) {
  Para->Raw = true;
  Para->Untrusted = true;
  return Main.AddPara(std::move(Para));
}

void TRTFInfoDestination::EndGroup(TRTFProcessor& P) {
  // PopState calls this before the name is popped, so DestinationName is still the name of the
  // group that is ending.
  if (P.Document) {
    if (P.DestinationName == u"title") P.Document->FTitle = Text;
    else if (P.DestinationName == u"author") P.Document->FAuthor = Text;
    else if (P.DestinationName == u"keywords") P.Document->FKeywords = Text;
  }
  // The top of the name stack is the parent group. For {\info{\title A}{\author B}} the text is
  // emptied when \title ends, so the author becomes "B" and not "AB".
  if (P.NameCount > 0 && P.DestinationNames[size_t(P.NameCount - 1)] == u"info") Text.clear();
  TRTFDestination::EndGroup(P);
}

// Ends the link that ApplyField opened. The instruction and the result are groups inside the field
// group, so the anchor stays open over the result and is closed when the field group itself ends.
void TRTFDestination::EndGroup(TRTFProcessor& P) {
  if (P.DestinationName != u"field" || !P.InHyperlink) return;
  P.FlushRun();
  if (!P.TextOnly) P.CurrentPara().HTML += u"</a>";
  P.InHyperlink = false;
}

namespace {

bool StartsWith(const String& S, StringView Prefix) { return S.compare(0, Prefix.size(), Prefix) == 0; }

// The instruction's first word is exactly Word.
bool IsKeyword(const String& S, StringView Word) {
  // A control character also counts as the end of the word, since it compares below the blank.
  // "PAGE \* MERGEFORMAT" matches PAGE, "PAGEREF x" does not.
  return StartsWith(S, Word) && (S.size() == Word.size() || S[Word.size()] <= u' ');
}

// A character code written as a decimal or 0x-hexadecimal number: the scalar value, or 0 when
// it is no number or names no character.
uint32_t CharacterCode(const String& S) {
  uint64_t v = 0;
  size_t i = 0;
  const bool hex = S.size() > 2 && S[0] == u'0' && (S[1] == u'x' || S[1] == u'X');
  if (hex) i = 2;
  if (i >= S.size()) return 0;
  for (; i < S.size(); ++i) {
    const Char c = S[i];
    int d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return 0;
    v = v * (hex ? 16 : 10) + uint64_t(d);
    // Checking inside the loop keeps v at 0x10FFFF or less before each multiplication, so a long
    // digit string cannot overflow it. "0x20AC" and "8364" both give 8364.
    if (v > 0x10FFFF) return 0;
  }
  // Surrogate halves are not characters by themselves, so they count as no code.
  if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  return uint32_t(v);
}

// Links that leave the document go only to the web or to mail; fragments and relative
// addresses stay.
bool SafeLink(const String& URL) {
  const size_t colon = URL.find(u':');
  // A colon after a slash, question mark or hash is part of a path, query or fragment and not the
  // end of a scheme: "a/b:c" has its colon at 3 and its slash at 1, so it is relative. With none
  // of the three present find_first_of gives npos, and the scheme is checked.
  if (colon == String::npos || colon > URL.find_first_of(u"/?#")) return true;
  String scheme = URL.substr(0, colon);
  for (Char& c : scheme)
    if (c >= u'A' && c <= u'Z') c = Char(c + 32);
  return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

String EscapeAttribute(const String& S) {
  String r;
  for (Char c : S) {
    if (c == u'&') r += u"&amp;";
    else if (c == u'"') r += u"&quot;";
    else if (c == u'<') r += u"&lt;";
    else if (c == u'>') r += u"&gt;";
    else r += c;
  }
  return r;
}

}  // namespace

// ---- The command table ----

const std::vector<std::pair<String, TRTFProcessor::TCommandProc>>& TRTFProcessor::CommandList() {
  using P = TRTFProcessor;
  // Several words share a handler, which then reads Tokenizer.Token to learn which of them it was
  // called for. Adding a word to such a handler means checking how it tells the words apart, often
  // by a single letter.
  static const std::vector<std::pair<String, TCommandProc>> list = {
      {u"pard", &P::DoPard},
      {u"par", &P::DoPar},
      {u"plain", &P::DoPlain},
      {u"fonttbl", &P::DoFontTable},
      {u"colortbl", &P::DoColorTable},
      {u"listtable", &P::DoListTable},
      {u"listoverridetable", &P::DoListOverrideTable},
      {u"uc", &P::DoUc},
      {u"stylesheet", &P::DoStyleSheet},
      {u"info", &P::DoInfo},
      {u"b", &P::DoBold},
      {u"cf", &P::DoColor},
      {u"f", &P::DoFont},
      {u"highlight", &P::DoHighlight},
      {u"cbpat", &P::DoParaShading},
      {u"brdrcf", &P::DoBorderColor},
      {u"lang", &P::DoLang},
      {u"s", &P::DoStyle},
      {u"caps", &P::DoCaps},
      {u"dn", &P::DoDownUp},
      {u"embo", &P::DoEmboss},
      {u"fs", &P::DoFontSize},
      {u"i", &P::DoItalic},
      {u"ltrch", &P::DoLtrch},
      {u"rtlch", &P::DoRtlch},
      {u"sub", &P::DoSubSuper},
      {u"super", &P::DoSubSuper},
      {u"strike", &P::DoStrike},
      {u"ul", &P::DoUnderline},
      {u"ulnone", &P::DoUlNone},
      {u"up", &P::DoDownUp},
      {u"nosupersub", &P::DoNoSuperSub},
      {u"brdrs", &P::DoBorderWidth1},
      {u"brdrdot", &P::DoBorderWidth1},
      {u"brdrdash", &P::DoBorderWidth1},
      {u"brdrdashsm", &P::DoBorderWidth1},
      {u"brdrdashd", &P::DoBorderWidth1},
      {u"brdrdashdd", &P::DoBorderWidth1},
      {u"brdrth", &P::DoBorderWidth2},
      {u"brdrtbl", &P::DoBorderNone},
      {u"brdrnone", &P::DoBorderNone},
      {u"brdrnil", &P::DoBorderNone},
      {u"brdrdb", &P::DoBorderWidth2},
      {u"brdrw", &P::DoBorderWidth},
      {u"brdrt", &P::DoBorderSide},
      {u"brdrr", &P::DoBorderSide},
      {u"brdrb", &P::DoBorderSide},
      {u"brdrl", &P::DoBorderSide},
      {u"fi", &P::DoFirstIndent},
      {u"li", &P::DoLeftIndent},
      {u"line", &P::DoLine},
      {u"qr", &P::DoAlign},
      {u"qc", &P::DoAlign},
      {u"qj", &P::DoAlign},
      {u"ql", &P::DoAlign},
      {u"sl", &P::DoLineSpacing},
      {u"sb", &P::DoSpaceBefore},
      {u"sa", &P::DoSpaceAfter},
      {u"ansicpg", &P::DoAnsiCodePage},
      {u"bullet", &P::DoSpecialChar},
      {u"deff", &P::DoDefaultFont},
      {u"deleted", &P::DoNothing},
      {u"emdash", &P::DoSpecialChar},
      {u"endash", &P::DoSpecialChar},
      {u"ilvl", &P::DoListLevel},
      {u"ls", &P::DoListOverride},
      {u"lquote", &P::DoSpecialChar},
      {u"ldblquote", &P::DoSpecialChar},
      {u"margl", &P::DoMargin},
      {u"margt", &P::DoMargin},
      {u"margr", &P::DoMargin},
      {u"margb", &P::DoMargin},
      {u"objattph", &P::DoObjectPlaceholder},
      {u"rquote", &P::DoSpecialChar},
      {u"rdblquote", &P::DoSpecialChar},
      {u"tab", &P::DoTab},
      {u"shppict", &P::DoPicture},
      {u"pict", &P::DoPicture},
      {u"shpinst", &P::DoShapeInstructions},
      {u"shpleft", &P::DoShapePosition},
      {u"shptop", &P::DoShapePosition},
      {u"shpright", &P::DoShapePosition},
      {u"shpbottom", &P::DoShapePosition},
      {u"sp", &P::DoShapeProperty},
      {u"background", &P::DoBackground},
      {u"header", &P::DoHeaderFooter},
      {u"headerr", &P::DoHeaderFooter},
      {u"headerl", &P::DoHeaderFooter},
      {u"headerf", &P::DoHeaderFooter},
      {u"footer", &P::DoHeaderFooter},
      {u"footerr", &P::DoHeaderFooter},
      {u"footerl", &P::DoHeaderFooter},
      {u"footerf", &P::DoHeaderFooter},
      {u"pnlvlblt", &P::DoPnLevelBullet},
      {u"pn", &P::DoPn},
      {u"pntext", &P::DoSkipWholeGroup},
      {u"tx", &P::DoTabStop},
      {u"page", &P::DoPageBreak},
      {u"cs", &P::DoNothing},
      {u"fldinst", &P::DoFldinst},
      {u"htmltag", &P::DoHtmltag},
      {u"fldrslt", &P::DoFldrslt},
      {u"intbl", &P::DoInTable},
      {u"trowd", &P::DoRowDefaults},
      {u"cellx", &P::DoCellX},
      {u"clwWidth", &P::DoCellWidth},
      {u"clftsWidth", &P::DoCellWidthType},
      {u"clvmrg", &P::DoCellMerge},
      {u"trql", &P::DoRowAlign},
      {u"trqc", &P::DoRowAlign},
      {u"trqr", &P::DoRowAlign},
      {u"clcbpat", &P::DoCellShading},
      {u"clcfpat", &P::DoCellPattern},
      {u"cell", &P::DoCell},
      {u"row", &P::DoRow},
      {u"lastrow", &P::DoLastRow},
      {u"clbrdrt", &P::DoBorderSide},
      {u"clbrdrr", &P::DoBorderSide},
      {u"clbrdrb", &P::DoBorderSide},
      {u"clbrdrl", &P::DoBorderSide},
  };
  return list;
}

TRTFProcessor::TCommandProc TRTFProcessor::FindCommand(const String& Name) {
  // Built once on first use (thread-safe static initialisation), then only read.
  static const std::unordered_map<String, TCommandProc> table = [] {
    std::unordered_map<String, TCommandProc> t(511);
    for (const auto& [name, proc] : CommandList()) t[name] = proc;
    return t;
  }();
  // An unknown word gives nullptr; Run then ignores the word, or skips the whole group when the
  // group was starred.
  const auto it = table.find(Name);
  return it == table.end() ? nullptr : it->second;
}

// ---- The walk ----

TRTFProcessor::TRTFProcessor(const uint8_t* Data, size_t Size, TRTFDocument* ADocument, bool ATextOnly)
    : Tokenizer(Data, Size), Document(ADocument), TextOnly(ATextOnly), State(std::make_unique<TRTFState>()) {
  RunText.reserve(65535);
  // Run refuses a group once NameCount reaches kRTFMaxDepth, so PushDestinationName stays inside
  // this array without a check of its own.
  DestinationNames.resize(kRTFMaxDepth + 1);
}

TRTFProcessor::~TRTFProcessor() = default;

void TRTFProcessor::Start() {
  Destination = &MainDestination;
  // Run expects its first token to be loaded already.
  Tokenizer.NextToken();
  Run();
}

void TRTFProcessor::Run() {
  // A nested call, as DoFldinst makes, ends at the brace that closes the group it started in and
  // leaves that brace unread for the outer call. In the outermost call a closing brace without an
  // opening one ends the walk.
  const int32_t base = NameCount;
  while (!Tokenizer.AtEnd) {
    switch (Tokenizer.TokenType) {
      case rtGroupStart: {
        if (NameCount >= kRTFMaxDepth) {
          // Too deep: the group goes whole, text and all.
          SkipGroup();
          break;
        }
        if (!Tokenizer.NextToken()) return;
        bool starred = false;
        if (Tokenizer.TokenType == rtControlSymbol && Tokenizer.Token == u"*") {
          starred = true;
          if (!Tokenizer.NextToken()) return;
        }
        // The name is pushed before the handler runs, because handlers that consume their whole
        // group pop both the name and the state themselves.
        PushDestinationName();
        const TCommandProc proc =
            Tokenizer.TokenType == rtControlword ? FindCommand(Tokenizer.Token) : nullptr;
        if (proc) {
          PushState();
          // Some handlers read on through their group and leave the next unhandled token loaded.
          // An unchanged position means that the handler read nothing, so its control word is
          // stepped over here; advancing in both cases would lose a token.
          const size_t at = Tokenizer.Position;
          (this->*proc)();
          if (Tokenizer.Position == at) Tokenizer.NextToken();
        } else if (starred && Tokenizer.TokenType == rtControlword) {
          // A starred group with an unknown word is dropped with its text. Only the name was
          // pushed at this point, so only the name is popped.
          SkipGroup();
          PopDestinationName();
        } else {
          // The group's first token stays current and is handled on the next turn, so the text of
          // a group with an unknown, unstarred word is still read.
          PushState();
        }
        break;
      }
      case rtGroupEnd:
        if (NameCount == base) return;
        // The state goes first, because the EndGroup methods it calls still need the ending
        // group's name.
        PopState();
        PopDestinationName();
        Tokenizer.NextToken();
        break;
      case rtString:
      case rtUString:
        Destination->AddText(*this, Tokenizer.Token);
        Tokenizer.NextToken();
        break;
      case rtControlword:
        if (const TCommandProc proc = FindCommand(Tokenizer.Token)) (this->*proc)();
        Tokenizer.NextToken();
        break;
      case rtControlSymbol:
        // A backslash before a line end is a line break within the paragraph.
        if (Tokenizer.Token == u"\r" || Tokenizer.Token == u"\n")
          Destination->AddHTML(*this, TextOnly ? u"\n" : u"<br/>");
        else if (Tokenizer.Token == u"~")
          Destination->AddText(*this, u"\u00a0");
        Tokenizer.NextToken();
        break;
      default:
        Tokenizer.NextToken();
    }
  }
}

void TRTFProcessor::PushState() {
  // The saved state remembers the destination in force outside the group. A handler may change
  // Destination freely, and PopState puts it back.
  State->Destination = Destination;
  auto next = State->Copy();
  Stack.push_back(std::move(State));
  State = std::move(next);
}

void TRTFProcessor::PopState() {
  if (Stack.empty()) return;
  // Pending text is written while the group's style is still current, but only if the style
  // differs from the outer one. In "wo{rd}" the text stays one run; in "wo{\b rd}" the bold
  // handler flushes "wo" and this line flushes "rd" as bold.
  if (!RunText.empty() && State->CharStyle.AsString() != Stack.back()->CharStyle.AsString()) FlushRun();
  Destination->EndGroup(*this);
  // The document's own group ends: its last paragraph, which needs no \par, keeps the
  // formatting it was written with.
  if (Stack.size() == 1 && OpenPara) ClosePara();
  State = std::move(Stack.back());
  Stack.pop_back();
  // The open paragraph belongs to the destination being left, so it is closed before text can
  // continue in the outer one.
  if (Destination != State->Destination) ClosePara();
  Destination = State->Destination;
  if (ResumePending) {
    ResumePending = false;
    // The paragraph set aside is taken up again only when closing the group left none open.
    if (!OpenPara) OpenPara = ResumePara;
  }
  // The tokenizer holds its own copies of these two values, which must follow the state when a
  // group ends.
  Tokenizer.SkipCount = State->SkipCount;
  Tokenizer.FontCodePage = State->FontCodePage;
}

void TRTFProcessor::PushDestinationName() {
  // The array holds the names of the enclosing groups, while DestinationName is the current one.
  // Inside {\info{\title the top entry is "info" and DestinationName is "title".
  DestinationNames[size_t(NameCount)] = std::move(DestinationName);
  ++NameCount;
  DestinationName = Tokenizer.Token;
}

void TRTFProcessor::PopDestinationName() {
  if (NameCount == 0) return;
  --NameCount;
  DestinationName = std::move(DestinationNames[size_t(NameCount)]);
}

// Expects the group's opening brace to have been read already, hence the starting depth of 1. It
// leaves the token after the closing brace loaded. For "a{b}c}" the depth goes 2, 1, 0. When the
// data ends early it simply returns.
void TRTFProcessor::SkipGroup() {
  int64_t depth = 1;
  for (;;) {
    if (!Tokenizer.NextToken()) return;
    if (Tokenizer.TokenType == rtGroupStart)
      ++depth;
    else if (Tokenizer.TokenType == rtGroupEnd && --depth == 0)
      break;
  }
  Tokenizer.NextToken();
}

void TRTFProcessor::FlushRun() {
  if (RunText.empty()) return;
  TRTFPara& p = CurrentPara();
  if (TextOnly) {
    // Text-only output is never parsed as HTML, so the run is stored unescaped.
    p.HTML += RunText;
  } else {
    // A run that continues the paragraph's last span with the same formatting joins it, so
    // that formatting groups which change nothing do not cut words into pieces.
    String style = State->CharStyle.AsStyleAttribute();
    constexpr size_t kClose = 7;  // "</span>"
    // Joining needs the same paragraph, the same style and nothing appended since the last span,
    // which the size check shows. With 17 characters written as "<span x>ab</span>", the new text
    // goes in at 17 - 7 = 10, just before the closing tag.
    if (SpanPara == &p && p.HTML.size() == SpanEnd && style == SpanStyle && SpanEnd >= kClose) {
      p.HTML.insert(SpanEnd - kClose, EscapeHTMLText(RunText));
    } else {
      p.HTML += u"<span ";
      p.HTML += style;
      p.HTML += u">";
      p.HTML += EscapeHTMLText(RunText);
      p.HTML += u"</span>";
      SpanStyle = std::move(style);
      SpanPara = &p;
    }
    // Recorded after a join as well as after a new span, so that a third run can join too.
    SpanEnd = p.HTML.size();
  }
  RunText.clear();
}

TRTFPara& TRTFProcessor::CurrentPara() {
  if (!OpenPara) NewPara();
  return *OpenPara;
}

void TRTFProcessor::NewPara() {
  // A \pard seen before the paragraph's first text still marks it as the one that starts anew
  // (ClosePara clears the flag for the next paragraph).
  if (OpenPara) ClosePara();
  // The destination's list owns the paragraph; OpenPara only points to it. A destination that is
  // destroyed during the walk must have its paragraphs passed to ForgetParas first.
  OpenPara = Destination->AddPara(std::make_unique<TRTFPara>());
}

// Ends the open paragraph and gives it the current state, while a fresh copy carries the
// formatting on to the next paragraph. Without an open paragraph or pending text it does nothing,
// so callers need not check.
void TRTFProcessor::ClosePara() {
  // The flush reads State for the run's style, so it must come before State is moved into the
  // paragraph.
  FlushRun();
  if (!OpenPara) return;
  TRTFPara& p = *OpenPara;
  // The next paragraph must not join its first run to a span of this one.
  SpanPara = nullptr;
  State->PardStarted = PardFlag;
  p.State = std::move(State);
  // -1 stands for no list starting here; ParaListToHTML opens a list for values from 0 up.
  p.ListStart = -1;
  p.PnFormat = PnFormat;
  p.LastRow = p.State->LastRow;
  // An empty paragraph keeps its line: a non-breaking space in HTML, an empty line in text.
  if (p.HTML.empty() && !p.State->InTable && !TextOnly) p.HTML = u"&nbsp;";
  State = p.State->Copy();
  // These two marks describe the paragraph just closed and must not pass to the next one.
  State->CellEnd = State->RowEnd = false;
  OpenPara = nullptr;
  PardFlag = false;
}

void TRTFProcessor::SetCharStyle(StringView Name, StringView Value) {
  // Setting a value that is already in force leaves the run whole. Otherwise the pending text has
  // to be written before the change, or it would take on the new style.
  if (State->CharStyle.GetValue(Name) == Value) return;
  FlushRun();
  State->CharStyle.SetValue(Name, Value);
}

void TRTFProcessor::SetCodePage(int32_t CodePage) {
  State->CodePage = CodePage;
  // The tokenizer decodes bytes with its own copy, so both are set together.
  Tokenizer.CodePage = CodePage;
}

// ---- Handlers ----

void TRTFProcessor::DoPard() {
  State->ParaStyle.Clear();
  // A pending row definition keeps the paragraph in its table. The flag is used up here, so a
  // second \pard leaves the table.
  if (!RowDefinition) State->InTable = false;
  RowDefinition = false;
  State->ListLevel = 0;
  State->ListOverride = 0;
  for (int32_t& w : State->Border.Widths) w = 0;
  SetCodePage(DefaultCodePage);
  PardFlag = true;
  PnFormat = -1;
}

void TRTFProcessor::DoPar() {
  // A \par with no text before it still makes a paragraph, which ClosePara then fills as an empty
  // line.
  if (!OpenPara) NewPara();
  // Embedded HTML brings its own structure, so its paragraph stays open across \par.
  if (Destination != &HTMLDestination) ClosePara();
}

void TRTFProcessor::DoPlain() {
  // The pending text still belongs to the old style, so it is written before the style is cleared.
  FlushRun();
  SetCodePage(DefaultCodePage);
  State->CharStyle.Clear();
}

void TRTFProcessor::DoSkipWholeGroup() {
  // The group start pushed a state and a name: the group's end takes them back.
  SkipGroup();
  PopState();
  PopDestinationName();
}

void TRTFProcessor::DoUc() {
  // A negative count becomes 0. The state keeps the value so that PopState can give the outer
  // group's count back to the tokenizer.
  const int32_t n = Tokenizer.Param < 0 ? 0 : Param32();
  State->SkipCount = n;
  Tokenizer.SkipCount = n;
}

void TRTFProcessor::DoBold() { SetCharStyle(u"font-weight", OnFlag() ? u"bold" : u""); }
void TRTFProcessor::DoItalic() { SetCharStyle(u"font-style", OnFlag() ? u"italic" : u""); }
void TRTFProcessor::DoCaps() { SetCharStyle(u"text-transform", OnFlag() ? u"uppercase" : u""); }
void TRTFProcessor::DoEmboss() { SetCharStyle(u"text-shadow", OnFlag() ? u"-1px -1px white" : u""); }
void TRTFProcessor::DoStrike() { SetCharStyle(u"text-decoration", OnFlag() ? u"line-through" : u""); }
// \ul0 turns underlining off, as every other toggle's 0 does.
void TRTFProcessor::DoUnderline() { SetCharStyle(u"text-decoration", OnFlag() ? u"underline" : u""); }
void TRTFProcessor::DoUlNone() { SetCharStyle(u"text-decoration", u""); }
void TRTFProcessor::DoLtrch() { SetCharStyle(u"direction", u""); }
void TRTFProcessor::DoRtlch() { SetCharStyle(u"direction", u"rtl"); }
void TRTFProcessor::DoNothing() {}

void TRTFProcessor::DoFontSize() {
  // The parameter counts half points: \fs24 gives 12pt and \fs21 gives 10.5pt.
  SetCharStyle(u"font-size", FloatToShortStr(double(Tokenizer.Param) / 2.0, 1) + u"pt");
}

void TRTFProcessor::DoSubSuper() {
  // Repeating the word that is already in force must not save again, or the reduced size set below
  // would replace the size that \nosupersub restores. The control words "sub" and "super" are also
  // the CSS values.
  if (State->CharStyle.GetValue(u"vertical-align") == Tokenizer.Token) return;
  FlushRun();
  SavedVerticalAlign = State->CharStyle.GetValue(u"vertical-align");
  SavedFontSize = State->CharStyle.GetValue(u"font-size");
  State->CharStyle.SetValue(u"vertical-align", Tokenizer.Token);
  State->CharStyle.SetValue(u"font-size", u".83em");
}

void TRTFProcessor::DoNoSuperSub() {
  FlushRun();
  State->CharStyle.SetValue(u"font-size", SavedFontSize);
  State->CharStyle.SetValue(u"vertical-align", SavedVerticalAlign);
}

void TRTFProcessor::DoDownUp() {
  FlushRun();
  const double n = double(Tokenizer.Param) / 2.0;
  State->CharStyle.SetValue(u"position", u"relative");
  State->CharStyle.SetValue(u"top", FloatToShortStr(Tokenizer.Token == u"up" ? -n : n, 1) + u"pt;");
}

void TRTFProcessor::DoAlign() {
  // The words are qr, qc, qj and ql, so the second letter decides; anything else counts as left.
  const Char c = Tokenizer.Token[1];
  State->ParaStyle.SetValue(u"text-align", c == u'r'   ? u"right"
                                           : c == u'c' ? u"center"
                                           : c == u'j' ? u"justify"
                                                       : u"left");
}

// Twenty twips make a point and the division drops the rest: \fi-360 gives -18pt. The other
// indents and spacings are written in pixels.
void TRTFProcessor::DoFirstIndent() { State->ParaStyle.SetValue(u"text-indent", RTFDecimal(Tokenizer.Param / 20) + u"pt"); }
void TRTFProcessor::DoLeftIndent() { State->ParaStyle.SetValue(u"margin-left", Px(Param32())); }
void TRTFProcessor::DoSpaceBefore() { State->ParaStyle.SetValue(u"margin-top", Px(Param32())); }
void TRTFProcessor::DoSpaceAfter() { State->ParaStyle.SetValue(u"margin-bottom", Px(Param32())); }

void TRTFProcessor::DoLineSpacing() {
  const int64_t n = Tokenizer.Param;
  String v;
  // 240 is single spacing, so values are taken as a share of it: 360 gives 150%. Positive values
  // never go below 100%, so 120 gives 100%, while a negative one is taken by its size without that
  // floor, so -120 gives 50%.
  if (n == 240 || n == 0 || n == 1000)
    v = u"normal";
  else if (n < 0)
    v = RTFDecimal(-n * 100 / 240) + u"%";
  else
    v = RTFDecimal(std::max<int64_t>(100, n * 100 / 240)) + u"%";
  State->ParaStyle.SetValue(u"line-height", v);
}

void TRTFProcessor::DoPageBreak() { State->ParaStyle.SetValue(u"page-break-after", u"always"); }

void TRTFProcessor::DoTabStop() {
  const String s = Px(Param32());
  const String cur = State->ParaStyle.GetValue(u"tab-stops");
  if (cur.find(s) == String::npos) State->ParaStyle.SetValue(u"tab-stops", cur + u" " + s);
}

void TRTFProcessor::DoListOverride() { State->ListOverride = Param32(); }
void TRTFProcessor::DoListLevel() {
  // Holds a level from a damaged file within the range from 0 to kRTFMaxListLevel.
  State->ListLevel = int32_t(std::clamp<int64_t>(Tokenizer.Param, 0, kRTFMaxListLevel));
}

void TRTFProcessor::DoPnLevelBullet() {
  PnFormat = 23;
  Tokenizer.NextToken();
}

void TRTFProcessor::DoPn() {
  // The old-style numbering group: only its bullet word is read; its number text is not shown.
  int64_t depth = 0;
  while (Tokenizer.NextToken()) {
    if (Tokenizer.TokenType == rtGroupStart) {
      ++depth;
    } else if (Tokenizer.TokenType == rtGroupEnd) {
      // Only a closing brace met at depth 0 ends the \pn group. In "{\pn{\pntxta .}\pnlvlblt}" the
      // inner group takes the depth to 1 and back to 0, and the last brace stops the loop.
      if (depth-- == 0) break;
    } else if (Tokenizer.TokenType == rtControlword && Tokenizer.Token == u"pnlvlblt") {
      PnFormat = 23;
    }
  }
  // Run pushed a state and a name for this group, and its closing brace has been consumed here, so
  // both are popped here as well.
  PopState();
  PopDestinationName();
  Tokenizer.NextToken();
}

void TRTFProcessor::DoFldinst() {
  // Instructions can nest, and each one calls Run again, so this limit bounds the recursion. A
  // deeper instruction is skipped whole.
  if (FieldDepth >= kRTFMaxFieldDepth) {
    DoSkipWholeGroup();
    return;
  }
  Tokenizer.NextToken();
  TRTFDestination* saved = Destination;
  TRTFPara* savedPara = OpenPara;
  TRTFPlainDestination plain;
  // While the instruction is read, its text collects in this local destination instead of showing
  // up in the document.
  Destination = &plain;
  ++FieldDepth;
  Run();
  --FieldDepth;
  Destination = saved;
  // The instruction may have opened or closed paragraphs; what follows must continue in the
  // paragraph around the field.
  OpenPara = savedPara;
  // The local destination and its paragraphs die when this method returns, so no member may go on
  // pointing to them.
  ForgetParas(plain.Paras);
  // Leave the brace that ends the instruction to the caller's walk; at the end of the data the
  // walk ends anyway.
  ApplyField(RTFTrim(plain.Text));
}

void TRTFProcessor::ForgetParas(const TRTFParaList& Paras) {
  if (Paras.empty()) return;
  std::unordered_set<const TRTFPara*> gone;
  for (const auto& p : Paras) gone.insert(p.get());
  if (gone.count(OpenPara)) OpenPara = nullptr;
  if (gone.count(CurrentRow)) CurrentRow = nullptr;
  if (gone.count(SpanPara)) SpanPara = nullptr;
  if (gone.count(ResumePara)) ResumePara = nullptr;
  // Anchors are set to null in place, so the other entries keep their positions.
  for (TRTFPara*& a : ShapeAnchors)
    if (gone.count(a)) a = nullptr;
}

void TRTFProcessor::ApplyField(const String& Text) {
  if (StartsWith(Text, u"SYMBOL")) {
    // Skips the word and one blank, then keeps the text up to the next blank: "SYMBOL 183 \f
    // Symbol" gives "183". A code that is no character leaves the document unchanged.
    String code = Text.size() > 7 ? Text.substr(7) : String();
    const size_t space = code.find(u' ');
    if (space != String::npos) code.resize(space);
    const uint32_t c = CharacterCode(code);
    if (c == 0) return;
    FlushRun();
    if (TextOnly) {
      if (c < 0x10000) {
        CurrentPara().HTML += Char(c);
      } else {
        // A character above 0xFFFF takes two UTF-16 units. For 0x1F600 the offset is 0xF600, which
        // gives 0xD83D and 0xDE00.
        CurrentPara().HTML += Char(0xD800 + ((c - 0x10000) >> 10));
        CurrentPara().HTML += Char(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
    } else {
      CurrentPara().HTML += u"<span style=\"font-family: Symbol\">&#" + RTFDecimal(c) + u";</span>";
    }
  } else if (StartsWith(Text, u"HYPERLINK")) {
    String url = Text.size() > 10 ? Text.substr(10) : String();
    for (size_t at; (at = url.find(u" \\l ")) != String::npos;) url.replace(at, 4, u"#");
    String clean;
    for (Char c : url)
      if (c != u'"') clean += c;
    clean = RTFTrim(clean);
    FlushRun();
    if (!TextOnly)
      CurrentPara().HTML += SafeLink(clean) ? u"<a href=\"" + EscapeAttribute(clean) + u"\">" : String(u"<a>");
    InHyperlink = true;
  } else if (IsKeyword(Text, u"PAGE") || IsKeyword(Text, u"NUMPAGES")) {
    FlushRun();
    if (!TextOnly)
      CurrentPara().HTML += Text[0] == u'P' ? u"<span class=\"pagenum\"></span>" : u"<span class=\"pagecount\"></span>";
    // Page numbers come from CSS counters, so the number stored in the file must not appear too.
    // The flag makes DoFldrslt drop the result group that follows, in text-only mode as well.
    PageFieldPending = true;
  }
}

void TRTFProcessor::DoInfo() { Destination = &InfoDestination; }

void TRTFProcessor::DoHtmltag() {
  // Earlier text ends its paragraph here, so that the embedded markup gets a raw paragraph of its
  // own.
  ClosePara();
  Destination = &HTMLDestination;
}

void TRTFProcessor::DoFldrslt() {
  if (!PageFieldPending) return;
  PageFieldPending = false;
  DoSkipWholeGroup();
}

// Sends the group's text to a header or footer destination. First-page ones share one destination
// per kind; every other one gets its own numbered destination and is tied to a section through a
// marker in the body.
void TRTFProcessor::DoHeaderFooter() {
  ClosePara();
  const String& w = Tokenizer.Token;
  const bool header = StartsWith(w, u"header");
  if (w.back() == u'f') {
    auto& first = header ? FirstHeader : FirstFooter;
    if (!first) first = std::make_unique<TRTFDestination>();
    Destination = first.get();
    return;
  }
  auto d = std::make_unique<TRTFDestination>();
  // Headers and footers share one count, as in header0, footer1, header2. WriteHTML uses the name
  // as the div's id, which the section marker refers to.
  d->Name = (header ? u"header" : u"footer") + RTFDecimal(int64_t(HeaderFooters.size()));
  TRTFDestination* dest = d.get();
  HeaderFooters.push_back(std::move(d));
  if (!TextOnly) {
    // A second header, or a second footer, means that a new section has begun. For header, footer,
    // header the first marker refers to header0 and footer1, and a new one to header2.
    if (!SectionMarker || (header ? SectionHeader : SectionFooter)) {
      auto marker = std::make_unique<TRTFPara>();
      marker->Raw = true;
      SectionMarker = MainDestination.AddPara(std::move(marker));
      SectionHeader = SectionFooter = nullptr;
    }
    (header ? SectionHeader : SectionFooter) = dest;
    String m = u"<doc-section>";
    if (SectionHeader) m += u"<header ref=\"" + SectionHeader->Name + u"\"/>";
    if (SectionFooter) m += u"<footer ref=\"" + SectionFooter->Name + u"\"/>";
    // The marker is rebuilt whole each time, so a footer that comes after its header is added to
    // the same section.
    SectionMarker->HTML = m + u"</doc-section>";
  }
  Destination = dest;
}

void TRTFProcessor::DoSpecialChar() {
  const String& w = Tokenizer.Token;
  const char16_t* c = w == u"emdash"      ? u"\u2014"
                      : w == u"endash"    ? u"\u2013"
                      : w == u"lquote"    ? u"\u2018"
                      : w == u"rquote"    ? u"\u2019"
                      : w == u"ldblquote" ? u"\u201c"
                      : w == u"rdblquote" ? u"\u201d"
                                          : u"\u2022";
  Destination->AddText(*this, c);
}

void TRTFProcessor::DoTab() {
  // The tab bypasses RunText, so the text before it has to be written first.
  FlushRun();
  CurrentPara().HTML += TextOnly ? u"\t" : u"<span style=\"font-family: Arial\">\t</span>";
}

void TRTFProcessor::DoLine() { Destination->AddHTML(*this, TextOnly ? u"\n" : u"<br>"); }

void TRTFProcessor::DoObjectPlaceholder() {
  FlushRun();
  if (!TextOnly) CurrentPara().HTML += u"<img src=\"_embedded\"/>";
}

void TRTFProcessor::DoBorderSide() {
  const Char c = Tokenizer.Token.back();
  // The order top, right, bottom, left is the one BorderCSS uses for its names. The width words
  // that follow apply to the side chosen here.
  State->Border.Side = c == u't' ? 0 : c == u'r' ? 1 : c == u'b' ? 2 : 3;
}
void TRTFProcessor::DoBorderWidth1() { State->Border.Widths[State->Border.Side] = 1; }
void TRTFProcessor::DoBorderWidth2() { State->Border.Widths[State->Border.Side] = 2; }
void TRTFProcessor::DoBorderNone() { State->Border.Widths[State->Border.Side] = 0; }
void TRTFProcessor::DoBorderWidth() {
  const int64_t n = Tokenizer.Param < 0 ? 0 : Tokenizer.Param;
  // Fifteen twips make a pixel, rounded up so that a thin border does not vanish: 10 gives 1 and
  // 30 gives 2.
  State->Border.Widths[State->Border.Side] = int32_t((n + 14) / 15);
}

void TRTFProcessor::DoAnsiCodePage() {
  int64_t n = Tokenizer.Param;
  if (n == -1) n = 0;
  else if (n < 0) n &= 0xFFFF;
  SetCodePage(int32_t(n));
  // \pard and \plain return to this code page.
  DefaultCodePage = int32_t(n);
}

void TRTFProcessor::DoDefaultFont() { DefaultFont = Param32(); }

void TRTFProcessor::DoMargin() {
  if (!Document) return;
  const int32_t v = TwipstoPixels(Param32());
  const Char c = Tokenizer.Token.back();
  (c == u'l' ? Document->MarginLeft : c == u't' ? Document->MarginTop : c == u'r' ? Document->MarginRight : Document->MarginBottom) = v;
}

// ---- Writers ----

void TRTFProcessor::BorderCSS(const TRTFBorder& Border, TCSSStyleSet& Set) {
  static const char16_t* const names[4] = {u"border-top", u"border-right", u"border-bottom", u"border-left"};
  for (int i = 0; i < 4; ++i) {
    const int32_t w = Border.Widths[i];
    if (w <= 0) continue;
    char hex[8];
    // The mask limits the colour to six hex digits, which fit the buffer with the terminating zero
    // and make the fixed length of 6 below right.
    std::snprintf(hex, sizeof hex, "%06X", unsigned(BorderSideColor(Border.Colors, i) & 0xFFFFFF));
    Set.SetValue(names[i], u"solid #" + String(hex, hex + 6) + u" " + RTFDecimal(w) + u"px");
  }
}

// Writes the paragraphs in order, grouping them into tables, lists and bordered boxes.
// BorderDivOpen is a member because a box can span several paragraphs and is closed only by a
// later one or by WriteHTML.
void TRTFProcessor::ParaListToHTML(const TRTFParaList& Paras, String& Out) {
  for (size_t index = 0; index < Paras.size(); ++index) {
    const TRTFPara& p = *Paras[index];
    // Section markers never go through ClosePara, so they have no state, and their HTML is written
    // as it was built.
    if (!p.State) {
      if (p.Raw) Out += p.HTML;
      continue;
    }
    if (BorderDivOpen && (p.State->PardStarted || p.RowMarker)) {
      Out += u"</div>";
      BorderDivOpen = false;
    }
    if (p.State->InTable) {
      TableToHTML(Paras, index, Out);
      // TableToHTML moves index past the table's paragraphs; stepping back one makes up for the
      // loop's own increment.
      --index;
      continue;
    }
    // Works on a copy, since folding the indent must not alter the stored paragraph.
    TCSSStyleSet para = p.State->ParaStyle;
    // Lists show the first-line indent as part of the item's margin.
    auto foldIndent = [&para] {
      // A margin of 48px with an indent of -24px becomes 24px. The indent is then cleared, so that
      // a paragraph which both starts a list and is an item does not count it twice.
      const float ml = para.GetPx(u"margin-left") + para.GetPx(u"text-indent");
      para.SetValue(u"margin-left", FloatToShortStr(ml, 2) + u"px");
      para.SetValue(u"text-indent", u"");
    };
    if (p.ListStart >= 0) {
      foldIndent();
      // -1 stands for no format, so the larger value picks whichever of the two is set.
      Out += u"<ul class=\"MsoNormal\" style=\"list-style-type:" + ListStyleTypeCSS(std::max(p.ListStart, p.PnFormat)) + u";";
      if (para.GetValue(u"margin-left") == u"0px") Out += u"padding-left:0;";
      Out += u"\">";
    }
    if (p.State->PardStarted) {
      TCSSStyleSet border;
      BorderCSS(p.State->Border, border);
      const String css = border.AsString();
      if (!css.empty()) {
        Out += u"<div style=\"" + css + u"\">";
        BorderDivOpen = true;
      }
    }
    if (p.List || p.PnFormat != -1) {
      foldIndent();
      // A paragraph with only old-style numbering has no list around it, so the item itself
      // carries the marker type.
      if (!p.List) para.SetValue(u"list-style-type", ListStyleTypeCSS(std::max(p.ListStart, p.PnFormat)));
      Out += u"<li class=\"MsoNormal\" style=\"" + EscapeHTMLText(para.AsString()) + u"\">" + p.HTML;
      // An item with a sublist stays open so that the nested list falls inside it.
      if (!p.HasSublist) Out += u"</li>";
    } else if (p.Raw) {
      // Only markup taken from the file's embedded HTML is confined; other raw paragraphs hold
      // markup built by this class.
      Out += p.Untrusted ? ConfineUntrustedHTML(p.HTML, umForeign) : p.HTML;
    } else {
      Out += u"<p class=\"MsoNormal\" style=\"" + EscapeHTMLText(para.AsString()) + u"\">" + p.HTML + u"</p>";
    }
    for (int32_t i = 0; i < p.CloseLists; ++i) {
      Out += u"</ul>";
      // Closing an inner list also ends the item that holds it. With CloseLists at 2 the output is
      // </ul></li></ul>; after the outermost list closed here no item end is written.
      if (i + 1 < p.CloseLists) Out += u"</li>";
    }
  }
}

String TRTFProcessor::WriteHTML() {
  String out;
  if (FirstFooter && !FirstFooter->Paras.empty()) {
    out += u"<div class=\"pagefooter\" style=\"page:0;position:running(footer);left: 0%; width: 100%;\">";
    ParaListToHTML(FirstFooter->Paras, out);
    out += u"</div>";
  }
  if (FirstHeader && !FirstHeader->Paras.empty()) {
    out += u"<div class=\"pageheader\" style=\"page:0;position:running(heading);left: 0%; width: 100%;\">";
    ParaListToHTML(FirstHeader->Paras, out);
    out += u"</div>";
  }
  // Running headers and footers are written ahead of the body, and empty ones are left out.
  for (const auto& d : HeaderFooters) {
    if (d->Paras.empty()) continue;
    out += u"<div id=\"" + d->Name + u"\" class=\"" +
           (StartsWith(d->Name, u"header")
                ? u"pageheader\" style=\"position:running(heading);left: 0%; width: 100%;\">"
                : u"pagefooter\" style=\"position:running(footer);left: 0%; width: 100%;\">");
    ParaListToHTML(d->Paras, out);
    out += u"</div>";
  }
  ParaListToHTML(MainDestination.Paras, out);
  // A border box that no later \pard closed would otherwise stay open past the end of the body.
  if (BorderDivOpen) {
    out += u"</div>";
    BorderDivOpen = false;
  }
  return out;
}

String TRTFProcessor::WriteText() {
  String out;
  // Only the body is walked, so headers and footers do not appear in the text.
  for (const auto& p : MainDestination.Paras) {
    if (p->RowMarker) continue;  // a row's definition, no paragraph of the text
    out += p->HTML;
    out += u'\n';
  }
  return out;
}

String TRTFProcessor::DocumentCSS() const {
  // Without a document the margins fall back to 48 pixels. Otherwise they are read after the walk,
  // once DoMargin has stored the file's own.
  const int32_t mt = Document ? Document->MarginTop : 48, mr = Document ? Document->MarginRight : 48,
                mb = Document ? Document->MarginBottom : 48, ml = Document ? Document->MarginLeft : 48;
  String css = u"@page {margin: " + RTFDecimal(mt) + u"px " + RTFDecimal(mr) + u"px " + RTFDecimal(mb) + u"px " +
               RTFDecimal(ml) + u"px;}";
  // The header and footer boxes span the full page width, so the page's side margins return as
  // padding; border-box keeps that padding within the 100% width.
  css += u".pageheader, .pagefooter {padding-left:" + RTFDecimal(ml) + u"px;padding-right:" + RTFDecimal(mr) +
         u"px;box-sizing:border-box}";
  css += u".docbody {";
  // A default font missing from the font table adds no family.
  if (const auto f = Fonts.find(DefaultFont); DefaultFont >= 0 && f != Fonts.end())
    css += u"font-family: " + CSSFontFamily(f->second.Name);
  // The semicolon comes first because a font family may stand before it; CSS accepts an empty
  // declaration when none does.
  if (!Background.empty()) css += u";background: " + Background;
  css += u"}";
  // These rules fill the empty spans that ApplyField writes for PAGE and NUMPAGES.
  css += u".pagenum:before {content:counter(page)} .pagecount:before {content:counter(pagecount)}";
  css += u".textbox {padding: 5px 9px 5px 9px;box-sizing:border-box;}";
  // These are the defaults for paragraphs and list items; the inline style that ParaListToHTML
  // writes on each overrides them. The pre-wrap setting keeps tabs and repeated blanks visible.
  css += u"p.MsoNormal, li.MsoNormal, ul.MsoNormal, div.MsoNormal{\tmargin-top:0px;\tmargin-right:0px;\t"
         u"margin-bottom: 1.0pt; margin-left:0cm;line-height:1.07;\tfont-size:11.0pt; white-space: pre-wrap; "
         u"tab-interval:48px}";
  return css;
}

}  // namespace qv
