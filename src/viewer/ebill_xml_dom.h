// The small XML document model the e-invoice view reads invoices through: the document element,
// every node's children in document order (elements, "#text" and "#comment" nodes), local names,
// texts and the "text element" test. Its tree is the one the markup XML tree gives, and it
// refuses what the markup reader forgives but an invoice must not have (unclosed or mismatched
// elements, a second root, text after the root, undefined entities, bytes that are not UTF-8). A
// DOCTYPE is passed over; no entity beyond the five predefined ones and numeric references is
// ever expanded. Nesting deeper than MaxXMLNestingLevel is refused.
//
// A UTF-8 file in the forms invoices are written in is read in one pass over its bytes, which
// checks it and builds the nodes at once, giving the nodes the markup tree would give (its
// blank-text, "xml:space" and text-joining rules); an instruction or comment holding a '>' early
// on runs to its real end there, where the markup reader would end it at the '>'. Anything else
// (UTF-16, a DOCTYPE, names beyond ASCII, a fault to report, and the few forms the markup reader
// treats its own way) is read as before: the text decoded whole, checked, built as a markup tree
// and copied over.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace qv {

// The reason a text is no XML document.
RTL_DECLARE_EXCEPTION(EEBillXML, rtl::Exception)

enum TEBillNodeKind : uint8_t { enElement, enText, enComment };

struct TEBillXMLNode {
  TEBillNodeKind Kind = enElement;
  // The local name of an element (the part after its prefix; held once by the document for all
  // its elements); "#text" or "#comment" otherwise.
  rtl::StringView NodeName;
  // The namespace URI of an element, as declared by xmlns attributes in scope (held once by the
  // document for all its elements).
  rtl::StringView NamespaceURI;
  // The text of a text or comment node.
  rtl::String Value;
  // In the document's arena: a document of many nodes is made and freed without one allocation
  // a list.
  std::pmr::vector<TEBillXMLNode*> ChildNodes;
  // An element's attributes (names as written, values decoded), namespace declarations included.
  std::vector<std::pair<rtl::String, rtl::String>> Attributes;

  TEBillXMLNode() = default;
  explicit TEBillXMLNode(std::pmr::memory_resource* Arena) : ChildNodes(Arena) {}

  bool IsTextElement() const { return ChildNodes.size() == 1 && ChildNodes[0]->Kind == enText; }
  // The text of a text node, the joined texts of an element's descendants.
  rtl::String Text() const;
  // The first element child with the local name (exact), or null.
  const TEBillXMLNode* ChildElement(rtl::StringView LocalName) const;
  // The value of the attribute with the local name (exact), empty when absent.
  rtl::String Attribute(rtl::StringView LocalName) const;
};

// How a document is read: in one pass where it can be (else through the markup tree), or always
// through the markup tree (the tests compare the two).
enum TEBillXMLReading : uint8_t { erOnePass, erMarkupTree };

class TEBillXMLDocument {
 public:
  // Reads the bytes of a file: UTF-16 with a byte-order mark, else UTF-8 (a mark allowed).
  // Raises EEBillXML naming the fault when the text is not a well-formed document.
  explicit TEBillXMLDocument(const uint8_t* Data, size_t Size, TEBillXMLReading Reading = erOnePass);
  ~TEBillXMLDocument();
  TEBillXMLDocument(const TEBillXMLDocument&) = delete;
  TEBillXMLDocument& operator=(const TEBillXMLDocument&) = delete;
  const TEBillXMLNode* DocumentElement() const { return FRoot; }
  // How many nodes the document holds (elements, texts and comments; at least as many as the
  // tree has).
  size_t NodeCount() const { return FNodeCount; }
  // Whether the document was read in one pass.
  bool ReadInOnePass() const { return FOnePass; }
  // The node's Text(), moved out of a text element (whose text is then empty), else copied.
  rtl::String TakeText(const TEBillXMLNode& Node);

 private:
  friend class TEBillOnePassReader;
  // The nodes and their child lists.
  std::pmr::monotonic_buffer_resource FArena;
  // The nodes, made in the arena in blocks of growing size, and destroyed with the document.
  struct TNodeBlock {
    TEBillXMLNode* Nodes;
    size_t Used, Size;
  };
  std::vector<TNodeBlock> FBlocks;
  size_t FNodeCount = 0;
  std::unordered_set<rtl::String> FNamespaces, FNames;
  TEBillXMLNode* FRoot = nullptr;
  bool FOnePass = false;
  TEBillXMLNode* NewNode(TEBillNodeKind Kind);
  // Every node destroyed and the arena released.
  void ClearNodes() noexcept;
  void Read(const uint8_t* Data, size_t Size, TEBillXMLReading Reading);
  // The text decoded whole, checked and built as a markup tree, then copied over.
  void ReadThroughMarkupTree(const uint8_t* Data, size_t Size);
};

// Decodes the file's bytes as TEBillXMLDocument does (UTF-16 by mark, else strict UTF-8);
// EEBillXML on invalid UTF-8.
rtl::String DecodeEBillText(const uint8_t* Data, size_t Size);
// Whether the bytes begin with a UTF-16 byte-order mark (else they are read as UTF-8).
bool IsUTF16EBillText(const uint8_t* Data, size_t Size);
// Raises EEBillXML when Text is not a well-formed XML document.
void CheckWellFormedXML(rtl::StringView Text);
// Empty when the two trees hold the same nodes (kinds, names, namespaces, texts, attributes and
// children), else a line naming the first node that differs (for tests and the fuzz target).
std::string EBillXMLTreeDifference(const TEBillXMLNode* A, const TEBillXMLNode* B);

}  // namespace qv
