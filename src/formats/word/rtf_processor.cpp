#include "formats/word/rtf_processor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "formats/word/doc_lists.h"
#include "formats/word/rtf_document.h"
#include "foundation/number_routines.h"
#include "markup/html_tree_builder.h"
#include "office/office_conversions.h"

namespace qv {

namespace {

String IntStr(int64_t V) {
  const std::string s = std::to_string(V);
  return String(s.begin(), s.end());
}

String Px(int32_t Twips) { return IntStr(TwipstoPixels(Twips)) + u"px"; }

}  // namespace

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
  return s;
}

void TRTFDestination::AddText(TRTFProcessor& P, StringView Text) {
  P.CurrentPara();
  P.RunText += Text;
}

void TRTFDestination::AddHTML(TRTFProcessor& P, StringView HTML) {
  P.FlushRun();
  P.CurrentPara().HTML += HTML;
}

// ---- The command table ----

const std::vector<std::pair<String, TRTFProcessor::TCommandProc>>& TRTFProcessor::CommandList() {
  using P = TRTFProcessor;
  static const std::vector<std::pair<String, TCommandProc>> list = {
      {u"pard", &P::DoPard},
      {u"par", &P::DoPar},
      {u"plain", &P::DoPlain},
      // Header tables, document information and pictures are not read yet: skipped whole, so that
      // font and style names or picture data never reach the text.
      {u"fonttbl", &P::DoSkipWholeGroup},
      {u"colortbl", &P::DoSkipWholeGroup},
      {u"listtable", &P::DoSkipWholeGroup},
      {u"listoverridetable", &P::DoSkipWholeGroup},
      {u"uc", &P::DoUc},
      {u"stylesheet", &P::DoSkipWholeGroup},
      {u"info", &P::DoSkipWholeGroup},
      {u"b", &P::DoBold},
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
      {u"shppict", &P::DoSkipWholeGroup},
      {u"pict", &P::DoSkipWholeGroup},
      {u"header", &P::DoSkipWholeGroup},
      {u"headerr", &P::DoSkipWholeGroup},
      {u"headerl", &P::DoSkipWholeGroup},
      {u"headerf", &P::DoSkipWholeGroup},
      {u"footer", &P::DoSkipWholeGroup},
      {u"footerr", &P::DoSkipWholeGroup},
      {u"footerl", &P::DoSkipWholeGroup},
      {u"footerf", &P::DoSkipWholeGroup},
      {u"pnlvlblt", &P::DoPnLevelBullet},
      {u"pn", &P::DoPn},
      {u"pntext", &P::DoSkipWholeGroup},
      {u"tx", &P::DoTabStop},
      {u"page", &P::DoPageBreak},
      {u"cs", &P::DoNothing},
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
  const auto it = table.find(Name);
  return it == table.end() ? nullptr : it->second;
}

// ---- The walk ----

TRTFProcessor::TRTFProcessor(const uint8_t* Data, size_t Size, TRTFDocument* ADocument, bool ATextOnly)
    : Tokenizer(Data, Size), Document(ADocument), TextOnly(ATextOnly), State(std::make_unique<TRTFState>()) {
  RunText.reserve(65535);
  DestinationNames.resize(kRTFMaxDepth + 1);
}

TRTFProcessor::~TRTFProcessor() = default;

void TRTFProcessor::Start() {
  Destination = &MainDestination;
  Tokenizer.NextToken();
  Run();
}

void TRTFProcessor::Run() {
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
        PushDestinationName();
        const TCommandProc proc =
            Tokenizer.TokenType == rtControlword ? FindCommand(Tokenizer.Token) : nullptr;
        if (proc) {
          PushState();
          const size_t at = Tokenizer.Position;
          (this->*proc)();
          if (Tokenizer.Position == at) Tokenizer.NextToken();
        } else if (starred && Tokenizer.TokenType == rtControlword) {
          SkipGroup();
          PopDestinationName();
        } else {
          PushState();
        }
        break;
      }
      case rtGroupEnd:
        if (NameCount == base) return;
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
  State->Destination = Destination;
  auto next = State->Copy();
  Stack.push_back(std::move(State));
  State = std::move(next);
}

void TRTFProcessor::PopState() {
  if (Stack.empty()) return;
  if (!RunText.empty() && State->CharStyle.AsString() != Stack.back()->CharStyle.AsString()) FlushRun();
  Destination->EndGroup(*this);
  State = std::move(Stack.back());
  Stack.pop_back();
  if (Destination != State->Destination) ClosePara();
  Destination = State->Destination;
  Tokenizer.SkipCount = State->SkipCount;
}

