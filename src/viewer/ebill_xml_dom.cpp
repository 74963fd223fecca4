#include "viewer/ebill_xml_dom.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "markup/xml_node.h"
#include "rtl/stream.h"
#include "rtl/text_blocks.h"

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

// Up to this many attributes of a tag are told apart by comparing each with those before it.
constexpr size_t kAttributeListLimit = 16;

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
    std::unordered_set<StringView> many;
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
      // A tag of many attributes is checked through a set (comparing each with all before it
      // would take quadratic time).
      if (attrs.size() < kAttributeListLimit) {
        for (StringView a : attrs)
          if (a == an) Fail(u"Attribut doppelt", P);
        attrs.push_back(an);
        if (attrs.size() == kAttributeListLimit) many = std::unordered_set<StringView>(attrs.begin(), attrs.end());
      } else if (!many.insert(an).second) {
        Fail(u"Attribut doppelt", P);
      }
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

bool IsUTF16EBillText(const uint8_t* Data, size_t Size) {
  return Size >= 2 && ((Data[0] == 0xFF && Data[1] == 0xFE) || (Data[0] == 0xFE && Data[1] == 0xFF));
}

namespace {

// Raises EEBillXML unless the bytes are strict UTF-8 (after a byte-order mark); the result is
// where the text starts.
size_t CheckUTF8(const uint8_t* Data, size_t Size) {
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
  return start;
}

}  // namespace

