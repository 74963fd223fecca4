#include "markup/json.h"

#include <vector>

#include "foundation/fast_string.h"
#include "markup/attributes.h"
#include "markup/char_classes.h"
#include "markup/node_arena.h"
#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

[[noreturn]] void RaiseJSON(const String& Msg) { throw EHtJSONParserException(Msg); }

int HexDigitValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool IsScalarToken(THtJSONTokenType T) { return T == jtString || T == jtNumber || T == jtValue; }

// While a tree is built from JSON on this thread, the arena its plain nodes, their child lists
// and attribute lists come from (as for trees read from XML text); null otherwise.
thread_local THtNodeArena* tJSONArena = nullptr;

// A new element child of Parent with the given tag.
// The class comes from the parent's element-class lookup, as for children read from XML.
THtXMLNode* NewChild(THtXMLNode* Parent, const String& Tag) {
  THtNodeClass cls = Parent->GetElementClass(Tag, nullptr);
  THtXMLNode* child = nullptr;
  if (cls == &THtXMLNode::ClassRef && tJSONArena) {
    child = new (tJSONArena) THtXMLNode();
  } else {
    THtNode* made = cls ? cls->Create() : nullptr;
    child = dynamic_cast<THtXMLNode*>(made);
    if (!child) {
      delete made;
      child = new THtXMLNode();
    }
  }
  child->FParent = Parent;
  if (!Parent->FNodes && tJSONArena && Parent->IsPlain()) Parent->FNodes = new (tJSONArena) THtNodeList(true, false);
  Parent->GetNodes()->Add(child);
  child->SetTag(Tag);
  child->TagType = htIdent;
  return child;
}

// Attributes are set directly, so that a member whose value is the empty string is kept too.
// Takes both strings over (the tokenizer refills its value for the next token).
void SetMember(THtXMLNode* Node, String&& Name, String&& Value) {
  if (!Node->FAttributes) {
    if (tJSONArena && Node->IsPlain()) {
      Node->FAttributes = new (tJSONArena) THtAttributes(true);
      // Objects mostly have several members: room for them at once rather than growing in steps.
      Node->FAttributes->List.resize(8);
    } else {
      Node->CreateAttributes();
    }
  }
  Node->FAttributes->SetAttribute(std::move(Name), std::move(Value));
}

// Gives the node back the state of a node just created, after a failed build.
void ResetNode(THtXMLNode* Node) {
  Node->DeleteAllChildren();
  delete Node->FAttributes;
  Node->FAttributes = nullptr;
  Node->SetTag(String());
  Node->FContent.clear();
  Node->SetIsArray(false);
  Node->TagType = htUnknown;
}

// The comma form "{...}, {...}": the node built so far moves into a new first child and the node
// becomes the array of the list.
void MakeListOfFirstValue(THtXMLNode* Node) {
  auto first = std::make_unique<THtXMLNode>();
  // A scalar first value becomes an item like any array item.
  first->SetTag(Node->Tag().empty() ? String(u"value") : Node->Tag());
  first->TagType = htIdent;
  first->FContent = std::move(Node->FContent);
  Node->FContent.clear();
  first->SetIsArray(Node->IsArray());
  std::swap(first->FAttributes, Node->FAttributes);
  std::swap(first->FNodes, Node->FNodes);
  if (first->FNodes)
    for (THtNode* child : *first->FNodes) child->FParent = first.get();
  Node->SetTag(u"array");
  Node->TagType = htIdent;
  Node->SetIsArray(true);
  Node->AddNode(first.get());
  first.release();
}