void TRTFProcessor::PushDestinationName() {
  DestinationNames[size_t(NameCount)] = std::move(DestinationName);
  ++NameCount;
  DestinationName = Tokenizer.Token;
}

void TRTFProcessor::PopDestinationName() {
  if (NameCount == 0) return;
  --NameCount;
  DestinationName = std::move(DestinationNames[size_t(NameCount)]);
}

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
    p.HTML += RunText;
  } else {
    p.HTML += u"<span ";
    p.HTML += State->CharStyle.AsStyleAttribute();
    p.HTML += u">";
    p.HTML += EscapeHTMLText(RunText);
    p.HTML += u"</span>";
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
  auto* p = new TRTFPara();
  OpenPara = p;
  Destination->AddPara(p);
}

void TRTFProcessor::ClosePara() {
  FlushRun();
  if (!OpenPara) return;
  TRTFPara& p = *OpenPara;
  State->PardStarted = PardFlag;
  p.State = std::move(State);
  p.ListStart = -1;
  p.PnFormat = PnFormat;
  p.LastRow = p.State->LastRow;
  // An empty paragraph keeps its line: a non-breaking space in HTML, an empty line in text.
  if (p.HTML.empty() && !p.State->InTable && !TextOnly) p.HTML = u"&nbsp;";
  State = p.State->Copy();
  State->CellEnd = State->RowEnd = false;
  OpenPara = nullptr;
  PardFlag = false;
}

void TRTFProcessor::SetCharStyle(StringView Name, StringView Value) {
  if (State->CharStyle.GetValue(Name) == Value) return;
  FlushRun();
  State->CharStyle.SetValue(Name, Value);
}

void TRTFProcessor::SetCodePage(int32_t CodePage) {
  State->CodePage = CodePage;
  Tokenizer.CodePage = CodePage;
}

// ---- Handlers ----

void TRTFProcessor::DoPard() {
  State->ParaStyle.Clear();
  State->InTable = false;
  State->ListLevel = 0;
  State->ListOverride = 0;
  for (int32_t& w : State->Border.Widths) w = 0;
  SetCodePage(DefaultCodePage);
  PardFlag = true;
  PnFormat = -1;
}

void TRTFProcessor::DoPar() {
  if (!OpenPara) NewPara();
  ClosePara();
}

void TRTFProcessor::DoPlain() {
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
  SetCharStyle(u"font-size", FloatToShortStr(double(Tokenizer.Param) / 2.0, 1) + u"pt");
}

void TRTFProcessor::DoSubSuper() {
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
  const Char c = Tokenizer.Token[1];
  State->ParaStyle.SetValue(u"text-align", c == u'r'   ? u"right"
                                           : c == u'c' ? u"center"
                                           : c == u'j' ? u"justify"
                                                       : u"left");
}

void TRTFProcessor::DoFirstIndent() { State->ParaStyle.SetValue(u"text-indent", IntStr(Tokenizer.Param / 20) + u"pt"); }
void TRTFProcessor::DoLeftIndent() { State->ParaStyle.SetValue(u"margin-left", Px(Param32())); }
void TRTFProcessor::DoSpaceBefore() { State->ParaStyle.SetValue(u"margin-top", Px(Param32())); }
void TRTFProcessor::DoSpaceAfter() { State->ParaStyle.SetValue(u"margin-bottom", Px(Param32())); }

void TRTFProcessor::DoLineSpacing() {
  const int64_t n = Tokenizer.Param;
  String v;
  if (n == 240 || n == 0 || n == 1000)
    v = u"normal";
  else if (n < 0)
    v = IntStr(-n * 100 / 240) + u"%";
  else
    v = IntStr(std::max<int64_t>(100, n * 100 / 240)) + u"%";
  State->ParaStyle.SetValue(u"line-height", v);
}

void TRTFProcessor::DoPageBreak() { State->ParaStyle.SetValue(u"page-break-after", u"always"); }

void TRTFProcessor::DoTabStop() {
  const String s = Px(Param32());
  const String cur = State->ParaStyle.GetValue(u"tab-stops");
  if (cur.find(s) == String::npos) State->ParaStyle.SetValue(u"tab-stops", cur + u" " + s);
}

