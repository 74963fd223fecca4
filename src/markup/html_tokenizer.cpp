#include "markup/html_tokenizer.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "markup/html_entities.h"
#include "foundation/robin_hood_dictionary.h"
#include "foundation/string_routines.h"
#include "markup/node_tree.h"
#include "markup/text_scan.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

constexpr const char16_t* kTokenTypeNames[] = {u"htUnknown", u"htIdent",     u"htSpace",     u"htString",  u"htTagStart",
                                               u"htTagEnd",  u"htTagClose",  u"htEq",        u"htScript",  u"htStyle",
                                               u"htComment", u"htDirective", u"htCData",     u"htCustom"};

constexpr std::array<uint8_t, 256> MakeTextRow() {
  std::array<uint8_t, 256> t{};
  t[u'<'] = 4;
  return t;
}

inline uint8_t TagClass(Char c) { return c > 0xFF ? 0 : HtmlTagCharClass[c]; }

// Whether a character may follow '<' to open a tag.
inline bool CanStartTag(Char c) {
  return c > 0x7F || c == u'-' || c == u'.' || c == u'/' || c == u':' || c == u'_' || (c >= u'A' && c <= u'Z') ||
         (c >= u'a' && c <= u'z');
}

// True when the text at q starts with pat (a lower-case ASCII pattern), comparing the text's
// letters lower-cased. The text is zero-terminated, so the comparison stops at its end.
inline bool MatchesLower(const Char* q, const char16_t* pat) {
  for (; *pat; ++q, ++pat)
    if (rtl::AsciiLower(*q) != *pat) return false;
  return true;
}

inline bool Matches(const Char* q, const char16_t* pat) {
  for (; *pat; ++q, ++pat)
    if (*q != *pat) return false;
  return true;
}

inline bool IsBlank(Char c) { return c <= 32; }

// Enters a tag name into the parser's dictionary of names when it is not there yet.
void ShareTagName(THtObjectDictionary& list, const String& name) {
  int32_t h = list.Hash(name);
  if (list.IndexOf(h, name) >= 0) return;
  auto* rec = new THtStringRec(name);
  list.AddWithHash(h, rec->Value, rec);
}

}  // namespace

// Appends a decoded character reference. A reference may not produce U+0000 (every scanner of
// the engine reads it as the end of the text) nor a lone surrogate (no valid text holds one):
// both become U+FFFD, as does any other value that is no character but lies within the 16-bit
// range. Values beyond U+10FFFF, and negative ones, become two spaces.
void AppendReferencedChar(String& out, int64_t v) {
  if (v < 0 || v > 0x10FFFF) {
    out.append(u"  ");
  } else if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) {
    out.push_back(Char(0xFFFD));
  } else if (v <= 0xFFFF) {
    out.push_back(Char(v));
  } else {
    v -= 0x10000;
    out.push_back(Char(0xD800 + (v >> 10)));
    out.push_back(Char(0xDC00 + (v & 0x3FF)));
  }
}

const rtl::TEnumNames THTMLTokenTypeNames(kTokenTypeNames);
const std::array<uint8_t, 256> HtmlTagCharClass = MakeHtmlTagCharClass();
const std::array<uint8_t, 256> HtmlTextCharClass = MakeTextRow();

THTMLTokenizer::THTMLTokenizer(const String& Text, bool CaseSensitive)
    : FParser(MakeRef<TStringParser>(Text)), FCaseSensitive(CaseSensitive) {
  FParser->SkipBlanks();
}

THTMLTokenizer::THTMLTokenizer(String&& Text, bool CaseSensitive)
    : FParser(MakeRef<TStringParser>(std::move(Text))), FCaseSensitive(CaseSensitive) {
  FParser->SkipBlanks();
}

THTMLTokenizer::~THTMLTokenizer() = default;

int32_t THTMLTokenizer::Offset(const Char* at) const {
  const TStringParser& sp = *FParser;
  if (at == &sp.fNull) return 0;
  return int32_t(at - sp.s.data());
}

