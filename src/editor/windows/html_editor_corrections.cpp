// THtmlEditor: the corrections of typed text — the host's word replacement, typed web addresses
// becoming links, capitals at the start of a line or sentence, and the autoreplace list
// ("(c)" to "©", "* " starting a bulleted list, "1. " a numbered one, "> " a quote).
#include <algorithm>
#include <memory>

#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "layout/document.h"
#include "layout/run_chain.h"
#include "layout/text_element.h"
#include "markup/attributes.h"
#include "rtl/strings.h"

namespace qv {

namespace {

constexpr Char kEnter = u'\r';
constexpr Char kNoBreakSpace = 0x00A0;

bool IsBlank(Char C) { return C == u' ' || C == kNoBreakSpace || C == u'\t'; }

bool IsSurrogate(Char C) { return C >= 0xD800 && C <= 0xDFFF; }

// Text[I] as its capital by the runtime's case mapping (so "ä" becomes "Ä" as "a" becomes "A");
// False when it has none within one unit.
bool Capitalise(String& Text, size_t I) {
  if (I >= Text.size() || IsSurrogate(Text[I])) return false;
  const char32_t u = rtl::UnicodeToUpper(Text[I]);
  if (u == Text[I] || u > 0xFFFF || IsSurrogate(Char(u))) return false;
  Text[I] = Char(u);
  return true;
}

bool StartsWithScheme(const String& Token) {
  for (const char16_t* scheme : {u"http://", u"https://", u"file://"})
    if (Token.compare(0, std::char_traits<char16_t>::length(scheme), scheme) == 0) return true;
  return false;
}

}  // namespace

void THtmlEditor::SnapshotBeforeCorrection(THtEditorOperation Operation) {
  if (!IsLive(fCurrent) || !fCurrent->GetParent()) return;
  ++Caret.CurrentChar;
  DocChanged(fCurrent->GetParent(), Operation, true);
  --Caret.CurrentChar;
}

const std::vector<uint32_t>* THtmlEditor::AutoreplaceEntriesFor(Char Key) {
  for (; FAutoreplaceIndexed < AutoreplaceList.size(); ++FAutoreplaceIndexed)
    FAutoreplaceIndex[AutoreplaceList[FAutoreplaceIndexed].Trigger].push_back(uint32_t(FAutoreplaceIndexed));
  auto it = FAutoreplaceIndex.find(Key);
  return it == FAutoreplaceIndex.end() ? nullptr : &it->second;
}

bool THtmlEditor::AutoCorrect(Char Key, String& Text, int32_t& CaretPos, bool LineStart) {
  const int32_t size = int32_t(Text.size());
  if (CaretPos < 1 || CaretPos > size + 1) return false;
  // A typed character stands in Text at CaretPos; Enter stands in none, just before CaretPos.
  const bool inText = Key != kEnter && CaretPos <= size && Text[size_t(CaretPos - 1)] == Key;
  // The last character before the key (1-based), 0 at the start.
  const int32_t beforeKey = CaretPos - 1;
  const bool spaceOrEnter = Key == u' ' || Key == kEnter;
  bool changed = false;

  // 1. The host's replacement of the word before a typed space.
  if (Key == u' ' && WordCorrection && inText) {
    int32_t start = beforeKey;
    while (start >= 1 && !IsWordSeparator(Text[size_t(start - 1)])) --start;
    ++start;
    const String word = Text.substr(size_t(start - 1), size_t(beforeKey - start + 1));
    String replacement;
    if (!word.empty() && CorrectWord(fCurrent, word, replacement)) {
      SnapshotBeforeCorrection(eopAutocorrect);
      Text.replace(size_t(start - 1), word.size(), replacement);
      CaretPos = start + int32_t(replacement.size());
      changed = true;
    }
  }

  // 2. A typed web address becomes a link.
  if (Key == u' ' && inText && fEditorOptions.Contains(eoUrlDetection) && DetectTypedURL(Text, CaretPos)) return true;

  // 3. Capitals at the start of a line or of a sentence.
  if (spaceOrEnter) {
    bool lineStartWord = false;
    if (LineStart && WordCorrection) {
      // The first word of the line: no space, and no no-break space, before the caret, and a
      // space at the caret or after it.
      bool blankBefore = false;
      for (int32_t i = 0; i < CaretPos - 1 && !blankBefore; ++i)
        blankBefore = Text[size_t(i)] == u' ' || Text[size_t(i)] == kNoBreakSpace;
      const bool spaceAfter = Text.find(u' ', size_t(CaretPos - 1)) != String::npos;
      lineStartWord = !blankBefore && spaceAfter;
    }
    if (lineStartWord) {
      String t = Text;
      if (Capitalise(t, 0)) {
        SnapshotBeforeCorrection(eopOther);
        Text = std::move(t);
        changed = true;
      }
    } else {
      int32_t start = beforeKey;
      while (start >= 1 && !IsWordSeparator(Text[size_t(start - 1)])) --start;
      ++start;
      if (start <= beforeKey) {
        const int32_t sentence = SentenceStart(Text, start);
        // After a full stop, or the first word of a line.
        // A typed space is recorded before its corrections; Enter records its split only after
        // them, so its capital is recorded here, before it is made.
        String t = Text;
        if ((sentence > 1 || (sentence == 1 && LineStart)) && Capitalise(t, size_t(start - 1))) {
          if (Key == kEnter) SnapshotBeforeCorrection(eopOther);
          Text = std::move(t);
          changed = true;
        }
      }
    }
  }

  // 4. The autoreplace list: only the entries of the typed key are tried (a key other than
  // Enter must stand in the text).
  if (const std::vector<uint32_t>* entries = (inText || Key == kEnter) ? AutoreplaceEntriesFor(Key) : nullptr) {
    // The key counts as the template's last character; the rest ends just before it.
    const int32_t keyEnd = inText ? CaretPos : beforeKey;
    const bool atEnd = inText ? CaretPos == size : CaretPos == size + 1;
    for (uint32_t index : *entries) {
      const TAutoreplace& a = AutoreplaceList[index];
      if (a.Template.empty() || a.Template.back() != Key) continue;
      if (!a.BlockTag.empty() && !(LineStart && atEnd)) continue;
      const int32_t need = int32_t(a.Template.size()) - (inText ? 0 : 1);
      const int32_t start = keyEnd - need + 1;
      if (start < 1 || Text.compare(size_t(start - 1), size_t(need), a.Template, 0, size_t(need)) != 0) continue;
      if (!a.BlockTag.empty() && !std::all_of(Text.begin(), Text.begin() + (start - 1), IsBlank)) continue;
      SnapshotBeforeCorrection(eopOther);
      Text.replace(size_t(start - 1), size_t(need), a.Replacement);
      CaretPos += int32_t(a.Replacement.size()) - need;
      changed = true;
      if (!a.BlockTag.empty()) {
        // The block changes with the text already in place; the caret stays in that text.
        TTextElement* typed = CurrentIsText() && !fCurrent->IsLineBreak() ? static_cast<TTextElement*>(fCurrent) : nullptr;
        if (typed) typed->SetAndPrepareContent(Text);
        ApplyAutoreplaceBlock(a.BlockTag, a.BlockAttributes);
        if (typed && IsLive(typed) && fCurrent != typed) {
          fCurrent = typed;
          Caret.CurrentChar = std::max(1, CaretPos);
        }
      }
      break;
    }
  }
  return changed;
}

bool THtmlEditor::DetectTypedURL(String& Text, int32_t& CaretPos) {
  if (!CurrentIsText() || fCurrent->IsLineBreak()) return false;
  auto* t = static_cast<TTextElement*>(fCurrent);
  TElement* parent = t->GetParent();
  // No link inside a link: the markup would not read back as it was.
  if (!parent || !SchemaAllows(parent, u"a") || t->UpTo(u"a")) return false;
  // The token: from after the last blank before the typed space up to it.
  int32_t start = CaretPos - 1;
  while (start >= 1 && Text[size_t(start - 1)] != u' ' && Text[size_t(start - 1)] != kNoBreakSpace) --start;
  ++start;
  const String token = Text.substr(size_t(start - 1), size_t(CaretPos - start));
  if (!StartsWithScheme(token)) return false;
  t->SetAndPrepareContent(Text);
  TTextElement *first = nullptr, *rest = nullptr;
  SplitTextAt(t, start, first, rest);
  if (!rest) return false;
  // The typed space is always there, so a part follows the link: it starts with the space.
  TTextElement *linked = nullptr, *after = nullptr;
  SplitTextAt(rest, int32_t(token.size()) + 1, linked, after);
  if (!linked || !after) return false;
  TElement* link = NewEditorElement(parent, u"a");
  link->SetAttribute(u"href", token);
  if (first) parent->InsertAfter(first, link);
  else parent->InsertBefore(linked, link);
  DetachFromParent(linked);
  link->AppendChild(linked);
  RefreshContainers(link);
  if (THtDocument* d = Doc()) {
    d->MarkNeedsReindex();
    d->InvalidatePaint();
  }
  fCurrent = after;
  Caret.CurrentChar = 1;
  CaretPos = 1;
  Text = after->Content();
  if (OnURLDetected) OnURLDetected(this, link);
  Repaint();
  return true;
}

void THtmlEditor::ApplyAutoreplaceBlock(const String& Tag, const String& Attributes) {
  if (!IsLive(fCurrent)) return;
  auto currentBlock = [this]() { return IsLive(fCurrent) ? NearestBlock(fCurrent) : nullptr; };
  if (Tag == u"ul" || Tag == u"ol") {
    // In an item the item is nested first; then its list (or the block, made an item of a new
    // list) takes the tag.
    if (TElement* b = currentBlock(); b && b->Tag() == u"li") IncreaseIdent();
    SetListStyle(Tag, String());
    return;
  }
  if (Tag == u"hr") {
    AddHR();
    return;
  }
  if (Tag != u"blockquote") return;
  if (TElement* b = currentBlock(); b && b->Tag() != u"blockquote") IncreaseIdent();
  TElement* block = currentBlock();
  if (Attributes.empty() || !block || (Doc() && block == Doc()->BodyElement)) return;
  // Added to what the block has: parsed on a scratch element, then set one by one.
  std::unique_ptr<TElement> scratch(NewEditorElement(block, u"span"));
  scratch->ParseAttributes(Attributes);
  if (THtAttributes* a = scratch->Attributes())
    for (int32_t i = 0; i < a->Count; ++i) block->SetAttribute(a->GetName(i), a->GetValue(i));
  block->Flags.Exclude(efStyleCalculated);
  Refresh(false);
}

}  // namespace qv
