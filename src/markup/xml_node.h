// THtXMLNode, the node of every XML tree the system reads: package parts, relations, drawing and
// chart XML, e-book files, the font configuration. A tree is built from the items of the pull
// parser in XML mode, navigated by name, attribute, index or path query, edited, and written back
// as XML (xml_writer.h) or JSON. Converters derive their own node classes and choose the class of
// each child by tag through GetElementClass.
//
// Node kinds (tag, TagType, content):
//   element                  the name with its prefix   htIdent (or htUnknown)  its leading text
//   text                     empty                      htString / htSpace      the decoded text
//   comment                  empty                      htComment               between <!-- and -->
//   processing instruction   empty                      htDirective             between <? and ?>
//   CDATA section            empty                      htCData                 between <![CDATA[ and ]]>
//   other declaration        empty                      htCustom                between <! and >
// For <p>text<b>x</b>tail</p> the element p holds "text" as its own content, a child b whose
// content is "x", and a text child "tail".
//
// Building: a plain THtXMLNode is read by the direct reader (xml_tree_builder.h) straight from the
// text, or from a file's bytes without decoding them whole first; it gives exactly the tree of the
// pull parser, which builds nodes of derived classes and whatever the direct reader leaves to it.
// The objects of a tree read from text come from one arena (node_arena.h) but are owned and freed
// one by one as ever.
//
// Hostile input: building is iterative and refuses nesting deeper than MaxXMLNestingLevel with a
// clear EHtXML, so every later walk over a parsed tree stays within a known depth. No entity or
// document type is ever resolved: a DOCTYPE is read as a declaration and skipped.
#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>

#include "markup/html_parser.h"
#include "markup/node_arena.h"
#include "markup/node_tree.h"
#include "rtl/exceptions.h"
#include "rtl/list.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

// The errors of the XML node tree.
class EHtXML : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

inline constexpr const char16_t* SXMLEmptyStream = u"Cannot load empty stream";
inline constexpr const char16_t* SXMLNodeIndex = u"Node index %d out of range";
inline constexpr const char16_t* SXMLTagOrder = u"Tag order error: /%s expected, /%s found at position %d";
inline constexpr const char16_t* SXMLTooDeep = u"XML nesting deeper than %d levels at position %d";

// Elements nested deeper than this are refused while a tree is built from text.
inline constexpr int32_t MaxXMLNestingLevel = 1024;

template <typename TSource>
class TXMLTreeBuilder;

class THtXMLNode : public THtNode {
  QV_NODE_CLASS(THtXMLNode)

  // The nodes of a tree read from text come from the tree's arena (see node_arena.h); every
  // node is still freed with delete by its owner.
  QV_ARENA_ALLOCATED
  THtXMLNode();
  // Parses XML text into this node (as CreateFromXML); the root element becomes the node.
  // Raises EHtXML or EHtmlParserException on malformed text.
  explicit THtXMLNode(const String& XML);
  // The same, taking the text over instead of copying it.
  explicit THtXMLNode(String&& XML);
  // Tag AName, content AValue, parent reference AParent; not added to AParent's children.
  THtXMLNode(const String& AName, const String& AValue, THtXMLNode* AParent);
  ~THtXMLNode() override;

  // ---- Factories (the caller owns the result; a failed build frees the partial tree) ----
  // A node of NodeClass (THtXMLNode when null) whose TagObject is ATagObject before the tree is
  // built, so that a derived class sees its owner while it builds.
  static std::unique_ptr<THtXMLNode> CreateWithTag(const String& XML, void* ATagObject,
                                                   THtNodeClass NodeClass = nullptr);
  static std::unique_ptr<THtXMLNode> CreateFromName(const String& AName, const String& AValue = String(),
                                                    THtXMLNode* AParent = nullptr);
  // The stream's text (StreamtoText), built as JSON (the JSON reader's CreatefromJSON) when IsJSON,
  // else as XML.
  static std::unique_ptr<THtXMLNode> CreateFromStream(TStream& AStream, THtmlEncoding AEncoding, bool IsJSON,
                                                      THtNodeClass NodeClass = nullptr);
  // The file read as XML; raises the runtime's file errors.
  static std::unique_ptr<THtXMLNode> CreateFromFile(const String& FileName, THtmlEncoding Encoding = heDefault,
                                                    THtNodeClass NodeClass = nullptr);
  // The text of a stream from its current position: a UTF-8 mark or heUTF8 gives UTF-8; FF FE
  // and FE FF give UTF-16 in that byte order; heUTF16 gives UTF-16 little-endian; else a first
  // byte that is not 0 gives UTF-8 when the bytes look like it, else the default 8-bit code page;
  // a first byte 0 gives UTF-16 little-endian. Fewer than three bytes raise "Cannot load empty
  // stream".
  static String StreamtoText(TStream& AStream, THtmlEncoding AEncoding);