bool THTMLTokenizer::NextToken(bool AllowString) {
  TStringParser& sp = *FParser;
  for (;;) {
    if (sp.Empty()) {
      FEof = true;
      return false;
    }
    FStartPos = Offset(sp.p);
    if (FTokenType == htTagEnd && *sp.p != u'<') {
      ReadText();
      break;
    }
    if (!AllowString && FInTag) {
      while (sp.p < sp.pend && (*sp.p == u'"' || *sp.p == u'\'')) ++sp.p;
      if (sp.Empty()) {
        FEof = true;
        return false;
      }
    }
    Char c = *sp.p;
    uint8_t cls = FInTag ? TagClass(c) : (c > 0xFF ? 0 : HtmlTextCharClass[c]);
    switch (cls) {
      case 0:
        if (FInTag) ReadIdent();
        else ReadText();
        break;
      case 1:
        if (FTokenType == htTagStart) ReadTagName();
        else ReadIdent();
        break;
      case 2: {
        const Char* start = sp.p;
        while (sp.p < sp.pend && IsBlank(*sp.p)) ++sp.p;
        FTokenType = htSpace;
        if (sp.p - start > 1) FText.assign(start, sp.p);
        FEndPos = Offset(sp.p);
        return !sp.Empty();
      }
      case 3:
        ReadQuoted();
        break;
      case 4:
        if (!ReadLessThan()) continue;  // "<!>": no token, go on with the next one
        break;
      case 5:
        FTokenType = htTagEnd;
        ++sp.p;
        FInTag = false;
        if (!FXMLMode) {
          if (FTagName.size() == 6 && MatchesLower(FTagName.c_str(), u"script")) ReadScript();
          else if (FTagName.size() == 5 && MatchesLower(FTagName.c_str(), u"style")) ReadStyle();
        }
        break;
      case 6:
        FTokenType = htTagClose;
        ++sp.p;
        FTagName.clear();
        break;
      case 7:
        FTokenType = htEq;
        ++sp.p;
        break;
      default:
        break;
    }
    break;
  }
  FEndPos = Offset(sp.p);
  return true;
}

bool THTMLTokenizer::ReadLessThan() {
  TStringParser& sp = *FParser;
  const Char* q = sp.p;
  if (q[1] == u'!') {
    if (q[2] == u'-') {
      ReadComment();
      return true;
    }
    if (Matches(q, u"<![CDA")) {
      ReadCData();
      return true;
    }
    if (q[2] == u'>') {  // "<!>" makes no token
      sp.p += 3;
      return false;
    }
    ReadCustom();
    return true;
  }
  if (q[1] == u'?') {
    ReadDirective();
    return true;
  }
  if (q + 1 < sp.pend && CanStartTag(q[1])) {
    FTokenType = htTagStart;
    ++sp.p;
    FInTag = true;
    return true;
  }
  if (FXMLMode) {
    String next = q + 1 < sp.pend ? String(1, q[1]) : String();
    throw EHtmlParserException(
        rtl::Format(SInvalidTagName, {PrintableForMessage(next), int64_t(sp.Line()), int64_t(sp.Pos())}));
  }
  ++sp.p;
  ReadText();
  FText.insert(FText.begin(), u'<');
  return true;
}

void THTMLTokenizer::ReadText() {
  ReadRun(u'<');
  FTokenType = htString;
}

void THTMLTokenizer::ReadQuoted() {
  TStringParser& sp = *FParser;
  Char quote = *sp.p++;
  ReadRun(quote);
  if (sp.p < sp.pend) ++sp.p;  // the closing quote
  FTokenType = htString;
}

