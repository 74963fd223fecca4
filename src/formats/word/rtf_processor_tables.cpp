// The header tables of an RTF file (fonts, colours, lists, list overrides, styles), the words
// that refer to them, the code pages of character sets and languages, and the linking of
// numbered paragraphs into lists.
#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "formats/word/docx_shared_routines.h"
#include "formats/word/rtf_processor.h"
#include "formats/word/rtf_text_routines.h"

namespace qv {

// ---- Code pages ----

int32_t CharsetToCodePage(int32_t Charset) {
  // Rows must stay sorted by character set, since the lookup is a binary search.
  static constexpr int32_t table[][2] = {
      {0, 1252},    {1, 0},       {2, 2},       {77, 10000},  {78, 10001},  {79, 10003},  {80, 10008},
      {81, 10002},  {83, 10005},  {84, 10004},  {85, 10006},  {86, 10081},  {87, 10021},  {88, 10029},
      {89, 10007},  {128, 932},   {129, 949},   {130, 1361},  {134, 936},   {136, 950},   {161, 1253},
      {162, 1254},  {163, 1258},  {177, 1255},  {178, 1256},  {186, 1257},  {204, 1251},  {222, 874},
      {238, 1250},  {254, 437},   {255, 850}};
  const auto* end = std::end(table);
  const auto* it = std::lower_bound(std::begin(table), end, Charset,
                                    [](const int32_t(&Row)[2], int32_t C) { return Row[0] < C; });
  // The search gives the first row not below Charset, so the match must be checked: 204 finds
  // 1251, while 205 lands on the row of 222 and gives 0.
  return it != end && (*it)[0] == Charset ? (*it)[1] : 0;
}

int32_t LangToCodePage(int32_t Lang) {
  struct TGroup {
    int32_t CodePage;
    std::initializer_list<int32_t> Langs;
  };
  // Languages that share a code page are grouped here, and the table below holds those listed
  // singly. Both are searched from front to back, so their order is free. 1049 gives 1251 and 1041
  // gives 932; an unlisted language gives 0, which DoLang() takes as no change.
  static const TGroup groups[] = {
      {1252, {1078,  1069,  1027,  1030,  2067,  1043,  3081,  10249, 4105,  9225,  2057,  16393, 6153, 8201,
              5129,  13321, 7177,  11273, 1033,  12297, 1080,  1035,  2060,  3084,  1036,  5132,  6156, 4108,
              1110,  3079,  1031,  5127,  4103,  2055,  1039,  1057,  1040,  2064,  2110,  1086,  1044,  2068,
              1046,  2070,  11274, 16394, 13322, 9226,  5130,  7178,  12298, 17418, 4106,  18442, 2058,  19466,
              6154,  15370, 10250, 20490, 1034,  14346, 8202,  1089,  2077,  1053}},
      {1256, {5121, 15361, 3073, 2049, 11265, 13313, 12289, 4097, 6145, 8193, 16385, 1025, 10241, 7169, 14337,
              9217, 1065, 1056}},
      {1251, {2092, 1059, 1026, 1071, 1087, 1088, 1104, 1049, 3098, 1092, 1058, 2115}},
      {1250, {1052, 1050, 1029, 1038, 1045, 1048, 2074, 1051, 1060}},
      {1254, {1068, 1055, 1091}},
      {1257, {1061, 1062, 1063}},
  };
  static constexpr int32_t single[][2] = {
      {2052, 20936}, {1028, 950},  {1041, 932},  {1042, 949},  {1032, 1253}, {1037, 1255}, {1066, 1258},
      {1079, 437},   {2128, 850},  {2117, 845},  {1093, 445},  {1109, 455},  {5124, 1404}, {4100, 1004},
      {1125, 465},   {1126, 466},  {1124, 464},  {1122, 462},  {1140, 474},  {1095, 447},  {1081, 439},
      {1136, 470},   {1120, 460},  {1107, 453},  {1111, 457},  {1108, 454},  {1142, 476},  {1112, 458},
      {1153, 481},   {1121, 461},  {1096, 448},  {1094, 446},  {1047, 417},  {2072, 818},  {2073, 819},
      {1072, 430},   {1074, 432},  {1113, 459},  {1143, 477},  {1064, 428},  {1097, 449},  {1105, 451},
      {1073, 431},   {1090, 442},  {1075, 433},  {1106, 452},  {1076, 434},  {1077, 435}};
  for (const TGroup& g : groups)
    for (int32_t l : g.Langs)
      if (l == Lang) return g.CodePage;
  for (const auto& row : single)
    if (row[0] == Lang) return row[1];
  return 0;
}

const TRTFListLevel* TRTFListStyle::Level(int32_t N) const {
  if (Levels.empty()) return nullptr;
  // A level outside the list is drawn to the nearest one: with nine levels, 12 gives the last and
  // -1 the first. Null is returned only for a list without levels.
  return &Levels[size_t(std::clamp<int64_t>(N, 0, int64_t(Levels.size()) - 1))];
}

// ---- Reading the tables ----

// Ends a group that its handler read itself: the state and name its start pushed go back.
void TRTFProcessor::EndHeaderGroup() {
  // Expects the table's closing "}" as the current token and finally steps past it. The main
  // reading loop then never sees that brace, so the pops have to be done here.
  PopState();
  PopDestinationName();
  Tokenizer.NextToken();
}

// Skips the rest of a group whose "{" was read and whose first token is current.
void TRTFProcessor::SkipRest() {
  // Starts at 1 for the "{" already read. Inner groups raise and lower the depth, and only the
  // brace that brings it to 0 ends the loop. Afterwards the token behind that brace is current.
  int64_t depth = 1;
  for (;;) {
    if (Tokenizer.TokenType == rtGroupStart)
      ++depth;
    else if (Tokenizer.TokenType == rtGroupEnd && --depth == 0)
      break;
    if (!Tokenizer.NextToken()) return;
  }
  Tokenizer.NextToken();
}

// From a table's word to its first "{", "}" or control word.
void TRTFProcessor::SkipToTableEntries() {
  // The table's own word is still current on entry, so the loop moves on before it tests.
  while (Tokenizer.NextToken()) {
    const TRTFTokenType t = Tokenizer.TokenType;
    if (t == rtGroupStart || t == rtGroupEnd || t == rtControlword) break;
  }
}

void TRTFProcessor::DoFontTable() {
  SkipToTableEntries();
  if (Tokenizer.AtEnd) return;
  if (Tokenizer.TokenType == rtControlword) {
    // No entry groups: one entry reads the rest of the table.
    ReadFontEntry(false);
  } else {
    while (!Tokenizer.AtEnd && Tokenizer.TokenType != rtGroupEnd) {
      if (Tokenizer.TokenType == rtGroupStart)
        ReadFontEntry(true);
      else
        Tokenizer.NextToken();
    }
  }
  // Both ways of reading leave the table's "}" current. At the end of the input there is no brace
  // to close, so nothing is popped.
  if (!Tokenizer.AtEnd) EndHeaderGroup();
}

void TRTFProcessor::ReadFontEntry(bool Grouped) {
  TRTFFont font;
  int32_t number = 0;
  if (Grouped) Tokenizer.NextToken();
  while (!Tokenizer.AtEnd) {
    switch (Tokenizer.TokenType) {
      case rtGroupStart:
        // Panose numbers, alternative names and the like.
        SkipGroup();
        // SkipGroup() has already moved past the group, so the step at the foot of the loop is
        // passed over; otherwise a token would be lost.
        continue;
      case rtGroupEnd:
        // Only an entry with its own group consumes the brace. Without one, the "}" belongs to the
        // table and is left for DoFontTable().
        if (Grouped) Tokenizer.NextToken();
        // A break would leave only the switch, not the loop.
        goto done;
      case rtString: {
        String name;
        // The semicolon ends the entry in the file and isn't part of the font's name.
        for (Char c : Tokenizer.Token)
          if (c != u';') name += c;
        font.Name = RTFTrim(name);
        break;
      }
      case rtControlword:
        if (Tokenizer.Token == u"f")
          number = Param32();
        else if (Tokenizer.Token == u"fcharset")
          font.CodePage = CharsetToCodePage(Param32());
        break;
      default:
        break;
    }
    Tokenizer.NextToken();
  }
done:
  // The first font with a given number stays, as emplace doesn't replace it. An entry without a
  // number is filed under 0.
  Fonts.emplace(number, std::move(font));
}

void TRTFProcessor::DoColorTable() {
  Tokenizer.NextToken();
  // Each token before the first colour word adds an entry of value 0. The usual leading ";" thus
  // takes index 0, the automatic colour, and the first real colour gets index 1.
  while (!Tokenizer.AtEnd && Tokenizer.TokenType != rtGroupEnd && Tokenizer.TokenType != rtControlword) {
    Tokenizer.NextToken();
    Colors.push_back(0);
  }
  uint32_t rgb[3] = {};
  while (!Tokenizer.AtEnd && Tokenizer.TokenType != rtGroupEnd) {
    if (Tokenizer.TokenType == rtControlword) {
      const String& w = Tokenizer.Token;
      const int i = w == u"red" ? 0 : w == u"green" ? 1 : w == u"blue" ? 2 : -1;
      // Components outside 0..255 are clamped, so an entry never spills into its neighbour.
      if (i >= 0) rgb[i] = uint32_t(std::clamp<int64_t>(Tokenizer.Param, 0, 255));
    } else if (Tokenizer.TokenType == rtSemicolon) {
      // Packs the colour as 0xRRGGBB: red 255, green 128 and blue 0 give 16744448, which is
      // 0xFF8000.
      Colors.push_back(rgb[0] * 65536 + rgb[1] * 256 + rgb[2]);
    }
    Tokenizer.NextToken();
  }
  if (!Tokenizer.AtEnd) EndHeaderGroup();
}

// Reads an entry at every "{" up to the table's "}" and ends the group; text inside the table
// never reaches the document.
void TRTFProcessor::ReadTableEntries(void (TRTFProcessor::*Entry)()) {
  // Each entry reader must consume its own closing brace. If it left that brace current, the loop
  // would take it for the table's end.
  while (!Tokenizer.AtEnd && Tokenizer.TokenType != rtGroupEnd) {
    if (Tokenizer.TokenType == rtGroupStart)
      (this->*Entry)();
    else
      Tokenizer.NextToken();
  }
  RunText.clear();
  if (!Tokenizer.AtEnd) EndHeaderGroup();
}

void TRTFProcessor::DoListTable() {
  SkipToTableEntries();
  ReadTableEntries(&TRTFProcessor::ReadListEntry);
}

void TRTFProcessor::ReadListEntry() {
  auto list = std::make_unique<TRTFListStyle>();
  Tokenizer.NextToken();
  while (!Tokenizer.AtEnd && Tokenizer.TokenType != rtGroupEnd) {
    if (Tokenizer.TokenType == rtGroupStart) {
      // The group's first word tells whether it is a level. Both branches take over with the "{"
      // already read and finish past the matching "}", so the loop continues without a further
      // step.
      if (!Tokenizer.NextToken()) break;
      if (Tokenizer.TokenType == rtControlword && Tokenizer.Token == u"listlevel")
        ReadListLevel(*list);
      else
        SkipRest();
      continue;
    }
    if (Tokenizer.TokenType == rtControlword) {
      const String& w = Tokenizer.Token;
      if (w == u"listid") list->ListId = Tokenizer.Param;
      else if (w == u"listtemplateid") list->TemplateId = Tokenizer.Param;
      else if (w == u"listsimple") list->Simple = Tokenizer.Param == 1;
      else if (w == u"liststyleid") list->StyleId = Tokenizer.Param;
    }
    Tokenizer.NextToken();
  }
  if (!Tokenizer.AtEnd) Tokenizer.NextToken();
  // A list of an id read before takes its place; the object stays, so overrides that point to
  // it stay valid.
  auto& slot = Lists[list->ListId];
  if (slot)
    *slot = std::move(*list);
  else
    slot = std::move(list);
}

void TRTFProcessor::ReadListLevel(TRTFListStyle& List) {
  // A level's number is its position in the file, because levels are only appended. The reference
  // stays valid as no other level is added during this call.
  TRTFListLevel& level = List.Levels.emplace_back();
  Tokenizer.NextToken();
  while (!Tokenizer.AtEnd && Tokenizer.TokenType != rtGroupEnd) {
    if (Tokenizer.TokenType == rtGroupStart) {
      SkipGroup();
      continue;
    }
    if (Tokenizer.TokenType == rtControlword) {
      const String& w = Tokenizer.Token;
      // "levelnfc" and "levelnfcn" fill the same field, so the later one in the file stands.
      const int32_t n = Param32();
      if (w == u"levelstartat") level.StartAt = n;
      else if (w == u"levelnfc" || w == u"levelnfcn") level.Format = n;
      else if (w == u"leveljc") level.Justification = n;
      else if (w == u"levelfollow") level.Follow = n;
      else if (w == u"levelpicture") level.Picture = n;
    }
    Tokenizer.NextToken();
  }
  if (!Tokenizer.AtEnd) Tokenizer.NextToken();
}

void TRTFProcessor::DoListOverrideTable() {
  SkipToTableEntries();
  ReadTableEntries(&TRTFProcessor::ReadListOverride);
}

void TRTFProcessor::ReadListOverride() {
  auto o = std::make_unique<TRTFListOverride>();
  Tokenizer.NextToken();  // the entry's "{"
  while (!Tokenizer.AtEnd && Tokenizer.TokenType != rtGroupEnd) {
    if (Tokenizer.TokenType == rtGroupStart) {
      SkipGroup();
      continue;
    }
    if (Tokenizer.TokenType == rtControlword) {
      if (Tokenizer.Token == u"listid") {
        // The list must already have been read, so the list table has to come before the
        // overrides. An unknown id leaves no list, and AssignLists() then numbers nothing for this
        // override. Lists keeps ownership of the object.
        const auto it = Lists.find(Tokenizer.Param);
        o->List = it == Lists.end() ? nullptr : it->second.get();
      } else if (Tokenizer.Token == u"ls") {
        o->Number = Param32();
      }
    }
    Tokenizer.NextToken();
  }
  if (!Tokenizer.AtEnd) Tokenizer.NextToken();
  // Copied out before the override is moved. A second override with the same number is dropped, as
  // emplace keeps the first.
  const int32_t number = o->Number;
  ListOverrides.emplace(number, std::move(o));
}

void TRTFProcessor::DoStyleSheet() {
  Tokenizer.NextToken();
  ReadTableEntries(&TRTFProcessor::ReadStyleEntry);
}

// The words a style entry carries out: formatting only. Words that read groups, switch
// destinations or add text would let a style sheet read itself again or write into the body.
bool TRTFProcessor::IsStyleWord(const String& Name) {
  static const std::unordered_set<String> words = {
      u"b",       u"i",       u"caps",       u"embo",     u"strike",   u"ul",         u"ulnone",     u"cf",
      u"highlight", u"fs",    u"f",          u"ltrch",    u"rtlch",    u"sub",        u"super",      u"nosupersub",
      u"dn",      u"up",      u"plain",      u"pard",     u"ql",       u"qr",         u"qc",         u"qj",
      u"fi",      u"li",      u"sb",         u"sa",       u"sl",       u"tx",         u"cbpat",      u"ls",
      u"ilvl",    u"lang",    u"brdrs",      u"brdrdot",  u"brdrdash", u"brdrdashsm", u"brdrdashd",  u"brdrdashdd",
      u"brdrth",  u"brdrtbl", u"brdrnone",   u"brdrnil",  u"brdrdb",   u"brdrw",      u"brdrcf",     u"brdrt",
      u"brdrr",   u"brdrb",   u"brdrl"};
  return words.count(Name) != 0;
}

void TRTFProcessor::ReadStyleEntry() {
  // The entry's words are carried out on the current state as if they stood in the text, so what
  // the previous entry left must go first. EndHeaderGroup() later pops this state, which keeps the
  // formatting out of the body.
  State->ParaStyle.Clear();
  State->CharStyle.Clear();
  String name;
  Tokenizer.NextToken();
  while (!Tokenizer.AtEnd && Tokenizer.TokenType != rtGroupEnd) {
    if (Tokenizer.TokenType == rtGroupStart) {
      SkipGroup();
      continue;
    }
    if (Tokenizer.TokenType == rtControlword) {
      const String& w = Tokenizer.Token;
      if (w == u"s" || w == u"cs" || w == u"ts") {
        // The word is part of the key, so paragraph style 15 is "s15" and character style 15 is
        // "cs15", and equal numbers don't collide.
        name = w + RTFDecimal(Tokenizer.Param);
      } else if (IsStyleWord(w)) {
        // The handler reads its parameter from the tokenizer, so it must run before the next token
        // is fetched.
        if (const TCommandProc proc = FindCommand(w)) (this->*proc)();
      }
    }
    Tokenizer.NextToken();
  }
  if (!Tokenizer.AtEnd) Tokenizer.NextToken();
  RunText.clear();
  // An entry without a style number is not kept, and the first entry of a name stays.
  if (!name.empty() && !Styles.count(name)) {
    auto copy = State->Copy();
    // The borders are stored with the style because DoStyle() takes their widths and colours from
    // there.
    copy->Border = State->Border;
    Styles.emplace(name, std::move(copy));
  }
}

// ---- Words that refer to the tables ----

String TRTFProcessor::ColorCSS(int64_t N) const {
  // An index outside the table gives an empty string, which the callers pass on as an empty style
  // value.
  if (N < 0 || N >= int64_t(Colors.size())) return String();
  // Room for "#", six digits and the closing null. The mask below holds the number to six digits,
  // so 65280 gives "#00FF00" and nothing is cut off.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%06X", unsigned(Colors[size_t(N)] & 0xFFFFFF));
  return String(hex, hex + 7);
}

void TRTFProcessor::DoFont() {
  const auto it = Fonts.find(Param32());
  if (it == Fonts.end()) return;
  String lower = it->second.Name;
  for (Char& c : lower)
    if (c >= u'A' && c <= u'Z') c = Char(c + 32);
  // The symbol font changes neither the font family nor the code page; those set before stay in
  // force.
  if (lower == u"symbol") return;
  SetCharStyle(u"font-family", CSSFontFamily(it->second.Name));
  State->FontCodePage = it->second.CodePage;
  // The state and the tokenizer both receive the font's code page, so they agree from this word
  // on.
  Tokenizer.FontCodePage = it->second.CodePage;
}

void TRTFProcessor::DoColor() {
  const int64_t n = Tokenizer.Param;
  // A table entry of value 0 counts as no colour, just like index 0, so black text is written
  // without a colour of its own.
  const bool set = n > 0 && n < int64_t(Colors.size()) && Colors[size_t(n)] != 0;
  SetCharStyle(u"color", set ? ColorCSS(n) : String());
}

void TRTFProcessor::DoHighlight() {
  const int64_t n = Tokenizer.Param;
  // An index beyond the table gives an empty value here too, so it clears the highlight instead of
  // keeping the old one.
  SetCharStyle(u"background-color", n > 0 ? ColorCSS(n) : String());
}

void TRTFProcessor::DoParaShading() {
  const int64_t n = Tokenizer.Param;
  // Index 0 clears the shading, while an index outside the table leaves it as it was.
  if (n == 0) State->ParaStyle.SetValue(u"background-color", u"");
  else if (n > 0 && n < int64_t(Colors.size())) State->ParaStyle.SetValue(u"background-color", ColorCSS(n));
}

void TRTFProcessor::DoBorderColor() {
  const int64_t n = Tokenizer.Param;
  // The colour goes to the side held in Border.Side. The top byte is set to FF, so even black is
  // stored as a value other than 0. Unlike the shading words, this one accepts index 0.
  if (n >= 0 && n < int64_t(Colors.size())) State->Border.Colors[State->Border.Side] = 0xFF000000u | Colors[size_t(n)];
}

void TRTFProcessor::DoLang() {
  const int32_t cp = LangToCodePage(Param32());
  // A language without a code page, or one the runtime cannot decode, keeps the current one.
  if (cp != 0 && RTFCodePageUsable(cp)) SetCodePage(cp);
}

void TRTFProcessor::DoStyle() {
  const auto it = Styles.find(u"s" + RTFDecimal(Tokenizer.Param));
  if (it == Styles.end()) return;
  // Replaces the paragraph's style instead of merging with it, so paragraph formatting set earlier
  // is lost and words after this one add to the style. Only paragraph formatting and borders are
  // taken over, not the entry's character formatting.
  State->ParaStyle = it->second->ParaStyle;
  for (int i = 0; i < 4; ++i) {
    State->Border.Widths[i] = it->second->Border.Widths[i];
    State->Border.Colors[i] = it->second->Border.Colors[i];
  }
}

// ---- Lists ----

void TRTFProcessor::AssignLists() {
  TRTFParaList& paras = MainDestination.Paras;
  for (size_t i = 0; i < paras.size(); ++i) {
    TRTFPara& p = *paras[i];
    // A paragraph that already has a list was claimed by the inner loop of an earlier one. The
    // outer loop therefore acts only on the first paragraph of each run.
    if (!p.State || p.State->ListOverride == 0 || p.List) continue;
    const auto it = ListOverrides.find(p.State->ListOverride);
    // An override without a list, or a list without levels, numbers nothing.
    if (it == ListOverrides.end() || !it->second->List || it->second->List->Levels.empty()) continue;
    TRTFListOverride* o = it->second.get();
    const int32_t number = p.State->ListOverride;
    p.List = o;
    p.ListStart = o->List->Level(0)->Format;
    int32_t previous = p.State->ListLevel;
    // The last numbered paragraph seen. Whether it has a sublist and how many lists close after it
    // is known only once the next one is read, so both are written back to it.
    TRTFPara* last = &p;
    // Each step deeper opens one list, so a list that starts below level 0 or skips levels
    // closes only the lists it opened.
    std::vector<int32_t> opened = {previous};  // the level of each open list
    for (size_t j = i + 1; j < paras.size(); ++j) {
      TRTFPara& q = *paras[j];
      // Plain paragraphs don't end a list, but a paragraph with another list number does. Numbers
      // 1, none, 1 make one list, while 1, 2, 1 make three.
      if (!q.State || q.State->ListOverride == 0) continue;
      if (q.State->ListOverride != number) break;
      q.List = o;
      const int32_t level = q.State->ListLevel;
      if (level > previous) {
        last->HasSublist = true;
        q.ListStart = o->List->Level(level)->Format;
        opened.push_back(level);
      } else if (level < previous) {
        int32_t close = 0;
        // The first list stays open however low the level falls, since it closes only at the run's
        // end. For levels 0, 2, 1 the step to 2 opens one list and the step to 1 closes it, which
        // leaves one for the end.
        while (opened.size() > 1 && opened.back() > level) {
          opened.pop_back();
          ++close;
        }
        last->CloseLists = close;
      }
      previous = level;
      last = &q;
    }
    // The run's last paragraph closes all that is still open, the first list included, so lists
    // opened and closed balance. A run of a single paragraph closes one.
    last->CloseLists = int32_t(opened.size());
  }
}

}  // namespace qv
