// The attribute list of a markup node (and of the tag the HTML parser has just read), kept sorted
// by name so that a lookup is a binary search, and the escapers of attribute values.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "markup/escape_tables.h"
#include "markup/node_arena.h"
#include "rtl/strings.h"

namespace qv {

class TFastString;
class TFastRawString;

struct THtAttribute {
  String Name;
  String Value;
};
using PHtAttribute = THtAttribute*;

// An entry of a list that the XML reader builds: the name is one of the strings the list's arena
// keeps (THtNodeArena::KeepString, one for each name the text uses), so the many elements of a
// part that carry the same attribute names share them; the value is the entry's own.
struct THtPackedAttribute {
  const String* Name;
  String Value;
};

// The entry array of an attribute list: a fixed number of entries, either on the heap or in the
// same block as the list that holds it (a list read from text gets exactly its entries in one
// block). Entries in the block may be packed (THtPackedAttribute); the list then reads them
// through its accessors, and the first change of a name moves them to a heap array of plain
// entries. Growing always moves the entries to a new heap array.
class THtAttributeArray {
 public:
  THtAttributeArray() = default;
  THtAttributeArray(const THtAttributeArray& Other);
  THtAttributeArray& operator=(const THtAttributeArray& Other);
  ~THtAttributeArray();

  size_t size() const { return FSize; }
  // Plain entries only (see Packed).
  THtAttribute& operator[](size_t Index) { return Items()[Index]; }
  const THtAttribute& operator[](size_t Index) const { return Items()[Index]; }
  THtAttribute* begin() { return Items(); }
  THtAttribute* end() { return Items() + FSize; }
  const THtAttribute* begin() const { return Items(); }
  const THtAttribute* end() const { return Items() + FSize; }
  // Grows to N entries (never shrinks); the entries keep their values. Packed entries become
  // plain ones, also when N is not more than the size.
  void resize(size_t N);
  bool Packed() const { return FPacked; }

 private:
  friend class THtAttributes;
  void Destroy() noexcept;
  THtAttribute* Items() const { return static_cast<THtAttribute*>(FData); }
  THtPackedAttribute* PackedItems() const { return static_cast<THtPackedAttribute*>(FData); }
  void* FData = nullptr;
  uint32_t FSize = 0;
  // The entries live in the block of the owning list and are destroyed, not freed.
  bool FEmbedded = false;
  // Embedded packed entries.
  bool FPacked = false;
};

class THtAttributes {
 public:
  // False for HTML (names stored lower-cased in A-Z, compared without ASCII case), True for XML.
  bool CaseSensitive = false;
  // Number of entries in use.
  int32_t Count = 0;
  // Entries 0..Count-1 in name order; the array may be longer (spare entries after Clear).
  THtAttributeArray List;

  QV_ARENA_ALLOCATED
  explicit THtAttributes(bool ACaseSensitive = false) : CaseSensitive(ACaseSensitive) {}

  // A list holding the N entries of Entries, moved, in name order already (no equal names), in
  // one block with its entries: from Arena, or from the heap when Arena is null.
  static THtAttributes* CreateFilled(THtAttribute* Entries, int32_t N, bool ACaseSensitive, THtNodeArena* Arena);
  // The same with copies of the N entries that Sources point to.
  static THtAttributes* CreateCopied(const THtAttribute* const* Sources, int32_t N, bool ACaseSensitive,
                                     THtNodeArena* Arena);
  // A case-sensitive list of packed copies of the N entries that Sources point to, in name order
  // (no equal names), in one block from Arena, the arena that keeps their names.
  static THtAttributes* CreatePacked(const THtPackedAttribute* const* Sources, int32_t N, THtNodeArena& Arena);