  // ---- Virtual operations of THtNode ----
  // THtXMLNode for every tag; derived classes answer their own classes per tag.
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  // The attribute list, case-sensitive.
  void CreateAttributes() override;
  // A plain THtXMLNode frees nothing but its own fields; derived classes are freed on the thread
  // that frees their tree.
  bool MayBeFreedOnAnyThread() const override { return IsPlain(); }
  // The node is of this class itself, not of a derived one: the readers build such nodes straight
  // from the text and from arenas.
  bool IsPlain() const { return typeid(*this) == typeid(THtXMLNode); }

  // ---- Virtual operations added here ----
  // Builds the node, and its whole subtree, from the parser's current element-start item: tag,
  // attributes, then the items up to its end tag. Children are created through the class that
  // GetElementClass of their parent gives. Iterative; nesting beyond MaxXMLNestingLevel raises.
  virtual void Parse(THtmlParser& Parser);
  // The constructor from text on an allocated, empty node: the processing instructions before
  // the root element are stored, the root element becomes this node, everything after it is
  // ignored. Text without an element leaves the node empty.
  virtual void CreateFromXML(const String& XML);

  // ---- Properties ----
  bool HasChildNodes() const;
  // TagType is not htComment and the content is not empty.
  bool IsTextElement() const;
  // The content followed, for an element with children, by the content of every child without
  // tag (text, comment, CDATA, instruction children); child elements add nothing.
  String Value() const { return GetValue(); }
  String GetValue() const;
  // On a node without tag the content; on an element with empty content and children the first
  // child without tag receives it; otherwise the content.
  void SetValue(const String& AValue);
  // The parent as an XML node (null for a root or a parent of another class). Setting it changes
  // the reference only, never a child list.
  THtXMLNode* Parent() const;
  THtXMLNode* GetParent() const { return Parent(); }
  // The tag after its first ':', the whole tag without one; the tag before it, empty without one.
  String LocalName() const;
  String GetLocalName() const { return LocalName(); }
  String Prefix() const;
  // The node as compact XML (Code); writing frees children and attributes and rebuilds the node
  // from the text, keeping the content and the stored processing instructions.
  String XML() const;
  void SetXML(const String& AXML);
  // The instructions that stood before the root element, each as the text between <? and ?>.
  // Null until the first one.
  TStringList* ProcessingInstructins() const;
  // Set by the JSON reader on nodes made from JSON arrays.
  bool IsArray() const { return FIsArray; }
  void SetIsArray(bool AValue) { FIsArray = AValue; }
  // Node[Name]: the path query value of Name from this node, and XPathSet.
  String GetNode1(const String& Name) { return XPathValue(Name); }
  void SetNode(const String& Name, const String& AValue) { XPathSet(Name, AValue); }
  // The child at Index; raises "Node index %d out of range" when there is no such child.
  THtXMLNode* GetNode(int32_t Index) const;

  // ---- Tree editing (the child list is created when missing) ----
  // A new element child; a name with '/' adds a chain of new elements and returns the deepest.
  THtXMLNode* Add(const String& AName);
  // Moves Node under this node (out of its old parent's list without freeing it).
  using THtNode::AddNode;
  THtXMLNode* AddNode(THtXMLNode* Node);
  // Inserts Node, which must not be in another child list, at Index.
  THtXMLNode* InsertNode(int32_t Index, THtXMLNode* Node);
  // Removes and frees the child at Index (the child list's index error when out of range).
  void Delete(int32_t index);
  // Removes Node from the child list without freeing it and clears its parent.
  void Extract(THtXMLNode* Node);
  // Replaces tag, attributes, content and children by copies of Source's: element children are
  // rebuilt from their XML text as nodes of their own class, other children copied whole.
  void Assign(const THtXMLNode* Source);
  // A deep copy as a new parentless THtXMLNode tree (tags, contents, node kinds, attributes).
  std::unique_ptr<THtXMLNode> Clone() const;
  // Nothing when XN has no attribute; otherwise the own attributes become exactly XN's.
  using THtNode::CopyAttributesFrom;
  void CopyAttributesFrom(const THtXMLNode* XN);
  // Every attribute name lower-cased (Unicode); values stay.
  void LowerAttributes();
  // A non-empty value is set, an empty one removes the attribute.
  void SetorRemoveAttribute(const String& AttrName, const String& AttrValue);
  // Sorts the children by the attribute's value, case-sensitively.
  void SortbyAttr(const String& AttrName, bool Asc);
  // Cuts the namespace prefix off every descendant's tag (the node's own tag and all attribute
  // names stay).
  void RemoveNamespaces();

