// Numbering definitions, their marker rules and counters, and the document's numberings and
// open-list stack.
#include "formats/word/docx_numbering.h"

#include <algorithm>
#include <memory>

#include "formats/word/docx_document.h"
#include "layout/list_marker.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"

namespace qv {

namespace {

// A decimal integer of 32 bits (an optional sign and digits); false for any other text.
bool ParseInteger(StringView S, int32_t& Out) {
  size_t i = 0;
  const bool negative = !S.empty() && S[0] == u'-';
  if (!S.empty() && (S[0] == u'-' || S[0] == u'+')) i = 1;
  if (i == S.size()) return false;
  int64_t v = 0;
  for (; i < S.size(); ++i) {
    if (S[i] < u'0' || S[i] > u'9') return false;
    v = v * 10 + (S[i] - u'0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  Out = int32_t(v);
  return true;
}

int32_t IntegerOr(THtNode* N, const char16_t* Attr, int32_t Default) {
  int32_t v;
  return N && ParseInteger(N->GetAttribute(Attr), v) ? v : Default;
}

String Decimal(int64_t N) { return rtl::ToString(std::to_string(N)); }

const char16_t* CounterStyle(TListStyleType F) {
  switch (F) {
    case lstDecimal: return u"decimal";
    case lstLowerAlpha: return u"lower-alpha";
    case lstUpperAlpha: return u"upper-alpha";
    case lstLowerRoman: return u"lower-roman";
    case lstUpperRoman: return u"upper-roman";
    case lstLowerLatin: return u"lower-latin";
    case lstUpperLatin: return u"upper-latin";
    default: return nullptr;
  }
}

// The character Base + N as HTML text, or the decimal text of N where that is no character.
String LetterText(int32_t Base, int64_t N) {
  const int64_t code = Base + N;
  if (code < 0x20 || code > 0xD7FF) return Decimal(N);
  if (code >= 0x7F) return u"&#" + Decimal(code) + u";";
  return String(1, Char(code));
}

// The pieces of the level text of level Level, in order: Piece(text, -1) for literal text and
// Piece(text, l) for the placeholder of level l. A placeholder is "%" and one digit 1 to 9;
// only in the texts of levels beyond the ninth it may have two digits (up to the level's own
// number), so "%12" in the text of level 1 is the first level's number followed by "2".
template <class F>
void ScanLevelText(const String& Text, int32_t Level, F&& Piece) {
  size_t run = 0, i = 0;
  while (i < Text.size()) {
    if (Text[i] != u'%' || i + 1 == Text.size() || Text[i + 1] < u'1' || Text[i + 1] > u'9') {
      ++i;
      continue;
    }
    int32_t number = Text[i + 1] - u'0';
    size_t len = 2;
    if (i + 2 < Text.size() && Text[i + 2] >= u'0' && Text[i + 2] <= u'9') {
      const int32_t two = number * 10 + (Text[i + 2] - u'0');
      if (two >= 10 && two <= Level + 1) {
        number = two;
        len = 3;
      }
    }
    if (i > run) Piece(Text.substr(run, i - run), -1);
    Piece(Text.substr(i, len), number - 1);
    i += len;
    run = i;
  }
  if (run < Text.size()) Piece(Text.substr(run), -1);
}

}  // namespace

TListStyleType NumberingFormat(const String& NumFmt) {
  if (NumFmt == u"bullet") return lstCircle;
  if (NumFmt == u"decimal") return lstDecimal;
  if (NumFmt == u"lowerLetter") return lstLowerAlpha;
  if (NumFmt == u"upperLetter") return lstUpperAlpha;
  if (NumFmt == u"lowerRoman") return lstLowerRoman;
  if (NumFmt == u"upperRoman") return lstUpperRoman;
  return lstNone;
}

String CSSStringText(StringView S) {
  String out;
  out.reserve(S.size());
  for (Char c : S) {
    if (c == u'"' || c == u'\\') {
      out += u'\\';
      out += c;
    } else if (c == u'<' || c == u'{' || c == u'}' || c < 0x20 || c == 0x7F) {
      out += u'\\';
      out += rtl::IntToHex(c, 1);
      out += u' ';
    } else {
      out += c;
    }
  }
  return out;
}

// ---- TDOCXNumbering ----

TDOCXNumbering::TDOCXNumbering(THtXMLNode* ANum, int32_t ANumId, TDOCXNumberingGroup* AGroup, TDOCXDocument* Document)
    : Num(ANum), NumId(ANumId), FDocument(Document), FGroup(nullptr) {
  if (!Num) return;
  if (THtXMLNode* ref = Num->NodebyName(u"w:abstractNumId")) AbstractNum = Document->AbstractNumbering(ref->GetAttribute(u"w:val"));
  if (AbstractNum) {
    AbstractNumId = IntegerOr(AbstractNum, u"w:abstractNumId", 0);
    // The level overrides of the numbering: the first element below it of each level.
    std::unordered_map<int32_t, THtXMLNode*> overrides;
    std::vector<THtNode*> stack;
    for (int32_t i = Num->Count() - 1; i >= 0; --i) stack.push_back(Num->GetNode(i));
    while (!stack.empty()) {
      THtNode* n = stack.back();
      stack.pop_back();
      int32_t l;
      if (ParseInteger(n->GetAttribute(u"w:ilvl"), l)) overrides.emplace(l, static_cast<THtXMLNode*>(n));
      for (int32_t i = n->Count() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
    }
    if (AbstractNum->FNodes)
      for (THtNode* n : *AbstractNum->FNodes) {
        if (n->Tag() != u"w:lvl") continue;
        const int32_t L = IntegerOr(n, u"w:ilvl", 0);
        // A numbering has levels 0 to 20 only; a definition of any other level is ignored.
        if (L < 0 || L >= LevelCount) continue;
        auto* D = static_cast<THtXMLNode*>(n);
        if (auto o = overrides.find(L); o != overrides.end())
          if (THtXMLNode* lvl = o->second->NodebyName(u"w:lvl")) D = lvl;
        LevelProps[L] = D->NodebyName(u"w:pPr");
        THtXMLNode* fmt = D->NodebyName(u"w:numFmt");
        Format[L] = NumberingFormat(fmt ? fmt->GetAttribute(u"w:val") : String());
        Start[L] = IntegerOr(D->NodebyName(u"w:start"), u"w:val", 1);
        FOwn[L] = Start[L] - 1;
        THtXMLNode* text = D->NodebyName(u"w:lvlText");
        LevelText[L] = text ? text->GetAttribute(u"w:val") : String();
        // The marker rule of a level whose text shows enclosing levels' numbers is written when
        // its list opens, with those numbers (ListClass).
        if (CounterStyle(Format[L]) && !ShowsEnclosingLevels(L))
          Document->AddCSS(u".lfm" + Decimal(NumId) + u"_" + Decimal(L) + u" li::marker {content:" + MarkerContent(L, nullptr) + u"}\n");
      }
  }
  // Numberings of one definition continue one sequence: a new one starts from the counts of the
  // first.
  FGroup = AGroup;
  if (!FGroup) return;
  if (!FGroup->Members.empty()) {
    const TDOCXNumbering* first = FGroup->Members.front();
    for (int32_t l = 0; l < LevelCount; ++l) FOwn[l] = first->Counter(l);
  }
  const uint64_t now = ++FGroup->Clock;
  for (uint64_t& s : FOwnStamp) s = now;
  FGroup->Members.push_back(this);
}

int64_t TDOCXNumbering::Counter(int32_t Level) const {
  if (Level < 0 || Level >= LevelCount) return 0;
  if (FGroup && FGroup->Stamp[Level] > FOwnStamp[Level]) return FGroup->Value[Level];
  return FOwn[Level];
}

void TDOCXNumbering::Advance(int32_t Level) {
  if (Level < 0 || Level >= LevelCount) return;
  const int64_t next = Counter(Level) + 1;
  if (FGroup && IsNumberedFormat(Format[Level])) {
    // The count, and zero for the deeper levels, for every numbering of the definition.
    const uint64_t now = ++FGroup->Clock;
    FGroup->Value[Level] = next;
    FGroup->Stamp[Level] = now;
    for (int32_t l = Level + 1; l < LevelCount; ++l) {
      FGroup->Value[l] = 0;
      FGroup->Stamp[l] = now;
    }
    return;
  }
  if (IsNumberedFormat(Format[Level]))
    for (int32_t l = Level + 1; l < LevelCount; ++l) FOwn[l] = 0;
  FOwn[Level] = next;
  if (FGroup) FOwnStamp[Level] = ++FGroup->Clock;
}

String TDOCXNumbering::MarkerText(int32_t Level) const {
  if (Level < 0 || Level >= LevelCount) return String();
  String result, N;
  auto number = [this, &N](int32_t L) {
    const int64_t n = std::max<int64_t>(Counter(L), 1);
    if (Format[L] == lstDecimal) N = Decimal(n);
    else if (Format[L] == lstLowerAlpha) N = LetterText(96, n);
    else if (Format[L] == lstUpperAlpha) N = LetterText(64, n);
    // Roman levels show their numeral, not the number text of the level before.
    else if (Format[L] == lstLowerRoman || Format[L] == lstUpperRoman) N = ListCounterText(Format[L], n);
  };
  if (Format[Level] == lstCircle || Format[Level] == lstDisk) result = u"&#9679;";
  number(Level);
  if (!LevelText[Level].empty()) {
    // The number text of each level up to this one; a level of another format repeats the
    // text of the level before.
    String numbers[LevelCount];
    for (int32_t l = 0; l <= Level; ++l) {
      number(l);
      numbers[l] = N;
    }
    result.clear();
    ScanLevelText(LevelText[Level], Level, [&](const String& Piece, int32_t L) {
      result += L >= 0 && L <= Level ? numbers[L] : EscapeHTMLText(Piece);
    });
  }
  return result + u" ";
}

bool TDOCXNumbering::ShowsEnclosingLevels(int32_t Level) const {
  bool found = false;
  ScanLevelText(LevelText[Level], Level, [&](const String&, int32_t L) { found = found || (L >= 0 && L < Level); });
  return found;
}

String TDOCXNumbering::MarkerContent(int32_t Level, const String* Fixed) const {
  if (LevelText[Level].empty()) return u"\" \"";
  const String K = u"counter(list-item, " + String(CounterStyle(Format[Level])) + u")";
  // The text before the level's first own placeholder, and after it; enclosing levels'
  // placeholders become their fixed numbers when given, others stay as text.
  String before, after;
  bool own = false;
  ScanLevelText(LevelText[Level], Level, [&](const String& Piece, int32_t L) {
    if (L == Level && !own) {
      own = true;
      return;
    }
    const String text = Fixed && L >= 0 && L < Level ? Fixed[L] : Piece;
    (own ? after : before) += CSSStringText(text);
  });
  // A level text without its own placeholder shows as it stands.
  if (!own) return u"\"" + before + u"  \"";
  if (before.empty()) return K + u" \"" + after + u"  \"";
  return u"\"" + before + u"\" " + K + u" \"" + after + u"  \"";
}

String TDOCXNumbering::ListClass(int32_t Level) {
  const String base = u"lfm" + Decimal(NumId) + u"_" + Decimal(Level);
  if (Level < 0 || Level >= LevelCount || !CounterStyle(Format[Level]) || !ShowsEnclosingLevels(Level)) return base;
  String fixed[LevelCount];
  for (int32_t l = 0; l < Level; ++l) fixed[l] = ListCounterText(Format[l], Counter(l));
  const String content = MarkerContent(Level, fixed);
  auto it = FOpenedClasses.find(content);
  if (it != FOpenedClasses.end()) return it->second;
  const String cls = base + u"_" + Decimal(int64_t(FOpenedClasses.size()) + 1);
  FDocument->AddCSS(u"." + cls + u" li::marker {content:" + content + u"}\n");
  FOpenedClasses.emplace(content, cls);
  return cls;
}

String TDOCXNumbering::OpenTag(int32_t Level) {
  const TListStyleType f = Level >= 0 && Level < LevelCount ? Format[Level] : lstCircle;
  switch (f) {
    case lstCircle: return u"<ul>";
    case lstNone: return u"<ul style=\"list-style-type:none\">";
    case lstDisk: return u"<ul style=\"list-style-type: disk\">";
    case lstSquare: return u"<ul style=\"list-style-type:square\">";
    default: break;
  }
  return u"<ol start=\"" + Decimal(std::max(Start[Level], Counter(Level))) + u"\" class=\"" + ListClass(Level) +
         u"\" style=\"list-style-position:inside;marker-offset:1em;list-style-type:" + CounterStyle(f) + u";\">";
}

String TDOCXNumbering::CloseTag(int32_t Level) const {
  return Level >= 0 && Level < LevelCount && IsNumberedFormat(Format[Level]) ? u"</ol>" : u"</ul>";
}

// ---- TDOCXDocument: numberings and the open-list stack ----

void TDOCXDocument::IndexNumberingPart() {
  FNumberingIndexed = true;
  if (!FNumberingXML) return;
  std::vector<THtNode*> stack{FNumberingXML.get()};
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (n->Tag() == u"w:num") FNumIndex.emplace(n->GetAttribute(u"w:numId"), static_cast<THtXMLNode*>(n));
    else if (n->Tag() == u"w:abstractNum") FAbstractNumIndex.emplace(n->GetAttribute(u"w:abstractNumId"), static_cast<THtXMLNode*>(n));
    for (int32_t i = n->Count() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
  }
}

THtXMLNode* TDOCXDocument::AbstractNumbering(const String& AbstractNumId) {
  if (!FNumberingIndexed) IndexNumberingPart();
  auto it = FAbstractNumIndex.find(AbstractNumId);
  return it == FAbstractNumIndex.end() ? nullptr : it->second;
}

TDOCXNumbering* TDOCXDocument::GetNumbering(int32_t NumId) {
  if (auto it = FNumberingById.find(NumId); it != FNumberingById.end()) return it->second;
  if (!FNumberingIndexed) IndexNumberingPart();
  auto found = FNumIndex.find(Decimal(NumId));
  THtXMLNode* num = found == FNumIndex.end() ? nullptr : found->second;
  TDOCXNumberingGroup* group = nullptr;
  if (num) {
    // The group of the definition's id, made before the numbering so that its creation finds
    // the numberings made earlier.
    int32_t abstractId = 0;
    if (THtXMLNode* ref = num->NodebyName(u"w:abstractNumId"))
      if (THtXMLNode* a = AbstractNumbering(ref->GetAttribute(u"w:val"))) abstractId = IntegerOr(a, u"w:abstractNumId", 0);
    auto& slot = FNumberingGroups[abstractId];
    if (!slot) slot = std::make_unique<TDOCXNumberingGroup>();
    group = slot.get();
  }
  FNumberings.reserve(FNumberings.size() + 1);
  FNumberingById.reserve(FNumberingById.size() + 1);
  auto made = std::make_unique<TDOCXNumbering>(num, NumId, group, this);
  TDOCXNumbering* n = made.get();
  FNumberings.push_back(std::move(made));
  FNumberingById.emplace(NumId, n);
  return n;
}

void TDOCXDocument::PushList(TDOCXNumbering* Item, int32_t Level) { FListStack.push_back({Item, Level}); }

TDOCXListEntry TDOCXDocument::PopList() {
  if (FListStack.empty()) throw EHtOfficeException(u"Pop from empty DOCX list stack");
  const TDOCXListEntry e = FListStack.back();
  FListStack.pop_back();
  return e;
}

void TDOCXDocument::CloseLists(TFastString& Output, bool MarkClosed) {
  if (FListStack.empty()) return;
  if (MarkClosed) FListStack.back().Item->Closed = true;
  while (!FListStack.empty()) {
    const TDOCXListEntry e = PopList();
    Output.Add(e.Item->CloseTag(e.Level));
  }
}

}  // namespace qv
