#include "markup/xml_tree_builder.h"

#include <array>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/parallel.h"
#include "markup/attributes.h"
#include "markup/html_entities.h"
#include "markup/html_tokenizer.h"
#include "markup/node_arena.h"
#include "markup/node_list.h"
#include "markup/text_scan.h"
#include "markup/xml_node.h"
#include "rtl/codepage.h"

namespace qv {

namespace {

// Thrown inside the builder when the text needs the pull parser; never leaves this file.
struct TNeedsParser {};

[[noreturn]] void NeedsParser() { throw TNeedsParser(); }

constexpr std::array<uint8_t, 256> kTagClass = MakeHtmlTagCharClass();

inline uint8_t TagClassOf(unsigned c) { return c > 0xFF ? 0 : kTagClass[c]; }

// What continues a name, by the tokenizer's two rules: kInTagName for the name after '<' (any
// character above '@' or a name character), kInIdent for attribute names and the names of end
// tags (anything but blanks, quotes, '<', '>', '=' and U+0000). A '/' continues either unless a
// '>' follows it; characters above U+00FF continue both.
enum : uint8_t { kInTagName = 1, kInIdent = 2 };
constexpr std::array<uint8_t, 256> MakeNameRow() {
  constexpr std::array<uint8_t, 256> classes = MakeHtmlTagCharClass();
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    uint8_t cls = classes[size_t(c)];
    if (c > 0x40 || cls == 1) t[size_t(c)] |= kInTagName;
    if (cls <= 1 && c != 0) t[size_t(c)] |= kInIdent;
  }
  return t;
}
constexpr std::array<uint8_t, 256> kNameRow = MakeNameRow();

template <uint8_t Rule, typename T>
inline bool ContinuesName(const T* q, const T* End) {
  const unsigned c = unsigned(*q);
  if (c > 0xFF) return true;
  if (kNameRow[c] & Rule) return true;
  return c == u'/' && !(q + 1 < End && unsigned(q[1]) == u'>');
}

// Whether a character may follow '<' to open a tag (as the tokenizer decides it).
inline bool CanStartTag(unsigned c) {
  return c > 0x7F || c == u'-' || c == u'.' || c == u'/' || c == u':' || c == u'_' || (c >= u'A' && c <= u'Z') ||
         (c >= u'a' && c <= u'z');
}

inline bool IsAsciiLetter(unsigned c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Room for Extra more elements before they are moved in (so that adding them cannot fail), growing
// by at least half: a reserve of the exact size on every run of nodes copies the list each time.
template <typename V>
void RoomFor(V& List, size_t Extra) {
  if (List.capacity() - List.size() < Extra) List.reserve(std::max(List.size() + Extra, List.capacity() * 3 / 2));
}

inline bool IsBlankText(StringView s) {
  for (Char c : s)
    if (c > 32) return false;
  return true;
}

// ---- The three kinds of source: how a run of the text becomes characters ----

struct TUTF16Source {
  using T = Char;
  static constexpr bool kBytes = false;
  static void Append(String& Out, const Char* A, const Char* B) { Out.append(A, size_t(B - A)); }
  static const Char* FindEither(const Char* P, const Char* End, Char A, Char B) { return FindEitherChar(P, End, A, B); }
};

// The ASCII bytes at the start of a run are widened in place; the rest of the run (from its first
// byte above 0x7F, so never inside a sequence) goes through the decoder of the whole text.
template <typename Rest>
void AppendBytes(String& Out, const uint8_t* A, const uint8_t* B, Rest&& rest) {
  const size_t n = size_t(B - A);
  if (n <= 32) {
    // Names and values are mostly short: widened on the stack, appended in one step.
    Char buf[32];
    unsigned high = 0;
    for (size_t i = 0; i < n; ++i) {
      buf[i] = Char(A[i]);
      high |= A[i];
    }
    if (high < 0x80) {
      Out.append(buf, n);
      return;
    }
  }
  const size_t old = Out.size();
  Out.resize(old + n);
  const size_t ascii = WidenAsciiPrefix(A, n, Out.data() + old);
  Out.resize(old + ascii);
  if (ascii < n) rest(Out, A + ascii, n - ascii);
}

struct TUTF8Source {
  using T = uint8_t;
  static constexpr bool kBytes = true;
  static void Append(String& Out, const uint8_t* A, const uint8_t* B) {
    AppendBytes(Out, A, B, [](String& o, const uint8_t* p, size_t n) { AppendUTF8Text(o, p, n); });
  }
  static const uint8_t* FindEither(const uint8_t* P, const uint8_t* End, uint8_t A, uint8_t B) {
    return FindEitherByte(P, End, A, B);
  }
};

struct TAnsiSource {
  using T = uint8_t;
  static constexpr bool kBytes = true;
  static void Append(String& Out, const uint8_t* A, const uint8_t* B) {
    AppendBytes(Out, A, B, [](String& o, const uint8_t* p, size_t n) { o += rtl::DecodeCodePage(p, n, rtl::CP_ACP); });
  }
  static const uint8_t* FindEither(const uint8_t* P, const uint8_t* End, uint8_t A, uint8_t B) {
    return FindEitherByte(P, End, A, B);
  }
};

}  // namespace

template <typename TSource>
class TXMLTreeBuilder {
  using T = typename TSource::T;

 public:
  TXMLTreeBuilder(THtXMLNode& ARoot, const T* AText, size_t ALength)
      : FRoot(ARoot), FBegin(AText), FEnd(AText + ALength), FStop(FEnd), p(AText) {}

  bool Run();
  // The text read in pieces on several threads at once (see RunInPieces below the class); false,
  // with the root as it was, when the pieces do not join up or one needs the pull parser.
  static bool RunInPieces(THtXMLNode& Root, const T* Text, size_t Length, size_t Pieces);