void TRTFProcessor::DoListOverride() { State->ListOverride = Param32(); }
void TRTFProcessor::DoListLevel() { State->ListLevel = Param32(); }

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
      if (depth-- == 0) break;
    } else if (Tokenizer.TokenType == rtControlword && Tokenizer.Token == u"pnlvlblt") {
      PnFormat = 23;
    }
  }
  PopState();
  PopDestinationName();
  Tokenizer.NextToken();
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
  State->Border.Side = c == u't' ? 0 : c == u'r' ? 1 : c == u'b' ? 2 : 3;
}
void TRTFProcessor::DoBorderWidth1() { State->Border.Widths[State->Border.Side] = 1; }
void TRTFProcessor::DoBorderWidth2() { State->Border.Widths[State->Border.Side] = 2; }
void TRTFProcessor::DoBorderNone() { State->Border.Widths[State->Border.Side] = 0; }
void TRTFProcessor::DoBorderWidth() {
  const int64_t n = Tokenizer.Param < 0 ? 0 : Tokenizer.Param;
  State->Border.Widths[State->Border.Side] = int32_t((n + 14) / 15);
}

void TRTFProcessor::DoAnsiCodePage() {
  int64_t n = Tokenizer.Param;
  if (n == -1) n = 0;
  else if (n < 0) n &= 0xFFFF;
  SetCodePage(int32_t(n));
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

void TRTFProcessor::ParaListToHTML(const TRTFParaList& Paras, String& Out) {
  for (const auto& pp : Paras) {
    const TRTFPara& p = *pp;
    if (!p.State) {
      if (p.Raw) Out += p.HTML;
      continue;
    }
    if (BorderDivOpen && p.State->PardStarted) {
      Out += u"</div>";
      BorderDivOpen = false;
    }
    TCSSStyleSet para = p.State->ParaStyle;
    if (p.State->PardStarted) {
      TCSSStyleSet border;
      static const char16_t* const names[4] = {u"border-top", u"border-right", u"border-bottom", u"border-left"};
      for (int i = 0; i < 4; ++i) {
        const int32_t w = p.State->Border.Widths[i];
        if (w <= 0) continue;
        const uint32_t c = p.State->Border.Colors[i] == 0 ? 0 : p.State->Border.Colors[i] & 0xFFFFFF;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06X", unsigned(c));
        border.SetValue(names[i], u"solid #" + String(hex, hex + 6) + u" " + IntStr(w) + u"px");
      }
      const String css = border.AsString();
      if (!css.empty()) {
        Out += u"<div style=\"" + css + u"\">";
        BorderDivOpen = true;
      }
    }
    if (p.PnFormat != -1) {
      const float ml = para.GetPx(u"margin-left") + para.GetPx(u"text-indent");
      para.SetValue(u"margin-left", FloatToShortStr(ml, 2) + u"px");
      para.SetValue(u"text-indent", u"");
      para.SetValue(u"list-style-type", ListStyleTypeCSS(std::max(p.ListStart, p.PnFormat)));
      Out += u"<li class=\"MsoNormal\" style=\"" + EscapeHTMLText(para.AsString()) + u"\">" + p.HTML;
      if (!p.HasSublist) Out += u"</li>";
    } else if (p.Raw) {
      Out += p.HTML;
    } else {
      Out += u"<p class=\"MsoNormal\" style=\"" + EscapeHTMLText(para.AsString()) + u"\">" + p.HTML + u"</p>";
    }
  }
}

String TRTFProcessor::WriteHTML() {
  String out;
  ParaListToHTML(MainDestination.Paras, out);
  if (BorderDivOpen) {
    out += u"</div>";
    BorderDivOpen = false;
  }
  return out;
}

String TRTFProcessor::WriteText() {
  String out;
  for (const auto& p : MainDestination.Paras) {
    out += p->HTML;
    out += u'\n';
  }
  return out;
}

String TRTFProcessor::DocumentCSS() const {
  const int32_t mt = Document ? Document->MarginTop : 48, mr = Document ? Document->MarginRight : 48,
                mb = Document ? Document->MarginBottom : 48, ml = Document ? Document->MarginLeft : 48;
  String css = u"@page {margin: " + IntStr(mt) + u"px " + IntStr(mr) + u"px " + IntStr(mb) + u"px " +
               IntStr(ml) + u"px;}";
  css += u".pageheader, .pagefooter {padding-left:" + IntStr(ml) + u"px;padding-right:" + IntStr(mr) +
         u"px;box-sizing:border-box}";
  css += u".docbody {}";
  css += u".pagenum:before {content:counter(page)} .pagecount:before {content:counter(pagecount)}";
  css += u".textbox {padding: 5px 9px 5px 9px;box-sizing:border-box;}";
  css += u"p.MsoNormal, li.MsoNormal, ul.MsoNormal, div.MsoNormal{\tmargin-top:0px;\tmargin-right:0px;\t"
         u"margin-bottom: 1.0pt; margin-left:0cm;line-height:1.07;\tfont-size:11.0pt; white-space: pre-wrap; "
         u"tab-interval:48px}";
  return css;
}

}  // namespace qv
