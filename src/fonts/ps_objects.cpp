/*
 * Implements the values a PostScript program works on and the containers that hold them. Items are
 * shared by reference count, so the stack, arrays and dictionaries may hold the same item, and a
 * change made through one holder shows in the others. AddToken turns scanned tokens into items of
 * a procedure or array, while the stack's Push methods create or store operands. Index and size
 * errors are raised as exceptions before anything is changed.
 */
#include "fonts/ps_objects.h"

#include <cmath>

#include "fonts/font_stream.h"
#include "foundation/number_routines.h"

namespace qv {

int32_t PSRound(double V) {
  if (std::isnan(V)) return 0;
  // Both bounds are tested before the cast, because converting a double outside the int32_t range
  // is undefined. With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  if (V >= 2147483647.0) return INT32_MAX;
  if (V <= -2147483648.0) return INT32_MIN;
  return int32_t(std::nearbyint(V));
}

TPSItemRef NewPSItem(TPSProcessor* Owner, TPSStackItemType AType) { return TPSItemRef(new TPSStackItem(Owner, AType)); }

// ---- TPSStackItem

TPSItemRef TPSStackItem::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= int32_t(Items.size())) throw EPSException(u"PS item index out of bounds");
  return Items[size_t(Index)];
}

void TPSStackItem::SetItem(int32_t Index, const TPSItemRef& Item) {
  if (Index < 0 || Index >= int32_t(Items.size())) throw EPSException(u"PS item index out of bounds");
  Items[size_t(Index)] = Item;
}

void TPSStackItem::SetCount(int32_t Value) {
  if (Value < 0 || Value > PSMaxEntries) throw EPSException(u"PS item index out of bounds");
  // Growing adds null references, not number items, so a new slot must be set before its item is
  // used; shrinking releases the items cut off.
  Items.resize(size_t(Value));
}

void TPSStackItem::AddToken(const TPSToken& Token) {
  TPSItemRef item;
  switch (Token.Kind) {
    case pttString:
    case pttHexString: {
      auto* s = new TPSStackItem(Owner, psiString);
      s->Bytes = Token.Bytes;
      item = TPSItemRef(s);
      break;
    }
    case pttName: {
      auto* s = new TPSStackItem(Owner, psiLiteral);
      s->Name = Token.Text;
      item = TPSItemRef(s);
      break;
    }
    case pttNumber: {
      auto* s = new TPSStackItem(Owner, psiNumber);
      s->Number = Token.Number;
      item = TPSItemRef(s);
      break;
    }
    case pttCommand: {
      auto* s = new TPSStackItem(Owner, psiCommand);
      s->Name = Token.Text;
      item = TPSItemRef(s);
      break;
    }
    default:
      // Other token kinds still add an item, a number of value 0, so each call makes the list
      // exactly one longer.
      item = NewPSItem(Owner, psiNumber);
      break;
  }
  Items.push_back(std::move(item));
}

String TPSStackItem::AsString() const {
  switch (ItemType) {
    case psiNumber:
      return FormatFloatDot(u"0.####", Number);
    case psiString:
      // A string made at run time keeps its bytes in Object, which takes precedence over the
      // item's own Bytes. The cast gives null for a null Object, and the item's bytes are used
      // then.
      if (auto* s = dynamic_cast<const TPSString*>(Object)) {
        String r(s->Bytes.size(), u'\0');
        for (size_t i = 0; i < s->Bytes.size(); ++i) r[i] = Char(s->Bytes[i]);
        return r;
      } else {
        String r(Bytes.size(), u'\0');
        for (size_t i = 0; i < Bytes.size(); ++i) r[i] = Char(Bytes[i]);
        return r;
      }
    case psiLiteral:
    case psiCommand:
      return Name;
    default:
      return String();
  }
}

int32_t TPSStackItem::GetInteger() const { return PSRound(Number); }

void TPSStackItem::Assign(const IPSStackItem& Other) {
  if (&Other == this) return;
  // The cast requires Other to be a TPSStackItem. Items and Object are copied as references, so
  // both values share their elements afterwards; Owner stays as it was.
  const auto& o = static_cast<const TPSStackItem&>(Other);
  ItemType = o.ItemType;
  Name = o.Name;
  Bytes = o.Bytes;
  Number = o.Number;
  Object = o.Object;
  Items = o.Items;
}

// ---- TPSArray