 private:
  // An open element: its node, where its children start in FPending, and its name as written.
  struct TFrame {
    THtXMLNode* Node;
    size_t FirstChild;
    const T* Name;
    size_t NameLength;
  };
  // A name read before, with what it gives: the tag (or attribute name) and the tag's hash. A part
  // uses a few dozen names of each kind; the slots are many enough that two rarely meet in one.
  static constexpr size_t kNameSlots = 128;
  struct TNameSlot {
    const T* Raw = nullptr;
    size_t Length = 0;
    String Name;
    uint32_t Hash = 0;
    // For an attribute name: its copy in the arena, which the tree's lists share (made when the
    // name is first used). For a tag: the process's copy of the name, null when it keeps none.
    const String* Kept = nullptr;
  };

  THtXMLNode& FRoot;
  const T* const FBegin;
  const T* const FEnd;
  // Where this builder stops: the end of the text, or of its piece when the text is read in
  // pieces (everything up to the end of the text stays readable, so each item is read exactly as
  // it would be in one pass).
  const T* FStop;
  const T* p;

  // ---- A piece after the first (FInPiece): what lies outside the elements it opens ----
  // Text, a finished node, or the end tag of an element opened before the piece began.
  // Kept small, as a piece of a large part has many: a text is an index into FTexts, a node its
  // address, an end tag its name in the text and the name's length.
  enum TPieceItemKind : uint8_t { pkText, pkNode, pkEnd };
  struct TPieceItem {
    const void* Ptr;
    uint32_t Value;
    TPieceItemKind Kind;
    THtNode* Node() const { return static_cast<THtNode*>(const_cast<void*>(Ptr)); }
  };
  bool FInPiece = false;
  // Where the arenas of the pieces take their blocks.
  THtNodeArena::TBlockShare* FShare = nullptr;
  std::vector<TPieceItem> FItems;
  std::vector<String> FTexts;
  // The items that Join has taken; the rest are still the piece's.
  size_t FJoined = 0;
  // End tags of earlier elements met so far, and the most elements open (counting those) at any
  // start tag, against the nesting bound once the depth where the piece begins is known.
  size_t FEnded = 0;
  int64_t FDeepest = INT64_MIN;
  // The piece stopped early: it needs the pull parser, or its last item ran into the next piece.
  bool FBroken = false;
  THtNodeArena* FArena = nullptr;
  std::vector<TFrame> FOpen;
  // The children of the open elements, in order, not yet in child lists: an element's list is
  // made once, with its exact size, when the element ends.
  std::vector<THtNode*> FPending;
  // The attributes of the tag being read (the first FAttrCount in use) and their name order.
  std::vector<THtPackedAttribute> FAttrs;
  size_t FAttrCount = 0;
  std::vector<uint32_t> FOrder;
  // Past kOrderedInsertLimit attributes the indexes are appended as they come and put in name
  // order once, at the end of the tag (each insertion in order would move those behind it).
  static constexpr size_t kOrderedInsertLimit = 64;
  bool FOrderAppended = false;
  void SortAppendedAttributes();
  String FText;
  std::array<TNameSlot, kNameSlots> FTags;
  std::array<TNameSlot, kNameSlots> FAttrNames;
  // The pull parser has switched the rest of the text to UTF-8 (an instruction declared it).
  bool FSwitchedToUTF8 = false;

  // The state of the root before building, restored when the pull parser has to build instead.
  THtNodeTag FOldTag;
  THtNodeText FOldContent;
  uint32_t FOldTagHash = 0;
  THTMLTokenType FOldTagType = htUnknown;
  bool FOldPreserveSpace = false;
  int32_t FOldInstructions = -1;

  unsigned At(const T* q) const { return q < FEnd ? unsigned(*q) : 0u; }

  void Build();
  // The items from p to FStop (or until the root element ends).
  void ReadItems();
  void Undo() noexcept;
  // The save of the root's state that Undo restores.
  void SaveRoot();
  // A piece after the first: its items into FItems and its open elements.
  void ReadPiece() noexcept;
  // Frees what a piece made and has not handed to the first builder.
  void DiscardPiece() noexcept;
  // Adds the items and open elements of a later piece to this (the first) builder's tree; false
  // when they do not fit (an end tag of another name, nesting beyond the bound, a broken piece).
  bool Join(TXMLTreeBuilder& Piece);