  // Binary search: True with the index of the entry, False with the index where the name belongs.
  bool Find(StringView AttrName, int32_t& Index) const;
  int32_t Indexof(StringView AttrName) const;
  // The value, or an empty string when the name is absent.
  String GetAttribute(StringView Name) const;
  // Replaces the value of an existing name, or inserts the name in order.
  void SetAttribute(StringView Name, const String& Value);
  // The same, taking both strings over.
  void SetAttribute(String&& Name, String&& Value);
  // Inserts without looking for an existing entry (a second equal name goes before the first).
  void Add(StringView AttrName, const String& AttrValue);
  // Removes the entry of that name; nothing when absent.
  void ClearAttr(StringView Name);
  // Count becomes 0; the array keeps its length.
  void Clear() { Count = 0; }

  // Direct access; the caller keeps Index within 0..Count-1.
  const String& GetName(int32_t Index) const {
    return List.FPacked ? *List.PackedItems()[Index].Name : List.Items()[Index].Name;
  }
  const String& GetValue(int32_t Index) const { return const_cast<THtAttributes*>(this)->ValueAt(Index); }
  // An emptied value gives its storage back (a long value may be cleared for good).
  void SetValue(int32_t Index, const String& Value) {
    if (Value.empty()) String().swap(ValueAt(Index));
    else ValueAt(Index) = Value;
  }
  // The entry itself: packed entries become plain ones first.
  PHtAttribute GetItem(int32_t Index) {
    Unpack();
    return &List[size_t(Index)];
  }

  // name="value" pairs joined by single blanks, values escaped for HTML.
  String AsString() const;
  // For each attribute: a blank, name, '=', the quoted escaped value. Without CaseSensitive the
  // HTML escaper and the bare form (" selected" for selected="selected"); with it the XML escaper.
  void FastAsString(TFastString& FS) const;
  // The same as UTF-8, without the bare-name form.
  void FastAsUTF8String(TFastRawString& FS) const;

 private:
  // A list over N entries already built in its own block (CreateFilled, CreateCopied,
  // CreatePacked).
  THtAttributes(bool ACaseSensitive, void* Embedded, size_t N, bool APacked);
  template <typename TEntry, typename MakeEntries>
  static THtAttributes* CreateInBlock(size_t N, bool ACaseSensitive, THtNodeArena* Arena, MakeEntries&& Make);
  String& ValueAt(int32_t Index) {
    return List.FPacked ? List.PackedItems()[Index].Value : List.Items()[Index].Value;
  }
  // Packed entries become plain ones, before a name is inserted or removed.
  void Unpack() {
    if (List.FPacked) List.resize(List.size());
  }
  // The parser hands over the strings of the attribute it has just read.
  friend class THtmlParser;
  // An attribute as the parser read it; a bare one (no value) takes its name as value.
  struct TReadEntry {
    String Name;
    String Value;
    bool Bare = false;
  };
  // Replaces the entries with those of Entries (taken over), in the order a tag gave them, equal
  // names possible: each name once, in name order, as the first of its entries named it and with
  // that entry's value, unless an entry of the name is bare, which makes the last bare one's name
  // the value. Sorting once keeps a tag of many attributes in n log n, where inserting each in
  // order would move the entries behind it every time.
  void AssignRead(std::vector<TReadEntry>& Entries);
  void InsertAt(int32_t Index, StringView Name, const String& Value);
  // InsertAt taking the strings over; Index is where Find placed Name.
  void InsertMoved(int32_t Index, String&& Name, String&& Value);
  // Makes room for one more entry at Index.
  THtAttribute& OpenAt(int32_t Index);
};

// The sum of AttributeEscapeExtra over the characters of S up to U+00FF.
int32_t AttributeEscapeLength(StringView S);

// S escaped for an attribute value in double quotes: 0-9 as "&#n;", '"' "&quot;", '&' "&amp;",
// '<' "&lt;", '>' "&gt;", U+00A0 "&nbsp;". ExtraLength is what the escapes add, or -1 to measure;
// when nothing needs escaping S itself is returned.
String EscapeAttributeValue(const String& S, int32_t ExtraLength = -1);
// The same for XML: U+00A0 becomes "&#160;".
String EscapeXMLAttributeValue(const String& S, int32_t ExtraLength = -1);

}  // namespace qv
