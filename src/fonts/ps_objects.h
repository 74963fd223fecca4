// The objects of the small PostScript interpreter: the reference-counted stack item that stands
// for every PostScript value, the arrays, strings and dictionaries made at run time, and the
// operand stack. Arrays, strings, dictionaries and the operand stack hold at most 65535 entries,
// PostScript's own limit.
#pragma once

#include <cstdint>
#include <vector>

#include "fonts/ps_tokenizer.h"
#include "foundation/robin_hood_dictionary.h"
#include "rtl/exceptions.h"
#include "rtl/refcount.h"
#include "rtl/strings.h"

namespace qv {

class TPSProcessor;

// The interpreter's error class.
RTL_DECLARE_EXCEPTION(EPSException, rtl::Exception)

// PostScript's limit for arrays, strings, dictionaries and the operand stack.
inline constexpr int32_t PSMaxEntries = 65535;

enum TPSStackItemType : uint8_t {
  psiNumber, psiString, psiProc, psiArray, psiLiteral, psiCommand, psiDictionary, psiFile, psiMark, psiArrayStart,
  psiProcStart
};

class IPSStackItem;
using TPSItemRef = TRef<IPSStackItem>;
using TPSStackItemArray = std::vector<TPSItemRef>;

// Every PostScript value. Which fields carry it depends on the type: numbers use Number;
// strings Bytes, or Object for strings made at run time; procedures and bracket arrays Items;
// arrays made by array, and dictionaries, Object; literals and commands Name. Booleans are the
// literals true and false.
class IPSStackItem : public TRefCounted {
 public:
  virtual const String& GetName() const = 0;
  virtual void SetName(const String& Value) = 0;
  virtual const TBytes& GetBytes() const = 0;
  virtual void SetBytes(const TBytes& Value) = 0;
  virtual double GetNumber() const = 0;
  virtual void SetNumber(double Value) = 0;
  virtual TPSItemRef GetItem(int32_t Index) const = 0;
  virtual void SetItem(int32_t Index, const TPSItemRef& Item) = 0;
  virtual int32_t GetCount() const = 0;
  virtual void SetCount(int32_t Value) = 0;
  virtual void AddToken(const TPSToken& Token) = 0;
  virtual TObject* GetObject() const = 0;
  virtual void SetObject(TObject* Value) = 0;
  // A number formatted "0.####" with a full stop; a string's bytes widened; a literal's or a
  // command's name; otherwise empty.
  virtual String AsString() const = 0;
  // Number rounded to the nearest integer (halves to even), clamped to 32 bits.
  virtual int32_t GetInteger() const = 0;
  virtual void Assign(const IPSStackItem& Other) = 0;
  virtual TPSStackItemType GetItemType() const = 0;
  virtual void SetItemType(TPSStackItemType Value) = 0;
  virtual const TPSStackItemArray& GetItems() const = 0;
  virtual void SetItems(const TPSStackItemArray& Value) = 0;
  // The items for in-place changes (brackets, clearing before the processor is freed).
  virtual TPSStackItemArray& ItemsRef() = 0;
};

class TPSStackItem final : public IPSStackItem {
 public:
  TPSStackItem(TPSProcessor* AOwner, TPSStackItemType AType) : Owner(AOwner), ItemType(AType) {}

  const String& GetName() const override { return Name; }
  void SetName(const String& Value) override { Name = Value; }
  const TBytes& GetBytes() const override { return Bytes; }
  void SetBytes(const TBytes& Value) override { Bytes = Value; }
  double GetNumber() const override { return Number; }
  void SetNumber(double Value) override { Number = Value; }
  TPSItemRef GetItem(int32_t Index) const override;
  void SetItem(int32_t Index, const TPSItemRef& Item) override;
  int32_t GetCount() const override { return int32_t(Items.size()); }
  void SetCount(int32_t Value) override;
  void AddToken(const TPSToken& Token) override;
  TObject* GetObject() const override { return Object; }
  void SetObject(TObject* Value) override { Object = Value; }
  String AsString() const override;
  int32_t GetInteger() const override;
  void Assign(const IPSStackItem& Other) override;
  TPSStackItemType GetItemType() const override { return ItemType; }
  void SetItemType(TPSStackItemType Value) override { ItemType = Value; }
  const TPSStackItemArray& GetItems() const override { return Items; }
  void SetItems(const TPSStackItemArray& Value) override { Items = Value; }
  TPSStackItemArray& ItemsRef() override { return Items; }

  TPSProcessor* Owner;
  TPSStackItemType ItemType;
  String Name;
  TBytes Bytes;
  double Number = 0;
  TPSStackItemArray Items;
  TObject* Object = nullptr;  // a TPSArray, TPSString or TPSDictionary of the processor
};

TPSItemRef NewPSItem(TPSProcessor* Owner, TPSStackItemType AType);

// Rounds to the nearest integer (halves to even), clamped to 32 bits; NaN gives 0.
int32_t PSRound(double V);

// An array made by the array operator.
class TPSArray : public TObject {
 public:
  // Count new number items (Count is checked by the caller).
  TPSArray(TPSProcessor* AOwner, int32_t ACount);
  // Items[Index]; an index beyond the end first grows the array to Index + 1, filling the gap
  // with new number items. Raises EPSException for a negative index or one past the limit.
  TPSItemRef GetItem(int32_t Index);
  // Stores the reference; raises EPSException for an index outside the array.
  void SetItem(int32_t Index, const TPSItemRef& Item);

  TPSProcessor* Owner;
  TPSStackItemArray Items;
};

// A string made by string or readstring.
class TPSString : public TObject {
 public:
  TBytes Bytes;
  // For a string made by string, the fill position of readstring; for one made by readstring,
  // its length.
  int32_t Length = 0;
};

class TPSDictionaryItem : public TObject {
 public:
  TPSDictionaryItem(const String& AName, TPSItemRef AItem) : Name(AName), Item(std::move(AItem)) {}
  String Name;
  TPSItemRef Item;
  int32_t Index = -1;  // the glyph index of a charstring entry, -1 until one is given
};

class TPSDictionary : public THtObjectDictionary {
 public:
  TPSDictionary();

  bool TryGetItem(StringView Key, TPSItemRef& Item) const;
  // The item, or null.
  TPSItemRef Get(StringView Key) const;
  TPSDictionaryItem* GetEntry(StringView Key) const;
  // A new key stores Item itself; a present key's item takes Item's type and value in place
  // (Assign), so every holder of the stored item sees the new value. A new key in a full
  // dictionary raises EPSException.
  void Put(const String& Key, const TPSItemRef& Item);
};

class TPSStack {
 public:
  explicit TPSStack(TPSProcessor* AOwner) : Owner(AOwner) {}

  // The item Index places from the top (0 the top, -1 the one below); EPSException "PS stack
  // index out of bounds" outside the stack.
  const TPSItemRef& Peek(int32_t Index) const;
  // Removes and returns the top item; EHtFontException "Pop from empty PS stack" when empty.
  TPSItemRef Pop();
  TPSItemRef PushNew(TPSStackItemType AType);
  void Push(const TPSItemRef& Item);
  TPSItemRef PushName(TPSStackItemType AType, const String& AName);
  TPSItemRef PushNumber(TPSStackItemType AType, double Value);
  void Clear();

  // Slots beyond Count are empty references; the array grows and never shrinks.
  TPSStackItemArray Items;
  int32_t Count = 0;
  TPSProcessor* Owner;

 private:
  void CheckRoom();
};

}  // namespace qv
