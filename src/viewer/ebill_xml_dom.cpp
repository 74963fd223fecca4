#include "viewer/ebill_xml_dom.h"

#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "markup/xml_node.h"
#include "rtl/stream.h"

namespace qv {

using rtl::Char;
using rtl::String;
using rtl::StringView;

namespace {

bool IsXMLSpace(Char c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

bool IsNameStart(Char c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':' || c >= 0x80;
}
bool IsNameChar(Char c) { return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'; }

[[noreturn]] void Fail(const String& What, size_t Pos) {
  throw EEBillXML(What + u" (Zeichen " + rtl::UTF8ToUTF16(std::to_string(Pos + 1)) + u")");
}

// The characters that end a run of text: '<', '&' and ']'.
constexpr std::array<bool, 128> kMarkupStop = [] {
  std::array<bool, 128> t{};
  t[u'<'] = t[u'&'] = t[u']'] = true;
  return t;
}();

class TWellFormedChecker {
 public:
  explicit TWellFormedChecker(StringView Text) : T(Text) {}

  void Run() {
    if (P < T.size() && T[P] == 0xFEFF) ++P;
    Misc(true);
    if (P >= T.size()) throw EEBillXML(u"Kein Wurzelelement gefunden");
    if (T[P] != u'<' || P + 1 >= T.size() || !IsNameStart(T[P + 1])) Fail(u"Text vor dem Wurzelelement", P);
    Element();
    Misc(false);
    if (P < T.size()) Fail(T[P] == u'<' ? u"Zweites Wurzelelement" : u"Text nach dem Wurzelelement", P);
  }

 private:
  StringView T;
  size_t P = 0;
  std::vector<StringView> Open;

  bool At(StringView S) const { return T.compare(P, S.size(), S) == 0; }

  void SkipTo(StringView End, const char16_t* What) {
    size_t e = T.find(End, P);
    if (e == StringView::npos) Fail(String(What) + u" nicht abgeschlossen", P);
    P = e + End.size();
  }

  // Comments, instructions and blanks around the root; the DOCTYPE only before it.
  void Misc(bool BeforeRoot) {
    while (P < T.size()) {
      if (IsXMLSpace(T[P])) {
        ++P;
      } else if (At(u"<!--")) {
        P += 4;
        SkipTo(u"-->", u"Kommentar");
      } else if (At(u"<?")) {
        P += 2;
        SkipTo(u"?>", u"Verarbeitungsanweisung");
      } else if (BeforeRoot && At(u"<!DOCTYPE")) {
        Doctype();
      } else {
        return;
      }
    }
  }

  // Passed over whole, internal subset included; nothing in it is ever read.
  void Doctype() {
    size_t start = P;
    P += 9;
    int bracket = 0;
    while (P < T.size()) {
      Char c = T[P];
      if (c == u'"' || c == u'\'') {
        size_t e = T.find(c, P + 1);
        if (e == StringView::npos) break;
        P = e + 1;
        continue;
      }
      ++P;
      if (c == u'[') ++bracket;
      else if (c == u']') --bracket;
      else if (c == u'>' && bracket <= 0) return;
    }
    Fail(u"DOCTYPE nicht abgeschlossen", start);
  }

  StringView Name() {
    size_t s = P;
    if (P >= T.size() || !IsNameStart(T[P])) Fail(u"Name erwartet", P);
    while (P < T.size() && IsNameChar(T[P])) ++P;
    return T.substr(s, P - s);
  }

  void SkipSpace() {
    while (P < T.size() && IsXMLSpace(T[P])) ++P;
  }

  // At '&': one of the five predefined entities or a numeric reference to a valid character.
  void Reference() {
    size_t start = P;
    size_t e = T.find(u';', P);
    if (e == StringView::npos || e - P > 12) Fail(u"Ungültiger Verweis", start);
    StringView ref = T.substr(P + 1, e - P - 1);
    P = e + 1;
    if (ref == u"amp" || ref == u"lt" || ref == u"gt" || ref == u"quot" || ref == u"apos") return;
    if (ref.size() >= 2 && ref[0] == u'#') {
      uint32_t v = 0;
      bool hex = ref[1] == u'x';
      size_t i = hex ? 2 : 1;
      if (i >= ref.size()) Fail(u"Ungültiger Zeichenverweis", start);
      for (; i < ref.size(); ++i) {
        Char c = ref[i];
        uint32_t d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else Fail(u"Ungültiger Zeichenverweis", start);
        v = v * (hex ? 16 : 10) + d;
        if (v > 0x10FFFF) Fail(u"Ungültiger Zeichenverweis", start);
      }
      bool ok = v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) || (v >= 0xE000 && v <= 0xFFFD) ||
                v >= 0x10000;
      if (!ok) Fail(u"Ungültiger Zeichenverweis", start);
      return;
    }
    Fail(u"Nicht definierte Entität \"" + String(ref) + u"\"", start);
  }

  // At '<' of a start tag; returns with the tag read (true when it was empty).
  bool StartTag() {
    ++P;
    Open.push_back(Name());
    if (Open.size() > size_t(MaxXMLNestingLevel)) Fail(u"Elemente zu tief verschachtelt", P);
    std::vector<StringView> attrs;
    for (;;) {
      size_t before = P;
      SkipSpace();
      if (P >= T.size()) Fail(u"Tag nicht abgeschlossen", before);
      if (T[P] == u'>') {
        ++P;
        return false;
      }
      if (At(u"/>")) {
        P += 2;
        Open.pop_back();
        return true;
      }
      if (P == before) Fail(u"Leerzeichen vor Attribut erwartet", P);
      StringView an = Name();
      for (StringView a : attrs)
        if (a == an) Fail(u"Attribut doppelt", P);
      attrs.push_back(an);
      SkipSpace();
      if (P >= T.size() || T[P] != u'=') Fail(u"\"=\" erwartet", P);
      ++P;
      SkipSpace();
      if (P >= T.size() || (T[P] != u'"' && T[P] != u'\'')) Fail(u"Attributwert ohne Anführungszeichen", P);
      Char q = T[P++];
      while (P < T.size() && T[P] != q) {
        if (T[P] == u'<') Fail(u"\"<\" im Attributwert", P);
        if (T[P] == u'&') Reference();
        else ++P;
      }
      if (P >= T.size()) Fail(u"Attributwert nicht abgeschlossen", P);
      ++P;
    }
  }

  // The root element and everything inside it, iteratively.
  void Element() {
    if (StartTag()) return;
    while (!Open.empty()) {
      if (P >= T.size()) Fail(u"Element \"" + String(Open.back()) + u"\" nicht geschlossen", P);
      Char c = T[P];
      if (c == u'&') {
        Reference();
      } else if (c != u'<') {
        if (c == u']' && At(u"]]>")) Fail(u"\"]]>\" im Text", P);
        ++P;
        // The rest of a run of plain characters at once (by a table: text such as Base64 mixes
        // characters on both sides of the three, which a range test would mispredict).
        while (P < T.size() && !(T[P] < 0x80 && kMarkupStop[T[P]])) ++P;
      } else if (At(u"</")) {
        size_t at = P;
        P += 2;
        StringView n = Name();
        SkipSpace();
        if (P >= T.size() || T[P] != u'>') Fail(u"Endtag nicht abgeschlossen", at);
        ++P;
        if (n != Open.back())
          Fail(u"Endtag \"" + String(n) + u"\" passt nicht zu \"" + String(Open.back()) + u"\"", at);
        Open.pop_back();
      } else if (At(u"<!--")) {
        P += 4;
        SkipTo(u"-->", u"Kommentar");
      } else if (At(u"<![CDATA[")) {
        P += 9;
        SkipTo(u"]]>", u"CDATA-Abschnitt");
      } else if (At(u"<?")) {
        P += 2;
        SkipTo(u"?>", u"Verarbeitungsanweisung");
      } else if (P + 1 < T.size() && IsNameStart(T[P + 1])) {
        StartTag();
      } else {
        Fail(u"Ungültiges Markup", P);
      }
    }
  }
};

struct TNamespaceScope {
  const THtAttributes* Attributes;
  const TNamespaceScope* Outer;
};

// Whether the attributes declare a namespace (a default one, or a prefix).
bool DeclaresNamespace(const THtAttributes& A) {
  for (int32_t i = 0; i < A.Count; ++i) {
    const String& n = A.GetName(i);
    if (n.compare(0, 5, u"xmlns") == 0 && (n.size() == 5 || n[5] == u':')) return true;
  }
  return false;
}

String LookUpNamespace(const TNamespaceScope* Scope, const String& Prefix) {
  const String attr = Prefix.empty() ? String(u"xmlns") : u"xmlns:" + Prefix;
  for (; Scope; Scope = Scope->Outer) {
    if (!Scope->Attributes) continue;
    for (int32_t i = 0; i < Scope->Attributes->Count; ++i)
      if (Scope->Attributes->GetName(i) == attr) return Scope->Attributes->GetValue(i);
  }
  return String();
}

}  // namespace

String DecodeEBillText(const uint8_t* Data, size_t Size) {
  if (Size >= 2 && ((Data[0] == 0xFF && Data[1] == 0xFE) || (Data[0] == 0xFE && Data[1] == 0xFF))) {
    TPointerStream stream(Data, int64_t(Size));
    return THtXMLNode::StreamtoText(stream, heDefault);
  }
  size_t i = (Size >= 3 && Data[0] == 0xEF && Data[1] == 0xBB && Data[2] == 0xBF) ? 3 : 0;
  const size_t start = i;
  // Strict UTF-8: shortest forms, no surrogates, nothing above U+10FFFF.
  while (i < Size) {
    uint8_t b = Data[i];
    if (b < 0x80) {
      ++i;
      // Runs of ASCII eight bytes at a time.
      while (Size - i >= 8) {
        uint64_t w;
        std::memcpy(&w, Data + i, 8);
        if (w & 0x8080808080808080ull) break;
        i += 8;
      }
      continue;
    }
    size_t n;
    uint32_t min;
    uint32_t v;
    if ((b & 0xE0) == 0xC0) n = 1, min = 0x80, v = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) n = 2, min = 0x800, v = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) n = 3, min = 0x10000, v = b & 0x07;
    else throw EEBillXML(u"Ungültiges UTF-8 an Byte " + rtl::UTF8ToUTF16(std::to_string(i + 1)));
    if (Size - i <= n) throw EEBillXML(u"Ungültiges UTF-8 an Byte " + rtl::UTF8ToUTF16(std::to_string(i + 1)));
    for (size_t k = 1; k <= n; ++k) {
      if ((Data[i + k] & 0xC0) != 0x80)
        throw EEBillXML(u"Ungültiges UTF-8 an Byte " + rtl::UTF8ToUTF16(std::to_string(i + 1)));
      v = (v << 6) | (Data[i + k] & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
      throw EEBillXML(u"Ungültiges UTF-8 an Byte " + rtl::UTF8ToUTF16(std::to_string(i + 1)));
    i += n + 1;
  }
  return rtl::UTF8ToUTF16(Data + start, Size - start);
}

void CheckWellFormedXML(StringView Text) { TWellFormedChecker(Text).Run(); }

String TEBillXMLNode::Text() const {
  if (Kind != enElement) return Kind == enText ? Value : String();
  String out;
  std::vector<const TEBillXMLNode*> stack{this};
  while (!stack.empty()) {
    const TEBillXMLNode* n = stack.back();
    stack.pop_back();
    if (n->Kind == enText) out += n->Value;
    for (size_t i = n->ChildNodes.size(); i-- > 0;) stack.push_back(n->ChildNodes[i]);
  }
  return out;
}

const TEBillXMLNode* TEBillXMLNode::ChildElement(StringView LocalName) const {
  for (const TEBillXMLNode* c : ChildNodes)
    if (c->Kind == enElement && c->NodeName == LocalName) return c;
  return nullptr;
}

String TEBillXMLNode::Attribute(StringView LocalName) const {
  for (const auto& [name, value] : Attributes) {
    size_t colon = name.find(u':');
    if (StringView(name).substr(colon == String::npos ? 0 : colon + 1) == LocalName) return value;
  }
  return String();
}

TEBillXMLNode* TEBillXMLDocument::NewNode(TEBillNodeKind Kind) {
  FNodes.emplace_back(&FArena).Kind = Kind;
  return &FNodes.back();
}

TEBillXMLDocument::TEBillXMLDocument(const uint8_t* Data, size_t Size) {
  FText = DecodeEBillText(Data, Size);
  CheckWellFormedXML(FText);
  THtXMLNode tree(FText);
  // The markup tree keeps an element's leading text as its own content and every later text,
  // comment and section as a child without tag.
  struct TFrame {
    THtNode* Source;
    TEBillXMLNode* Target;
    const TNamespaceScope* Scope;
  };
  std::vector<std::unique_ptr<TNamespaceScope>> scopes;
  std::vector<TFrame> stack;
  // Per tag (the markup tree holds one copy of each): its local name, and its namespace URI as
  // last looked up with the scope it was looked up in.
  struct TTagInfo {
    StringView Local;
    const TNamespaceScope* Scope = nullptr;
    StringView URI;
  };
  std::unordered_map<const String*, TTagInfo> names;
  // The texts move out of the markup tree, which is freed at the end: each is held once.
  auto take = [](THtNode& N) { return std::move(N.FContent.Edit()); };
  auto element = [&](THtNode& src, const TNamespaceScope* outer) {
    TEBillXMLNode* n = NewNode(enElement);
    // Only an element with xmlns attributes declares a namespace: the others share their parent's
    // scope.
    const TNamespaceScope* scope = outer;
    if (src.FAttributes && DeclaresNamespace(*src.FAttributes)) {
      scopes.push_back(std::make_unique<TNamespaceScope>(TNamespaceScope{src.FAttributes, outer}));
      scope = scopes.back().get();
    }
    const String& tag = src.Tag();
    size_t colon = tag.find(u':');
    // The markup tree holds one copy of each tag: its local name is looked up once.
    auto [at, fresh] = names.try_emplace(&tag);
    TTagInfo& info = at->second;
    if (fresh) info.Local = *FNames.insert(colon == String::npos ? tag : tag.substr(colon + 1)).first;
    n->NodeName = info.Local;
    if (const THtAttributes* a = src.FAttributes)
      for (int32_t i = 0; i < a->Count; ++i) n->Attributes.emplace_back(a->GetName(i), a->GetValue(i));
    if (fresh || info.Scope != scope) {
      info.Scope = scope;
      info.URI =
          *FNamespaces.insert(LookUpNamespace(scope, colon == String::npos ? String() : tag.substr(0, colon)))
               .first;
    }
    n->NamespaceURI = info.URI;
    stack.push_back({&src, n, scope});
    return n;
  };
  FRoot = element(tree, nullptr);
  while (!stack.empty()) {
    TFrame f = stack.back();
    stack.pop_back();
    // One allocation for the child list: at most the leading text and every child of the source.
    f.Target->ChildNodes.reserve(size_t(f.Source->Count()) + (f.Source->Content().empty() ? 0 : 1));
    if (!f.Source->Content().empty()) {
      TEBillXMLNode* t = NewNode(enText);
      t->NodeName = u"#text";
      t->Value = take(*f.Source);
      f.Target->ChildNodes.push_back(t);
    }
    // The children in order, through their sibling links.
    for (THtNode* c = f.Source->Count() ? f.Source->GetNode(0) : nullptr; c; c = c->NextSibling()) {
      if (!c->Tag().empty()) {
        f.Target->ChildNodes.push_back(element(*c, f.Scope));
        continue;
      }
      if (c->TagType == htComment) {
        TEBillXMLNode* t = NewNode(enComment);
        t->NodeName = u"#comment";
        t->Value = take(*c);
        f.Target->ChildNodes.push_back(t);
      } else if (c->TagType == htString || c->TagType == htSpace || c->TagType == htCData) {
        // A text next to a text (CDATA beside characters) joins it, as one DOM text node.
        if (!f.Target->ChildNodes.empty() && f.Target->ChildNodes.back()->Kind == enText) {
          f.Target->ChildNodes.back()->Value += c->Content();
          continue;
        }
        TEBillXMLNode* t = NewNode(enText);
        t->NodeName = u"#text";
        t->Value = take(*c);
        f.Target->ChildNodes.push_back(t);
      }
      // Instructions inside the document carry nothing an invoice shows.
    }
  }
}

}  // namespace qv