void BuildFromJSON(THtXMLNode* Node, const String& JSON) {
  // The arena is held while building and let go however the build ends.
  struct TArenaHold {
    THtNodeArena* Outer = tJSONArena;
    THtNodeArena* Arena;
    explicit TArenaHold(size_t Hint) : Arena(THtNodeArena::Create(Hint)) { tJSONArena = Arena; }
    ~TArenaHold() {
      tJSONArena = Outer;
      Arena->Finish();
    }
  } hold(JSON.size() * sizeof(Char));
  THtJSONParser parser(JSON);
  if (!parser.FTokenizer || !parser.FTokenizer->NextNSToken()) RaiseJSON(SJSONEmpty);
  THtJSONTokenizer& tk = *parser.FTokenizer;
  JSONToNode(Node, parser);
  if (tk.NextNSToken()) {
    if (tk.TokenType != jtComma) RaiseJSON(SJSONNotTerminated);
    MakeListOfFirstValue(Node);
    for (;;) {
      // At a comma: an object must follow.
      if (!tk.NextNSToken() || tk.TokenType != jtObjectStart) RaiseJSON(SJSONTokenExpected);
      JSONToNode(NewChild(Node, u"object"), parser);
      if (!tk.NextNSToken()) break;
      if (tk.TokenType != jtComma) RaiseJSON(SJSONNotTerminated);
    }
  } else if (tk.TokenType == jtComma || tk.TokenType == jtColon || tk.TokenType == jtObjectStart ||
             tk.TokenType == jtArrayStart) {
    RaiseJSON(SJSONNotTerminated);
  }
}

}  // namespace

// ---- THtJSONTokenizer ----

THtJSONTokenizer::THtJSONTokenizer(const String& JSON) : FParser(MakeRef<TStringParser>(JSON)) {
  FParser->RaiseException = true;
  TStringParser& sp = *FParser;
  while (sp.p < sp.pend && *sp.p <= 32) ++sp.p;
}

int32_t THtJSONTokenizer::Offset() const {
  const TStringParser& sp = *FParser;
  return sp.s.empty() ? 0 : int32_t(sp.p - sp.s.data());
}

bool THtJSONTokenizer::NextToken() {
  TStringParser& sp = *FParser;
  if (sp.p >= sp.pend) {
    Eof = true;
    return false;
  }
  StartPos = Offset();
  Char c = *sp.p;
  uint8_t cls = c > 255 ? 0 : JSONCharClass[c];
  switch (cls) {
    case 1:
      ReadIdent();
      break;
    case 3: {
      TokenType = jtSpace;
      const Char* start = sp.p;
      while (sp.p < sp.pend && *sp.p <= 32) ++sp.p;
      if (sp.p - start > 1) Value.assign(start, sp.p);
      EndPos = Offset();
      if (sp.p >= sp.pend) {
        Eof = true;
        return false;
      }
      return true;
    }
    case 4:
      ReadString();
      break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
      TokenType = THtJSONTokenType(cls);
      ++sp.p;
      break;
    case 11: {
      const Char* start = sp.p;
      NumValue = sp.ReadNumEx();
      Value.assign(start, sp.p);
      TokenType = jtNumber;
      break;
    }
    default:
      ReadIdent();
      TokenType = jtUnknown;
      break;
  }
  EndPos = Offset();
  return true;
}

bool THtJSONTokenizer::NextNSToken() {
  // Blanks are passed here directly: their text, which NextToken keeps, is only left in Value
  // when they end the text.
  TStringParser& sp = *FParser;
  if (sp.p < sp.pend && *sp.p <= 32 && JSONCharClass[*sp.p] == 3) {
    const Char* start = sp.p;
    while (sp.p < sp.pend && *sp.p <= 32) ++sp.p;
    if (sp.p >= sp.pend) {
      sp.p = start;
      NextToken();
      return false;
    }
  }
  return NextToken();
}

void THtJSONTokenizer::ReadIdent() {
  TStringParser& sp = *FParser;
  const Char* start = sp.p;
  ++sp.p;  // the first character is taken whatever it is
  while (sp.p < sp.pend) {
    Char c = *sp.p;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
        c == u'_' || c > 255)
      ++sp.p;
    else
      break;
  }
  Value.assign(start, sp.p);
  TokenType = (Value == u"true" || Value == u"false" || Value == u"null") ? jtValue : jtIdent;
}

void THtJSONTokenizer::ReadString() {
  TStringParser& sp = *FParser;
  const Char quote = *sp.p++;
  Value.clear();
  const Char* run = sp.p;
  for (;;) {
    if (sp.p >= sp.pend) RaiseJSON(SJSONUnterminatedString);
    Char c = *sp.p;
    if (c == quote) break;
    if (c < 32) {
      String msg = SJSONUnescapedControl;
      msg += rtl::IntToStr(c);
      msg += u" in ";
      msg.append(run, sp.p);
      RaiseJSON(msg);
    }
    if (c == u'\\') {
      Value.append(run, sp.p);
      ++sp.p;
      JSONEscapeChar();
      run = sp.p;
      continue;
    }
    ++sp.p;
  }
  Value.append(run, sp.p);
  ++sp.p;
  TokenType = jtString;
}