  // ---- Lookups (children only, in order; null when nothing matches) ----
  THtXMLNode* NodebyName(const String& NodeName) const;
  // The first child whose tag is NodeName or some prefix, ':' and NodeName.
  THtXMLNode* NodebyNameNS(const String& NodeName) const;
  // The first child with attribute AttrName equal to AttrValue; with an empty AttrValue a child
  // without the attribute matches as well.
  THtXMLNode* NodebyAttr(const String& AttrName, const String& AttrValue) const;
  // The named child (or path), created when missing; existing nodes are reused at every level.
  THtXMLNode* GetCreateNode(const String& NodeName);
  // Value of NodebyName(NodeName), empty when there is no such child.
  String SafeNodeValue(const String& NodeName) const;

  // ---- Processing instructions ----
  void AddProcessingInstruction(const String& PI);
  // A pseudo-attribute of the first stored instruction that starts with PIName and a blank
  // (PIName "xml", AttrName "encoding" gives the declared encoding); empty when absent.
  String GetPIAttribute(const String& PIName, const String& AttrName) const;

  // ---- Path queries (xpath.cpp) ----
  // Writes AValue along the path below this node, creating missing plain elements.
  void XPathSet(const String& APath, const String& AValue);

  // ---- Output (xml_writer.cpp) ----
  // Compact XML preceded by the stored instructions (each "<?...?>" and CR LF).
  String Code() const;
  // Indented XML (CR LF and two blanks a level) preceded by the stored instructions.
  String FormattedCode() const;
  // Compact XML as UTF-8, optionally after the UTF-8 declaration and one LF.
  UTF8String UTF8Code(bool AddHeader) const;
  // Indented XML as UTF-8, optionally after the declaration; always starts with CR LF.
  UTF8String UTF8FormattedCode(bool AddHeader) const;
  // The content and children as XML, without the node's own tags; empty for a node without tag.
  String InnerCode() const;
  // Code in the default 8-bit code page, without byte order mark.
  void SaveToFileANSI(const String& FileName) const;
  // EF BB BF, then UTF8Code(true) / UTF8FormattedCode(true).
  void SaveToFileUTF8(const String& FileName) const;
  void SaveToFileUTF8Format(const String& FileName) const;

  // ---- JSON (the JSON reader and writer) ----
  // Builds this empty node from JSON text.
  void CreatefromJSON(const String& AJSON);

  // True when the element carries xml:space="preserve": blank text then stays as text children.
  bool FPreserveSpace = false;

 protected:
  // The element-start item of the parser applied to this node: tag, kind, attributes.
  void StartElement(THtmlParser& Parser);
  // Builds the node's tree from XML text; called on a node whose children and attributes are
  // already gone.
  void BuildFromText(const String& XML);
  void BuildFromText(String&& XML);
  // The same from the bytes of a stream, decoded as StreamtoText decodes them.
  void BuildFromBytes(const uint8_t* Data, size_t Size, THtmlEncoding AEncoding);
  // Building through the pull parser alone.
  void BuildWithParser(String&& XML);

 private:
  template <typename TSource>
  friend class TXMLTreeBuilder;
  // BuildFromText over the parser that holds the text.
  void BuildWith(THtmlParser& Parser);
  // The text of a stream's bytes (StreamtoText without the stream).
  static String DecodeStreamBytes(const uint8_t* Data, size_t Size, THtmlEncoding AEncoding);
  // The stream's bytes from its current position to its end: in place for streams over memory
  // (Holder stays empty), else read into Holder. The stream is left at its end.
  static const uint8_t* StreamBytes(TStream& AStream, TBytes& Holder, size_t& Size);
  bool FIsArray = false;  // next to FPreserveSpace, in the tail of THtNode
  // The instructions are kept beside the node rather than in it: only a document's root has any,
  // and a pointer in each of the many nodes of a part would cost more than they do. The mark
  // (the third byte in the tail of THtNode) says whether there are any; they are found by its
  // address and freed with it.
  class TInstructionsMark {
   public:
    TInstructionsMark() = default;
    TInstructionsMark(const TInstructionsMark&) = delete;
    TInstructionsMark& operator=(const TInstructionsMark&) = delete;
    ~TInstructionsMark() { Drop(); }
    TStringList* List() const;
    // The list, created when missing.
    TStringList& Make();
    // Frees the list; never allocates.
    void Drop() noexcept;

   private:
    bool FHas = false;
  };
  TInstructionsMark FInstructions;
};

}  // namespace qv