void THTMLTokenizer::ReadRun(Char Stop) {
  TStringParser& sp = *FParser;
  const Char* run = sp.p;
  const Char* q = FindEitherChar(run, sp.pend, Stop, u'&');
  if (q == sp.pend || *q == Stop) {
    // A run without references, by far the most common: one copy into the reused buffer.
    FText.assign(run, q);
    sp.p = q;
    return;
  }
  String out(run, q);
  while (q < sp.pend && *q == u'&') {
    sp.p = q + 1;
    ReadReference(out);
    run = sp.p;
    q = FindEitherChar(run, sp.pend, Stop, u'&');
    out.append(run, q);
  }
  sp.p = q;
  FText = std::move(out);
}

void THTMLTokenizer::ReadIdent() {
  TStringParser& sp = *FParser;
  const Char* start = sp.p++;
  while (sp.p < sp.pend) {
    Char c = *sp.p;
    if (c > 0xFF) {
      ++sp.p;
      continue;
    }
    uint8_t cls = HtmlTagCharClass[c];
    if ((cls <= 1 && c != 0) || (c == u'/' && sp.p[1] != u'>')) {
      ++sp.p;
      continue;
    }
    break;
  }
  FText.assign(start, sp.p);
  FTokenType = htIdent;
}

void THTMLTokenizer::ReadTagName() {
  TStringParser& sp = *FParser;
  const Char* start = sp.p++;
  while (sp.p < sp.pend) {
    Char c = *sp.p;
    if (c > 0x40 || TagClass(c) == 1 || (c == u'/' && sp.p[1] != u'>')) {
      ++sp.p;
      continue;
    }
    break;
  }
  // Built in place in FText and FTagName, whose buffers are reused from tag to tag.
  FText.assign(start, sp.p);
  if (!FCaseSensitive)
    for (Char& ch : FText) ch = rtl::AsciiLower(ch);
  if (FTagList) ShareTagName(*FTagList, FText);
  FTagName = FText;
  FTokenType = htIdent;
}

void THTMLTokenizer::ReadComment() {
  // The fourth character of "<!--" is not tested; the two dashes of the end may overlap the
  // opening, so "<!-->" is an empty comment.
  ReadTerminated(4, u'-', true, htComment);
}

void THTMLTokenizer::ReadCData() { ReadTerminated(9, u']', false, htCData); }

void THTMLTokenizer::ReadTerminated(size_t OpenLength, Char Close, bool MayOverlap, THTMLTokenType Type) {
  TStringParser& sp = *FParser;
  sp.Skip(OpenLength);
  const Char* start = sp.p;
  const Char* base = sp.s.data();
  FTokenType = Type;
  // The end is Close, Close, '>': the '>' at q, the two before it after the opening (or, with
  // MayOverlap, in it).
  const Char* from = MayOverlap || sp.pend - start < 2 ? start : start + 2;
  for (const Char* q = from; q < sp.pend; ++q) {
    if (*q == u'>' && q - base >= 2 && q[-1] == Close && q[-2] == Close) {
      const Char* stop = q - 2;
      FText.assign(start, stop > start ? stop : start);
      sp.p = q + 1;
      return;
    }
  }
  // Unterminated: the rest without its last two characters.
  const Char* stop = sp.pend - 2;
  FText.assign(start, stop > start ? stop : start);
  sp.p = sp.pend;
}

void THTMLTokenizer::ReadCustom() {
  TStringParser& sp = *FParser;
  sp.Skip(2);  // "<!"
  const Char* start = sp.p;
  while (sp.p < sp.pend && *sp.p != u'>') ++sp.p;
  // A document type declaration may carry an internal subset in brackets, whose declarations
  // have '>' of their own («<!DOCTYPE x [ <!ENTITY % e "v"> %e; ]>»): the declaration then runs
  // to the '>' after the subset, where the subset is closed.
  static constexpr StringView kDoctype = u"doctype";
  const auto isDoctype = [&] {
    if (size_t(sp.p - start) <= kDoctype.size()) return false;
    for (size_t i = 0; i < kDoctype.size(); ++i)
      if (rtl::AsciiLower(start[i]) != kDoctype[i]) return false;
    return true;
  };
  if (isDoctype()) {
    const Char* bracket = std::find(start + kDoctype.size(), sp.p, u'[');
    if (bracket != sp.p)
      if (const Char* end = FindSubsetEnd(bracket + 1)) sp.p = end;
  }
  FText.assign(start, sp.p);
  if (sp.p < sp.pend) ++sp.p;
  FTokenType = htCustom;
}

