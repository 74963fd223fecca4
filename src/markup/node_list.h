// THtNodeList, the one list type of the markup tree, in two roles chosen at construction: the
// owning child list of every node, which keeps each child's FNextSibling link current, and the
// non-owning, reference-counted result set of path queries (held through IHtNodeList). On top of
// the list it offers set operations in the style of a scripting library: attributes, styles,
// inner HTML and text of all nodes at once, class changes, navigation, appending, sorting.
#pragma once

#include <cstdint>

#include "foundation/object_list.h"
#include "markup/node_arena.h"
#include "rtl/refcount.h"
#include "rtl/strings.h"

namespace qv {

class THtNode;
class THtNodeList;

enum THtSortCompareType : uint8_t { scCaseSensitive, scCaseInsensitive, scFloat, scDate };

struct THtNodeListEnumerator {
  int32_t FIndex = -1;
  const THtNodeList* FList = nullptr;
  explicit THtNodeListEnumerator(const THtNodeList* AList) : FList(AList) {}
  // True while the index can advance below Count; it then advances.
  bool MoveNext();
  THtNode* GetCurrent() const;
};

// The interface of a node list, as path queries hand their results out. Held by TRef<>.
class IHtNodeList : public TRefCounted {
 public:
  virtual THtNode* GetNode(int32_t Index) const = 0;
  virtual int32_t GetCount() const = 0;
  virtual THtNodeListEnumerator GetEnumerator() const = 0;
  virtual THtNode* AddNode(THtNode* Node) = 0;
  virtual String GetAttr(const String& Name) const = 0;
  virtual void SetAttr(const String& Name, const String& Value) = 0;
  virtual String GetCSS(const String& Name) const = 0;
  virtual void SetCSS(const String& Name, const String& Value) = 0;
  virtual String GetHTML() const = 0;
  virtual void SetHTML(const String& Value) = 0;
  virtual String GetText() const = 0;
  virtual void SetText(const String& Value) = 0;
  virtual IHtNodeList* AddClass(const String& ClassName) = 0;
  virtual IHtNodeList* RemoveClass(const String& ClassName) = 0;
  virtual IHtNodeList* ToggleClass(const String& ClassName) = 0;
  virtual THtNode* FirstNode() const = 0;
  virtual void Remove() = 0;
};

class THtNodeList : public THtObjectList, public IHtNodeList {
 public:
  // Child lists are created owning and not counted; query results non-owning and counted.
  // An uncounted list is never freed by dropping references: its creator frees it.
  // The child lists of a tree read from text come from the tree's arena.
  QV_ARENA_ALLOCATED
  THtNodeList(bool AOwnsObjects, bool AIsRefCounted);
  ~THtNodeList() override;

  // The interface reference count; 0 for an uncounted list.
  int32_t RefCount() const;
  bool IsRefCounted() const { return FIsRefCounted; }
  // Frees a list that its creator owns. A counted list that still has references raises
  // EInvalidPointer with the class name, and stays alive.
  void Free();

  // ---- List operations; on an owning list each keeps FNextSibling equal to the next item ----
  int32_t Add(THtNode* Node);
  THtNode* AddNode(THtNode* Node) override;
  void Insert(int32_t Index, THtNode* Item);
  // Removes the item, freeing it when owning.
  void Delete(int32_t Index);
  void Exchange(int32_t Index1, int32_t Index2);
  // Moves the item at CurIndex to NewIndex (the items between shift by one).
  void Move(int32_t CurIndex, int32_t NewIndex);
  // Takes the node out of the list without freeing it; false when it was not in the list.
  bool RemoveItem(THtNode* Item);
  // Index of Node, searched from the end (recently added nodes are found first); -1 when absent.
  int32_t IndexOfNode(const THtNode* Node) const;
  // Empties the list, freeing the items when owning.
  void Clear() override;
  // Empties the list without freeing any item (the items keep their sibling links).
  void ExtractAll();
  // Fills an empty list with N nodes in order, linking their siblings when owning, in Storage:
  // room for N items that outlives the list and that the list never frees (the tree reader lays
  // it out in the arena the list comes from). Growing later moves the items to the heap. Without
  // LinkSiblings the caller has linked them already.
  void AdoptNodes(THtNode* const* Nodes, int32_t N, void** Storage, bool LinkSiblings = true);