void THtJSONTokenizer::JSONEscapeChar() {
  TStringParser& sp = *FParser;
  if (sp.p >= sp.pend) RaiseJSON(SJSONUnterminatedString);
  auto incorrect = [&]() { RaiseJSON(rtl::Format(SJSONIncorrectEscape, {int64_t(sp.Line())})); };
  Char c = *sp.p++;
  switch (c) {
    case u'"':
    case u'/':
    case u'\\':
      Value += c;
      break;
    case u'b': Value += Char(8); break;
    case u'f': Value += Char(12); break;
    case u'n': Value += Char(10); break;
    case u'r': Value += Char(13); break;
    case u't': Value += Char(9); break;
    case u'u': {
      if (sp.pend - sp.p < 4) incorrect();
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) {
        int d = HexDigitValue(sp.p[i]);
        if (d < 0) incorrect();
        v = v * 16 + uint32_t(d);
      }
      sp.p += 4;
      Value += Char(v);
      break;
    }
    case u'x': {
      // Two characters taken as hexadecimal digits without checking; a character that is no
      // digit counts as 0.
      if (sp.pend - sp.p < 2) RaiseJSON(SJSONUnterminatedString);
      int hi = HexDigitValue(sp.p[0]), lo = HexDigitValue(sp.p[1]);
      sp.p += 2;
      Value += Char((hi < 0 ? 0 : hi) * 16 + (lo < 0 ? 0 : lo));
      break;
    }
    default:
      --sp.p;
      incorrect();
  }
}

void THtJSONTokenizer::ReadComment() {
  TStringParser& sp = *FParser;
  sp.p = sp.pend - sp.p >= 2 ? sp.p + 2 : sp.pend;
  const Char* start = sp.p;
  while (sp.p < sp.pend && *sp.p != u'\r') ++sp.p;
  Value.assign(start, sp.p);
  TokenType = jtComment;
  if (sp.p < sp.pend) {
    ++sp.p;
    if (sp.p < sp.pend && *sp.p == u'\n') ++sp.p;
  }
}

// ---- THtJSONParser ----

THtJSONParser::THtJSONParser(const String& JSON) {
  if (!JSON.empty()) FTokenizer = std::make_unique<THtJSONTokenizer>(JSON);
}

THtJSONTokenType THtJSONParser::NextNameValue() {
  THtJSONTokenizer& tk = *FTokenizer;
  if (tk.TokenType != jtIdent && tk.TokenType != jtString) RaiseJSON(SJSONNameExpected);
  FName = tk.Value;
  if (!tk.NextNSToken() || tk.TokenType != jtColon) RaiseJSON(SJSONNameExpected);
  if (!tk.NextNSToken()) RaiseJSON(SJSONValueExpected);
  switch (tk.TokenType) {
    case jtIdent:
    case jtValue:
    case jtString:
      return jtIdent;
    case jtObjectStart:
    case jtArrayStart:
    case jtNumber:
      return tk.TokenType;
    default:
      RaiseJSON(SJSONValueExpected);
  }
}

// ---- Building the tree ----