const Char* THTMLTokenizer::FindSubsetEnd(const Char* From) {
  TStringParser& sp = *FParser;
  if (FSubsetEndMissing) return nullptr;
  if (!FDeclaredEndMissing) {
    if (const Char* end = FindDeclaredSubsetEnd(From)) return end;
    FDeclaredEndMissing = true;
  }
  for (const Char* q = std::find(From, sp.pend, u']'); q < sp.pend; q = std::find(q + 1, sp.pend, u']')) {
    const Char* r = q + 1;
    while (r < sp.pend && *r <= u' ') ++r;
    if (r < sp.pend && *r == u'>') return r;
  }
  FSubsetEndMissing = true;
  return nullptr;
}

const Char* THTMLTokenizer::FindDeclaredSubsetEnd(const Char* From) {
  const Char* const end = FParser->pend;
  const auto lookingAt = [&](const Char* p, StringView s) {
    return size_t(end - p) >= s.size() && std::equal(s.begin(), s.end(), p);
  };
  // Skips to just after Pattern, or returns null when the text ends before it.
  const auto skipPast = [&](const Char* p, StringView pattern) -> const Char* {
    const Char* q = std::search(p, end, pattern.begin(), pattern.end());
    return q == end ? nullptr : q + pattern.size();
  };
  const Char* p = From;
  while (p < end) {
    if (lookingAt(p, u"<!--")) {
      p = skipPast(p + 4, u"-->");
    } else if (lookingAt(p, u"<?")) {
      p = skipPast(p + 2, u"?>");
    } else if (lookingAt(p, u"<!")) {
      // A markup declaration: its '>' and ']' inside quoted literals do not count.
      for (p += 2; p < end && *p != u'>'; ++p)
        if (*p == u'"' || *p == u'\'') {
          p = std::find(p + 1, end, *p);
          if (p == end) return nullptr;
        }
      if (p < end) ++p;
    } else if (*p == u']') {
      const Char* r = p + 1;
      while (r < end && *r <= u' ') ++r;
      if (r < end && *r == u'>') return r;
      p = r;
    } else {
      ++p;
    }
    if (!p) return nullptr;
  }
  return nullptr;
}

void THTMLTokenizer::ReadDirective() {
  TStringParser& sp = *FParser;
  sp.Skip(2);  // "<?"
  const Char* start = sp.p;
  while (sp.p < sp.pend) {
    Char c = *sp.p;
    if (c == 0 || c == u'>' || (c == u'?' && sp.p[1] == u'>')) break;
    ++sp.p;
  }
  FText.assign(start, sp.p);
  if (*sp.p == u'?' && sp.p < sp.pend) sp.p += 2;
  else if (*sp.p == u'>' && sp.p < sp.pend) ++sp.p;
  FTokenType = htDirective;
}

void THTMLTokenizer::ReadScript() {
  TStringParser& sp = *FParser;
  const Char* start = sp.p;
  const Char* stop = start;
  while (stop < sp.pend && !(*stop == u'<' && MatchesLower(stop, u"</script>"))) ++stop;
  sp.p = stop;  // the end tag is read as an ordinary tag
  while (start < stop && IsBlank(*start)) ++start;
  while (stop > start && IsBlank(stop[-1])) --stop;
  if (stop - start >= 4 && Matches(start, u"<!--")) {
    start += 4;
    stop = stop - start >= 3 ? stop - 3 : start;
  }
  FText.assign(start, stop);
  FTokenType = htScript;
}

