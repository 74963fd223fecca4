// Word lists: the list tables are read once; the list step of the paragraph walk turns numbered
// and bulleted paragraphs into li elements of ol and ul lists, with their start numbers, list
// types and the classes whose marker rules draw Word's own number text.
#include <algorithm>
#include <unordered_map>

#include "formats/word/doc_document.h"
#include "rtl/numbers.h"

namespace qv {

// Turns Word's list tables into HTML lists. ReadLists hands the raw tables to ReadListTables,
// which must run first: it fills ListFormats, ListLevels, ListLevelStart and ListOverrides, and
// ListLevelOf resolves a paragraph's list number and level against them. StartListItem makes the
// paragraph an li, counts it in its override and keeps the open lists on ListStack until
// LeaveLists drops them. ListMarkerCSS writes rules for the class names StartListItem gives its
// lists, so both must build those names alike.
String ListStyleTypeCSS(int32_t Nfc) {
  switch (Nfc) {
    case 0:
    case 5:
    case 18:
    case 57:
      return u"decimal";
    case 1:
      return u"upper-roman";
    case 2:
      return u"lower-roman";
    case 3:
    case 6:
    case 7:
    case 22:
    case 59:
    case 61:
      return u"upper-alpha";
    case 4:
    case 58:
    case 60:
      return u"lower-alpha";
    case 23:
      return u"disk";
    default:
      return u"none";
  }
}

// A level varies in length, and Pos ends just past it, where the next one begins: 4 and 6 bytes of
// properties and 3 characters of text take 28 + 4 + 6 + 2 + 6 = 46 bytes. On failure Pos goes to
// the end, so a caller's loop finds nothing more to read.
bool ReadListLevel(TWordBytes Bytes, int64_t& Pos, TLVLF& Level) {
  if (!Bytes.Holds(Pos, 28)) {
    Pos = Bytes.Size;
    return false;
  }
  std::copy_n(Bytes.Data + Pos, 28, Level.Raw);
  Pos += 28;
  // Property groups and the number text take only the bytes that are there.
  for (const int64_t stated : {int64_t(Level.CbGrpprlPapx()), int64_t(Level.CbGrpprlChpx())}) {
    const int64_t n = std::min(stated, Bytes.Size - Pos);
    int64_t at = 0;
    if (n > 0) TWordPropertyList::Read(Level.Sprms, TWordBytes(Bytes.Data + Pos, n), at, n, false);
    Pos += n;
  }
  // The stated count is cut to the whole characters that follow it: 10 stated with 7 bytes left
  // gives 3.
  const int64_t count = std::min<int64_t>(Bytes.U16(Pos), std::max<int64_t>(Bytes.Size - Pos - 2, 0) / 2);
  Pos += 2;
  Level.NumberText.resize(size_t(count));
  for (int64_t i = 0; i < count; ++i) Level.NumberText[size_t(i)] = Char(Bytes.U16(Pos + 2 * i));
  Pos += 2 * count;
  return true;
}

void TWordDocument::ReadLists() {
  if (IsWord95() || !TableStream) return;
  // The levels follow the list formats in the stream, past the stated length of the table, and
  // the level overrides follow the overrides: both are read up to the end of the stream.
  const int64_t size = TableStream->Size();
  const int64_t fcLst = Fib.Fc(fibPlfLst), fcLfo = Fib.Fc(fibPlfLfo);
  if (fcLst == 0 || Fib.Lcb(fibPlfLst) == 0) return;
  const TBytes lst = ReadRange(*TableStream, fcLst, size - fcLst);
  TBytes lfo;
  // Without overrides the formats still load, but ListLevelOf finds nothing, since a paragraph's
  // list number counts overrides, not formats.
  if (fcLfo != 0 && Fib.Lcb(fibPlfLfo) != 0) lfo = ReadRange(*TableStream, fcLfo, size - fcLfo);
  ReadListTables(TWordBytes(lst), TWordBytes(lfo));
}

void TWordDocument::ReadListTables(TWordBytes Lst, TWordBytes Lfo) {
  const int64_t cLst = Lst.U16(0);
  int64_t pos = 2;
  for (int64_t i = 0; i < cLst && Lst.Holds(pos, 28); ++i, pos += 28) {
    TWordListFormat f;
    std::copy_n(Lst.Data + pos, 28, f.Raw);
    ListFormats.push_back(f);
  }
  bool complete = true;
  for (const TWordListFormat& f : ListFormats) {
    // Pushed even after the levels ran out, to keep one start per format. A simple list followed
    // by a nine-level one gives starts 0 and 1, and a third list would start at 10.
    ListLevelStart.push_back(int32_t(ListLevels.size()));
    for (int32_t k = 0; k < f.LevelCount() && complete; ++k) {
      TLVLF level;
      complete = ReadListLevel(Lst, pos, level);
      if (complete) ListLevels.push_back(std::move(level));
    }
  }
  // A list whose levels ran out finds none past the last one read.
  if (!complete)
    for (size_t i = 0; i < ListFormats.size(); ++i)
      if (ListLevelStart[i] + ListFormats[i].LevelCount() > int32_t(ListLevels.size()))
        ListLevelStart[i] = int32_t(ListLevels.size());

  std::unordered_map<int32_t, int32_t> byLsid;
  // Going backwards lets the first of several formats with the same Lsid win, as it is written
  // last.
  for (size_t i = ListFormats.size(); i-- > 0;) byLsid[ListFormats[i].Lsid()] = int32_t(i);
  const int64_t lfoMac = std::min<int64_t>(Lfo.U32(0), std::max<int64_t>(Lfo.Size - 4, 0) / 16);
  std::vector<uint8_t> levelCounts;
  pos = 4;
  for (int64_t i = 0; i < lfoMac; ++i, pos += 16) {
    TWordListOverrideData o;
    o.Lsid = Lfo.I32(pos);
    o.AutoNumIndex = Lfo.U8(pos + 13);
    if (auto f = byLsid.find(o.Lsid); f != byLsid.end()) o.ListFormat = f->second;
    levelCounts.push_back(Lfo.U8(pos + 12));
    // An override without a matching format is kept too: paragraphs name overrides by position, so
    // dropping one would shift all later numbers.
    ListOverrides.push_back(std::move(o));
  }
  for (size_t i = 0; i < ListOverrides.size() && pos < Lfo.Size; ++i) {
    // Each override's level records are preceded by four bytes, which are stepped over even when
    // it has no levels.
    pos += 4;
    for (int32_t k = 0; k < levelCounts[i] && Lfo.Holds(pos, 8); ++k) {
      TWordLevelOverride lo;
      std::copy_n(Lfo.Data + pos, 8, lo.Raw);
      pos += 8;
      // The flags are the second half of the 8 bytes just copied. A value of 0x23 means level 3
      // with a full level following.
      const uint32_t flags = Lfo.U32(pos - 4);
      lo.Level = int32_t(flags & 15);
      lo.Formatting = (flags & 0x20) != 0;
      // A level that does not fit clears Formatting, so ListLevelOf falls back to the list
      // format's own level.
      if (lo.Formatting && !ReadListLevel(Lfo, pos, lo.Lvl)) lo.Formatting = false;
      ListOverrides[i].Levels.push_back(std::move(lo));
    }
  }
}

// Ilfo counts from 1. The result points into ListOverrides or ListLevels, so it must not be held
// while the tables are still being filled.
const TLVLF* TWordDocument::ListLevelOf(int32_t Ilfo, int32_t Level) const {
  if (Ilfo < 1 || size_t(Ilfo) > ListOverrides.size() || Level < 0 || Level > 8) return nullptr;
  const TWordListOverrideData& o = ListOverrides[size_t(Ilfo) - 1];
  if (o.ListFormat < 0) return nullptr;
  for (const TWordLevelOverride& lo : o.Levels)
    if (lo.Formatting && lo.Level == Level) return &lo.Lvl;
  // A simple list has its one level only: a deeper level is none, not the next list's.
  if (Level >= ListFormats[size_t(o.ListFormat)].LevelCount()) return nullptr;
  const int64_t index = int64_t(ListLevelStart[size_t(o.ListFormat)]) + Level;
  if (index >= int64_t(ListLevels.size())) return nullptr;
  return &ListLevels[size_t(index)];
}

void TWordDocument::StartListItem(const TWordParaStyle& Style) {
  const TWordPropertyList& props = Style.Properties;
  if (Style.Sprms.Istd >= 1 && Style.Sprms.Istd <= 9) return;
  if (const TWordProperty* outline = props.Find(0x2640); outline && outline->Byte0() <= 5) return;
  const TWordProperty* ilfo = props.Find(0x460B);
  if (!ilfo) return;
  const uint16_t raw = ilfo->Word();
  if (raw == 0 || raw == 0xF801) return;
  // Values from 0xF802 up are negated numbers: 0xFFFF gives list 1 and 0xF802 gives 2046. Others
  // from 0x8000 up turn negative and are rejected below.
  const int32_t number = raw >= 0xF802 ? 65536 - int32_t(raw) : int32_t(int16_t(raw));
  if (number < 1 || size_t(number) > ListOverrides.size()) return;
  TWordListOverrideData& o = ListOverrides[size_t(number) - 1];
  if (o.ListFormat < 0) return;
  const TWordProperty* ilvl = props.Find(0x260A);
  // Word's nine levels only: any other level is no list item.
  if (!ilvl || ilvl->Byte0() > 8) return;
  const int32_t level = ilvl->Byte0();
  const TLVLF* lvl = ListLevelOf(number, level);
  const bool numbered = lvl && lvl->Nfc() != 23;

  THtmlNode* li;
  // A div already open for the paragraph becomes the item itself; otherwise the item is added and
  // made current, so later content lands in it.
  if (CurrentNode->Tag() == u"div") {
    li = CurrentNode;
    li->SetTag(u"li");
  } else {
    li = AddElement(u"li");
    SetCurrentNode(li);
  }
  if (lvl)
    if (const String css = ParagraphCSS(lvl->Sprms, false); !css.empty()) li->SetAttr(u"style", css);

  // Counting an item restarts the deeper levels: after items 1, a, b and 2, the next nested item
  // is counted as 1 again. The counters belong to the override and outlive the open lists.
  ++o.Counters[level];
  for (int32_t k = level + 1; k <= 10; ++k) o.Counters[k] = 0;

  if (!ListStack.empty() && ListStack.back().Ilfo == number && ListStack.back().Level == level) return;

  THtmlNode* target = nullptr;
  THtmlNode* container = li->Parent();
  // Closes lists until one of the same number at this level or above it is on top. With levels 0
  // and 2 open, an item of level 1 closes level 2 and nests its new list in level 0; an item of
  // another number closes them all.
  while (!ListStack.empty()) {
    const TWordListStackItem& top = ListStack.back();
    if (top.Ilfo == number && top.Level <= level) {
      if (top.Level == level)
        target = top.Node;
      else
        container = top.Node;
      break;
    }
    container = top.Node->Parent();
    ListStack.pop_back();
  }
  if (!target) {
    // The closed lists may lead to a container the item does not lie under; the new list then goes
    // where the item stands.
    if (!container || !li->HasAsParent(container)) container = li->Parent();
    auto list = std::make_unique<THtmlNode>(numbered ? u"ol" : u"ul");
    target = list.get();
    container->AddNode(list.release());
    if (lvl) {
      if (lvl->StartAt() != 1) target->SetAttr(u"start", rtl::IntToStr(lvl->StartAt()));
      if (numbered) target->SetAttr(u"style", u"list-style-type:" + ListStyleTypeCSS(lvl->Nfc()) + u";");
      target->SetAttr(u"class", u"lfm" + rtl::IntToStr(number) + u"_" + rtl::IntToStr(level));
    }
    // A list opened again goes on counting: with StartAt 5, the third item gives 3 + 5 - 1 = 7,
    // replacing the start set above.
    if (o.Counters[level] > 1)
      target->SetAttr(u"start", rtl::IntToStr(lvl ? int64_t(o.Counters[level]) + lvl->StartAt() - 1
                                                  : int64_t(o.Counters[level])));
    target->SetAttr(u"id", rtl::IntToStr(number));
    target->SetAttr(u"level", rtl::IntToStr(level));
    // Since other lists were closed first, the entries on the stack share one number and their
    // levels rise. The nodes belong to the tree, not to the stack.
    ListStack.push_back({target, number, level});
  }
  target->AddNode(li);
}

// Brings a current node that lies outside the outermost list's parent back under that parent, then
// forgets the open lists. Their nodes and counters stay, so a later item can resume the numbering.
void TWordDocument::LeaveLists() {
  if (ListStack.empty()) return;
  if (THtmlNode* parent = ListStack.front().Node->Parent(); parent && CurrentNode != ListStack.front().Node &&
                                                             !parent->HasAsParent(CurrentNode))
    parent->AddNode(CurrentNode);
  ListStack.clear();
}

namespace {

// A number text as the characters of a CSS string: quotes, backslashes, '<' and control
// characters as escapes, so no text can end the string or the style sheet.
void AddCSSStringText(String& Out, const String& Text) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  for (Char c : Text) {
    if (c == u'"' || c == u'\\' || c == u'<' || (c < 0x20 && c != 0x09) || c == 0x7F) {
      Out += u'\\';
      if (c >= 0x10) Out += kDigits[(c >> 4) & 15];
      Out += kDigits[c & 15];
      // The space ends the escape: without it, a following digit or letter a to f would be read as
      // part of the code.
      Out += u' ';
    } else {
      Out += c;
    }
  }
}

}  // namespace

