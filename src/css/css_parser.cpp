/*
 * Turns style sheet text into sections, one per NextSection call: it gathers the selectors and
 * at-rules before a block, then reads and compiles the block's declarations. The methods share one
 * current token, and what a reader leaves current is where its caller goes on. Selector and value
 * tokens are collected in the same FTokenList, so a selector is built before the next reading
 * starts. The media set and the keyframes name outlive a call and hold for the following sections
 * until a closing brace at the outer level clears them. Malformed parts are mostly skipped; an
 * unknown token type throws.
 */
#include "css/css_parser.h"

#include <memory>
#include <iterator>
#include <unordered_set>

#include "css/css_length.h"

namespace qv {

using namespace std::string_view_literals;

namespace {

// Tokens that may open a compound as its tag. Percentages and numbers belong here because keyframe
// steps such as "50%" are read as selectors, and at-keywords because ReadAtRule sends @font-face
// and @page through ReadSelector.
bool IsTagToken(const TCSSToken& t) {
  switch (t.CType) {
    case ctIdent:
    case ctAtKeyword:
    case ctString:
    case ctNumber:
    case ctPercentage:
    case ctDimension:
      return true;
    default:
      return t.Name == u"*"sv;
  }
}

// Lower-cases the tag (ASCII only) so that names can be compared exactly later, and keeps
// IsUniversal in step with it.
void SetTag(TCSSSelector* S, StringView Text) {
  S->Tag = rtl::AsciiLowerCase(Text);
  S->IsUniversal = S->Tag == u"*"sv;
}

// Moves the current token out of the tokenizer; only for a token that the next NextToken
// replaces before anything reads it again.
TCSSToken TakeToken(TCSSTokenizer& T) { return std::move(T.Token); }
void TakeToken(TCSSTokenizer& T, TCSSTokens& Into) { Into.push_back(std::move(T.Token)); }

// The index of the first ")" at or after i, or n.
int32_t FindClosePar(const TCSSTokens& T, int32_t i, int32_t n) {
  while (i < n && T[i].CType != ctClosePar) ++i;
  return i;
}

}  // namespace

// Empty text makes no tokenizer, so the reading methods test for null. "default" takes index 0 in
// both MediaNames and its index map; MediaIndex returns to it outside @media.
TCSSParser::TCSSParser(const String& S, bool AReadNumbers) : FReadNumbers(AReadNumbers) {
  if (!S.empty()) Tokenizer = std::make_unique<TCSSTokenizer>(S, AReadNumbers);
  MediaNames.push_back(u"default");
  FMediaNameIndex.emplace(u"default", 0);
}

// Same as above, but the text is moved into the tokenizer instead of copied.
TCSSParser::TCSSParser(String&& S, bool AReadNumbers) : FReadNumbers(AReadNumbers) {
  if (!S.empty()) Tokenizer = std::make_unique<TCSSTokenizer>(std::move(S), AReadNumbers);
  MediaNames.push_back(u"default");
  FMediaNameIndex.emplace(u"default", 0);
}

TCSSParser::~TCSSParser() = default;

// Returns false when the text is used up and the section holds neither selectors nor values. A
// true answer may still bring a section without selectors, as for a bare block. The first Next
// steps over the "}" on which the previous call stopped.
bool TCSSParser::NextSection() {
  if (!Tokenizer || !Next()) return false;
  FTokenList.clear();
  Section = std::make_unique<TCSSSection>(true);
  // A provisional start; the first selector read replaces it with its own position.
  Section->BlockStartPos = Cur().StartPos;
  bool block = false;
  // Runs until a "{" or the end of the text. A list such as "h1, h2 {" takes several rounds:
  // ReadSelector stops at the comma, the comma is passed over, and ReadSelector is called again
  // for h2.
  while (!block && !AtEof()) {
    const TCSSToken& t = Cur();
    switch (t.CType) {
      case ctAtKeyword:
        ReadAtRule();
        break;
      case ctString:
      case ctURI:
      case ctCDO:
      case ctCDC:
      case ctSemicolon:
      case ctOpenPar:
      case ctClosePar:
      case ctCloseBr:
        // None of these can begin a selector, so everything up to and including the next "}" is
        // dropped.
        SkipRule();
        break;
      case ctBlockStart:
        block = true;
        break;
      case ctBlockEnd:
        // The end of an @media or @keyframes block.
        MediaIndex = 0;
        // A query of features alone, such as "(max-width: 600px)", names no medium and leaves
        // Medias empty until here. The sections of the block point to this same set, so they see
        // cmAll as well.
        if (CurrentMediaSet && CurrentMediaSet->Medias.Empty())
          CurrentMediaSet->Medias = TCSSMedias{cmAll};
        CurrentMediaSet = nullptr;
        KeyFramesName.clear();
        Next();
        break;
      case ctComment:
      case ctComma:
      case ctSpace:
        Next();
        break;
      case ctDelimiter:
        // Only "*" and "." can start a compound; other delimiters are passed over.
        if (t.Name == u"*"sv || t.Name == u"."sv)
          ReadSelector();
        else
          Next();
        break;
      case ctIdent:
      case ctHash:
      case ctNumber:
      case ctPercentage:
      case ctDimension:
      case ctFunction:
      case ctColon:
      case ctOpenBr:
      case ctSlash:
        // A selector need not start with a tag: ":hover", "#id" and "[type]" arrive here too.
        ReadSelector();
        break;
      default:
        throw ECSSParserError(u"Unknown token type");
    }
  }
  int32_t count = Section->Selectors.Count();
  if (count > 0) Section->Selectors.EndPos = Section->Selectors.Items(count - 1)->EndPos;
  // At the end of the text there is no block to read. ReadDeclarations leaves the closing brace
  // current, and its end position is taken next.
  if (Cur().CType == ctBlockStart) ReadDeclarations();
  Section->BlockEndPos = Cur().EndPos;
  // The media set is assigned before Compile, with the default set for sections outside @media.
  Section->MediaSet = CurrentMediaSet ? CurrentMediaSet : CSSDefaultMediaSet();
  Section->Compile();
  return !(AtEof() && Section->Selectors.Count() == 0 && Section->Values.empty());
}

void TCSSParser::SkipRule() {
  // Nesting is not counted: the first "}" ends the skip.
  while (Next()) {
    // The brace itself is consumed, so the caller goes on with the token after the skipped rule.
    if (Cur().CType == ctBlockEnd) {
      Next();
      return;
    }
  }
}

// Stops on the ";" or "}" without consuming it, unlike SkipRule: ReadDeclarations has to see the
// "}" to end the block. The token current at the call is passed over untested.
void TCSSParser::SkipDeclaration() {
  while (Next()) {
    TCSSTokenType k = Cur().CType;
    if (k == ctBlockEnd || k == ctSemicolon) return;
  }
}

// Collects the tokens of one selector up to "{" or ",", which stays current for NextSection, and
// hands them to BuildSelector. Trailing white space is removed, or the space in "p {" would be
// taken for a combinator.
void TCSSParser::ReadSelector() {
  // A reference to the tokenizer's own token: the positions must be read from it before TakeToken
  // moves the token away.
  const TCSSToken& first = Cur();
  if (Section->Selectors.Count() == 0) {
    Section->BlockStartPos = first.StartPos;
    Section->Selectors.StartPos = first.StartPos;
  }
  FTokenList.clear();
  // Tokens collected here are replaced by the next one right after: they are moved out of the
  // tokenizer instead of copied.
  TakeToken(*Tokenizer, FTokenList);
  bool collecting = true;
  while (collecting && Next()) {
    const TCSSToken& t = Cur();
    switch (t.CType) {
      case ctBlockStart:
      case ctComma:
        collecting = false;
        break;
      // These tokens cannot stand in a selector, so it is not built and the text is skipped past
      // the next "}".
      case ctBlockEnd:
      case ctURI:
      case ctCDO:
      case ctCDC:
      case ctSemicolon:
        SkipRule();
        return;
      case ctComment:
      case ctSlash:
        break;
      // The first token was stored before the loop, so the list is not empty and back() is valid.
      case ctSpace:
        // White space around a dropped comment stays one descendant combinator.
        if (FTokenList.back().CType != ctSpace) TakeToken(*Tokenizer, FTokenList);
        break;
      default:
        TakeToken(*Tokenizer, FTokenList);
    }
  }
  while (!FTokenList.empty() && FTokenList.back().CType == ctSpace) FTokenList.pop_back();
  int32_t n = int32_t(FTokenList.size());
  if (n > 0) BuildSelector(n);
}

// Splits the tokens into compounds linked backwards through Prev; the section gets the last one.
// For "ul > li.x" the first round sets the tag ul and stops at the space. The second makes a new
// selector with Prev at ul, sets spChild for ">", then the tag li and the class x. FTokenList must
// stay unchanged meanwhile, since T refers to it.
void TCSSParser::BuildSelector(int32_t n) {
  const TCSSTokens& T = FTokenList;
  // The chain so far is held here until the section has it.
  std::unique_ptr<TCSSSelector> chain(new TCSSSelector(nullptr));
  TCSSSelector* S = chain.get();
  int32_t compounds = 1;
  int32_t i = 0;
  while (i < n) {
    int32_t start = i;
    if (i > 0) {
      // A selector with too many compounds is given up as a whole: the return comes before
      // AddSelector, so the section receives nothing of it.
      if (++compounds > MaxSelectorCompounds) return;
      auto* next = new TCSSSelector(nullptr);
      // The old chain is released into Prev before reset takes the new head; otherwise reset would
      // delete the selector that Prev points to.
      next->Prev = chain.release();
      chain.reset(next);
      S = next;
    }
    // The condition also steps over the space. If no combinator sign follows, Position keeps the
    // value the selector was made with.
    if (T[i].CType == ctSpace && ++i >= n) break;
    // A delimiter other than "." and "*" stands between two compounds and sets the relation to the
    // previous one. Signs that are not known count as descendant.
    if (T[i].CType == ctDelimiter && !T[i].Name.empty() && T[i].Name[0] != u'.' &&
        T[i].Name[0] != u'*') {
      switch (T[i].Name[0]) {
        case u'+': S->Position = spSibling; break;
        case u'>': S->Position = spChild; break;
        case u'~': S->Position = spAllSiblings; break;
        default: S->Position = spDescendant;
      }
      ++i;
      while (i < n && T[i].CType == ctSpace) ++i;
      if (i >= n) break;
    }
    if (IsTagToken(T[i])) {
      SetTag(S, T[i].Name);
      ++i;
    }
    bool compound = true;
    // Gathers the parts that follow the tag in any order, until a token that cannot belong to this
    // compound.
    while (compound && i < n) {
      const TCSSToken& t = T[i];
      switch (t.CType) {
        case ctColon:
          i = ReadPseudoClass(S, i, n, false);
          break;
        case ctHash:
          S->Id = t.Name;
          ++i;
          break;
        case ctFunction:
        case ctOpenPar: {
          int32_t k = i + 1;
          // The text between the parentheses is added to AttrText up to the first ")". Without
          // one, the rest of the selector is taken.
          for (; k < n && T[k].CType != ctClosePar; ++k) S->AttrText += T[k].Name;
          i = k < n ? k + 1 : n;
          break;
        }
        case ctOpenBr: {
          // The separator keeps several attribute tests apart: "[a][b]" is stored as a, separator,
          // b. No separator goes before the first test.
          if (!S->AttrText.empty()) S->AttrText += CSSAttrSeparator;
          int32_t k = i + 1;
          for (; k < n && T[k].CType != ctCloseBr; ++k) S->AttrText += T[k].Name;
          i = k < n ? k + 1 : n;
          break;
        }
        // A stray closing sign or slash is dropped and ends the compound.
        case ctClosePar:
        case ctCloseBr:
        case ctSlash:
          ++i;
          compound = false;
          break;
        default:
          if (t.Name == u"."sv) {
            // A dot makes a class only with an identifier right after it; a lone dot is passed
            // over.
            if (i + 1 < n && T[i + 1].CType == ctIdent) {
              S->AddClass(T[i + 1].Name);
              i += 2;
            } else {
              ++i;
            }
          } else {
            compound = false;  // the token starts the next compound
          }
      }
    }
    if (i == start) ++i;  // every round consumes a token
  }
  S->StartPos = T[0].StartPos;
  S->EndPos = T[n - 1].EndPos;
  // SetTest runs once the compound has all its parts, and before the section receives the
  // selector.
  S->SetTest();
  Section->AddSelector(chain.release());
}

// Reads one pseudo-class whose colon is at i and returns the index of the token after it, at most
// n. For ":lang(en)" with the colon at 0, arg is 3 and close is 4, so one argument token is passed
// and 5 is returned. InNegation keeps a ":not" inside a ":not" from being read as a further
// negation.
int32_t TCSSParser::ReadPseudoClass(TCSSSelector* S, int32_t i, int32_t n, bool InNegation) {
  const TCSSTokens& T = FTokenList;
  ++i;  // the colon; "::before" is read as ":before"
  if (i < n && T[i].CType == ctColon) ++i;
  // A colon at the very end names nothing and is ignored.
  if (i >= n) return n;
  StringView name = T[i].Name;
  if (i + 1 < n && T[i + 1].CType == ctOpenPar) {
    int32_t arg = i + 2;
    int32_t close = FindClosePar(T, arg, n);
    // Empty parentheses, or ones cut off right after the "(", count as no arguments, for ":not()"
    // as well.
    if (arg >= n || T[arg].CType == ctClosePar) {
      S->AddPseudoClass(name, nullptr);
    } else if (name == u"not"sv && !InNegation) {
      return ReadNegation(S, arg, n);
    } else {
      S->AddPseudoClass(name, &T[arg], close - arg);
    }
    return close < n ? close + 1 : n;
  }
  S->AddPseudoClass(name, nullptr);
  return i + 1;
}

// Reads the compound inside ":not(...)" into a selector of its own, starting at the token after
// the "(", and returns the index after the ")", or n if there is none.
int32_t TCSSParser::ReadNegation(TCSSSelector* S, int32_t i, int32_t n) {
  const TCSSTokens& T = FTokenList;
  std::unique_ptr<TCSSSelector> negated(new TCSSSelector(nullptr));
  // Release comes after push_back, so the selector is still freed if the push throws.
  S->NotSelectors.push_back(negated.get());
  TCSSSelector* N = negated.release();
  while (i < n && T[i].CType == ctSpace) ++i;
  // A type selector may begin the negated compound: ":not(p)", ":not(p.x)".
  if (i < n && (T[i].CType == ctIdent || T[i].Name == u"*"sv)) {
    SetTag(N, T[i].Name);
    ++i;
  }
  bool open = true;
  while (open && i < n && T[i].CType != ctClosePar) {
    const TCSSToken& t = T[i];
    switch (t.CType) {
      case ctColon:
        i = ReadPseudoClass(N, i, n, true);
        // Passing true stops ReadPseudoClass from calling this method again.
        break;
      case ctHash:
        N->Id = t.Name;
        ++i;
        break;
      case ctFunction:
      case ctOpenPar: {
        int32_t k = i + 1;
        for (; k < n && T[k].CType != ctClosePar; ++k) N->AttrText += T[k].Name;
        i = k < n ? k + 1 : n;
        break;
      }
      case ctOpenBr: {
        if (!N->AttrText.empty()) N->AttrText += CSSAttrSeparator;
        int32_t k = i + 1;
        for (; k < n && T[k].CType != ctCloseBr; ++k) N->AttrText += T[k].Name;
        i = k < n ? k + 1 : n;
        break;
      }
      case ctCloseBr:
        ++i;
        open = false;
        break;
      case ctSpace:
        // White space before the ")" ends nothing; inside, it would start a complex selector,
        // which a negation cannot hold: the rest of it is passed over.
        if (i + 1 < n && T[i + 1].CType == ctClosePar) {
          ++i;
        } else {
          // For ":not(.a .b)" the class a is kept and reading stops at the space; FindClosePar
          // below then passes over the rest.
          open = false;
        }
        break;
      default:
        if (t.Name == u"."sv && i + 1 < n && T[i + 1].CType == ctIdent) {
          N->AddClass(T[i + 1].Name);
          i += 2;
        } else {
          open = false;
        }
    }
  }
  // The attribute tests of the negation take part in its test like those of any compound.
  N->ParseAttrText();
  // The search starts where reading stopped, so leftover tokens are skipped and the caller goes on
  // after the parenthesis.
  int32_t close = FindClosePar(T, i, n);
  return close < n ? close + 1 : n;
}

// Called with the "{" current; ends on the "}", on a "-->" or at the end of the text, without
// stepping past it. NextSection takes the block's end position from that token.
void TCSSParser::ReadDeclarations() {
  if (!Tokenizer || !Section) return;
  FValues.clear();
  Next();
  bool done = false;
  while (!done && !AtEof()) {
    const TCSSToken& t = Cur();
    switch (t.CType) {
      // ReadDeclaration leaves its end token current, so there is no Next here: the loop must see
      // a "}" itself.
      case ctIdent:
        ReadDeclaration();
        break;
      case ctBlockEnd:
      case ctCDC:
        done = true;
        break;
      case ctCDO:
      case ctComment:
      case ctSemicolon:
      case ctSlash:
      case ctSpace:
        Next();
        break;
      case ctDelimiter:
        if (t.Name == u"*"sv)
          SkipDeclaration();  // "*zoom: 1" and its kind are ignored
        else
          Next();
        break;
      case ctUnknown:
        throw ECSSParserError(u"Unknown token type");
      default:
        SkipDeclaration();
    }
  }
  TCSSValues& values = Section->Values;
  // The values are collected in FValues and moved over in one go; clearing FValues keeps its
  // storage for the next block. Duplicates are removed afterwards, when all values of the section
  // are in place.
  values.reserve(values.size() + FValues.size());
  values.insert(values.end(), std::make_move_iterator(FValues.begin()),
                std::make_move_iterator(FValues.end()));
  FValues.clear();
  RemoveDuplicateValues();
}

// Reads "name : value" into FValues. Nothing is added if the colon is missing, the value is empty
// or CompileValue refuses it.
void TCSSParser::ReadDeclaration() {
  // The name token and the value tokens are moved out of the tokenizer: each is replaced by
  // the next token right after.
  TCSSToken nameToken = TakeToken(*Tokenizer);
  bool more;
  do {
    more = Next();
  } while (more && Cur().CType == ctSpace);
  // Without a colon the name is dropped, and ReadDeclarations goes on from the token that stands
  // in its place.
  if (!more || Cur().CType != ctColon) return;

  FTokenList.clear();
  bool important = false;
  bool reading = Next();
  while (reading) {
    const TCSSToken& t = Cur();
    // Says whether the loop moves on after this token. It is cleared when the token must stay
    // current, as an end token for the caller or the token after a "!" for the next round.
    bool advance = true;
    switch (t.CType) {
      case ctSpace:
      case ctComment:
        break;
      case ctBlockEnd:
      case ctCDO:
      case ctSemicolon:
        reading = false;
        advance = false;
        break;
      // No value may hold these tokens, so the declaration is dropped along with what was
      // collected of it.
      case ctAtKeyword:
      case ctBlockStart:
      case ctCDC:
        SkipDeclaration();
        return;
      case ctDelimiter:
        if (t.Name == u"!"sv) {
          // "! important" may have white space after the "!"; a token that ends the value
          // still ends it, so "red ! }" cannot run into the next rule.
          do {
            more = Next();
          } while (more && (Cur().CType == ctSpace || Cur().CType == ctComment));
          if (!more) {
            reading = false;
            advance = false;
          } else if (rtl::SameText(Cur().Name, u"important"sv)) {
            // The word itself is not stored among the value's tokens: "red !important" keeps red
            // and sets the flag.
            important = true;
          } else {
            advance = false;  // the token after the "!" is read as any other
          }
          break;
        }
        TakeToken(*Tokenizer, FTokenList);
        break;
      default:
        TakeToken(*Tokenizer, FTokenList);
    }
    if (advance) reading = Next();
  }
  if (FTokenList.empty()) return;

  // The value is built in place at the end of FValues, so a failed compile only has to pop it
  // again.
  TCSSValue& v = FValues.emplace_back();
  v.NameToken = std::move(nameToken);
  v.Important = important;
  v.Section = Section.get();
  // Moved into an array of its own size; FTokenList keeps its storage for the next value.
  v.Tokens.assign(std::make_move_iterator(FTokenList.begin()),
                  std::make_move_iterator(FTokenList.end()));
  FTokenList.clear();
  if (!CompileValue(v, Section.get())) FValues.pop_back();
}

void TCSSParser::RemoveDuplicateValues() {
  // A later declaration of a name (exact case) replaces an earlier one and takes its place at
  // the end: what remains is the last declaration of each name, in their order.
  TCSSValues& values = Section->Values;
  size_t n = values.size();
  if (n < 2) return;
  // Returns a view into the value, so it must not be used after that value has been moved.
  auto nameOf = [&values](size_t i) -> StringView { return values[i].NameToken.Name; };
  // Most rules have a few declarations and no repeated name: a pairwise scan finds that
  // without allocating.
  constexpr size_t kScanLimit = 24;
  // The scan compares at most 24 * 23 / 2 = 276 pairs and stops at the first repeated name. Longer
  // lists go straight to the set below.
  if (n <= kScanLimit) {
    bool repeated = false;
    for (size_t i = 0; i + 1 < n && !repeated; ++i)
      for (size_t j = i + 1; j < n && !repeated; ++j) repeated = nameOf(i) == nameOf(j);
    if (!repeated) return;
  }
  // Which entries stay: on the stack for the usual few declarations.
  char smallKeep[kScanLimit];
  std::vector<char> largeKeep;
  char* keep = smallKeep;
  // An entry stays unless a later one has its name: color, margin, color gives false, true, true,
  // leaving margin, color.
  if (n <= kScanLimit) {
    for (size_t i = 0; i < n; ++i) {
      keep[i] = true;
      for (size_t j = i + 1; j < n && keep[i]; ++j) keep[i] = nameOf(i) != nameOf(j);
    }
  } else {
    largeKeep.assign(n, false);
    keep = largeKeep.data();
    // The names are views into the values, which do not change while the set is in use.
    std::unordered_set<StringView> seen;
    seen.reserve(n);
    // Going backwards, insert succeeds for the last declaration of a name and fails for the
    // earlier ones, which marks the same entries as the pairwise way does.
    for (size_t i = n; i-- > 0;) keep[i] = seen.insert(StringView(nameOf(i))).second;
  }
  // Closes the gaps in place and keeps the order. The views in the set are gone by now, so values
  // may be moved; the test out != i avoids moving a value onto itself.
  size_t out = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!keep[i]) continue;
    if (out != i) values[out] = std::move(values[i]);
    ++out;
  }
  // out is at most the old size, so this only cuts off the moved-from tail.
  values.resize(out, TCSSValue());
}