TPSArray::TPSArray(TPSProcessor* AOwner, int32_t ACount) : Owner(AOwner) {
  Items.reserve(size_t(ACount > 0 ? ACount : 0));
  for (int32_t i = 0; i < ACount; ++i) Items.push_back(NewPSItem(Owner, psiNumber));
}

TPSItemRef TPSArray::GetItem(int32_t Index) {
  if (Index < 0 || Index >= PSMaxEntries) throw EPSException(u"PS array index out of bounds");
  while (int32_t(Items.size()) <= Index) Items.push_back(NewPSItem(Owner, psiNumber));
  return Items[size_t(Index)];
}

void TPSArray::SetItem(int32_t Index, const TPSItemRef& Item) {
  // Unlike GetItem, storing never grows the array.
  if (Index < 0 || Index >= int32_t(Items.size())) throw EPSException(u"PS array index out of bounds");
  Items[size_t(Index)] = Item;
}

// ---- TPSDictionary

TPSDictionary::TPSDictionary() : THtObjectDictionary(16, true, FieldOffset(&TPSDictionaryItem::Name)) {}

TPSDictionaryItem* TPSDictionary::GetEntry(StringView Key) const {
  TObject* obj = nullptr;
  if (!TryGetValue(Key, obj)) return nullptr;
  // The cast relies on the entries being TPSDictionaryItem objects, which is what Put adds.
  return static_cast<TPSDictionaryItem*>(obj);
}

bool TPSDictionary::TryGetItem(StringView Key, TPSItemRef& Item) const {
  TPSDictionaryItem* e = GetEntry(Key);
  if (!e) return false;
  Item = e->Item;
  return true;
}

TPSItemRef TPSDictionary::Get(StringView Key) const {
  TPSDictionaryItem* e = GetEntry(Key);
  // A null result can mean a missing key or an entry with a null item; TryGetItem tells the two
  // apart.
  return e ? e->Item : TPSItemRef();
}

void TPSDictionary::Put(const String& Key, const TPSItemRef& Item) {
  // Looking for the key before checking the limit lets a full dictionary still update the entries
  // it has.
  if (TPSDictionaryItem* e = GetEntry(Key)) {
    if (e->Item && Item) {
      e->Item->Assign(*Item);
    } else {
      e->Item = Item;
    }
    return;
  }
  if (Count() >= PSMaxEntries) throw EPSException(u"PS dictionary full");
  AddObject(new TPSDictionaryItem(Key, Item));
}

// ---- TPSStack

const TPSItemRef& TPSStack::Peek(int32_t Index) const {
  // With Count 3, index 0 reads slot 2 and -2 reads slot 0, while -3 brings the sum to 0 and is
  // refused.
  if (Index + Count < 1 || Index > 0) throw EPSException(u"PS stack index out of bounds");
  return Items[size_t(Count - 1 + Index)];
}

TPSItemRef TPSStack::Pop() {
  if (Count <= 0) throw EHtFontException(u"Pop from empty PS stack");
  --Count;
  // Moving the reference out hands it to the caller and leaves the freed slot empty, as slots
  // beyond Count must be.
  return std::move(Items[size_t(Count)]);
}

void TPSStack::CheckRoom() {
  if (Count >= PSMaxEntries) throw EPSException(u"PS stack overflow");
  // Capacity starts at 16 and doubles, so a deep stack needs few reallocations.
  if (size_t(Count) >= Items.size()) Items.resize(Items.size() < 16 ? 16 : Items.size() * 2);
}

void TPSStack::Push(const TPSItemRef& Item) {
  CheckRoom();
  Items[size_t(Count++)] = Item;
}

TPSItemRef TPSStack::PushNew(TPSStackItemType AType) {
  // Checked before the item is created, so an overflow leaves the stack unchanged.
  CheckRoom();
  TPSItemRef item = NewPSItem(Owner, AType);
  Items[size_t(Count++)] = item;
  return item;
}

TPSItemRef TPSStack::PushName(TPSStackItemType AType, const String& AName) {
  TPSItemRef item = PushNew(AType);
  item->SetName(AName);
  return item;
}

TPSItemRef TPSStack::PushNumber(TPSStackItemType AType, double Value) {
  TPSItemRef item = PushNew(AType);
  item->SetNumber(Value);
  return item;
}

void TPSStack::Clear() {
  // Resetting the slots releases the items at once; the array itself stays for reuse.
  for (int32_t i = 0; i < Count; ++i) Items[size_t(i)].reset();
  Count = 0;
}

}  // namespace qv