void JSONToNode(THtXMLNode* Node, THtJSONParser& Parser) {
  THtJSONTokenizer& tk = *Parser.FTokenizer;
  // The open objects and arrays, innermost last. Nesting is kept here instead of on the call
  // stack, so that hostile input cannot exhaust the stack whatever the depth limit.
  struct TFrame {
    THtXMLNode* Node;
    bool IsArray;
  };
  std::vector<TFrame> open;
  auto next = [&]() {
    if (!tk.NextNSToken()) RaiseJSON(SJSONTokenExpected);
  };
  // At the token that starts a value: a scalar is stored, '{' or '[' opens a container.
  auto start = [&](THtXMLNode* N) -> bool {
    N->SetIsArray(tk.TokenType == jtArrayStart);
    if (IsScalarToken(tk.TokenType)) {
      N->SetValue(tk.Value);
      return false;
    }
    if (tk.TokenType != jtArrayStart && tk.TokenType != jtObjectStart) RaiseJSON(SJSONTokenExpected);
    bool isArray = tk.TokenType == jtArrayStart;
    next();
    if (Parser.FDepth >= MaxJSONNestingLevel) RaiseJSON(SJSONTooDeep);
    ++Parser.FDepth;
    if (N->Tag().empty()) N->SetTag(isArray ? u"array" : u"object");
    N->TagType = htIdent;
    open.push_back({N, isArray});
    return true;
  };

  if (!start(Node)) return;
  // Where the current token stands in the innermost container: first token after the opening
  // bracket, first token after a comma, or the token that follows an item.
  enum { stFirst, stAfterComma, stAfterItem } state = stFirst;
  while (!open.empty()) {
    const TFrame f = open.back();
    if (state == stAfterItem) {
      next();
      if (tk.TokenType == jtComma) {
        if (!tk.NextNSToken()) RaiseJSON(f.IsArray ? SJSONTokenExpected : SJSONNameValueAfterComma);
        if (!f.IsArray && tk.TokenType == jtObjectEnd) RaiseJSON(SJSONNameValueAfterComma);
        state = stAfterComma;
      } else if (tk.TokenType == (f.IsArray ? jtArrayEnd : jtObjectEnd)) {
        open.pop_back();
        --Parser.FDepth;
        continue;
      } else {
        RaiseJSON(SJSONTokenExpected);
      }
    } else if (state == stFirst && tk.TokenType == (f.IsArray ? jtArrayEnd : jtObjectEnd)) {
      open.pop_back();
      --Parser.FDepth;
      state = stAfterItem;
      continue;
    }
    // The current token starts an item or a member.
    if (f.IsArray) {
      switch (tk.TokenType) {
        case jtString:
        case jtValue:
        case jtNumber:
          NewChild(f.Node, u"value")->SetValue(tk.Value);
          state = stAfterItem;
          break;
        case jtObjectStart:
        case jtArrayStart:
          start(NewChild(f.Node, tk.TokenType == jtObjectStart ? u"object" : u"array"));
          state = stFirst;
          break;
        default:
          RaiseJSON(SJSONTokenExpected);
      }
    } else {
      if (tk.TokenType != jtIdent && tk.TokenType != jtString) RaiseJSON(SJSONTokenExpected);
      THtJSONTokenType kind = Parser.NextNameValue();
      // A member needs a name: as an attribute, and as a child element, whose empty tag would
      // make it a text node that no writer gives back.
      if (Parser.FName.empty()) RaiseJSON(SJSONTokenExpected);
      if (kind == jtIdent || kind == jtNumber) {
        SetMember(f.Node, std::move(Parser.FName), std::move(tk.Value));
        state = stAfterItem;
      } else {
        start(NewChild(f.Node, Parser.FName));
        state = stFirst;
      }
    }
  }
}

void THtXMLNode::CreatefromJSON(const String& AJSON) {
  try {
    BuildFromJSON(this, AJSON);
  } catch (...) {
    ResetNode(this);
    throw;
  }
}

std::unique_ptr<THtXMLNode> CreateXMLNodeFromJSON(const String& JSON) {
  auto node = std::make_unique<THtXMLNode>();
  node->CreatefromJSON(JSON);
  return node;
}

// ---- Writing ----

namespace {

bool IsMarkupKind(const THtNode* N) {
  return N->TagType == htComment || N->TagType == htDirective || N->TagType == htCData;
}

// Nodes that have no JSON form: comments, instructions, CDATA sections and nodes without tag.
bool WritesNothing(const THtNode* N) { return IsMarkupKind(N) || N->FTag.empty(); }

bool IsArrayNode(const THtNode* N) {
  auto* x = dynamic_cast<const THtXMLNode*>(N);
  return x && x->IsArray();
}

bool HasWritableChild(const THtNode* N) {
  if (N->FNodes)
    for (const THtNode* c : *N->FNodes)
      if (!WritesNothing(c)) return true;
  return false;
}

// An array item made from a scalar: a "value" element with nothing else to write.
bool IsScalarItem(const THtNode* N) {
  return N->FTag == u"value" && !IsArrayNode(N) && (!N->FAttributes || N->FAttributes->Count == 0) &&
         !HasWritableChild(N);
}

String NodeValue(const THtNode* N) {
  if (auto* x = dynamic_cast<const THtXMLNode*>(N)) return x->GetValue();
  return N->FContent;
}

void AddQuoted(TFastString& FS, const String& S) {
  FS.AddChar(u'"');
  FS.Add(EscapeJSONString(S));
  FS.AddChar(u'"');
}

}  // namespace