// Reads what is left of the text as a flat token list, without sections. It uses the tokenizer up,
// so a later NextSection finds nothing.
TCSSTokens TCSSParser::ReadTokens() {
  TCSSTokens result;
  if (!Tokenizer) return result;
  while (Next()) result.push_back(Cur());
  return result;
}

// At-rules.

void TCSSParser::ReadAtRule() {
  // A copy is needed, because the branches below call Next, which replaces the current token.
  String keyword = Cur().Name.str();
  if (rtl::SameText(keyword, u"@charset"sv)) {
    while (Next()) {
      const TCSSToken& t = Cur();
      if (t.CType == ctSemicolon) break;
      if (t.CType == ctIdent || t.CType == ctString) Charset = t.Name;
    }
    Next();
  } else if (rtl::SameText(keyword, u"@font-face"sv) || rtl::SameText(keyword, u"@page"sv)) {
    // The at-keyword becomes the tag of an ordinary selector, and NextSection then reads the block
    // like that of a normal rule. FontFace tells @font-face from @page.
    Section->FontFace = rtl::SameText(keyword, u"@font-face"sv);
    ReadSelector();
  } else if (rtl::SameText(keyword, u"@import"sv)) {
    ReadImport();
  } else if (rtl::SameText(keyword, u"@keyframes"sv)) {
    // Takes the name and steps inside the block. Each step, such as "50% { }", then comes out as a
    // section of its own, with KeyFramesName set until the outer "}" clears it.
    while (Next()) {
      const TCSSToken& t = Cur();
      if (t.CType == ctBlockStart) break;
      if (t.CType == ctIdent || t.CType == ctString) KeyFramesName = t.Name;
    }
    Next();
  } else if (rtl::SameText(keyword, u"@media"sv)) {
    ReadMedia();
  } else {
    // Other at-rules are not supported and are dropped up to the first "}".
    SkipRule();
  }
}

