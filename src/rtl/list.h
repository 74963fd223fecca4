// The runtime's list classes: the untyped pointer list with its Notify hook and the string
// list (sorted or not, case-insensitive option, objects, name=value pairs).
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/strings.h"

namespace rtl {

class TStream;

enum TListNotification : uint8_t { lnAdded, lnExtracted, lnDeleted };
enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

// A growable array of untyped pointers. Delete, Remove, Clear, lowering Count and replacing
// an item through Put all call Notify(item, lnDeleted); Extract calls it with lnExtracted;
// Add and Insert with lnAdded. Index errors raise EListError.
class TList {
 public:
  TList() = default;
  virtual ~TList();
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;

  int32_t Add(void* item);
  void Insert(int32_t index, void* item);
  void Delete(int32_t index);
  int32_t Remove(void* item);  // index it had, -1 when absent
  void* Extract(void* item);   // removes without deleting; null when absent
  void Exchange(int32_t i, int32_t j);
  void Move(int32_t curIndex, int32_t newIndex);
  int32_t IndexOf(const void* item) const;
  void* First() const;
  void* Last() const;
  void Pack();  // removes null items
  virtual void Clear();
  void Sort(int (*compare)(void*, void*));

  int32_t Count() const { return FCount; }
  void SetCount(int32_t newCount);
  int32_t Capacity() const { return FCapacity; }
  void SetCapacity(int32_t newCapacity);
  void* Get(int32_t index) const;
  void Put(int32_t index, void* item);
  void* operator[](int32_t index) const { return Get(index); }
  void** List() { return FData; }
  void* const* List() const { return FData; }

 protected:
  virtual void Notify(void* ptr, TListNotification action) {}
  [[noreturn]] static void Error(const char16_t* msg, int32_t data);
  // Lends an empty list an array of `capacity` items that outlives it and that the list never
  // frees (storage laid out with the list's owner); growing beyond it moves the items to an
  // array of the list's own.
  void UseStorage(void** buffer, int32_t capacity);

 private:
  // Room for at least `needed` items, keeping the items.
  void Reserve(int32_t needed);
  // The items into a new array of the list's own with room for `capacity` (not below Count).
  void MoveTo(int32_t capacity);
  // Removes the item at a valid index without notification and returns it.
  void* TakeOut(int32_t index);
  void FreeData() noexcept;

  void** FData = nullptr;
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  // FData was lent by UseStorage.
  bool FLent = false;
};

// A list of strings with an attached object each. When Sorted, Add inserts in order and
// Find searches binarily; Duplicates rules what Add does with an equal string. CaseSensitive
// is false by default (ASCII case ignored), as in the runtime.
class TStringList {
 public:
  TStringList() = default;
  virtual ~TStringList() = default;

  virtual int32_t Add(const String& s);
  int32_t AddObject(const String& s, void* obj);
  void Insert(int32_t index, const String& s);
  void InsertObject(int32_t index, const String& s, void* obj);
  virtual void Delete(int32_t index);
  virtual void Clear();
  void Exchange(int32_t i, int32_t j);
  // Binary search in a sorted list: true with index of the match, else the insert position.
  virtual bool Find(const String& s, int32_t& index) const;
  int32_t IndexOf(const String& s) const;
  int32_t IndexOfName(const String& name) const;
  int32_t IndexOfObject(const void* obj) const;
  void Sort();
  void CustomSort(int (*compare)(TStringList& list, int32_t i, int32_t j));

  int32_t Count() const { return int32_t(FItems.size()); }
  const String& Strings(int32_t index) const;
  void SetStrings(int32_t index, const String& s);
  const String& operator[](int32_t index) const { return Strings(index); }
  void* Objects(int32_t index) const;
  void SetObjects(int32_t index, void* obj);
  // name=value pairs (NameValueSeparator '=').
  String Names(int32_t index) const;
  String ValueFromIndex(int32_t index) const;
  String Values(const String& name) const;
  void SetValues(const String& name, const String& value);  // empty value deletes the pair

  bool Sorted() const { return FSorted; }
  void SetSorted(bool v);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates d) { FDuplicates = d; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool v);

  // Lines joined by CR LF (LineBreak), and split on CR LF, LF or CR.
  String Text() const;
  void SetText(StringView text);
  String CommaText() const;
  // Reads the stream as text: the encoding from its byte-order mark, UTF-8 without one
  // (falling back to the default 8-bit code page when the bytes are not valid UTF-8).
  void LoadFromStream(TStream& s);
  void LoadFromFile(const String& fileName);
  void SaveToStream(TStream& s) const;  // UTF-8 without BOM
  void SaveToFile(const String& fileName) const;

 protected:
  virtual int CompareStrings(const String& a, const String& b) const;
  struct Item {
    String FString;
    void* FObject = nullptr;
  };
  std::vector<Item> FItems;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = dupIgnore;
};

}  // namespace rtl

namespace qv {
using rtl::TDuplicates;
using rtl::TList;
using rtl::TListNotification;
using rtl::TStringList;
using rtl::dupAccept;
using rtl::dupError;
using rtl::dupIgnore;
using rtl::lnAdded;
using rtl::lnDeleted;
using rtl::lnExtracted;
}  // namespace qv