void WriteJSON(TFastString& FS, const THtXMLNode* Node) {
  if (!Node || IsMarkupKind(Node)) return;
  if (Node->FTag.empty()) {
    // A root without tag holds a scalar read from the top level.
    AddQuoted(FS, Node->GetValue());
    return;
  }
  struct TFrame {
    const THtNode* Node;
    bool IsArray;
    int32_t NextChild;
    bool Any;  // something has been written inside
  };
  std::vector<TFrame> open;
  auto begin = [&](const THtNode* N) {
    TFrame f{N, IsArrayNode(N), 0, false};
    if (f.IsArray) {
      FS.Add(u"[\n");
    } else {
      FS.Add(u"{\n");
      if (const THtAttributes* a = N->FAttributes)
        for (int32_t i = 0; i < a->Count; ++i) {
          if (f.Any) FS.AddChar(u',');
          AddQuoted(FS, a->GetName(i));
          FS.AddChar(u':');
          AddQuoted(FS, a->GetValue(i));
          f.Any = true;
        }
    }
    open.push_back(f);
  };
  begin(Node);
  while (!open.empty()) {
    TFrame& f = open.back();
    const THtNode* child = nullptr;
    int32_t count = f.Node->GetCount();
    while (f.NextChild < count) {
      const THtNode* c = f.Node->GetNode(f.NextChild++);
      if (!WritesNothing(c)) {
        child = c;
        break;
      }
    }
    if (!child) {
      FS.Add(f.IsArray ? u"]\n" : u"}");
      open.pop_back();
      continue;
    }
    if (f.Any) FS.Add(f.IsArray ? u",\n" : u",");
    f.Any = true;
    if (f.IsArray) {
      if (IsScalarItem(child)) {
        AddQuoted(FS, NodeValue(child));
        continue;
      }
    } else {
      AddQuoted(FS, child->FTag);
      FS.AddChar(u':');
    }
    begin(child);  // f is not used after this point: the vector may grow
  }
}

String NodeToJSON(const THtXMLNode* Node) {
  TFastString fs(65535);
  WriteJSON(fs, Node);
  return fs.AsString();
}

String EscapeJSONString(const String& S) {
  auto isHigh = [](Char c) { return c >= 0xD800 && c <= 0xDBFF; };
  auto isLow = [](Char c) { return c >= 0xDC00 && c <= 0xDFFF; };
  // Extra characters per escape: 1 for the short escapes, 5 for \u00XX and lone surrogates.
  size_t extra = 0;
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    Char c = S[i];
    if (c == 8 || c == 9 || c == 10 || c == 13 || c == u'"' || c == u'\\') {
      extra += 1;
    } else if (c < 32) {
      extra += 5;
    } else if (isHigh(c) && i + 1 < n && isLow(S[i + 1])) {
      ++i;
    } else if (isHigh(c) || isLow(c)) {
      extra += 5;
    }
  }
  if (extra == 0) return S;
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  String r(n + extra, u'\0');
  Char* d = r.data();
  for (size_t i = 0; i < n; ++i) {
    Char c = S[i];
    Char e = 0;
    switch (c) {
      case 8: e = u'b'; break;
      case 9: e = u't'; break;
      case 10: e = u'n'; break;
      case 13: e = u'r'; break;
      case u'"': e = u'"'; break;
      case u'\\': e = u'\\'; break;
      default: break;
    }
    if (e) {
      *d++ = u'\\';
      *d++ = e;
      continue;
    }
    bool pair = isHigh(c) && i + 1 < n && isLow(S[i + 1]);
    if (c < 32 || (!pair && (isHigh(c) || isLow(c)))) {
      *d++ = u'\\';
      *d++ = u'u';
      *d++ = kHex[(c >> 12) & 15];
      *d++ = kHex[(c >> 8) & 15];
      *d++ = kHex[(c >> 4) & 15];
      *d++ = kHex[c & 15];
      continue;
    }
    *d++ = c;
    if (pair) *d++ = S[++i];
  }
  return r;
}

}  // namespace qv