void THTMLTokenizer::ReadStyle() {
  TStringParser& sp = *FParser;
  const Char* start = sp.p;
  const Char* stop = start;
  while (stop < sp.pend && !(*stop == u'<' && MatchesLower(stop, u"</style>"))) ++stop;
  sp.p = stop;
  // Every "<!--" goes, and with each one the first "-->" still present: one earlier in the
  // content not yet taken, else the next one after it. Done in one pass with the deletions
  // marked and applied at the end, so that content full of markers costs linear time.
  String out;
  out.reserve(size_t(stop - start));
  std::deque<size_t> openCloses;    // positions in out of "-->" not yet taken
  std::vector<size_t> deleted;      // positions in out of "-->" taken later
  size_t owed = 0;                  // "<!--" still waiting for a following "-->"
  const Char* q = start;
  while (q < stop) {
    if (stop - q >= 4 && Matches(q, u"<!--")) {
      q += 4;
      if (!openCloses.empty()) {
        deleted.push_back(openCloses.front());
        openCloses.pop_front();
      } else {
        ++owed;
      }
      continue;
    }
    if (stop - q >= 3 && Matches(q, u"-->")) {
      q += 3;
      if (owed > 0) {
        --owed;
      } else {
        openCloses.push_back(out.size());
        out.append(u"-->");
      }
      continue;
    }
    out.push_back(*q++);
  }
  if (!deleted.empty()) {
    std::sort(deleted.begin(), deleted.end());
    String kept;
    kept.reserve(out.size());
    size_t from = 0;
    for (size_t pos : deleted) {
      kept.append(out, from, pos - from);
      from = pos + 3;
    }
    kept.append(out, from, String::npos);
    out.swap(kept);
  }
  FText = std::move(out);
  FTokenType = htStyle;
}

void THTMLTokenizer::ReadReference(String& out) {
  TStringParser& sp = *FParser;
  const Char* q = sp.p;
  // The common references first; the text is zero-terminated, so these tests stop at its end.
  if (q[0] == u'l' && q[1] == u't' && q[2] == u';') {
    out.push_back(u'<');
    sp.p += 3;
    return;
  }
  if (q[0] == u'g' && q[1] == u't' && q[2] == u';') {
    out.push_back(u'>');
    sp.p += 3;
    return;
  }
  if (q[0] == u'a' && q[1] == u'm' && q[2] == u'p' && q[3] == u';') {
    out.push_back(u'&');
    sp.p += 4;
    return;
  }
  if (q[0] == u'q' && q[1] == u'u' && q[2] == u'o' && q[3] == u't' && q[4] == u';') {
    out.push_back(u'"');
    sp.p += 5;
    return;
  }
  if (q[0] == u'n' && q[1] == u'b' && q[2] == u's' && q[3] == u'p') {
    out.push_back(Char(0xA0));
    sp.p += q[4] == u';' ? 5 : 4;
    return;
  }
  // Look ahead at most 25 characters for the ';' that ends the reference.
  const Char* semi = nullptr;
  const Char* limit = sp.pend - q > 25 ? q + 25 : sp.pend;
  for (const Char* r = q; r < limit; ++r) {
    if (*r == u';') {
      semi = r;
      break;
    }
    if (*r == u' ' || *r == 0) break;
  }
  if (*q == u'#') {
    ++sp.p;
    int64_t v;
    if (*sp.p == u'x') {
      ++sp.p;
      v = sp.ReadHex();
    } else {
      v = sp.ReadInt();
    }
    if (semi && sp.p <= semi) sp.p = semi + 1;
    AppendReferencedChar(out, v);
    return;
  }
  if (!semi) {
    out.push_back(u'&');
    return;
  }
  uint32_t cp = EntityDictionary().FindEntity(q, int32_t(semi - q));
  if (cp == 0) {
    out.push_back(u'&');
    return;
  }
  sp.p = semi + 1;
  AppendReferencedChar(out, int64_t(cp));
}

}  // namespace qv
