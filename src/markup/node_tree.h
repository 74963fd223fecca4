// The node of every markup tree: HTML documents (THtmlNode and the styled and layout nodes built
// on it), XML parts (THtXMLNode) and the trees that the converters build. A node has a tag, a
// sorted attribute list, an owned list of children with next-sibling links, a parent reference
// and a text content.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "foundation/object.h"
#include "markup/element_classes.h"
#include "markup/node_kinds.h"
#include "markup/node_strings.h"
#include "rtl/classref.h"
#include "rtl/datetime.h"
#include "rtl/refcount.h"
#include "rtl/strings.h"

namespace qv {

class THtAttributes;
class THtNodeList;
class IHtNodeList;
struct THtFreeChain;

using THtNodeClassRef = rtl::TClassRef<THtNode>;
using TDate = rtl::TDateTime;
using TTime = rtl::TDateTime;
// The callback of the path queries: called for each match; clearing ContinueFlag stops the walk.
using THtNodeProcRef = std::function<void(THtNode* Node, bool& ContinueFlag)>;

// Declares the class reference of a node class (its virtual constructor). Every class derived
// from THtNode puts QV_NODE_CLASS(ClassName) in its body and QV_DEFINE_NODE_CLASS(ClassName,
// ParentClass) in one source file, so that trees create children of the right class.
#define QV_NODE_CLASS(T)                                       \
 public:                                                       \
  static const ::qv::THtNodeClassRef ClassRef;                 \
  ::qv::THtNodeClass ClassType() const override { return &T::ClassRef; }

#define QV_DEFINE_NODE_CLASS(T, ParentT) \
  const ::qv::THtNodeClassRef T::ClassRef{u"" #T, &ParentT::ClassRef, []() -> ::qv::THtNode* { return new T(); }};

class THtNode : public TObject {
 public:
  // The tag with its case kept; empty for text and CDATA nodes. Reads as a String.
  THtNodeTag FTag;
  // The child list: owning, not reference-counted; null until the first child is added.
  THtNodeList* FNodes = nullptr;
  // Owned; null until the first attribute is set.
  THtAttributes* FAttributes = nullptr;
  // Text of a text, comment, directive or CDATA node; raw text of script and style. Reads as a
  // String.
  THtNodeText FContent;
  // Next node in the parent's child list (kept by the list); not owned.
  THtNode* FNextSibling = nullptr;
  // Not owned; null for a root.
  THtNode* FParent = nullptr;
  // A free reference for users of the tree; never owned or read by the node.
  void* TagObject = nullptr;
  // HashChars of the tag with A-Z lowered; set together with FTag by SetTag.
  // (The two small fields come last so that a tree's many nodes carry no padding between
  // fields, and derived classes can put their own small fields right behind them.)
  uint32_t FTagHash = 0;
  // The kind of parser item the node was made from (htUnknown for a node created empty).
  THTMLTokenType TagType = htUnknown;

  static const THtNodeClassRef ClassRef;

  THtNode();
  // Frees the child list (with all children, without recursion, so that any depth is safe, and
  // without taking memory, so that it cannot fail) and the attribute list. Does not detach the
  // node from its parent's list.
  ~THtNode() override;
  THtNode(const THtNode&) = delete;
  THtNode& operator=(const THtNode&) = delete;

  // ---- Virtual operations, in the order descendants continue ----
  // The child list, created (owning, not counted) on first call.
  virtual THtNodeList* GetNodes();
  // Stores the parent reference; touches no list.
  virtual void SetParent(THtNode* Value);
  virtual void SetContent(const String& Value);
  // Runs a script function object for this node (the base does nothing).
  virtual void CallEachFunction(void* Func);
  // Compares this node with Node through a script function object (the base answers 0).
  virtual int32_t CallCompareFunction(void* Func, THtNode* Node);
  // The class to create for a tag: ARoot's answer, else the root's, else the node's own class.
  virtual THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot);
  // Creates a node of NodeClass, sets FParent directly and appends it to Nodes.
  virtual THtNode* CreateChild(THtNodeClass NodeClass);
  // The class reference of the node (its virtual constructor is ClassType()->Create()).
  virtual THtNodeClass ClassType() const { return &ClassRef; }
  // Creates the (case-insensitive) attribute list.
  virtual void CreateAttributes();
  // As CreateChild, but the parent is set through SetParent before the node is appended.
  virtual THtNode* AddChild(THtNodeClass NodeClass);
  // Removes E from the child list and frees it; raises "Child node not found".
  virtual void DeleteChild(THtNode* E);
  // Frees every child.
  virtual void DeleteAllChildren();
  // Selector query hook; the base answers null.
  virtual TRef<THtNodeList> GetJQueryList(const String& Query, bool FirstOnly);
  // FContent followed by each child's text.
  virtual String TextContent();
  // Sets or adds an attribute; true when anything changed.
  virtual bool SetAttribute(const String& Name, const String& Value);
  // Whether this node (its own fields, not its children) may be freed on another thread than the
  // one freeing its tree: only for classes whose destructor touches nothing shared. A large tree
  // shares the freeing of such nodes among threads.
  virtual bool MayBeFreedOnAnyThread() const { return false; }

  // ---- Properties ----
  const String& Tag() const { return FTag.Get(); }
  void SetTag(const String& Value);
  const String& Content() const { return FContent.Get(); }
  THtNode* Parent() const { return FParent; }
  THtAttributes* Attributes() const { return FAttributes; }
  THtNodeList* ChildNodeList() const { return FNodes; }
  THtNodeList* Nodes() { return GetNodes(); }
  int32_t Count() const { return GetCount(); }
  int32_t GetCount() const;

  // ---- The child list ----
  // The child at Index; null without a child list; out of range raises EListError.
  THtNode* GetNode(int32_t Index) const;
  // Appends Node as the last child and returns it. A node that sits in another parent's list is
  // taken out of it first, so that it is never owned twice; adding a node under itself or under
  // one of its own descendants raises EListError.
  THtNode* AddNode(THtNode* Node);
  // Swaps two children and relinks the siblings; raises the list's index error for non-children.
  void Exchange(THtNode* Node1, THtNode* Node2);

  // ---- Navigation ----
  THtNode* NextSibling() const { return FNextSibling; }
  THtNode* PreviousSibling() const;
  // Next and previous node in document order (pre-order).
  THtNode* NextNode() const;
  THtNode* PreviousNode() const;
  // The deepest last descendant; the node itself without children.
  THtNode* Last() const;
  THtNode* LastChild() const;
  // First child whose tag is neither empty nor "!"; last child whose tag is not empty.
  THtNode* FirstChildTag() const;
  THtNode* LastChildTag() const;
  // Number of earlier siblings with a non-empty tag; 0 for a root.
  int32_t ChildIndex() const;
  // Index in the parent's list; -1 for a root.
  int32_t NodeIndex() const;
  // Number of earlier siblings with exactly the same tag; 0 for a root.
  int32_t TagIndex() const;
  int32_t Countof(const String& ATag) const;
  // True when E is a proper ancestor.
  bool HasAsParent(const THtNode* E) const;
  bool HasParentTag(const String& ATag) const;
  // Nearest proper ancestor with the tag (or one of the tags); null when none.
  THtNode* UpTo(const String& ATag) const;
  THtNode* UpTo(std::initializer_list<String> ATags) const;
  THtNode* UpTo(const std::vector<String>& ATags) const;
  THtNode* Root() const;
  // The tags from the root down to this node joined by "/".
  String Path() const;

  // ---- Lookups (tags and values compared exactly) ----
  THtNode* NodebyName(const String& NodeName) const;
  THtNode* FindNode(const String& NodeName) const;
  THtNode* NodebyAttr(const String& AttrName, const String& AttrValue) const;
  THtNode* NodebyNameAttr(const String& NodeName, const String& AttrName, const String& AttrValue) const;
  THtNode* FindNodebyAttr(const String& NodeName, const String& AttrName, const String& AttrValue) const;
  THtNode* NodebyNameIndex(const String& AName, int32_t Index) const;

  // ---- Attributes ----
  String GetAttribute(const String& Name) const;
  bool HasAttribute(const String& AttrName) const;
  // Present with exactly AttrValue, or absent and AttrValue empty.
  bool HasAttributeValue(const String& AttrName, const String& AttrValue) const;
  void SetAttr(const String& Name, const String& Value) { SetAttribute(Name, Value); }
  void CopyAttributesFrom(const THtNode* Source);
  // Strict integer conversion: absent, empty or non-integer values raise EConvertError.
  int32_t GetAttrI(const String& AttrName) const;
  void SetAttrI(const String& AttrName, int32_t AttrValue);
  // 0 for an absent value or one that is not wholly a number.
  double GetAttrF(const String& AttrName) const;
  double GetFloat(const String& AttrName) const { return GetAttrF(AttrName); }
  // At most two decimals, '.' as separator.
  void SetAttrF(const String& AttrName, double AttrValue);
  // Shortest general form, up to 15 significant digits.
  void SetFloat(const String& AttrName, double Value);
  // True for exactly "1", "true" or "on".
  bool GetAttrB(const String& AttrName) const;
  void SetAttrB(const String& AttrName, bool AttrValue);
  rtl::TDateTime GetDateTime(const String& AttrName) const;
  void SetDateTime(const String& AttrName, rtl::TDateTime Value);
  TDate GetDate(const String& AttrName) const;
  void SetDate(const String& AttrName, TDate Value);
  TTime GetTime(const String& AttrName) const;
  void SetTime(const String& AttrName, TTime Value);

  // ---- Path queries (defined with the XPath subset) ----
  TRef<IHtNodeList> XPath(const String& Path, bool FirstOnly = false, THtNode* Current = nullptr);
  bool XPath(const String& Path, const THtNodeProcRef& Proc);
  String XPathValue(const String& Path, THtNode* Current = nullptr);

 protected:
  // Appends an unattached node to the child list (the list links the siblings).
  void AppendChild(THtNode* Node);

 private:
  // A tree is freed alone for this many nodes; if it is not done by then and this many subtrees
  // are waiting, the rest is shared among threads.
  static constexpr size_t kFreeAloneNodes = 2048;
  static constexpr size_t kFreeSharedMinSubtrees = 64;
  // A thread that comes to hold this many subtrees passes half of them on.
  static constexpr size_t kFreeSharedPassOn = 8192;
  // Frees the pending subtrees on several threads; what may only be freed on this thread is left
  // in Pending.
  static void FreeShared(THtFreeChain& Pending) noexcept;
};

// HashChars of a tag with A-Z lowered, as SetTag stores it.
uint32_t TagHash(StringView Tag);

}  // namespace qv