// Takes the first token that is not a space as the address and keeps the identifiers, strings and
// functions after it as media tokens. "@import;" adds nothing; an import cut off by the end of the
// text is still stored.
void TCSSParser::ReadImport() {
  if (!Next() || Cur().CType == ctSemicolon) return;
  while (Cur().CType == ctSpace)
    if (!Next()) return;
  TCSSImport import;
  import.URLToken = Cur();
  bool semicolon = false;
  while (Next()) {
    const TCSSToken& t = Cur();
    if (t.CType == ctSemicolon) {
      semicolon = true;
      break;
    }
    if (t.CType == ctIdent || t.CType == ctString || t.CType == ctFunction)
      import.MediaTokens.push_back(t);
  }
  Imports.push_back(std::move(import));
  if (semicolon) Next();
}

// Steps on and records the token in the set, so that Tokens holds the query as written, without
// the "{" or ";" that ends it. False means the end of the text.
bool TCSSParser::NextMediaToken(TCSSMediaSet& MediaSet) {
  if (!Next()) return false;
  const TCSSToken& t = Cur();
  if (t.CType != ctBlockStart && t.CType != ctSemicolon) MediaSet.Tokens.push_back(t);
  return true;
}

// Names are compared in exact case; a feature other than these four is ignored.
void TCSSParser::StoreMediaFeature(TCSSMediaSet& MediaSet, StringView Name, int64_t Value) {
  if (Name == u"min-width"sv)
    MediaSet.MinWidth = Value;
  else if (Name == u"max-width"sv)
    MediaSet.MaxWidth = Value;
  else if (Name == u"min-device-width"sv)
    MediaSet.MinDeviceWidth = Value;
  else if (Name == u"max-device-width"sv)
    MediaSet.MaxDeviceWidth = Value;
}

