/*
 * Builds a tree of XML nodes from text, a file or stream bytes, then edits, copies, searches and
 * tidies it. Building tries the direct reader first and, when that declines, runs the pull parser
 * through BuildWith and Parse, which keep the open elements on an explicit stack instead of
 * recursing. Text is decoded to UTF-16 by encoding hints, byte order marks and a look at the
 * bytes; plain nodes read from a file skip the whole-text decoding where they can. A node owns its
 * child list and attributes, while its parent pointer is only a reference. Instructions found
 * before the root live in one process-wide table under a mutex, not in the nodes.
 */
#include "markup/xml_node.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/string_routines.h"
#include "markup/attributes.h"
#include "markup/node_list.h"
#include "markup/text_scan.h"
#include "markup/xml_tree_builder.h"
#include "markup/xml_writer.h"
#include "rtl/codepage.h"
#include "rtl/files.h"
#include "rtl/numbers.h"

namespace qv {

QV_DEFINE_NODE_CLASS(THtXMLNode, THtNode)

namespace {

// Every unit up to 32 counts as blank, control characters included, and so does an empty text; a
// no-break space (160) does not.
bool IsBlankText(StringView s) {
  for (Char c : s)
    if (c > 32) return false;
  return true;
}

// A fresh node of NodeClass that is an XML node; a class reference of another family gives a
// plain THtXMLNode rather than a node the XML code could not handle.
THtXMLNode* NewXMLNode(THtNodeClass NodeClass) {
  // The plain class, that of nearly every node, is made without the virtual constructor.
  if (!NodeClass || NodeClass == &THtXMLNode::ClassRef) return new THtXMLNode();
  THtNode* n = NodeClass->Create();
  if (auto* x = dynamic_cast<THtXMLNode*>(n)) return x;
  delete n;
  return new THtXMLNode();
}

// Bytes in the default 8-bit code page (an 8-bit code page: every byte is one character, so a
// run of bytes decodes the same alone): the ASCII runs that make up most of a document are
// widened sixteen bytes at a time, the rest goes through the code page.
String DecodeAnsiText(const uint8_t* data, size_t len) {
  String out;
  out.reserve(len);
  // The advice goes between reserve and resize: the buffer already has its address, but resize has
  // not yet written to its pages.
  AdviseHugePages(out.data(), len * sizeof(Char));
  out.resize(len);
  size_t i = 0;
  while (i < len) {
    // For the bytes 61 62 E9 63 the first pass widens two, decodes the one byte at index 2 and
    // sets i to 3; the second pass widens the last byte and ends the loop.
    i += WidenAsciiPrefix(data + i, len - i, out.data() + i);
    if (i >= len) break;
    size_t j = i;
    while (j < len && data[j] >= 0x80) ++j;
    String part = rtl::DecodeCodePage(data + i, j - i, rtl::CP_ACP);
    // The pieces are placed by byte index, which holds only while one byte gives one unit. When a
    // code page joins bytes, say two into one character, the pieces are dropped and the whole
    // buffer is decoded in one call.
    if (part.size() != j - i) return rtl::DecodeCodePage(data, len, rtl::CP_ACP);
    std::copy(part.begin(), part.end(), out.begin() + std::ptrdiff_t(i));
    i = j;
  }
  return out;
}

String DecodeUTF16(const uint8_t* data, size_t len, bool bigEndian) {
  // An odd last byte is dropped: five bytes give two units.
  String s(len / 2, Char(0));
  for (size_t i = 0; i < s.size(); ++i) {
    uint8_t a = data[2 * i], b = data[2 * i + 1];
    // The bytes 41 00 give 0x0041 in little-endian order and 0x4100 in big-endian order.
    s[i] = bigEndian ? Char((a << 8) | b) : Char((b << 8) | a);
  }
  return s;
}

}  // namespace

THtXMLNode::THtXMLNode() = default;

THtXMLNode::THtXMLNode(const String& XML) { CreateFromXML(XML); }

// Within the constructor CreateFromXML is this class's own, which is BuildFromText.
THtXMLNode::THtXMLNode(String&& XML) { BuildFromText(std::move(XML)); }

THtXMLNode::THtXMLNode(const String& AName, const String& AValue, THtXMLNode* AParent) {
  SetTag(AName);
  FContent = AValue;
  FParent = AParent;
}

THtXMLNode::~THtXMLNode() = default;

// ---- Factories ----

std::unique_ptr<THtXMLNode> THtXMLNode::CreateWithTag(const String& XML, void* ATagObject, THtNodeClass NodeClass) {
  std::unique_ptr<THtXMLNode> n(NewXMLNode(NodeClass));
  n->TagObject = ATagObject;
  // The call is virtual and made on a finished object, so a derived class's own CreateFromXML and
  // GetElementClass take part, which they could not do from within the base constructor.
  n->CreateFromXML(XML);
  return n;
}

std::unique_ptr<THtXMLNode> THtXMLNode::CreateFromName(const String& AName, const String& AValue,
                                                       THtXMLNode* AParent) {
  return std::make_unique<THtXMLNode>(AName, AValue, AParent);
}

std::unique_ptr<THtXMLNode> THtXMLNode::CreateFromFile(const String& FileName, THtmlEncoding Encoding,
                                                       THtNodeClass NodeClass) {
  // The XML branch of CreateFromStream, so that reading files does not depend on the JSON unit.
  const TBytes bytes = rtl::ReadAllBytes(FileName);
  const size_t size = bytes.size();
  const uint8_t* data = bytes.data();
  if (size < 3) throw EHtXML(SXMLEmptyStream);  // before any node is made, as StreamtoText
  std::unique_ptr<THtXMLNode> n(NewXMLNode(NodeClass));
  // Only plain nodes may be filled from the bytes. A derived node gets the decoded text through
  // the virtual CreateFromXML, so that its overrides run.
  if (n->IsPlain()) n->BuildFromBytes(data, size, Encoding);
  else n->CreateFromXML(DecodeStreamBytes(data, size, Encoding));
  return n;
}

const uint8_t* THtXMLNode::StreamBytes(TStream& AStream, TBytes& Holder, size_t& Size) {
  // Streams over memory are read in place; others are read to their end first.
  int64_t pos = AStream.Position(), size = AStream.Size();
  const uint8_t* memory = nullptr;
  if (auto* ps = dynamic_cast<TPointerStream*>(&AStream)) memory = ps->Memory();
  else if (auto* ms = dynamic_cast<TMemoryStream*>(&AStream)) memory = ms->Memory();
  if (memory && pos >= 0 && pos <= size) {
    // Moving to the end leaves the stream as consumed as ReadRemaining would, so callers see the
    // same state on both paths.
    AStream.Seek(0, rtl::soEnd);
    Size = size_t(size - pos);
    return memory + pos;
  }
  Holder = AStream.ReadRemaining();
  Size = Holder.size();
  // The result points into Holder here and into the stream's own memory above, so the caller must
  // keep both alive while it uses the bytes.
  return Holder.data();
}

String THtXMLNode::StreamtoText(TStream& AStream, THtmlEncoding AEncoding) {
  TBytes b;
  size_t n = 0;
  const uint8_t* d = StreamBytes(AStream, b, n);
  return DecodeStreamBytes(d, n, AEncoding);
}

String THtXMLNode::DecodeStreamBytes(const uint8_t* d, size_t n, THtmlEncoding AEncoding) {
  if (n < 3) throw EHtXML(SXMLEmptyStream);
  bool utf8Mark = d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF;
  // The UTF-8 mark is tested before everything else and wins even over heUTF16; heUTF8 in turn
  // wins over the UTF-16 marks below.
  if (AEncoding == heUTF8 || utf8Mark) return utf8Mark ? DecodeUTF8Text(d + 3, n - 3) : DecodeUTF8Text(d, n);
  if (d[0] == 0xFF && d[1] == 0xFE) return DecodeUTF16(d + 2, n - 2, false);
  if (d[0] == 0xFE && d[1] == 0xFF) return DecodeUTF16(d + 2, n - 2, true);
  if (AEncoding == heUTF16) return DecodeUTF16(d, n, false);
  if (d[0] != 0) {
    // The length is capped as in BuildFromBytes, where IsUTF8Buffer takes a 32-bit length, so both
    // paths judge by the same limit while all n bytes are still handed over for decoding.
    int32_t len = n > size_t(INT32_MAX) ? INT32_MAX : int32_t(n);
    // IsUTF8Buffer's judgement, made while decoding: whole documents pass here.
    String text;
    if (DecodeUTF8TextIfUTF8(d, n, size_t(len), text)) return text;
    return DecodeAnsiText(d, n);
  }
  return DecodeUTF16(d, n, false);
}

// The tests here must choose the same encoding as DecodeStreamBytes, or the same bytes would give
// different trees depending on the path taken.
void THtXMLNode::BuildFromBytes(const uint8_t* d, size_t n, THtmlEncoding AEncoding) {
  // Text in UTF-8 or the 8-bit code page is read straight from the bytes, each name, value and
  // text decoded once where it is stored; the whole text is decoded for the parser only when
  // the direct reader leaves it the text (and for UTF-16).
  if (n >= 3 && d[0] != 0 && !(d[0] == 0xFF && d[1] == 0xFE) && !(d[0] == 0xFE && d[1] == 0xFF)) {
    bool utf8Mark = d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF;
    if (AEncoding == heUTF8 || utf8Mark) {
      size_t skip = utf8Mark ? 3 : 0;
      // When this returns false the parser starts again from the first character on this same
      // node, so the direct reader must not leave half a tree behind.
      if (DirectBuildXMLTree(*this, d + skip, n - skip, xbUTF8)) return;
      BuildWithParser(DecodeUTF8Text(d + skip, n - skip));
      return;
    }
    if (AEncoding != heUTF16) {
      int32_t len = n > size_t(INT32_MAX) ? INT32_MAX : int32_t(n);
      bool utf8 = THtmlParser::IsUTF8Buffer(d, len);
      if (DirectBuildXMLTree(*this, d, n, utf8 ? xbUTF8 : xbAnsi)) return;
      BuildWithParser(utf8 ? DecodeUTF8Text(d, n) : DecodeAnsiText(d, n));
      return;
    }
  }
  // What is left comes here: fewer than three bytes, which raises, a first byte of 0, a UTF-16
  // mark, or heUTF16 without a UTF-8 mark. Bytes FF FE under heUTF8 also arrive here and are still
  // decoded as UTF-8.
  BuildFromText(DecodeStreamBytes(d, n, AEncoding));
}

// ---- Virtual operations ----

THtNodeClass THtXMLNode::GetElementClass(const String&, THtNode*) { return &ClassRef; }

void THtXMLNode::CreateAttributes() {
  // An existing list is thrown away with its attributes; callers that want to keep the list test
  // FAttributes first, as Assign does.
  delete FAttributes;
  FAttributes = new THtAttributes(true);
}

void THtXMLNode::StartElement(THtmlParser& Parser) {
  SetTag(Parser.Tag);
  TagType = Parser.TagType;
  // An item without attributes leaves FAttributes and FPreserveSpace as they were.
  if (Parser.Attributes && Parser.Attributes->Count > 0) {
    delete FAttributes;
    // The list passes from the parser to this node, which frees it from now on; nothing is copied.
    FAttributes = Parser.TakeAttributes();
    int32_t i;
    FPreserveSpace = FAttributes->Find(u"xml:space", i) && FAttributes->GetValue(i) == u"preserve";
  }
}

void THtXMLNode::Parse(THtmlParser& Parser) {
  StartElement(Parser);
  // A self-closed element has no end tag, so no further item may be consumed: the next one belongs
  // to whoever called.
  if (Parser.TagClosed) return;
  // The open elements, innermost last; this node is the outermost.
  std::vector<THtXMLNode*> open;
  open.push_back(this);
  while (!open.empty() && Parser.NextItem()) {
    THtXMLNode* cur = open.back();
    if (Parser.TagType == htIdent && Parser.IsCloseTag) {
      // The names are compared exactly, case included, and an end tag may close only the innermost
      // open element: <a><b></a> raises because b is expected.
      if (Parser.Tag != cur->FTag)
        throw EHtXML(rtl::Format(SXMLTagOrder, {PrintableForMessage(cur->FTag), PrintableForMessage(Parser.Tag), int64_t(Parser.StartPos)}));
      open.pop_back();
      continue;
    }
    bool isText = Parser.Tag.empty() &&
                  (Parser.TagType == htIdent || Parser.TagType == htSpace || Parser.TagType == htString);
    if (isText) {
      if (Parser.TagType == htSpace || IsBlankText(Parser.Value)) {
        // Blank text is added to the element's content even after children, so it makes no nodes:
        // <a>, LF, <b/>, LF, </a> leaves a with one child and the content LF LF.
        if (!cur->FPreserveSpace) {
          cur->FContent += Parser.Value;
          continue;
        }
      }
      // Text becomes the element's own content only while there is neither a child nor any
      // content; later text becomes a text child, which keeps its place among the siblings. Blank
      // text under xml:space="preserve" follows the same rule.
      if (!cur->FNodes && cur->FContent.empty()) {
        cur->FContent = std::move(Parser.Value);  // the item's text is not read again
        continue;
      }
    }
    // The parent, not the parser, decides the class of the child, so a derived node can shape its
    // own subtree.
    THtXMLNode* child = NewXMLNode(cur->GetElementClass(Parser.Tag, nullptr));
    child->TagType = Parser.TagType;
    child->FParent = cur;
    // The child joins the list before its attributes are read and before the depth is checked, so
    // an exception further down leaves it owned by the tree and not leaked.
    cur->GetNodes()->Add(child);
    if (Parser.TagType == htDirective && rtl::StartsStr(u"xml ", Parser.Value) &&
        rtl::LowerCase(Parser.Value).find(u"utf-8") != String::npos)
      Parser.ChangeEncoding(heUTF8, 0);
    // Nodes without a tag are leaves: they are filled here and never put on the stack.
    if (Parser.Tag.empty()) {
      child->FContent = std::move(Parser.Value);
      continue;
    }
    // The stack holds this node too, so with a limit of 1024 the root is level 1 and an element
    // inside 1024 open ones is refused, even a self-closed one.
    if (open.size() >= size_t(MaxXMLNestingLevel))
      throw EHtXML(rtl::Format(SXMLTooDeep, {int64_t(MaxXMLNestingLevel), int64_t(Parser.StartPos)}));
    child->StartElement(Parser);
    if (!Parser.TagClosed) open.push_back(child);
  }
  // The end of the input closes every open element.
}

void THtXMLNode::BuildFromText(const String& XML) {
  if (DirectBuildXMLTree(*this, XML.data(), XML.size())) return;
  THtmlParser parser(XML, true);
  BuildWith(parser);
}

void THtXMLNode::BuildFromText(String&& XML) {
  if (DirectBuildXMLTree(*this, XML.data(), XML.size())) return;
  // The text is moved only now, because the direct reader above had to see it whole.
  BuildWithParser(std::move(XML));
}

void THtXMLNode::BuildWithParser(String&& XML) {
  THtmlParser parser(std::move(XML), true);
  BuildWith(parser);
}

void THtXMLNode::BuildWith(THtmlParser& parser) {
  // This has to be set before the first item is read, since Parse matches end tags against start
  // tags by exact name.
  parser.SetCaseSensitive(true);
  while (parser.NextItem()) {
    if (parser.TagType == htIdent) {
      Parse(parser);
      break;
    }
    // Only instructions are kept from before the root; comments and a DOCTYPE match neither branch
    // and are dropped.
    if (parser.TagType == htDirective) AddProcessingInstruction(parser.Value);
  }
}

void THtXMLNode::CreateFromXML(const String& XML) { BuildFromText(XML); }

// ---- Properties ----

bool THtXMLNode::HasChildNodes() const { return FNodes && FNodes->Count() > 0; }

bool THtXMLNode::IsTextElement() const { return TagType != htComment && !FContent.empty(); }

String THtXMLNode::GetValue() const {
  String r = FContent;
  // For <p>text<b>x</b>tail</p> the result is "texttail": the content of p, then the untagged
  // child, without the x of element b. An untagged node returns just its content.
  if (!FTag.empty() && FNodes)
    for (THtNode* c : *FNodes)
      if (c->FTag.empty()) r += c->FContent;
  return r;
}

void THtXMLNode::SetValue(const String& AValue) {
  if (FTag.empty()) {
    FContent = AValue;
    return;
  }
  // Just one place is written, and other untagged children keep their text. Setting "new" on
  // <p>text<b>x</b>tail</p> replaces the content, so GetValue then returns "newtail".
  if (FContent.empty() && FNodes)
    for (THtNode* c : *FNodes)
      if (c->FTag.empty()) {
        c->FContent = AValue;
        return;
      }
  FContent = AValue;
}

THtXMLNode* THtXMLNode::Parent() const { return dynamic_cast<THtXMLNode*>(FParent); }

String THtXMLNode::LocalName() const {
  // The first colon divides the name: "a:b:c" has the prefix "a" and the local name "b:c".
  size_t i = FTag.find(u':');
  return i == String::npos ? FTag : FTag.substr(i + 1);
}

String THtXMLNode::Prefix() const {
  size_t i = FTag.find(u':');
  return i == String::npos ? String() : FTag.substr(0, i);
}

String THtXMLNode::XML() const { return Code(); }

void THtXMLNode::SetXML(const String& AXML) {
  if (FNodes) {
    THtNodeList* list = FNodes;
    // The field is cleared before the list is deleted, so the node never points to a list that is
    // being freed. BuildFromText needs both children and attributes gone.
    FNodes = nullptr;
    delete list;  // frees the children
  }
  delete FAttributes;
  FAttributes = nullptr;
  BuildFromText(AXML);
}

THtXMLNode* THtXMLNode::GetNode(int32_t Index) const {
  if (!FNodes || Index >= FNodes->Count()) throw EHtXML(rtl::Format(SXMLNodeIndex, {int64_t(Index)}));
  // The unchecked cast relies on the children being XML nodes, which NewXMLNode ensures for those
  // created here.
  return static_cast<THtXMLNode*>(FNodes->GetNode(Index));
}

// ---- Tree editing ----

THtXMLNode* THtXMLNode::Add(const String& AName) {
  // For "a/b" the first round adds a below this node, the second adds b below a, and b is
  // returned. New elements are made even where an a already exists; GetCreateNode is the one that
  // reuses them.
  THtXMLNode* at = this;
  size_t start = 0;
  while (true) {
    size_t slash = AName.find(u'/', start);
    String name = AName.substr(start, slash == String::npos ? String::npos : slash - start);
    THtXMLNode* child = NewXMLNode(at->GetElementClass(name, nullptr));
    child->SetTag(name);
    child->FParent = at;
    child->TagType = htIdent;
    at->GetNodes()->Add(child);
    if (slash == String::npos) return child;
    at = child;
    start = slash + 1;
  }
}

THtXMLNode* THtXMLNode::AddNode(THtXMLNode* Node) {
  THtNode::AddNode(Node);
  return Node;
}

THtXMLNode* THtXMLNode::InsertNode(int32_t Index, THtXMLNode* Node) {
  // A node still held by another list would be owned twice; it is taken out of it first.
  if (Node == this || HasAsParent(Node)) throw rtl::EListError(u"A node cannot be added below itself");
  if (Node->FParent && Node->FParent->FNodes) Node->FParent->FNodes->RemoveItem(Node);
  // Index counts in the list after the removal above: with children A, B, C, moving A to index 2
  // gives B, C, A.
  GetNodes()->Insert(Index, Node);
  Node->FParent = this;
  return Node;
}

void THtXMLNode::Delete(int32_t index) {
  if (!FNodes) throw rtl::EListError(rtl::Format(rtl::SListIndexError, {int64_t(index)}));
  FNodes->Delete(index);
}

void THtXMLNode::Extract(THtXMLNode* Node) {
  // The parent is cleared only if Node really was in this list, so a node held elsewhere keeps its
  // parent. After a removal the caller owns Node.
  if (FNodes && FNodes->RemoveItem(Node)) Node->FParent = nullptr;
}

void THtXMLNode::Assign(const THtXMLNode* Source) {
  if (!Source || Source == this) return;
  // Everything is taken from Source before the own children go: Source may be one of them.
  std::vector<THtAttribute> attrs;
  if (Source->FAttributes)
    for (int32_t i = 0; i < Source->FAttributes->Count; ++i)
      attrs.push_back({Source->FAttributes->GetName(i), Source->FAttributes->GetValue(i)});
  struct ChildCopy {
    THtNodeClass Class;
    THTMLTokenType Type;
    bool IsElement;
    String Text;  // the XML of an element, the content of any other node
  };
  std::vector<ChildCopy> children;
  if (Source->FNodes)
    for (THtNode* c : *Source->FNodes) {
      // Children are kept as text and not as pointers, because the nodes may be freed by
      // DeleteAllChildren before they are rebuilt.
      if (c->FTag.empty()) children.push_back({c->ClassType(), c->TagType, false, c->FContent});
      else children.push_back({c->ClassType(), c->TagType, true, XMLNodeCode(c)});
    }
  String tag = Source->FTag, content = Source->FContent;

  // From here on Source may be gone, so only the local copies may be read.
  DeleteAllChildren();
  if (FAttributes) FAttributes->Clear();
  if (!attrs.empty()) {
    if (!FAttributes) CreateAttributes();
    for (const THtAttribute& a : attrs) FAttributes->Add(a.Name, a.Value);
  }
  for (ChildCopy& cc : children) {
    // The smart pointer owns the node while it is built, so a failing CreateFromXML frees it; it
    // lets go only after the list has taken the node.
    std::unique_ptr<THtXMLNode> n(NewXMLNode(cc.Class));
    if (cc.IsElement) {
      // The element's tag, kind and attributes all come from its text, so cc.Type is not needed
      // here.
      n->CreateFromXML(cc.Text);
    } else {
      n->TagType = cc.Type;
      n->FContent = std::move(cc.Text);
    }
    n->FParent = this;
    GetNodes()->Add(n.get());
    n.release();
  }
  SetTag(tag);
  FContent = content;
}

std::unique_ptr<THtXMLNode> THtXMLNode::Clone() const {
  auto copyOne = [](const THtNode* src) {
    // Every copy is a plain THtXMLNode, whatever the class of its source. FIsArray, FPreserveSpace
    // and the stored instructions are not carried over.
    auto* n = new THtXMLNode(src->FTag, src->FContent, nullptr);
    n->TagType = src->TagType;
    if (src->FAttributes) {
      n->CreateAttributes();
      for (int32_t i = 0; i < src->FAttributes->Count; ++i)
        n->FAttributes->Add(src->FAttributes->GetName(i), src->FAttributes->GetValue(i));
    }
    return n;
  };
  std::unique_ptr<THtXMLNode> top(copyOne(this));
  // Pairs of (source, copy) whose children are still to copy.
  std::vector<std::pair<const THtNode*, THtXMLNode*>> work{{this, top.get()}};
  while (!work.empty()) {
    // Taking pairs from the back changes only the order in which subtrees are visited; each child
    // list is filled in one go, so the siblings keep their order.
    auto [src, dst] = work.back();
    work.pop_back();
    if (!src->FNodes) continue;
    // This creates the list that is filled directly below, and it gives an empty source list an
    // empty copy.
    dst->GetNodes();
    for (THtNode* c : *src->FNodes) {
      THtXMLNode* cc = copyOne(c);
      cc->FParent = dst;
      dst->FNodes->Add(cc);
      if (c->FNodes) work.push_back({c, cc});
    }
  }
  return top;
}

void THtXMLNode::CopyAttributesFrom(const THtXMLNode* XN) {
  if (!XN || XN == this || !XN->FAttributes || XN->FAttributes->Count == 0) return;
  if (FAttributes) FAttributes->Clear();
  else CreateAttributes();
  for (int32_t i = 0; i < XN->FAttributes->Count; ++i) {
    const String& name = XN->FAttributes->GetName(i);
    // A list that ignores case is given lower-case names, so "Id" is stored as "id"; a list made
    // just above is case-sensitive and takes the name as it is.
    FAttributes->SetAttribute(FAttributes->CaseSensitive ? StringView(name) : StringView(rtl::AsciiLowerCase(name)),
                              XN->FAttributes->GetValue(i));
  }
}

void THtXMLNode::LowerAttributes() {
  if (!FAttributes) return;
  std::vector<THtAttribute> all;
  for (int32_t i = 0; i < FAttributes->Count; ++i)
    all.push_back({rtl::LowerCase(FAttributes->GetName(i)), FAttributes->GetValue(i)});
  // Lowering may change the order of the names; the list is rebuilt so that lookups still work.
  FAttributes->Clear();
  for (THtAttribute& a : all) FAttributes->Add(a.Name, a.Value);
}

void THtXMLNode::SetorRemoveAttribute(const String& AttrName, const String& AttrValue) {
  if (!AttrValue.empty()) SetAttr(AttrName, AttrValue);
  else if (FAttributes) FAttributes->ClearAttr(AttrName);
}

void THtXMLNode::SortbyAttr(const String& AttrName, bool Asc) {
  if (FNodes) FNodes->SortbyAttr(AttrName, scCaseSensitive, Asc);
}

void THtXMLNode::RemoveNamespaces() {
  // The work list starts with this node but only the tags of children are changed, which is why
  // the node's own tag stays. A child "w:p" becomes "p"; only children with a list of their own
  // are queued.
  std::vector<THtNode*> work{this};
  while (!work.empty()) {
    THtNode* n = work.back();
    work.pop_back();
    if (!n->FNodes) continue;
    for (THtNode* c : *n->FNodes) {
      size_t i = c->FTag.find(u':');
      if (i != String::npos) c->SetTag(c->FTag.substr(i + 1));
      if (c->FNodes) work.push_back(c);
    }
  }
}

// ---- Lookups ----

THtXMLNode* THtXMLNode::NodebyName(const String& NodeName) const {
  return dynamic_cast<THtXMLNode*>(THtNode::NodebyName(NodeName));
}

THtXMLNode* THtXMLNode::NodebyNameNS(const String& NodeName) const {
  if (!FNodes) return nullptr;
  for (THtNode* c : *FNodes) {
    const String& t = c->FTag;
    // Both tests are made child by child, so the first child wins even if a later one matches
    // exactly: looking for "a" among "x:a" and "a" gives "x:a".
    if (t == NodeName) return static_cast<THtXMLNode*>(c);
    size_t p = t.find(u':');
    if (p != String::npos && StringView(t).substr(p + 1) == NodeName)
      return static_cast<THtXMLNode*>(c);
  }
  return nullptr;
}

THtXMLNode* THtXMLNode::NodebyAttr(const String& AttrName, const String& AttrValue) const {
  if (!FNodes) return nullptr;
  for (THtNode* c : *FNodes)
    if (c->HasAttributeValue(AttrName, AttrValue)) return static_cast<THtXMLNode*>(c);
  return nullptr;
}

THtXMLNode* THtXMLNode::GetCreateNode(const String& NodeName) {
  THtXMLNode* at = this;
  size_t start = 0;
  while (true) {
    size_t slash = NodeName.find(u'/', start);
    String name = NodeName.substr(start, slash == String::npos ? String::npos : slash - start);
    THtXMLNode* found = nullptr;
    if (at->FNodes)
      for (THtNode* c : *at->FNodes)
        if (c->FTag == name) {
          found = static_cast<THtXMLNode*>(c);
          break;
        }
    // The name holds no slash at this point, so Add makes exactly one element. For "a/b" where a
    // exists without b, a is reused and only b is created.
    if (!found) found = at->Add(name);
    if (slash == String::npos) return found;
    at = found;
    start = slash + 1;
  }
}

String THtXMLNode::SafeNodeValue(const String& NodeName) const {
  THtXMLNode* n = NodebyName(NodeName);
  return n ? n->GetValue() : String();
}

// ---- Processing instructions ----

namespace {

// The instruction lists of the nodes that have any, by the address of their mark.
struct TInstructionTable {
  // The lock guards the map alone; a list is used after the lock is released.
  std::mutex Lock;
  // The address is a valid key because a mark cannot be copied or moved and removes its entry when
  // it is destroyed.
  std::unordered_map<const void*, std::unique_ptr<TStringList>> Lists;
};

TInstructionTable& Instructions() {
  // Never destroyed: nodes in static storage may be freed after it would be.
  static TInstructionTable* table = new TInstructionTable();
  return *table;
}

}  // namespace

TStringList* THtXMLNode::TInstructionsMark::List() const {
  // Nodes without instructions, nearly all of them, return here without touching the lock.
  if (!FHas) return nullptr;
  TInstructionTable& t = Instructions();
  std::lock_guard<std::mutex> hold(t.Lock);
  auto it = t.Lists.find(this);
  // The pointer stays good after the lock is released: growth of the map moves its entries' links,
  // not the lists they own.
  return it == t.Lists.end() ? nullptr : it->second.get();
}

TStringList& THtXMLNode::TInstructionsMark::Make() {
  // List takes the lock itself, so it has to be called before the lock below; std::mutex must not
  // be locked twice by one thread.
  if (TStringList* l = List()) return *l;
  auto made = std::make_unique<TStringList>();
  TInstructionTable& t = Instructions();
  std::lock_guard<std::mutex> hold(t.Lock);
  TStringList& l = *made;
  t.Lists.emplace(this, std::move(made));
  // The flag is set after the insertion, so if that throws, the mark still says there is no list.
  FHas = true;
  return l;
}

void THtXMLNode::TInstructionsMark::Drop() noexcept {
  if (!FHas) return;
  FHas = false;
  // Declared outside the locked block, so that the list is freed only after the lock is released.
  std::unique_ptr<TStringList> list;
  TInstructionTable& t = Instructions();
  {
    std::lock_guard<std::mutex> hold(t.Lock);
    auto it = t.Lists.find(this);
    if (it == t.Lists.end()) return;
    list = std::move(it->second);
    t.Lists.erase(it);
  }
}

TStringList* THtXMLNode::ProcessingInstructins() const { return FInstructions.List(); }

void THtXMLNode::AddProcessingInstruction(const String& PI) { FInstructions.Make().Add(PI); }

String THtXMLNode::GetPIAttribute(const String& PIName, const String& AttrName) const {
  TStringList* list = ProcessingInstructins();
  if (!list) return String();
  // The blank keeps "xml" from matching an instruction such as "xml-stylesheet ...".
  String prefix = PIName + u' ';
  for (int32_t i = 0; i < list->Count(); ++i) {
    const String& pi = list->Strings(i);
    if (!rtl::StartsStr(prefix, pi)) continue;
    // The instruction is read as an element to reuse the attribute parsing: xml version="1.0"
    // encoding="UTF-8" becomes <xml version="1.0" encoding="UTF-8"/>. Text that does not parse
    // this way raises the parser's exception.
    THtXMLNode tmp(u"<" + pi + u"/>");
    // The first matching instruction decides, even when it lacks the attribute; later ones are not
    // consulted.
    return tmp.GetAttribute(AttrName);
  }
  return String();
}

}  // namespace qv
