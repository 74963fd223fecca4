// The inline markup of one Markdown text: emphasis, code spans, links, pictures, autolinks,
// entities and escapes. Every opener looks for its closer through a cached forward position, so
// a text full of unclosed openers is still read in one pass.
#include "formats/text/markdown_blocks.h"
#include "formats/text/markdown_link_targets.h"
#include "markup/attributes.h"
#include "markup/html_tree_builder.h"

namespace qv {

namespace {

// Digits, ASCII letters and everything from 0xC0 on, except the multiplication and division signs
// and surrogate halves. Escape uses it to keep an underscore inside a word as text.
bool IsWordChar(Char c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         (c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0xD800 && c <= 0xDFFF));
}

// The position of the next occurrence of a character at or after a position, remembered so that
// repeated questions cost one scan of the text in all.
class TNextChar {
 public:
  // Text is kept by reference and must outlive the object.
  TNextChar(const String& Text, Char C, bool SkipEscaped) : FText(Text), FC(C), FSkipEscaped(SkipEscaped) {}
  // Callers ask with positions that never decrease.
  size_t From(size_t Pos) {
    if (FNone) return String::npos;
    // A remembered hit at or behind Pos is still the nearest one. This is why positions must not
    // decrease: for a smaller Pos a nearer match could be passed over. Once a search has failed,
    // FNone answers all later ones without a scan.
    if (FAt != String::npos && FAt >= Pos) return FAt;
    const size_t n = FText.size();
    size_t i = Pos;
    while (i < n && !(FText[i] == FC && !(FSkipEscaped && Escaped(i)))) ++i;
    if (i >= n) FNone = true;
    FAt = i >= n ? String::npos : i;
    return FAt;
  }
  // In "\]" the bracket is escaped; in "\\]" the two backslashes are a pair and the bracket
  // counts.
  bool Escaped(size_t i) const { return i > 0 && FText[i - 1] == u'\\' && !(i > 1 && FText[i - 2] == u'\\'); }

 private:
  const String& FText;
  Char FC;
  bool FSkipEscaped;
  size_t FAt = String::npos;
  bool FNone = false;
};

String Quoted(StringView Title) {
  StringView t = Title;
  // Only a matching pair of quotes is removed; a lone quote stays and is escaped with the rest.
  if (t.size() >= 2 && (t.front() == u'"' || t.front() == u'\'') && t.back() == t.front()) t = t.substr(1, t.size() - 2);
  return EscapeAttributeValue(String(t));
}

}  // namespace

void TMDParser::ToggleInline(String& Out, const char16_t* Tag) {
  // Tags are matched by address, not by text, so the same tag has to arrive through the same
  // pointer each time. Escape names each tag in one place only; a second place could open a new
  // element where it should close one.
  for (size_t k = FOpenInline.size(); k-- > 0;)
    if (FOpenInline[k] == Tag) {
      Out += u"</";
      Out += Tag;
      Out += u'>';
      FOpenInline.erase(FOpenInline.begin() + std::ptrdiff_t(k));
      return;
    }
  Out += u'<';
  Out += Tag;
  Out += u'>';
  FOpenInline.push_back(Tag);
}

void TMDParser::CloseOpenInline(String& Out) {
  // Markup left open ends with its text, so "*a" becomes an em element around a. The list is empty
  // afterwards, which the next Escape relies on.
  while (!FOpenInline.empty()) {
    Out += u"</";
    Out += FOpenInline.back();
    Out += u'>';
    FOpenInline.pop_back();
  }
}

String TMDParser::MakeLink(const String& Text, const String& Key, bool IsImage) {
  // Definitions are stored under lower-case names, so the key is lowered the same way before the
  // search.
  const auto it = fLinks.find(rtl::AsciiLowerCase(Key));
  if (it == fLinks.end()) return String();
  const String& value = it->second;
  String target = value, title;
  bool hasTitle = false;
  // The definition splits at its first space: a.html "Home" gives the target a.html and the title
  // Home. The first and last character of the title part are dropped whatever they are, so (Home)
  // works as well.
  if (const size_t sp = value.find(u' '); sp != String::npos) {
    target = value.substr(0, sp);
    const String rest = rtl::Trim(StringView(value).substr(sp + 1));
    hasTitle = true;
    title = rest.size() >= 2 ? rest.substr(1, rest.size() - 2) : String();
  }
  if (target.size() >= 2 && target.front() == u'<' && target.back() == u'>') target = target.substr(1, target.size() - 2);
  // A target that is refused costs the link, not its text.
  if (!MDSafeLinkTarget(target)) return IsImage ? EscapeHTMLText(Text) : Text;
  String r = IsImage ? u"<img src=\"" : u"<a href=\"";
  r += EscapeAttributeValue(target);
  r += u'"';
  if (hasTitle) {
    r += u" title=\"";
    r += EscapeAttributeValue(title);
    r += u'"';
  }
  if (IsImage) {
    if (!Text.empty()) {
      r += u" alt=\"";
      r += EscapeAttributeValue(Text);
      r += u'"';
    }
    r += u"/>";
  } else {
    r += u'>';
    r += Text;
    r += u"</a>";
  }
  return r;
}