// Reads a media query into a new set, which becomes the current one, and ends inside the block.
// For "only screen and (max-width: 600px) {" the set gets the medium screen and MaxWidth 600, and
// the query's name is "screen".
void TCSSParser::ReadMedia() {
  if (!MediaSets) MediaSets = std::make_unique<THtObjectList>(true);
  std::unique_ptr<TCSSMediaSet> made(new TCSSMediaSet);
  TCSSMediaSet* set = made.get();
  // The list owns the set, which must outlive this call because the sections point to it. Release
  // follows Add, so the set is still freed if Add throws.
  MediaSets->Add(set);
  made.release();
  CurrentMediaSet = set;

  auto tryMedia = [set](const String& text) {
    TCSSMedia m;
    String name = rtl::Trim(text);
    if (!name.empty() && MediaFromName(name, m)) set->Medias.Include(m);
  };

  // Q gathers the words that name the query, R the words since the last colon, which are tried
  // together as one medium name.
  String Q, R;
  String featureName;
  int64_t featureValue = 0;
  bool more = NextMediaToken(*set);
  while (more) {
    if (Cur().CType == ctBlockStart || Cur().CType == ctSemicolon) break;
    if (Cur().CType == ctOpenPar) {
      // A feature: "(" name [":" number] ")".
      more = NextMediaToken(*set);
      if (!more) break;
      featureName = Cur().Name;
      featureValue = 0;
      do {
        more = NextMediaToken(*set);
      } while (more && Cur().CType != ctColon && Cur().CType != ctClosePar &&
               Cur().CType != ctBlockStart && Cur().CType != ctSemicolon);
      if (more && Cur().CType == ctColon) {
        do {
          more = NextMediaToken(*set);
        } while (more && Cur().CType == ctSpace);
        // A value that is not a number leaves featureValue at 0, and its token is treated below
        // like any other word, as "landscape" in "(orientation: landscape)".
        if (more && (Cur().CType == ctNumber || Cur().CType == ctDimension)) {
          featureValue = SaturatedRound(Cur().AsFloat());
          more = NextMediaToken(*set);
        }
      }
      if (!more) break;
      if (Cur().CType == ctBlockStart || Cur().CType == ctSemicolon) break;
    }
    const TCSSToken& t = Cur();
    if (t.CType == ctClosePar) {
      StoreMediaFeature(*set, featureName, featureValue);
    } else {
      // Leaving out these two words gives "only screen" and "screen" the same name, and so the
      // same MediaIndex.
      if (t.Name != u"only"sv && t.Name != u"and"sv) {
        Q += t.Name;
        Q += u' ';
      }
      TCSSMedia m;
      if (t.CType == ctIdent && MediaFromName(t.Name, m)) set->Medias.Include(m);
      if (t.CType == ctColon) {
        tryMedia(R);
        R.clear();
      } else {
        R += u' ';
        R += t.Name;
      }
    }
    more = NextMediaToken(*set);
  }
  // A query that ends in ";" or at the end of the text has no block and gets no entry in
  // MediaNames.
  bool atBlock = more && Cur().CType == ctBlockStart;

  tryMedia(R);
  String query = rtl::Trim(Q);
  if (atBlock) {
    // Equal queries share one index. A new one takes the size of MediaNames before the push, so
    // the list and the map agree; the first gets 1, as 0 is "default".
    auto found = FMediaNameIndex.find(query);
    if (found != FMediaNameIndex.end()) {
      MediaIndex = found->second;
    } else {
      MediaIndex = int32_t(MediaNames.size());
      MediaNames.push_back(query);
      FMediaNameIndex.emplace(query, MediaIndex);
    }
  }
  // A query whose words name no known medium is marked cmUnknown. Left empty, the set would become
  // cmAll at the closing brace and its rules would count for all media.
  if (set->Medias.Empty() && !query.empty()) set->Medias = TCSSMedias{cmUnknown};
  // Catches a feature whose ")" is missing, as in "(max-width: 600px {", where the loop ends
  // before storing it. Otherwise the same value is stored once more, which changes nothing.
  StoreMediaFeature(*set, featureName, featureValue);
  Next();
}

}  // namespace qv