  THtNode* GetNode(int32_t Index) const override;
  THtNode* operator[](int32_t Index) const { return GetNode(Index); }
  int32_t GetCount() const override { return Count(); }
  THtNode* FirstNode() const override;
  THtNodeListEnumerator GetEnumerator() const override { return THtNodeListEnumerator(this); }

  // Range-for over the items.
  class iterator {
   public:
    iterator(const THtNodeList* l, int32_t i) : FList(l), FIndex(i) {}
    THtNode* operator*() const;
    iterator& operator++() { ++FIndex; return *this; }
    bool operator!=(const iterator& o) const { return FIndex != o.FIndex; }
   private:
    const THtNodeList* FList;
    int32_t FIndex;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, Count()); }

  // ---- Set operations over all items, in list order ----
  // The items' values joined by ',' (leading empty values vanish).
  String GetAttr(const String& Name) const override;
  void SetAttr(const String& Name, const String& Value) override;
  THtNodeList* Attribute(const String& Name, const String& Value);
  // Always empty.
  String GetCSS(const String& Name) const override;
  // Each item's CSS("Name: Value").
  void SetCSS(const String& Name, const String& Value) override;
  THtNodeList* Style(const String& StyleName, const String& StyleValue);
  // Inner HTML of the first item; SetHTML sets it on every item.
  String GetHTML() const override;
  void SetHTML(const String& Value) override;
  String HTML() const { return GetHTML(); }
  // Inner texts of all items concatenated.
  String GetText() const override;
  String Text() const { return GetText(); }
  // Appends a text node holding Value to each item; the list then holds the new text nodes.
  // Refused (EListError) on an owning list, whose items would be freed while still in use.
  void SetText(const String& Value) override;
  THtNodeList* AddClass(const String& ClassName) override;
  THtNodeList* RemoveClass(const String& ClassName) override;
  THtNodeList* ToggleClass(const String& ClassName) override;
  // Sets the attribute "on" + EventName to Func on each item.
  THtNodeList* on(const String& EventName, const String& Func);
  // Deletes items from the end (First) or the front (Last) until one is left.
  THtNodeList* First();
  THtNodeList* Last();
  // Replaces each item by its parent; by all its children; by a new child with Tag.
  // All three are refused (EListError) on an owning list.
  THtNodeList* Parent();
  THtNodeList* Children();
  THtNodeList* Append(const String& Tag);
  THtNodeList* Each(void* Func);
  // From the last item to the first, takes the item out and has its parent delete it; the list
  // ends empty. Refused (EListError) on an owning list.
  void Remove() override;
  // Sorts by comma-separated attribute keys ('^' reverses a key); see the source.
  void SortbyAttr(const String& AttrName, THtSortCompareType Compare, bool Asc);
  // Sorts through each node's CallCompareFunction.
  void SortElements(void* Func, bool Asc);

 private:
  bool FIsRefCounted;
  // Sets FNextSibling of the item at Index from its successor (owning lists only).
  void LinkAt(int32_t Index);
  // Rebuilds every FNextSibling link (owning lists only).
  void RelinkAll();
  void RequireNotOwning(const char16_t* Operation) const;
  // Replaces the items by Items (non-owning lists only).
  void ReplaceItems(const std::vector<THtNode*>& Items);
  template <typename Less>
  void QuickSort(int32_t L, int32_t R, Less&& CompareToPivot, bool SwapInParents);
  // The whole list sorted, its sibling links then rebuilt (owning lists).
  template <typename Less>
  void SortAndRelink(Less&& CompareToPivot, bool SwapInParents);
};

}  // namespace qv