  TNameSlot& Name(std::array<TNameSlot, kNameSlots>& Cache, const T* A, const T* B, bool WithHash);
  const T* ReadRun(const T* q, T Stop, String& Out);
  const T* ReadReference(const T* r, String& Out);
  // The constructs that begin with "<!" or "<?"; false for "<!>", which makes no item.
  bool ReadDeclaration(THTMLTokenType& Type);
  void ReadInstruction();
  // A start tag at p (p[1] is a name character): its name, attributes and whether it ends with "/>".
  bool ReadStartTag(const T*& NameStart, const T*& NameEnd);
  void AddAttribute(const T* NameStart, const T* NameEnd);
  void ApplyStartTag(THtXMLNode* Node, const T* NameStart, const T* NameEnd);
  THtXMLNode* NewChild(THtXMLNode* Parent, THTMLTokenType Type);
  // Reading in one pass (no pieces at all): children get their sibling links as they are made.
  bool LinksAsItGoes() const { return !FShare && !FInPiece; }
  void OnText(const TFrame& Frame);
  void CloseElement();
  bool RestIsAscii() const;
  // p + N, or the end when fewer are left (the tokenizer's Skip); the skipped part must be
  // characters one byte each.
  const T* SkipFrom(size_t N) const;
};

template <typename TSource>
bool TXMLTreeBuilder<TSource>::Run() {
  if (FRoot.FNodes || FRoot.FAttributes) return false;
  SaveRoot();
  FArena = THtNodeArena::Create(size_t(FEnd - FBegin) * sizeof(T));
  try {
    Build();
  } catch (const TNeedsParser&) {
    Undo();
    FArena->Finish();
    return false;
  } catch (...) {
    Undo();
    FArena->Finish();
    throw;
  }
  FArena->Finish();
  return true;
}

template <typename TSource>
void TXMLTreeBuilder<TSource>::SaveRoot() {
  FOldTag = FRoot.FTag;
  FOldContent = FRoot.FContent;
  FOldTagHash = FRoot.FTagHash;
  FOldTagType = FRoot.TagType;
  FOldPreserveSpace = FRoot.FPreserveSpace;
  const TStringList* instructions = FRoot.ProcessingInstructins();
  FOldInstructions = instructions ? instructions->Count() : -1;
}

template <typename TSource>
void TXMLTreeBuilder<TSource>::Undo() noexcept {
  // Every node made so far is pending or in the child list of an element that has ended; the
  // lists of open elements are still empty.
  for (THtNode* n : FPending) delete n;
  FPending.clear();
  if (THtNodeList* list = FRoot.FNodes) {
    FRoot.FNodes = nullptr;
    delete list;
  }
  delete FRoot.FAttributes;
  FRoot.FAttributes = nullptr;
  FRoot.FTag.swap(FOldTag);
  FRoot.FContent.swap(FOldContent);
  FRoot.FTagHash = FOldTagHash;
  FRoot.TagType = FOldTagType;
  FRoot.FPreserveSpace = FOldPreserveSpace;
  if (FOldInstructions < 0) {
    FRoot.FInstructions.Drop();
  } else if (TStringList* instructions = FRoot.ProcessingInstructins()) {
    while (instructions->Count() > FOldInstructions) instructions->Delete(instructions->Count() - 1);
  }
}

template <typename TSource>
void TXMLTreeBuilder<TSource>::Build() {
  const size_t length = size_t(FEnd - FBegin);
  if constexpr (TSource::kBytes) {
    // The decoded text's first characters decide the two byte-order-mark cases of the parser;
    // bytes that could give them are left to it.
    if (length > 0 && FBegin[0] >= 0x80) NeedsParser();
  } else {
    if (length >= 4 && FBegin[0] == 0xEF && FBegin[1] == 0xBB && FBegin[2] == 0xBF) NeedsParser();
  }
  // The tokenizer passes over leading blanks; the parser then over a leading U+FEFF.
  while (p < FEnd && unsigned(*p) <= 32) ++p;
  if constexpr (!TSource::kBytes)
    if (length >= 2 && FBegin[0] == 0xFEFF) ++p;

  // Before the root element: instructions are kept, everything else is passed over.
  for (;;) {
    if (p >= FEnd) return;
    if (unsigned(*p) != u'<') {
      p = ReadRun(p, T(u'<'), FText);
      continue;
    }
    unsigned c1 = At(p + 1);
    if (c1 == u'!') {
      THTMLTokenType type;
      ReadDeclaration(type);
      continue;
    }
    if (c1 == u'?') {
      ReadInstruction();
      FRoot.AddProcessingInstruction(FText);
      continue;
    }
    if (c1 == u'/' || !(p + 1 < FEnd && CanStartTag(c1) && c1 < 0x80)) NeedsParser();
    break;
  }
  const T *ns, *ne;
  bool closed = ReadStartTag(ns, ne);
  ApplyStartTag(&FRoot, ns, ne);
  if (closed) return;
  FOpen.reserve(64);
  FPending.reserve(256);
  FOrder.reserve(32);
  FOpen.push_back({&FRoot, 0, ns, size_t(ne - ns)});

  ReadItems();
  // The end of the input closes every open element (a first piece leaves them to the others).
  if (FStop == FEnd)
    while (!FOpen.empty()) CloseElement();
}

template <typename TSource>
void TXMLTreeBuilder<TSource>::ReadItems() {
  const T *ns, *ne;
  // In a piece, outside the elements it opened, the element around an item is not known yet: the
  // item is kept in FItems for Join.
  auto outside = [this] { return FOpen.empty(); };
  while ((FInPiece || !FOpen.empty()) && p < FStop) {
    if (unsigned(*p) != u'<') {
      p = ReadRun(p, T(u'<'), FText);
      if (outside()) {
        FTexts.push_back(FText);
        FItems.push_back({nullptr, uint32_t(FTexts.size() - 1), pkText});
      } else {
        OnText(FOpen.back());
      }
      continue;
    }
    const unsigned c1 = At(p + 1);
    if (c1 == u'/') {
      // An end tag: "</", the name, blanks, '>'. It must close the innermost element.
      const T* q = p + 2;
      unsigned c = At(q);
      if (q >= FEnd || !(TagClassOf(c) == 1 || c >= 0x80)) NeedsParser();
      const T* nameStart = q++;
      while (q < FEnd && ContinuesName<kInIdent>(q, FEnd)) ++q;
      const size_t nameLength = size_t(q - nameStart);
      if (!outside()) {
        const TFrame& f = FOpen.back();
        if (nameLength != f.NameLength || std::memcmp(nameStart, f.Name, f.NameLength * sizeof(T)) != 0)
          NeedsParser();  // another name (or the same one written differently): the parser decides
      }
      if (q < FEnd && TagClassOf(unsigned(*q)) == 2)
        while (q < FEnd && unsigned(*q) <= 32) ++q;
      if (q >= FEnd || unsigned(*q) != u'>') NeedsParser();
      p = q + 1;
      if (outside()) {
        if (nameLength > UINT32_MAX) NeedsParser();
        FItems.push_back({nameStart, uint32_t(nameLength), pkEnd});
        ++FEnded;
      } else {
        CloseElement();
      }
      continue;
    }
    if (c1 == u'!') {
      THTMLTokenType type;
      if (ReadDeclaration(type)) {
        if (outside()) {
          // Held here until it is an item.
          std::unique_ptr<THtXMLNode> n(NewChild(nullptr, type));
          n->FContent.Set(FText, FArena);
          FItems.push_back({n.get(), 0, pkNode});
          n.release();
        } else {
          NewChild(FOpen.back().Node, type)->FContent.Set(FText, FArena);
        }
      }
      continue;
    }
    if (c1 == u'?') {
      // An instruction may switch the decoding of what follows: a piece leaves it to one pass.
      if (FInPiece) NeedsParser();
      ReadInstruction();
      NewChild(FOpen.back().Node, htDirective)->FContent.Set(FText, FArena);
      if (!FSwitchedToUTF8 && rtl::StartsStr(u"xml ", FText) &&
          rtl::LowerCase(FText).find(u"utf-8") != String::npos) {
        // The parser switches the rest of the text to UTF-8 here, which changes nothing for a
        // rest in ASCII; any other rest is left to it.
        if (!RestIsAscii()) NeedsParser();
        FSwitchedToUTF8 = true;
      }
      continue;
    }
    if (!(p + 1 < FEnd && CanStartTag(c1) && c1 < 0x80 && c1 != u'/')) NeedsParser();
    if (FInPiece) {
      // The depth is checked when the piece joins, from the depth where it begins.
      FDeepest = std::max(FDeepest, int64_t(FOpen.size()) - int64_t(FEnded));
    }
    // The parser adds the child before it checks the depth; it then reports the error.
    if (FOpen.size() >= size_t(MaxXMLNestingLevel)) NeedsParser();
    bool closedTag = ReadStartTag(ns, ne);
    const bool top = outside();
    THtXMLNode* child = NewChild(top ? nullptr : FOpen.back().Node, htIdent);
    // An element outside the piece's others is held here until FOpen or FItems has it.
    std::unique_ptr<THtXMLNode> held(top ? child : nullptr);
    ApplyStartTag(child, ns, ne);
    if (!closedTag) {
      FOpen.push_back({child, FPending.size(), ns, size_t(ne - ns)});
    } else if (top) {
      FItems.push_back({child, 0, pkNode});
    }
    held.release();
  }
}


template <typename TSource>
typename TXMLTreeBuilder<TSource>::TNameSlot& TXMLTreeBuilder<TSource>::Name(std::array<TNameSlot, kNameSlots>& Cache,
                                                                                  const T* A, const T* B,
                                                                                  bool WithHash) {
  const size_t n = size_t(B - A);
  TNameSlot& s = Cache[(n * 37 + unsigned(A[0]) * 7 + unsigned(A[n / 2]) * 3 + unsigned(B[-1])) & (kNameSlots - 1)];
  if (s.Length == n && s.Raw && std::memcmp(s.Raw, A, n * sizeof(T)) == 0) return s;
  s.Raw = A;
  s.Length = n;
  s.Kept = nullptr;
  s.Name.clear();
  TSource::Append(s.Name, A, B);
  if (WithHash) {
    s.Hash = TagHash(s.Name);
    s.Kept = InternedTagName(s.Name, s.Hash);
  }
  return s;
}

template <typename TSource>
const typename TXMLTreeBuilder<TSource>::T* TXMLTreeBuilder<TSource>::ReadRun(const T* q, T Stop, String& Out) {
  Out.clear();
  for (;;) {
    const T* r = TSource::FindEither(q, FEnd, Stop, T(u'&'));
    TSource::Append(Out, q, r);
    if (r >= FEnd || *r == Stop) return r;
    q = ReadReference(r + 1, Out);
  }
}

template <typename TSource>
const typename TXMLTreeBuilder<TSource>::T* TXMLTreeBuilder<TSource>::ReadReference(const T* r, String& Out) {
  // As the tokenizer reads references: the common five by their first letters, then a name or
  // number up to a ';' found within 25 characters (before a blank or a zero).
  const unsigned c0 = At(r), c1 = At(r + 1), c2 = At(r + 2), c3 = At(r + 3), c4 = At(r + 4);
  if (c0 == u'l' && c1 == u't' && c2 == u';') {
    Out.push_back(u'<');
    return r + 3;
  }
  if (c0 == u'g' && c1 == u't' && c2 == u';') {
    Out.push_back(u'>');
    return r + 3;
  }
  if (c0 == u'a' && c1 == u'm' && c2 == u'p' && c3 == u';') {
    Out.push_back(u'&');
    return r + 4;
  }
  if (c0 == u'q' && c1 == u'u' && c2 == u'o' && c3 == u't' && c4 == u';') {
    Out.push_back(u'"');
    return r + 5;
  }
  if (c0 == u'n' && c1 == u'b' && c2 == u's' && c3 == u'p') {
    Out.push_back(Char(0xA0));
    return r + (c4 == u';' ? 5 : 4);
  }
  const T* semi = nullptr;
  const T* limit = FEnd - r > 25 ? r + 25 : FEnd;
  for (const T* x = r; x < limit; ++x) {
    unsigned c = unsigned(*x);
    if (c == u';') {
      semi = x;
      break;
    }
    if (c == u' ' || c == 0) break;
    // The parser counts this window in characters; a byte above 0x7F may be part of one.
    if (TSource::kBytes && c >= 0x80) NeedsParser();
  }
  if (c0 == u'#') {
    // Only the plain forms "&#digits;" and "&#xhex;"; the parser's number reader takes more.
    const T* d = r + 1;
    int64_t v = 0;
    int digits = 0;
    if (At(d) == u'x') {
      ++d;
      for (;; ++d, ++digits) {
        unsigned c = At(d);
        int h = c >= u'0' && c <= u'9' ? int(c - u'0')
                : c >= u'a' && c <= u'f' ? int(c - u'a' + 10)
                : c >= u'A' && c <= u'F' ? int(c - u'A' + 10)
                                           : -1;
        if (h < 0 || digits > 8) break;
        v = v * 16 + h;
      }
    } else {
      for (;; ++d, ++digits) {
        unsigned c = At(d);
        if (c < u'0' || c > u'9' || digits > 8) break;
        v = v * 10 + int(c - u'0');
      }
    }
    if (digits == 0 || digits > 8 || d != semi) NeedsParser();
    AppendReferencedChar(Out, v);
    return semi + 1;
  }
  if (!semi) {
    Out.push_back(u'&');
    return r;
  }
  uint32_t cp;
  if constexpr (TSource::kBytes) {
    Char name[32];
    size_t n = size_t(semi - r);
    for (size_t i = 0; i < n; ++i) name[i] = Char(r[i]);
    cp = EntityDictionary().FindEntity(name, int32_t(n));
  } else {
    cp = EntityDictionary().FindEntity(r, int32_t(semi - r));
  }
  if (cp == 0) {
    Out.push_back(u'&');
    return r;
  }
  AppendReferencedChar(Out, int64_t(cp));
  return semi + 1;
}

template <typename TSource>
bool TXMLTreeBuilder<TSource>::ReadDeclaration(THTMLTokenType& Type) {
  // p is at "<!". The text of a construct cut off by the end leaves out the last two characters.
  auto tailCut = [&](const T* start) {
    if constexpr (TSource::kBytes)
      for (const T* q = FEnd - std::min<size_t>(size_t(FEnd - FBegin), 2); q < FEnd; ++q)
        if (*q >= 0x80) NeedsParser();  // two characters, not two bytes
    const T* stop = size_t(FEnd - FBegin) >= 2 ? FEnd - 2 : FBegin;
    FText.clear();
    if (stop > start) TSource::Append(FText, start, stop);
    p = FEnd;
  };
  if (At(p + 2) == u'-') {
    const T* start = SkipFrom(4);
    for (const T* q = start; q < FEnd; ++q) {
      // The two dashes may overlap the opening "<!--", so "<!-->" is an empty comment.
      if (unsigned(*q) == u'>' && q - FBegin >= 2 && unsigned(q[-1]) == u'-' && unsigned(q[-2]) == u'-') {
        FText.clear();
        if (q - 2 > start) TSource::Append(FText, start, q - 2);
        p = q + 1;
        Type = htComment;
        return true;
      }
    }
    tailCut(start);
    Type = htComment;
    return true;
  }
  if (At(p + 2) == u'[' && At(p + 3) == u'C' && At(p + 4) == u'D' && At(p + 5) == u'A') {
    const T* start = SkipFrom(9);
    for (const T* q = start; q + 2 < FEnd; ++q) {
      if (unsigned(q[0]) == u']' && unsigned(q[1]) == u']' && unsigned(q[2]) == u'>') {
        FText.clear();
        TSource::Append(FText, start, q);
        p = q + 3;
        Type = htCData;
        return true;
      }
    }
    tailCut(start);
    Type = htCData;
    return true;
  }
  if (At(p + 2) == u'>') {
    p += 3;
    return false;
  }
  const T* start = p + 2;
  const T* q = start;
  while (q < FEnd && unsigned(*q) != u'>') ++q;
  FText.clear();
  TSource::Append(FText, start, q);
  p = q < FEnd ? q + 1 : q;
  Type = htCustom;
  return true;
}

template <typename TSource>
void TXMLTreeBuilder<TSource>::ReadInstruction() {
  // p is at "<?"; the text runs to "?>", a '>' or a zero character.
  const T* start = p + 2;
  const T* q = start;
  while (q < FEnd) {
    unsigned c = unsigned(*q);
    if (c == 0 || c == u'>' || (c == u'?' && At(q + 1) == u'>')) break;
    ++q;
  }
  FText.clear();
  TSource::Append(FText, start, q);
  if (At(q) == u'?' && q < FEnd) q += 2;
  else if (At(q) == u'>' && q < FEnd) ++q;
  p = q;
}

template <typename TSource>
bool TXMLTreeBuilder<TSource>::ReadStartTag(const T*& NameStart, const T*& NameEnd) {
  const T* q = p + 1;
  NameStart = q++;
  while (q < FEnd && ContinuesName<kInTagName>(q, FEnd)) ++q;
  NameEnd = q;
  FAttrCount = 0;
  FOrder.clear();
  FOrderAppended = false;
  for (;;) {
    if (q >= FEnd) NeedsParser();  // cut off by the end: the parser delivers no such tag
    const unsigned c = unsigned(*q);
    const uint8_t cls = TagClassOf(c);
    if (cls == 2) {
      while (q < FEnd && unsigned(*q) <= 32) ++q;
      continue;
    }
    if (c == u'>') {
      p = q + 1;
      return false;
    }
    if (c == u'/') {
      if (At(q + 1) != u'>') NeedsParser();
      p = q + 2;
      return true;
    }
    if (!(cls == 1 || c >= 0x80)) NeedsParser();
    // An attribute: name, optional blanks, '=', optional blanks, a quoted value.
    const T* an = q++;
    while (q < FEnd && ContinuesName<kInIdent>(q, FEnd)) ++q;
    const T* ae = q;
    if (q < FEnd && TagClassOf(unsigned(*q)) == 2)
      while (q < FEnd && unsigned(*q) <= 32) ++q;
    if (At(q) != u'=' || q >= FEnd) NeedsParser();  // a bare attribute, or markup in the tag
    ++q;
    if (q < FEnd && TagClassOf(unsigned(*q)) == 2)
      while (q < FEnd && unsigned(*q) <= 32) ++q;
    if (q >= FEnd) NeedsParser();
    const T quote = *q;
    if (unsigned(quote) != u'"' && unsigned(quote) != u'\'') NeedsParser();
    if (FAttrCount == FAttrs.size()) FAttrs.emplace_back();
    q = ReadRun(q + 1, quote, FAttrs[FAttrCount].Value);
    if (q >= FEnd) NeedsParser();
    ++q;
    AddAttribute(an, ae);
  }
}

template <typename TSource>
void TXMLTreeBuilder<TSource>::AddAttribute(const T* NameStart, const T* NameEnd) {
  THtPackedAttribute& a = FAttrs[FAttrCount];
  TNameSlot& name = Name(FAttrNames, NameStart, NameEnd, false);
  if (!name.Kept) name.Kept = FArena->KeepString(name.Name);
  a.Name = name.Kept;
  // In name order (code units); the first of equal names counts.
  if (FOrder.size() >= kOrderedInsertLimit) {
    FOrderAppended = true;
    FOrder.push_back(uint32_t(FAttrCount));
    ++FAttrCount;
    return;
  }
  size_t at = FOrder.size();
  while (at > 0) {
    int cmp = FAttrs[FOrder[at - 1]].Name->compare(*a.Name);
    if (cmp == 0) return;
    if (cmp < 0) break;
    --at;
  }
  FOrder.push_back(uint32_t(FAttrCount));
  for (size_t k = FOrder.size() - 1; k > at; --k) FOrder[k] = FOrder[k - 1];
  FOrder[at] = uint32_t(FAttrCount);
  ++FAttrCount;
}

template <typename TSource>
void TXMLTreeBuilder<TSource>::SortAppendedAttributes() {
  FOrderAppended = false;
  // Indexes grow in the order the tag gives the attributes: among equal names the lowest is the
  // first, which counts.
  std::sort(FOrder.begin(), FOrder.end(), [&](uint32_t a, uint32_t b) {
    const int cmp = FAttrs[a].Name->compare(*FAttrs[b].Name);
    return cmp != 0 ? cmp < 0 : a < b;
  });
  FOrder.erase(std::unique(FOrder.begin(), FOrder.end(),
                           [&](uint32_t a, uint32_t b) { return *FAttrs[a].Name == *FAttrs[b].Name; }),
               FOrder.end());
}

template <typename TSource>
void TXMLTreeBuilder<TSource>::ApplyStartTag(THtXMLNode* Node, const T* NameStart, const T* NameEnd) {
  const TNameSlot& tag = Name(FTags, NameStart, NameEnd, true);
  if (tag.Kept) Node->FTag.SetKept(tag.Kept);
  else Node->FTag.SetCopy(tag.Name);
  Node->FTagHash = tag.Hash;
  Node->TagType = htIdent;
  if (FOrderAppended) SortAppendedAttributes();
  if (FOrder.empty()) return;
  const int32_t n = int32_t(FOrder.size());
  // Room for exactly these entries, in the list's own block.
  const THtPackedAttribute* sources[64];
  std::vector<const THtPackedAttribute*> many;
  const THtPackedAttribute** src = sources;
  if (n > 64) {
    many.resize(size_t(n));
    src = many.data();
  }
  bool preserve = false;
  for (int32_t i = 0; i < n; ++i) {
    const THtPackedAttribute& a = FAttrs[FOrder[size_t(i)]];
    src[i] = &a;
    if (a.Name->size() == 9 && *a.Name == u"xml:space") preserve = a.Value == u"preserve";
  }
  Node->FAttributes = THtAttributes::CreatePacked(src, n, *FArena);
  Node->FPreserveSpace = preserve;
}

template <typename TSource>
THtXMLNode* TXMLTreeBuilder<TSource>::NewChild(THtXMLNode* Parent, THTMLTokenType Type) {
  // The parent's child list is made with its first child, so that it lies next to the parent
  // in the arena (walks over the tree read node, list, first child in a row); it is filled when
  // the parent ends.
  // Without a parent (an item outside the elements of a piece) the node is the caller's.
  if (Parent && !Parent->FNodes) Parent->FNodes = new (FArena) THtNodeList(true, false);
  std::unique_ptr<THtXMLNode> n(new (FArena) THtXMLNode());
  n->TagType = Type;
  n->FParent = Parent;
  if (Parent) {
    FPending.push_back(n.get());
    // Read in one pass, a child is linked to the sibling before it as it is made, while that one
    // is most likely still in the cache, instead of in a walk over the whole child list when the
    // parent ends (which met each child of a wide list again from memory). Read in pieces, the
    // lists that pieces join are linked when they are whole.
    if (LinksAsItGoes() && FPending.size() - 1 > FOpen.back().FirstChild)
      FPending[FPending.size() - 2]->FNextSibling = n.get();
  }
  return n.release();
}

template <typename TSource>
void TXMLTreeBuilder<TSource>::OnText(const TFrame& Frame) {
  THtXMLNode* cur = Frame.Node;
  // The text of an element lies in the element's arena (read in pieces, an open element may come
  // from another piece); the root is the caller's.
  if (!cur->FPreserveSpace && IsBlankText(FText)) {
    cur->FContent.Append(FText, cur == &FRoot ? nullptr : THtNodeArena::Of(cur));
    return;
  }
  if (FPending.size() == Frame.FirstChild && cur->FContent.empty()) {
    cur->FContent.Set(FText, cur == &FRoot ? nullptr : THtNodeArena::Of(cur));
    return;
  }
  NewChild(cur, htString)->FContent.Set(FText, FArena);
}

namespace {

// Children of one element at least this many are linked on several threads.
constexpr size_t kLinkInParallel = 32768;

// Sets the parent reference and next-sibling link of N children. Read in pieces, the children of
// an element that spans pieces lie far apart in memory and have not been touched since they were
// made; many of them are linked on several threads when MayShare.
void LinkChildren(THtNode* Parent, THtNode* const* Kids, size_t N, bool MayShare) {
  const size_t threads = MayShare && N >= kLinkInParallel ? WorkThreads() : 1;
  RunOnThreads(threads, [=](size_t k) {
    for (size_t i = N * k / threads, to = N * (k + 1) / threads; i < to; ++i) {
      Kids[i]->FParent = Parent;
      Kids[i]->FNextSibling = i + 1 < N ? Kids[i + 1] : nullptr;
    }
  });
}

}  // namespace

template <typename TSource>
void TXMLTreeBuilder<TSource>::CloseElement() {
  const TFrame f = FOpen.back();
  const size_t n = FPending.size() - f.FirstChild;
  if (n > 0) {
    THtNode* const* kids = FPending.data() + f.FirstChild;
    if (!LinksAsItGoes()) LinkChildren(f.Node, kids, n, !FInPiece);
    // The items lie in the arena of the list, which lives as long as the list (when a text is
    // read in pieces, the list may come from another piece than this builder's).
    THtNodeList* list = f.Node->FNodes;
    THtNodeArena* arena = THtNodeArena::Of(list);
    if (arena) {
      void** items = static_cast<void**>(arena->TakeStorage(n * sizeof(void*)));
      list->AdoptNodes(kids, int32_t(n), items, false);
    } else {
      list->SetCapacity(int32_t(n));
      for (size_t i = 0; i < n; ++i) list->Add(kids[i]);
    }
    FPending.resize(f.FirstChild);
  }
  // The outermost element of a piece becomes an item before it leaves FOpen, which owns it till then.
  if (FInPiece && FOpen.size() == 1) FItems.push_back({f.Node, 0, pkNode});
  FOpen.pop_back();
}

// ---- Reading in pieces ----
// A large text is cut before start tags into pieces that are read at once on several threads.
// Every piece after the first begins at a '<' that is taken to open a start tag, and reads the
// items from there exactly as one pass would, with the whole rest of the text for looking ahead.
// The first piece is read as ever; the others keep what lies outside the elements they open (text,
// finished nodes, end tags of earlier elements) until the pieces are joined in order. The guess
// of a piece's beginning holds when the piece before ended exactly there, without its last item
// running over; when it does not, or an end tag names another element, or a piece meets anything
// that one pass would leave to the pull parser, all the pieces are dropped and the text is read
// in one pass, so the tree is always the one that pass builds.

template <typename TSource>
void TXMLTreeBuilder<TSource>::ReadPiece() noexcept {
  try {
    FArena = THtNodeArena::Create(size_t(FStop - p) * sizeof(T), FShare);
    FOpen.reserve(64);
    FPending.reserve(256);
    FOrder.reserve(32);
    ReadItems();
    if (p != FStop) FBroken = true;
  } catch (...) {
    FBroken = true;
  }
}

template <typename TSource>
void TXMLTreeBuilder<TSource>::DiscardPiece() noexcept {
  for (size_t i = FJoined; i < FItems.size(); ++i)
    if (FItems[i].Kind == pkNode) delete FItems[i].Node();
  FItems.clear();
  FJoined = 0;
  for (THtNode* n : FPending) delete n;
  FPending.clear();
  // The outermost open element is in no list of the piece.
  if (!FOpen.empty()) delete FOpen.front().Node;
  FOpen.clear();
}

template <typename TSource>
bool TXMLTreeBuilder<TSource>::Join(TXMLTreeBuilder& Piece) {
  if (FOpen.empty()) return true;  // the root element has ended: nothing after it is read
  if (Piece.FDeepest != INT64_MIN && int64_t(FOpen.size()) + Piece.FDeepest >= MaxXMLNestingLevel) return false;
  const std::vector<TPieceItem>& items = Piece.FItems;
  for (size_t i = 0; i < items.size();) {
    if (FOpen.empty()) return true;
    const TPieceItem& item = items[i];
    switch (item.Kind) {
      case pkText:
        FText = std::move(Piece.FTexts[item.Value]);
        OnText(FOpen.back());
        ++i;
        break;
      case pkNode: {
        // A run of nodes goes to the open element at once. Their parent reference is set with
        // the sibling links when the element ends, so that joining touches no node of a piece.
        // Room for them first: once a node is moved, the piece no longer owns it.
        THtXMLNode* parent = FOpen.back().Node;
        if (!parent->FNodes) parent->FNodes = new (FArena) THtNodeList(true, false);
        size_t j = i;
        while (j < items.size() && items[j].Kind == pkNode) ++j;
        RoomFor(FPending, j - i);
        for (; i < j; ++i) FPending.push_back(items[i].Node());
        break;
      }
      case pkEnd: {
        const TFrame& f = FOpen.back();
        if (item.Value != f.NameLength || std::memcmp(item.Ptr, f.Name, f.NameLength * sizeof(T)) != 0) return false;
        CloseElement();
        ++i;
        break;
      }
    }
    Piece.FJoined = i;
  }
  if (FOpen.empty()) return true;
  if (Piece.FBroken) return false;
  if (!Piece.FOpen.empty()) {
    // The elements still open at the piece's end continue in the next one.
    // Everything that can fail comes before the nodes change hands.
    THtXMLNode* parent = FOpen.back().Node;
    THtXMLNode* first = Piece.FOpen.front().Node;
    if (!parent->FNodes) parent->FNodes = new (FArena) THtNodeList(true, false);
    RoomFor(FPending, 1 + Piece.FPending.size());
    RoomFor(FOpen, Piece.FOpen.size());
    first->FParent = parent;
    FPending.push_back(first);
    const size_t base = FPending.size();
    FPending.insert(FPending.end(), Piece.FPending.begin(), Piece.FPending.end());
    Piece.FPending.clear();
    for (TFrame f : Piece.FOpen) {
      f.FirstChild += base;
      FOpen.push_back(f);
    }
    Piece.FOpen.clear();
  }
  return true;
}

template <typename TSource>
bool TXMLTreeBuilder<TSource>::RunInPieces(THtXMLNode& Root, const T* Text, size_t Length, size_t Pieces) {
  if (Root.FNodes || Root.FAttributes) return false;
  // Each cut lies before a '<' that precedes a letter and follows a '>' (with blanks between): a
  // start tag right after other markup, as elements follow one another in generated XML. A cut is
  // looked for within one piece's length of where it should be (a long text has none) and left
  // out when there is none.
  const T* const end = Text + Length;
  const size_t pieceLength = Length / Pieces;
  std::vector<const T*> starts{Text};
  for (size_t k = 1; k < Pieces; ++k) {
    const T* q = std::max(Text + pieceLength * k, starts.back() + 1);
    const T* const limit = std::min(end - 1, q + pieceLength);
    for (; q < limit; ++q) {
      q = TSource::FindEither(q, limit, T(u'<'), T(u'<'));
      if (q >= limit) break;
      if (!IsAsciiLetter(unsigned(q[1]))) continue;
      const T* b = q - 1;
      while (b > Text && unsigned(*b) <= 32) --b;
      if (unsigned(*b) == u'>') break;
    }
    if (q < limit) starts.push_back(q);
  }
  const size_t n = starts.size();
  if (n < 2) return false;
  // The arenas of all pieces take their blocks from one share (declared first: the arenas may
  // outlive it, never the other way round).
  THtNodeArena::TBlockShare share;
  std::vector<std::unique_ptr<TXMLTreeBuilder>> b;
  for (size_t k = 0; k < n; ++k) {
    b.push_back(std::make_unique<TXMLTreeBuilder>(Root, Text, Length));
    b[k]->FShare = &share;
    b[k]->FStop = k + 1 < n ? starts[k + 1] : end;
    if (k > 0) {
      b[k]->p = starts[k];
      b[k]->FInPiece = true;
    }
  }
  // The first piece here (it reads the root element, and the others join it), the others on
  // threads of their own.
  std::exception_ptr error;
  bool ok = true;
  TXMLTreeBuilder& first = *b[0];
  RunOnThreads(n, [&](size_t k) {
    if (k > 0) {
      b[k]->ReadPiece();
      return;
    }
    try {
      first.SaveRoot();
      first.FArena = THtNodeArena::Create(size_t(first.FStop - Text) * sizeof(T), &share);
      first.Build();
      if (!first.FOpen.empty() && first.p != first.FStop) ok = false;
    } catch (const TNeedsParser&) {
      ok = false;
    } catch (...) {
      ok = false;
      error = std::current_exception();
    }
  });
  try {
    for (size_t k = 1; ok && k < n; ++k) ok = first.Join(*b[k]);
    if (ok)
      while (!first.FOpen.empty()) first.CloseElement();
  } catch (...) {
    ok = false;
    if (!error) error = std::current_exception();
  }
  for (size_t k = 1; k < n; ++k) b[k]->DiscardPiece();
  if (!ok && first.FArena) first.Undo();
  for (auto& builder : b)
    if (builder->FArena) builder->FArena->Finish();
  if (error) std::rethrow_exception(error);
  return ok;
}

template <typename TSource>
const typename TXMLTreeBuilder<TSource>::T* TXMLTreeBuilder<TSource>::SkipFrom(size_t N) const {
  const T* q = size_t(FEnd - p) < N ? FEnd : p + N;
  if constexpr (TSource::kBytes)
    for (const T* x = p; x < q; ++x)
      if (*x >= 0x80) NeedsParser();
  return q;
}

template <typename TSource>
bool TXMLTreeBuilder<TSource>::RestIsAscii() const {
  if constexpr (TSource::kBytes) {
    return AsciiPrefixLength(p, size_t(FEnd - p)) == size_t(FEnd - p);
  } else {
    for (const T* q = p; q < FEnd; ++q)
      if (*q >= 0x80) return false;
    return true;
  }
}

namespace {

std::atomic<size_t> gPieceSize{size_t(256) << 10};

// In pieces when the text is long enough for two and work on threads is not turned off, on up to
// WorkThreads threads; else, or when the pieces do not join up, in one pass.
template <typename TSource>
bool BuildTree(THtXMLNode& Root, const typename TSource::T* Text, size_t Length) {
  const size_t pieceSize = std::max<size_t>(gPieceSize.load(std::memory_order_relaxed), 1);
  const size_t threads = WorkThreads();
  if (Length / pieceSize >= 2 && threads >= 2)
    if (TXMLTreeBuilder<TSource>::RunInPieces(Root, Text, Length, std::min(Length / pieceSize, threads))) return true;
  return TXMLTreeBuilder<TSource>(Root, Text, Length).Run();
}

}  // namespace

size_t XMLReadPieceSize() { return gPieceSize.load(std::memory_order_relaxed); }

void SetXMLReadPieceSize(size_t Size) { gPieceSize.store(Size, std::memory_order_relaxed); }

bool DirectBuildXMLTree(THtXMLNode& Root, const Char* Text, size_t Length) {
  if (!Root.IsPlain()) return false;
  return BuildTree<TUTF16Source>(Root, Text, Length);
}

bool DirectBuildXMLTree(THtXMLNode& Root, const uint8_t* Bytes, size_t Length, TXMLByteDecoding Decoding) {
  if (!Root.IsPlain()) return false;
  if (Decoding == xbUTF8) return BuildTree<TUTF8Source>(Root, Bytes, Length);
  return BuildTree<TAnsiSource>(Root, Bytes, Length);
}

}  // namespace qv