// Ordinary characters are not copied one by one. run marks the first character not yet written; a
// branch that replaces markup flushes up to it and sets run behind it, while a branch that only
// moves i leaves the characters in the run, to be written as they stand.
String TMDParser::Escape(const String& Text) {
  String out;
  out.reserve(Text.size() + 16);
  const size_t n = Text.size();
  // Each closing character has its own cursor, and only "]" respects a backslash before it.
  TNextChar nextGt(Text, u'>', false), nextBracket(Text, u']', true), nextParen(Text, u')', false),
      nextTick(Text, u'`', false);
  size_t run = 0;
  // Reads as 0 behind the end, so the branches can look ahead without testing the length.
  auto at = [&](size_t i) -> Char { return i < n ? Text[i] : Char(0); };
  auto escaped = [&](size_t i) { return i > 0 && Text[i - 1] == u'\\' && !(i > 1 && Text[i - 2] == u'\\'); };
  // Writes the pending run up to From and moves it behind To.
  auto flushTo = [&](size_t From, size_t To) {
    out.append(Text, run, From - run);
    run = To;
  };

  size_t i = 0;
  // Replaces the Width markers at i with the start or end tag and moves Step characters on.
  auto toggle = [&](const char16_t* Tag, size_t Width, size_t Step) {
    flushTo(i, i + Width);
    ToggleInline(out, Tag);
    i += Step;
  };
  while (i < n) {
    const Char c = Text[i];
    switch (c) {
      case u'\\':
        if (i + 1 < n) {
          // The backslash is dropped and its successor written as text, so "\<" gives "&lt;" and
          // never reaches the switch. A backslash at the very end stays.
          flushTo(i, i + 2);
          out += EscapeHTMLText(String(1, Text[i + 1]));
          i += 2;
          continue;
        }
        break;
      case u'&': {
        size_t j = i + 1;
        while (j < n && j <= i + 7 && Text[j] != u';') ++j;
        // A ";" at most seven places on makes this an entity, which stays in the run untouched:
        // "&hearts;" just fits. Otherwise the "&" alone is replaced.
        if (j < n && j <= i + 7) {
          i = j + 1;
          continue;
        }
        flushTo(i, i + 1);
        out += u"&amp;";
        break;
      }
      case u'<': {
        // A "<" before a space, or with no ">" after it, is text.
        const size_t gt = at(i + 1) == u' ' ? String::npos : nextGt.From(i + 1);
        if (gt == String::npos) {
          flushTo(i, i + 1);
          out += u"&lt;";
          break;
        }
        const String inner = Text.substr(i + 1, gt - i - 1);
        flushTo(i, gt + 1);
        // A dot decides between the two uses of angle brackets: "<page.html>" becomes a link,
        // "<br>" is taken for a tag.
        if (inner.find(u'.') != String::npos) {
          if (MDSafeLinkTarget(inner)) {
            out += u"<a href=\"";
            out += EscapeAttributeValue(inner);
            out += u"\">";
            out += EscapeHTMLText(inner);
            out += u"</a>";
          } else {
            out += EscapeHTMLText(inner);
          }
        } else {
          // The tag is passed on as written; Render confines it later, together with the rest of
          // the HTML.
          out += u'<';
          out += inner;
          out += u'>';
        }
        i = gt + 1;
        continue;
      }
      case u'>':
        // Only a ">" after a space, as in "a > b", is replaced; others stay in the run.
        if (i > 0 && Text[i - 1] == u' ') {
          flushTo(i, i + 1);
          out += u"&gt;";
        }
        break;
      case u'*':
      case u'_': {
        if (escaped(i)) break;
        bool emOpen = false, strongOpen = false;
        for (const char16_t* t : FOpenInline) {
          if (t == std::u16string_view(u"em")) emOpen = true;
          if (t == std::u16string_view(u"strong")) strongOpen = true;
        }
        // These limits apply to openers only. "2 * 3" and "snake_case" stay text, but in "*a* b"
        // the second star stands before a space and must still close, so nothing is tested while
        // emphasis is open.
        if (!emOpen && !strongOpen) {
          const Char nx = at(i + 1);
          if (nx == u'\n' || nx == u'\r' || nx == u' ' || nx == 0xA0) break;
          if (c == u'_' && i > 0 && IsWordChar(Text[i - 1])) break;
        }
        if (at(i + 1) == c) toggle(u"strong", 2, 2);
        else toggle(u"em", 1, 1);
        continue;
      }
      case u'~':
        // A single marker leaves the character after it unexamined.
        if (at(i + 1) == u'~') toggle(u"s", 2, 2);
        else toggle(u"sub", 1, 2);
        continue;
      case u'^':
        // In "x^2^" the first marker opens the element and steps over the 2, and the second closes
        // it. The skipped character stays in the run and is still written.
        toggle(u"sup", 1, 2);
        continue;
      case u'`': {
        if (escaped(i)) break;
        const bool twin = at(i + 1) == u'`';
        const size_t start = i + (twin ? 2 : 1);
        size_t close = nextTick.From(start);
        // A double backtick closes only at another double one, so the code may contain single
        // ones: in "``a`b``" the tick at 3 is passed over, the one at 5 closes, and the code is
        // "a`b".
        if (twin)
          while (close != String::npos && at(close + 1) != u'`') close = nextTick.From(close + 1);
        if (close == String::npos) {
          // An unclosed backtick is text.
          i = start;
          continue;
        }
        flushTo(i, close + (twin ? 2 : 1));
        out += u"<code>";
        // Inside code only HTML characters are escaped; stars, brackets and backslashes stay as
        // they are.
        out += EscapeHTMLText(Text.substr(start, close - start));
        out += u"</code>";
        i = close + (twin ? 2 : 1);
        continue;
      }
      case u'[': {
        if (escaped(i)) break;
        const bool picture = i > 0 && Text[i - 1] == u'!';
        size_t j = i + 1;
        const bool footnote = at(j) == u'^';
        if (footnote) ++j;
        const size_t close = nextBracket.From(j);
        if (close == String::npos) break;
        String text = Text.substr(j, close - j);
        // Blanks may stand between the text and its target, so "[a] (b.html)" is a link too.
        size_t k = close + 1;
        while (k < n && Text[k] <= u' ') ++k;
        String inner;
        if (text.size() >= 2 && text[0] == u'!' && text[1] == u'[') {
          inner = MakeLink(String(), text.substr(2), true);
          text.clear();
        }
        const size_t begin = picture ? i - 1 : i;
        String r;
        size_t end = String::npos;
        if (at(k) == u'(') {
          const size_t rp = nextParen.From(k + 1);
          if (rp != String::npos) {
            String target = Text.substr(k + 1, rp - k - 1), title;
            // The title starts at the first double quote and keeps its quotes until Quoted removes
            // them; the blanks before it are cut from the target.
            if (const size_t q = target.find(u'"'); q != String::npos) {
              title = target.substr(q);
              target = rtl::TrimRight(StringView(target).substr(0, q));
            }
            if (!MDSafeLinkTarget(target)) {
              r = EscapeHTMLText(text) + (picture ? String() : inner);
            } else if (picture) {
              r = u"<img src=\"" + EscapeAttributeValue(target) + u"\"";
              if (!text.empty()) r += u" alt=\"" + EscapeAttributeValue(text) + u"\"";
              if (!title.empty()) r += u" title=\"" + Quoted(title) + u"\"";
              r += u"/>";
            } else {
              r = u"<a href=\"" + EscapeAttributeValue(target) + u"\"";
              if (!title.empty()) r += u" title=\"" + Quoted(title) + u"\"";
              r += u">" + EscapeHTMLText(text) + inner + u"</a>";
            }
            end = rp + 1;
          }
        } else if (at(k) == u'[') {
          const size_t kc = nextBracket.From(k + 1);
          if (kc != String::npos) {
            String key = Text.substr(k + 1, kc - k - 1);
            // "[text][]" has an empty key and uses its own text as the name.
            r = MakeLink(text, key.empty() ? text : key, picture);
            // An unknown reference stays as written.
            if (!r.empty()) end = kc + 1;
          }
        } else if (footnote) {
          // "[^note]" carries the note in the title of a link to "#", so it shows when the pointer
          // rests on it.
          r = u"<a href=\"#\" title=\"" + EscapeAttributeValue(text) + u"\">[" + EscapeHTMLText(text) + u"]</a>";
          end = close + 1;
        } else {
          // A lone "[name]" is a link only if a definition of that name exists.
          r = MakeLink(text, text, picture);
          if (!r.empty()) end = close + 1;
        }
        if (end == String::npos) {
          // No link: the brackets and their text are written as they stand.
          i = close + 1;
          continue;
        }
        flushTo(begin, end);
        out += r;
        i = end;
        continue;
      }
      default:
        break;
    }
    ++i;
  }
  // The rest of the run goes out first, so that the end tags stand behind the text they enclose.
  if (run < n) out.append(Text, run, n - run);
  CloseOpenInline(out);
  return out;
}

}  // namespace qv