String DecodeEBillText(const uint8_t* Data, size_t Size) {
  if (IsUTF16EBillText(Data, Size)) {
    TPointerStream stream(Data, int64_t(Size));
    return THtXMLNode::StreamtoText(stream, heDefault);
  }
  const size_t start = CheckUTF8(Data, Size);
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

namespace {

inline bool IsByteSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool IsASCIINameStart(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}
inline bool IsASCIINameChar(uint8_t c) {
  return IsASCIINameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Appends valid UTF-8 as UTF-16: ASCII widened many bytes at a time, the rest decoded.
void AppendUTF8(String& Out, const uint8_t* A, const uint8_t* B) {
  const size_t n = size_t(B - A);
  const size_t old = Out.size();
  Out.resize(old + n);
  const size_t ascii = rtl::WidenAsciiPrefix(A, n, Out.data() + old);
  Out.resize(old + ascii);
  if (ascii < n) rtl::AppendUTF8ToUTF16(Out, A + ascii, n - ascii);
}

bool IsBlank(StringView s) {
  for (Char c : s)
    if (c > 32) return false;
  return true;
}

const uint8_t* FindByte(const uint8_t* P, const uint8_t* End, uint8_t C) {
  const void* r = std::memchr(P, C, size_t(End - P));
  return r ? static_cast<const uint8_t*>(r) : End;
}

// Where a needle of ASCII begins at or after P, or End.
const uint8_t* FindText(const uint8_t* P, const uint8_t* End, std::string_view Needle) {
  const std::string_view hay(reinterpret_cast<const char*>(P), size_t(End - P));
  const size_t at = hay.find(Needle);
  return at == std::string_view::npos ? End : P + at;
}

}  // namespace

// Reads UTF-8 (checked to be valid before) in one pass: checks it as CheckWellFormedXML does and
// builds the nodes the markup tree and its copy would give (but for instructions and comments
// that the markup reader ends too early). Run gives false, with the document's nodes to be
// dropped, on a fault and on every form left to the markup reader.
class TEBillOnePassReader {
 public:
  TEBillOnePassReader(TEBillXMLDocument& Doc, const uint8_t* Text, size_t Length)
      : D(Doc), p(Text), e(Text + Length) {}

  bool Run() {
    FOpen.reserve(64);
    FPending.reserve(256);
    // Before the root: blanks, comments and instructions.
    for (;;) {
      while (p < e && IsByteSpace(*p)) ++p;
      if (p >= e || *p != '<' || p + 1 >= e) return false;
      if (p[1] == '?') {
        if (!Instruction(true)) return false;
      } else if (p[1] == '!') {
        if (!At("<!--") || !Comment(nullptr)) return false;
      } else if (IsASCIINameStart(p[1])) {
        break;
      } else {
        return false;
      }
    }
    bool closed = false;
    D.FRoot = StartTag(nullptr, closed);
    if (!D.FRoot) return false;
    while (!FOpen.empty()) {
      if (p >= e) return false;
      if (*p != '<') {
        if (!Text()) return false;
        continue;
      }
      if (p + 1 >= e) return false;
      const uint8_t c1 = p[1];
      if (c1 == '/') {
        if (!EndTag()) return false;
      } else if (c1 == '!') {
        TFrame& f = FOpen.back();
        if (At("<!--")) {
          TEBillXMLNode* n = D.NewNode(enComment);
          n->NodeName = u"#comment";
          if (!Comment(&n->Value)) return false;
          Add(f, n);
        } else if (At("<![CDATA[")) {
          const uint8_t* body = p + 9;
          const uint8_t* end = FindText(body, e, "]]>");
          if (end >= e) return false;
          TEBillXMLNode* n = D.NewNode(enText);
          n->NodeName = u"#text";
          AppendUTF8(n->Value, body, end);
          p = end + 3;
          Add(f, n);
        } else {
          return false;
        }
      } else if (c1 == '?') {
        if (!Instruction(false)) return false;
        // An instruction is a child of the markup tree that the copy leaves out.
        FOpen.back().HasChildren = true;
      } else if (IsASCIINameStart(c1)) {
        if (!StartTag(&FOpen.back(), closed)) return false;
      } else {
        return false;
      }
    }
    // After the root: blanks, comments and instructions, and nothing else.
    for (;;) {
      while (p < e && IsByteSpace(*p)) ++p;
      if (p >= e) return true;
      if (At("<!--")) {
        const uint8_t* end = FindText(p + 4, e, "-->");
        if (end >= e) return false;
        p = end + 3;
      } else if (At("<?")) {
        const uint8_t* end = FindText(p + 2, e, "?>");
        if (end >= e) return false;
        p = end + 2;
      } else {
        return false;
      }
    }
  }

 private:
  struct TScope {
    const TEBillXMLNode* Element;
    const TScope* Outer;
  };
  // An open element: its node, where its children start in FPending, its name as written, the
  // leading text the markup tree keeps as the element's own content (its first text when nothing
  // came before it, and every blank text), whether the markup tree gave it a child yet, and its
  // own xml:space="preserve".
  struct TFrame {
    TEBillXMLNode* Node;
    size_t FirstChild;
    const uint8_t* Name;
    size_t NameLength;
    const TScope* Scope;
    String Content;
    bool HasChildren = false;
    bool Preserve = false;
  };
  // A tag's name as written, with its local name and its namespace URI as last looked up with the
  // scope it was looked up in. A document uses a few hundred names; the slots are many enough
  // that two rarely meet in one.
  struct TNameSlot {
    const uint8_t* Raw = nullptr;
    size_t Length = 0;
    StringView Local;
    const TScope* Scope = nullptr;
    StringView URI;
  };
  static constexpr size_t kNameSlots = 512;

  TEBillXMLDocument& D;
  const uint8_t* p;
  const uint8_t* const e;
  std::vector<TFrame> FOpen;
  std::vector<TEBillXMLNode*> FPending;
  std::deque<TScope> FScopes;
  std::vector<TNameSlot> FNames = std::vector<TNameSlot>(kNameSlots);
  // The attribute names of the tag being read; past kAttributeListLimit in a set as well.
  std::vector<std::string_view> FAttrNames;
  std::unordered_set<std::string_view> FManyNames;

  bool At(std::string_view S) const {
    return size_t(e - p) >= S.size() && std::memcmp(p, S.data(), S.size()) == 0;
  }

  void Add(TFrame& F, TEBillXMLNode* N) {
    FPending.push_back(N);
    F.HasChildren = true;
  }

  // At "<!--": the comment runs to the first "-->" after it. (The markup reader takes the first
  // "-->" after "<!", so that a comment beginning with ">" or "->" would end at once and leave its
  // text, or markup, that is none.)
  bool Comment(String* Value) {
    const uint8_t* body = p + 4;
    const uint8_t* end = FindText(body, e, "-->");
    if (end >= e) return false;
    if (Value) AppendUTF8(*Value, body, end);
    p = end + 3;
    return true;
  }

  // At "<?": the instruction runs to its "?>". (The markup reader would end it at the first '>',
  // reading the rest as text, or markup, that is none: an instruction such as <?x a="1>2"?> would
  // leave "2"?>" in the element's text, or a tag found in it would become an element, and an end
  // tag after it the wrong one.) It ends one at a zero byte too, and may change how the rest of
  // the text decodes after an "xml " one: those are left to it.
  bool Instruction(bool BeforeRoot) {
    const uint8_t* body = p + 2;
    const uint8_t* end = FindText(body, e, "?>");
    if (end >= e) return false;
    if (FindByte(body, end, 0) < end) return false;
    if (!BeforeRoot && end - body >= 4 && std::memcmp(body, "xml ", 4) == 0) return false;
    p = end + 2;
    return true;
  }

  // A name of ASCII name characters at p (names beyond ASCII are left to the markup reader).
  bool Name(const uint8_t*& Start, size_t& Length) {
    if (p >= e || !IsASCIINameStart(*p)) return false;
    Start = p;
    while (p < e && IsASCIINameChar(*p)) ++p;
    if (p < e && *p >= 0x80) return false;
    Length = size_t(p - Start);
    return true;
  }

  // At '&': a predefined entity or a numeric reference of at most eight digits.
  bool Reference(String& Out) {
    const uint8_t* semi = FindByte(p, e - p > 13 ? p + 13 : e, ';');
    if (semi >= e || *semi != ';') return false;
    const std::string_view ref(reinterpret_cast<const char*>(p + 1), size_t(semi - p - 1));
    p = semi + 1;
    if (ref == "amp") Out += u'&';
    else if (ref == "lt") Out += u'<';
    else if (ref == "gt") Out += u'>';
    else if (ref == "quot") Out += u'"';
    else if (ref == "apos") Out += u'\'';
    else if (ref.size() >= 2 && ref[0] == '#') {
      const bool hex = ref[1] == 'x';
      size_t i = hex ? 2 : 1;
      if (i >= ref.size() || ref.size() - i > 8) return false;
      uint32_t v = 0;
      for (; i < ref.size(); ++i) {
        const char c = ref[i];
        uint32_t d;
        if (c >= '0' && c <= '9') d = uint32_t(c - '0');
        else if (hex && c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
        else return false;
        v = v * (hex ? 16 : 10) + d;
        if (v > 0x10FFFF) return false;
      }
      const bool ok = v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) || (v >= 0xE000 && v <= 0xFFFD) ||
                      v >= 0x10000;
      if (!ok) return false;
      if (v < 0x10000) {
        Out += Char(v);
      } else {
        v -= 0x10000;
        Out += Char(0xD800 + (v >> 10));
        Out += Char(0xDC00 + (v & 0x3FF));
      }
    } else {
      return false;
    }
    return true;
  }

  // Characters up to Stop ('<' in text, the quote in a value) with their references decoded;
  // p ends at Stop.
  bool Characters(uint8_t Stop, String& Out) {
    for (;;) {
      const uint8_t* end = FindByte(p, e, Stop);
      if (end >= e) return false;
      for (;;) {
        const uint8_t* amp = FindByte(p, end, '&');
        if (Stop == '<') {
          // "]]>" may not stand in text.
          for (const uint8_t* b = FindByte(p, amp, ']'); b < amp; b = FindByte(b + 1, amp, ']'))
            if (e - b >= 3 && b[1] == ']' && b[2] == '>') return false;
        } else if (FindByte(p, amp, '<') < amp) {
          return false;
        }
        AppendUTF8(Out, p, amp);
        p = amp;
        if (amp >= end) return true;
        if (!Reference(Out)) return false;
        // A reference may end past the stop found before it (its ';' lies behind it): look again.
        if (p > end) break;
      }
    }
  }

  bool Text() {
    String text;
    if (!Characters('<', text)) return false;
    TFrame& f = FOpen.back();
    if (!f.Preserve && IsBlank(text)) {
      f.Content += text;
      return true;
    }
    if (!f.HasChildren && f.Content.empty()) {
      f.Content = std::move(text);
      return true;
    }
    TEBillXMLNode* n = D.NewNode(enText);
    n->NodeName = u"#text";
    n->Value = std::move(text);
    Add(f, n);
    return true;
  }

  TNameSlot& Slot(const uint8_t* Raw, size_t Length) {
    const size_t h = (Length * 37 + Raw[0] * 7 + Raw[Length / 2] * 3 + Raw[Length - 1] * 11) & (kNameSlots - 1);
    TNameSlot& s = FNames[h];
    if (s.Raw && s.Length == Length && std::memcmp(s.Raw, Raw, Length) == 0) return s;
    s.Raw = Raw;
    s.Length = Length;
    s.Scope = nullptr;
    s.URI = StringView();
    const uint8_t* colon = static_cast<const uint8_t*>(std::memchr(Raw, ':', Length));
    const uint8_t* local = colon ? colon + 1 : Raw;
    String name;
    AppendUTF8(name, local, Raw + Length);
    s.Local = *D.FNames.insert(std::move(name)).first;
    return s;
  }

  // The URI the innermost declaration in scope gives the prefix (empty: none).
  StringView LookUp(const TScope* Scope, StringView Prefix) {
    String attr = Prefix.empty() ? String(u"xmlns") : u"xmlns:" + String(Prefix);
    for (; Scope; Scope = Scope->Outer)
      for (const auto& [name, value] : Scope->Element->Attributes)
        if (name == attr) return *D.FNamespaces.insert(value).first;
    return *D.FNamespaces.insert(String()).first;
  }

  // At '<' of a start tag: the element made, added to Parent (null for the root) and opened
  // unless it ends with "/>". Null on a fault.
  TEBillXMLNode* StartTag(TFrame* Parent, bool& Closed) {
    ++p;
    const uint8_t* ns;
    size_t nl;
    if (!Name(ns, nl)) return nullptr;
    if (FOpen.size() + 1 > size_t(MaxXMLNestingLevel)) return nullptr;
    TEBillXMLNode* n = D.NewNode(enElement);
    FAttrNames.clear();
    if (!FManyNames.empty()) FManyNames.clear();
    for (;;) {
      const uint8_t* before = p;
      while (p < e && IsByteSpace(*p)) ++p;
      if (p >= e) return nullptr;
      if (*p == '>') {
        ++p;
        Closed = false;
        break;
      }
      if (*p == '/') {
        if (p + 1 >= e || p[1] != '>') return nullptr;
        p += 2;
        Closed = true;
        break;
      }
      if (p == before) return nullptr;
      const uint8_t* an;
      size_t al;
      if (!Name(an, al)) return nullptr;
      const std::string_view aname(reinterpret_cast<const char*>(an), al);
      if (FAttrNames.size() < kAttributeListLimit) {
        for (std::string_view a : FAttrNames)
          if (a == aname) return nullptr;
        FAttrNames.push_back(aname);
        if (FAttrNames.size() == kAttributeListLimit) FManyNames = {FAttrNames.begin(), FAttrNames.end()};
      } else if (!FManyNames.insert(aname).second) {
        return nullptr;
      }
      while (p < e && IsByteSpace(*p)) ++p;
      if (p >= e || *p != '=') return nullptr;
      ++p;
      while (p < e && IsByteSpace(*p)) ++p;
      if (p >= e || (*p != '"' && *p != '\'')) return nullptr;
      const uint8_t quote = *p++;
      String value;
      if (!Characters(quote, value)) return nullptr;
      ++p;
      String name;
      AppendUTF8(name, an, an + al);
      n->Attributes.emplace_back(std::move(name), std::move(value));
    }
    // In name order, as the markup tree keeps them.
    if (n->Attributes.size() > 1)
      std::sort(n->Attributes.begin(), n->Attributes.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
    const TScope* scope = Parent ? Parent->Scope : nullptr;
    bool preserve = false;
    bool declares = false;
    for (const auto& [name, value] : n->Attributes) {
      if (name.compare(0, 5, u"xmlns") == 0 && (name.size() == 5 || name[5] == u':')) declares = true;
      if (name == u"xml:space") preserve = value == u"preserve";
    }
    if (declares) scope = &FScopes.emplace_back(TScope{n, scope});
    TNameSlot& slot = Slot(ns, nl);
    n->NodeName = slot.Local;
    if (!slot.Raw || slot.Scope != scope || slot.URI.data() == nullptr) {
      const uint8_t* colon = static_cast<const uint8_t*>(std::memchr(ns, ':', nl));
      String prefix;
      if (colon) AppendUTF8(prefix, ns, colon);
      slot.URI = LookUp(scope, prefix);
      slot.Scope = scope;
    }
    n->NamespaceURI = slot.URI;
    if (Parent) Add(*Parent, n);
    if (!Closed) {
      FOpen.push_back(TFrame{n, FPending.size(), ns, nl, scope, String(), false, preserve});
    }
    return n;
  }

  bool EndTag() {
    TFrame& f = FOpen.back();
    const uint8_t* q = p + 2;
    if (size_t(e - q) < f.NameLength || std::memcmp(q, f.Name, f.NameLength) != 0) return false;
    q += f.NameLength;
    if (q < e && (IsASCIINameChar(*q) || *q >= 0x80)) return false;
    while (q < e && IsByteSpace(*q)) ++q;
    if (q >= e || *q != '>') return false;
    p = q + 1;
    Close();
    return true;
  }

  // The element's children as the copy of the markup tree has them: the leading text first, then
  // the children in order, a text next to a text joined to it.
  void Close() {
    TFrame& f = FOpen.back();
    const size_t n = FPending.size() - f.FirstChild;
    auto& kids = f.Node->ChildNodes;
    kids.reserve(n + (f.Content.empty() ? 0 : 1));
    if (!f.Content.empty()) {
      TEBillXMLNode* t = D.NewNode(enText);
      t->NodeName = u"#text";
      t->Value = std::move(f.Content);
      kids.push_back(t);
    }
    for (size_t i = f.FirstChild; i < FPending.size(); ++i) {
      TEBillXMLNode* c = FPending[i];
      if (c->Kind == enText && !kids.empty() && kids.back()->Kind == enText) {
        kids.back()->Value += c->Value;
        String().swap(c->Value);
        continue;
      }
      kids.push_back(c);
    }
    FPending.resize(f.FirstChild);
    FOpen.pop_back();
  }
};

String TEBillXMLDocument::TakeText(const TEBillXMLNode& Node) {
  // The nodes are this document's own.
  if (Node.Kind == enElement && Node.IsTextElement()) return std::move(const_cast<TEBillXMLNode*>(Node.ChildNodes[0])->Value);
  return Node.Text();
}

TEBillXMLNode* TEBillXMLDocument::NewNode(TEBillNodeKind Kind) {
  if (FBlocks.empty() || FBlocks.back().Used == FBlocks.back().Size) {
    const size_t n = FBlocks.empty() ? 64 : std::min<size_t>(FBlocks.back().Size * 2, 16384);
    void* at = FArena.allocate(n * sizeof(TEBillXMLNode), alignof(TEBillXMLNode));
    FBlocks.push_back({static_cast<TEBillXMLNode*>(at), 0, n});
  }
  TNodeBlock& b = FBlocks.back();
  TEBillXMLNode* node = new (b.Nodes + b.Used) TEBillXMLNode(&FArena);
  ++b.Used;
  ++FNodeCount;
  node->Kind = Kind;
  return node;
}

void TEBillXMLDocument::ClearNodes() noexcept {
  for (const TNodeBlock& b : FBlocks)
    for (size_t i = b.Used; i-- > 0;) b.Nodes[i].~TEBillXMLNode();
  FBlocks.clear();
  FNodeCount = 0;
  FRoot = nullptr;
  FArena.release();
}

TEBillXMLDocument::~TEBillXMLDocument() { ClearNodes(); }

namespace {

// The arena's blocks, from the heap; a large one is asked to be backed by huge pages before it is
// written (a document of many small elements fills megabytes of nodes, a page fault each 4 KB).
class THugePageUpstream final : public std::pmr::memory_resource {
  void* do_allocate(size_t Bytes, size_t Align) override {
    void* p = std::pmr::new_delete_resource()->allocate(Bytes, Align);
    rtl::AdviseHugePages(p, Bytes);
    return p;
  }
  void do_deallocate(void* P, size_t Bytes, size_t Align) override {
    std::pmr::new_delete_resource()->deallocate(P, Bytes, Align);
  }
  bool do_is_equal(const std::pmr::memory_resource& Other) const noexcept override { return this == &Other; }
};

std::pmr::memory_resource* HugePageUpstream() {
  static THugePageUpstream upstream;
  return &upstream;
}

// The arena's first block: about what the nodes of a text of Size bytes take when it is all small
// elements (a text that is mostly an attachment takes far less, and the rest of the block is never
// touched), within a bound; the arena grows past it as needed. From 4 MB on it is made at least
// as large as a block the heap backs with huge pages.
size_t FirstArenaBlock(size_t Size) {
  const size_t bytes = std::clamp<size_t>(Size * 8, 4096, size_t(256) << 20);
  return bytes >= (size_t(4) << 20) ? std::max(bytes, size_t(8) << 20) : bytes;
}

}  // namespace

TEBillXMLDocument::TEBillXMLDocument(const uint8_t* Data, size_t Size, TEBillXMLReading Reading)
    : FArena(FirstArenaBlock(Size), HugePageUpstream()) {
  // A constructor that raises runs no destructor: the nodes made so far are destroyed here.
  try {
    Read(Data, Size, Reading);
  } catch (...) {
    ClearNodes();
    throw;
  }
}

void TEBillXMLDocument::Read(const uint8_t* Data, size_t Size, TEBillXMLReading Reading) {
  if (Reading == erOnePass && !IsUTF16EBillText(Data, Size)) {
    const size_t start = CheckUTF8(Data, Size);
    if (TEBillOnePassReader(*this, Data + start, Size - start).Run()) {
      FOnePass = true;
      return;
    }
    // What the reader left is dropped.
    ClearNodes();
  }
  ReadThroughMarkupTree(Data, Size);
}

void TEBillXMLDocument::ReadThroughMarkupTree(const uint8_t* Data, size_t Size) {
  String text = DecodeEBillText(Data, Size);
  CheckWellFormedXML(text);
  THtXMLNode tree(std::move(text));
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

std::string EBillXMLTreeDifference(const TEBillXMLNode* A, const TEBillXMLNode* B) {
  std::vector<std::pair<const TEBillXMLNode*, const TEBillXMLNode*>> stack{{A, B}};
  while (!stack.empty()) {
    auto [a, b] = stack.back();
    stack.pop_back();
    if (!a || !b) return a == b ? std::string() : "one tree has no root";
    const std::string at = rtl::UTF16ToUTF8(String(a->NodeName));
    if (a->Kind != b->Kind || a->NodeName != b->NodeName) return "node " + at + " / " + rtl::UTF16ToUTF8(String(b->NodeName));
    if (a->NamespaceURI != b->NamespaceURI) return "namespace of " + at;
    if (a->Value != b->Value) return "text of " + at + ": " + rtl::UTF16ToUTF8(a->Value) + " / " + rtl::UTF16ToUTF8(b->Value);
    if (a->Attributes != b->Attributes) return "attributes of " + at;
    if (a->ChildNodes.size() != b->ChildNodes.size())
      return "children of " + at + ": " + std::to_string(a->ChildNodes.size()) + " / " + std::to_string(b->ChildNodes.size());
    for (size_t i = 0; i < a->ChildNodes.size(); ++i) stack.push_back({a->ChildNodes[i], b->ChildNodes[i]});
  }
  return std::string();
}

}  // namespace qv