String TWordDocument::ListMarkerCSS() const {
  String css;
  for (size_t i = 0; i < ListOverrides.size(); ++i) {
    for (int32_t level = 0; level <= 8; ++level) {
      const TLVLF* lvl = ListLevelOf(int32_t(i + 1), level);
      // Texts of one or two characters, such as a placeholder and a period, get no rule and are
      // left to the list's own style.
      if (!lvl || lvl->NumberText.size() <= 2) continue;
      const String counter = u"counter(list-item, " + ListStyleTypeCSS(lvl->Nfc()) + u")";
      String content, literal;
      // Literal text is gathered and written as one quoted string before a counter and once after
      // the loop. "Item ", a placeholder and ")" become "Item " counter(list-item, decimal) ")"
      // for format 0.
      auto flush = [&] {
        if (literal.empty()) return;
        content += u'"';
        AddCSSStringText(content, literal);
        content += u'"';
        literal.clear();
      };
      for (Char c : lvl->NumberText) {
        if (c <= 8) {  // the placeholders of the nine levels
          flush();
          content += counter;
        } else {
          literal += c;
        }
      }
      flush();
      css += u".lfm" + rtl::IntToStr(int64_t(i) + 1) + u"_" + rtl::IntToStr(level) + u" li::marker {content:" +
             content + u"}";
    }
  }
  return css;
}

}  // namespace qv
