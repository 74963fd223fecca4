// The paragraph walk of a binary Word document: paragraph runs in file order become divs,
// headings and table cells, their character runs go to the run writer, footnotes float beside
// their references.
#include <algorithm>

#include "formats/word/doc_document.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

bool IsBlank(const String& S) {
  return std::all_of(S.begin(), S.end(), [](Char c) { return c < 0x21; });
}

void AppendStyle(THtmlNode* Node, const String& Css) {
  if (Css.empty()) return;
  Node->SetAttr(u"style", Node->GetAttribute(u"style") + Css);
}

}  // namespace

void TWordDocument::ConvertParagraphs(int32_t First, int32_t Last) {
  if (Last < First || First < 0) return;
  Last = std::min(Last, int32_t(Paras.size()) - 1);
  TWordWalkState walk;
  int32_t& tableDepth = walk.TableDepth;
  int32_t& openRows = walk.OpenRows;
  int32_t& openCells = walk.OpenCells;
  size_t& runCursor = walk.RunCursor;
  int32_t& lastFrameWidth = walk.LastFrameWidth;
  int32_t& lastFrameTop = walk.LastFrameTop;
  TCSSStyleSet& walkCss = walk.WalkCss;
  // The node the walk writes into: a cell end without an open cell, or a paragraph closed
  // without a node of its own, never takes the walk out of it.
  THtmlNode* const walkTop = CurrentNode;
  walk.Top = walkTop;
  const int32_t firstFc = Text.Blocks().empty() ? 0 : Text.Blocks().front()->FcStart;

  for (int32_t pi = First; pi <= Last; ++pi) {
    const TWordPara& para = Paras[size_t(pi)];
    const TWordPropertyList& props = para.Style->Properties;
    const String text = TextOfFCRange(Text, para.FcFirst, para.FcLast);
    if (text.empty()) continue;
    const bool endsCell = text.back() == 0x0007 || props.Find(0x244B);

    const int32_t depthBefore = tableDepth;
    TableStep(walk, para, text, endsCell);
    if (tableDepth < depthBefore && text == u"\r") continue;

    if (props.IsOn(0x244C)) {
      CloseRow(walk, props);
      if (props.IsOn(0x2417)) CloseRow(walk, props);
      continue;
    }
    if (props.IsOn(0x2417)) {
      CloseRow(walk, props);
      continue;
    }
    if (openCells < ParagraphTableDepth(props)) {
      AddText(u"\r\n");
      SetCurrentNode(AddElement(u"td"));
      ++openCells;
    }

    // Frames: framed paragraphs of one width or top share one positioned block.
    {
      const TWordProperty* w = props.Find(0x841A);
      const TWordProperty* t = props.Find(0x8419);
      const int32_t width = w ? int32_t(int16_t(w->Word())) : -1;
      int32_t top = -1;
      if (t) top = t->Word() >= 65516 ? 0 : t->Word();
      if ((w && width != lastFrameWidth) || (t && top != lastFrameTop)) {
        if ((lastFrameWidth != -1 || lastFrameTop != -1) && CurrentNode->Tag() == u"div" && CurrentNode != walkTop &&
            CurrentNode->Parent())
          SetCurrentNode(CurrentNode->Parent());
        const String frame = FrameCSS(props);
        if (CurrentNode->Tag() != u"td") {
          SetCurrentNode(AddElement(u"div"));
          AppendStyle(CurrentNode, frame);
        } else if (THtmlNode* row = CurrentNode->Parent()) {
          if (THtmlNode* table = row->Parent()) AppendStyle(table, frame);
        }
        lastFrameWidth = w ? width : -1;
        lastFrameTop = t ? top : -1;
      } else if ((lastFrameWidth != -1 && !w) || (lastFrameTop != -1 && !t)) {
        lastFrameWidth = -1;
        lastFrameTop = -1;
        if (CurrentNode->Tag() == u"div" && CurrentNode != walkTop && CurrentNode->Parent() &&
            CurrentNode->Parent()->Tag() != u"body")
          SetCurrentNode(CurrentNode->Parent());
      }
    }

    if (InFooter && text == u"\r") continue;

    walkCss.Clear();
    CharacterCSS(props, walkCss);
    const String paraCss = ParagraphCSS(props, CurrentNode->Tag() == u"td");
    if (!endsCell) SetCurrentNode(AddElement(u"div"));
    ListStep(para, text);
    if (CurrentNode->Tag() == u"div" && CurrentNode->Parent() &&
        (CurrentNode->Parent()->Tag() == u"ol" || CurrentNode->Parent()->Tag() == u"ul") && !IsBlank(text))
      LeaveLists();

    if (const TWordProperty* lvl = props.Find(0x2640)) {
      const int32_t level = lvl->Byte0();
      if (level <= 5 && !IsBlank(text) && text[0] != 0x0013) {
        const String n = rtl::IntToStr(level + 1);
        if (CurrentNode->Tag() != u"div")
          CurrentNode->SetAttr(u"_toc_level", n);
        else if (para.Style->Sprms.Istd >= 1 && para.Style->Sprms.Istd <= 9)
          CurrentNode->SetTag(u"h" + n);
        else
          CurrentNode->SetAttr(u"_toc_level", n);
      }
    }
    if (!paraCss.empty()) AppendStyle(CurrentNode, paraCss);
    if (walkCss.Count() > 0) {
      const String cls = StyleIndexer->IndexTextStyle(walkCss);
      if (!cls.empty()) CurrentNode->SetAttr(u"class", cls);
      const String rest = walkCss.AsString();
      if (!rest.empty()) AppendStyle(CurrentNode, rest);
    }

    // The character runs of the paragraph, in file order; the cursor only moves forward.
    int64_t position = int64_t(para.FcFirst) - 1;
    while (position < para.FcLast) {
      int64_t runStart = position + 1;
      while (runCursor < CharRuns.size() && CharRuns[runCursor].FcLast < runStart) ++runCursor;
      int64_t runEnd;
      bool formatted = false;
      if (runCursor >= CharRuns.size() || para.FcLast < CharRuns[runCursor].FcFirst) {
        runEnd = para.FcLast;
      } else if (runStart < CharRuns[runCursor].FcFirst) {
        runEnd = std::min<int64_t>(para.FcLast, int64_t(CharRuns[runCursor].FcFirst) - 1);
      } else {
        runEnd = std::min<int64_t>(para.FcLast, CharRuns[runCursor].FcLast);
        formatted = true;
      }
      position = runEnd;
      if (runEnd < runStart) break;
      walkCss.Clear();
      if (!CharRuns.empty() && runCursor >= CharRuns.size()) runCursor = CharRuns.size() - 1;
      runStart = std::max<int64_t>(runStart, firstFc);
      String runText = TextOfFCRange(Text, int32_t(runStart), int32_t(runEnd));
      if (formatted) {
        const TWordPropertyList& sprms = CharRuns[runCursor].Style->Sprms;
        CharacterCSS(sprms, walkCss);
        if (const TWordProperty* sym = sprms.Find(0x6A09)) runText = String(1, Char(uint32_t(sym->AsInteger()) >> 16));
      }
      String clean;
      clean.reserve(runText.size() + 4);
      // Paragraph marks become no-break spaces, every second space of a pair one too (so
      // that runs of spaces keep their width), and zero characters plain spaces.
      bool afterSpace = false;
      for (Char c : runText) {
        if (c == u' ') {
          clean.push_back(afterSpace ? Char(0x00A0) : c);
          afterSpace = !afterSpace;
          continue;
        }
        afterSpace = false;
        clean.push_back(c == 0x000D ? Char(0x00A0) : c == 0 ? Char(u' ') : c);
      }
      WriteRun(clean, int32_t(runStart), int32_t(runEnd), int32_t(runCursor), walkCss);
      const int32_t fn = FootnoteIndex(int32_t(runStart), int32_t(runEnd));
      if (fn >= 0) {
        THtmlNode* span = AddElement(u"span");
        span->SetAttr(u"style", u"float:footnote");
        AddTextNode(span, Footnotes[size_t(fn)].Text);
      }
    }

    if (endsCell) {
      THtmlNode* n = CurrentNode;
      while (n->Tag() != u"td" && n != walkTop && n->Parent()) n = n->Parent();
      SetCurrentNode(n);
    }
    if (CurrentNode->Tag() == u"td" && CurrentNode->InnerText().empty()) {
      if (props.Find(0xD62B)) {
        CurrentNode->SetAttr(u"vmerge", u"1");
      } else {
        TCSSStyleSet cellCss;
        if (!CharRuns.empty()) CharacterCSS(CharRuns[std::min(runCursor, CharRuns.size() - 1)].Style->Sprms, cellCss);
        if (cellCss.Count() > 0) {
          THtmlNode* span = AddElement(u"span");
          span->SetAttr(u"style", cellCss.AsString());
          AddTextNode(span, u"\u00A0");
        } else {
          AddText(u"\u00A0");
        }
      }
    }
    if (THtmlNode* parent = CurrentNode != walkTop ? CurrentNode->Parent() : nullptr) {
      const String& tag = CurrentNode->Tag();
      if (tag == u"td")
        --openCells;
      else if (tag == u"tr")
        --openRows;
      else if (tag == u"table")
        --tableDepth;
      SetCurrentNode(parent);
    }
  }
  FinishTables(walkTop);
}

}  // namespace qv
