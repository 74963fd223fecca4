// The operators of TPSProcessor. Operands are listed bottom to top; numbers taken as integers
// are rounded to the nearest integer, halves to even. Results of arithmetic and conversions are
// new items, so an item that other stack entries, arrays or dictionaries hold keeps its value.
#include <algorithm>
#include <cmath>

#include "fonts/font_stream.h"
#include "fonts/ps_processor.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Implements each built-in operator as a parameterless method that takes its operands from Stack
// and pushes its result there. BuildCommandTable at the end ties the operator names to these
// methods, and ExecuteItem calls them through that table. Control operators go back into
// ExecuteProc, so nested procedures draw on the same operation budget, while operators that make
// arrays, strings or dictionary entries call Charge against the memory cap. Objects made here go
// to OwnedObjects, and stack items only refer to them. Many operators examine operands with Peek
// and pop only once the checks have passed, so a raised error leaves those operands in place.
constexpr double kPi = 3.14159265358979323846;
// What one array element takes in memory (the item and its reference), for the allocation cap.
constexpr int64_t kItemCharge = 160;

// Booleans have no item type of their own: they are literal names with the text true or false,
// which is also how Execute pushes the true and false tokens.
bool IsBoolean(const TPSItemRef& I) {
  return I->GetItemType() == psiLiteral && (I->GetName() == u"true" || I->GetName() == u"false");
}

}  // namespace

// ---- operand helpers

double TPSProcessor::PopNumber() { return PopItem()->GetNumber(); }

int32_t TPSProcessor::PopInteger() { return PopItem()->GetInteger(); }

bool TPSProcessor::PopBoolean() { return PopItem()->AsString() == u"true"; }

void TPSProcessor::PushNumber(double V) { Stack->PushNumber(psiNumber, V); }

void TPSProcessor::PushBoolean(bool V) { Stack->PushName(psiLiteral, V ? u"true" : u"false"); }

// Callers compute V from the item that is still on top, so an operand that raises while being read
// has not been popped yet.
void TPSProcessor::ReplaceTopNumber(double V) {
  PopItem();
  PushNumber(V);
}

// Raise covers only an item without an object, which gives null when Raise is false. An object of
// another class raises in both cases.
TPSDictionary* TPSProcessor::ItemDictionary(const TPSItemRef& Item, bool Raise) {
  TObject* obj = Item->GetObject();
  if (!obj) {
    if (Raise) throw EPSException(u"PS operand is not a dictionary");
    return nullptr;
  }
  auto* d = dynamic_cast<TPSDictionary*>(obj);
  if (!d) throw rtl::EInvalidCast(u"Invalid class typecast");
  return d;
}

// String items come in two forms: those made by the string and readstring operators refer to a
// TPSString, while literals from the program text carry the bytes in the item. The result is a
// reference into one of them, so it must not outlive the item or its object.
const TBytes& TPSProcessor::StringBytes(const TPSItemRef& Item) {
  if (auto* s = dynamic_cast<TPSString*>(Item->GetObject())) return s->Bytes;
  return Item->GetBytes();
}

// A condition with any other text than true counts as false and skips the procedure without an
// error.
void TPSProcessor::RunIfTrue(const TPSItemRef& Cond, const TPSItemRef& Proc) {
  if (Cond->AsString() == u"true") ExecuteProc(Proc);
}

// ---- arithmetic and conversion

void TPSProcessor::DoAdd() {
  double b = PopNumber(), a = PopNumber();
  PushNumber(a + b);
}

void TPSProcessor::DoSub() {
  // The declarators run left to right, so b must come first to receive the top operand: 7 2 sub
  // gives b = 2, a = 7 and the result 5.
  double b = PopNumber(), a = PopNumber();
  PushNumber(a - b);
}

void TPSProcessor::DoMul() {
  double b = PopNumber(), a = PopNumber();
  PushNumber(a * b);
}

// The number on top of the stack, or the number a string there reads as (cvi and cvr share the
// message).
double TPSProcessor::TopAsNumber() {
  const TPSItemRef& a = Stack->Peek(0);
  if (a->GetItemType() == psiNumber) return a->GetNumber();
  if (a->GetItemType() != psiString) throw EPSException(u"CVI on incorrect type");
  const TBytes& b = StringBytes(a);
  int32_t pos = 0;
  return TPSTokenizer::ReadNumber(b.data(), int32_t(b.size()), pos);
}

// Cuts toward zero, unlike the rounding of GetInteger: -3.7 becomes -3, not -4.
void TPSProcessor::DoCvi() { ReplaceTopNumber(std::trunc(TopAsNumber())); }

void TPSProcessor::DoCvr() { ReplaceTopNumber(TopAsNumber()); }


void TPSProcessor::DoCvlit() {
  String name = PopItem()->AsString();
  Stack->PushName(psiLiteral, name);
}

void TPSProcessor::DoNot() {
  const TPSItemRef& a = Stack->Peek(0);
  if (a->GetItemType() == psiLiteral) {
    // The value is taken out before the pop, so nothing is read through a once its slot is
    // released. A literal other than true counts as false here and gives true.
    bool t = a->GetName() == u"true";
    PopItem();
    PushBoolean(!t);
  } else if (a->GetItemType() == psiNumber) {
    int32_t v = a->GetInteger();
    // Complements all 32 bits, so 0 gives -1 and 5 gives -6.
    ReplaceTopNumber(double(~v));
  } else {
    throw EPSException(u"Not on inorrect type");
  }
}

void TPSProcessor::DoNothing() {}

// ---- arrays, strings and dictionaries

void TPSProcessor::DoArray() {
  int32_t n = PopInteger();
  if (n < 0 || n > PSMaxEntries) throw EPSException(u"PS array size out of range");
  // Charged before the allocation, so a program over the cap raises before the memory is taken. An
  // array of 10 elements counts as 64 + 10 * 160 = 1664 bytes.
  Charge(64 + int64_t(n) * kItemCharge);
  auto* a = new TPSArray(this, n);
  // Ownership is handed over before the push, so the array is not lost if PushNew raises.
  AddOwnedObject(a);
  Stack->PushNew(psiArray)->SetObject(a);
}

void TPSProcessor::DoString() {
  int32_t n = PopInteger();
  if (n < 0 || n > PSMaxEntries) throw EPSException(u"PS string size out of range");
  Charge(64 + n);
  auto* s = new TPSString();
  s->Bytes.assign(size_t(n), 0);
  AddOwnedObject(s);
  Stack->PushNew(psiString)->SetObject(s);
}

void TPSProcessor::DoDict() {
  // The size operand is dropped unread. The dictionary grows as keys are stored, and DoDef and
  // DoPut charge 64 bytes for each new key.
  PopItem();
  TPSDictionary* d = NewDictionary();
  Stack->PushNew(psiDictionary)->SetObject(d);
}

void TPSProcessor::DoBegin() {
  // The operand is checked while still on the stack, and both checks come before DictStack and
  // CurrentDict change, which keeps the two in step.
  TPSDictionary* d = ItemDictionary(Stack->Peek(0));
  if (DictStack.size() >= size_t(PSMaxEntries)) throw EPSException(u"PS dictionary stack overflow");
  PopItem();
  DictStack.push_back(d);
  CurrentDict = d;
}

void TPSProcessor::DoEnd() {
  if (DictStack.empty()) throw EPSException(u"PS dictionary stack is empty");
  Dictionaries.push_back(DictStack.back());
  DictStack.pop_back();
  // When the last dictionary is taken off, CurrentDict keeps pointing to it, so DoDef still has a
  // target while DoCurrentDict raises.
  if (!DictStack.empty()) CurrentDict = DictStack.back();
}

void TPSProcessor::DoCurrentDict() {
  if (DictStack.empty()) throw EPSException(u"PS dictionary stack is empty");
  Stack->PushNew(psiDictionary)->SetObject(DictStack.back());
}

void TPSProcessor::DoSystemDict() { Stack->PushNew(psiDictionary)->SetObject(SystemDict); }

void TPSProcessor::DoFontDirectory() { Stack->PushNew(psiDictionary)->SetObject(FontDirectory); }

void TPSProcessor::DoDef() {
  TPSItemRef value = PopItem();
  TPSItemRef key = PopItem();
  rtl::Assert(CurrentDict != nullptr);
  // Only a new key is charged. Defining the same key again in a loop does not use up the
  // allocation cap.
  if (!CurrentDict->GetEntry(key->GetName())) Charge(64);
  CurrentDict->Put(key->GetName(), value);
}

void TPSProcessor::DoKnown() {
  // The dictionary lies below the key. The pointer stays valid after both pops because
  // OwnedObjects, not the stack item, owns the dictionary.
  TPSDictionary* d = ItemDictionary(Stack->Peek(-1));
  TPSItemRef key = PopItem();
  PopItem();
  PushBoolean(d->ContainsKey(key->AsString()));
}

void TPSProcessor::DoGet() {
  TPSItemRef key = PopItem();
  TPSItemRef container = PopItem();
  TObject* obj = container->GetObject();
  if (auto* s = dynamic_cast<TPSString*>(obj)) {
    int32_t i = key->GetInteger();
    if (i < 0 || size_t(i) >= s->Bytes.size()) throw EPSException(u"PS string index out of bounds");
    PushNumber(s->Bytes[size_t(i)]);
  } else if (auto* a = dynamic_cast<TPSArray*>(obj)) {
    int32_t i = key->GetInteger();
    // Reading past the current end is charged for the slots up to i before GetItem is called: with
    // 3 items and i = 5, that is 3 elements or 480 bytes. An index of PSMaxEntries or more is left
    // for GetItem to deal with, without a charge.
    if (i >= int32_t(a->Items.size()) && i < PSMaxEntries) Charge(int64_t(i + 1 - int32_t(a->Items.size())) * kItemCharge);
    Stack->Push(a->GetItem(i));
  } else if (auto* d = dynamic_cast<TPSDictionary*>(obj)) {
    TPSItemRef v;
    // A key that is present but holds a null reference is treated like a missing one.
    if (!d->TryGetItem(key->AsString(), v) || !v) throw EPSException(u"PS dictionary key not found");
    Stack->Push(v);
  } else {
    throw EPSException(u"Get from incorrect type");
  }
}

void TPSProcessor::DoPut() {
  TPSItemRef value = PopItem();
  TPSItemRef key = PopItem();
  TPSItemRef container = PopItem();
  TObject* obj = container->GetObject();
  if (auto* a = dynamic_cast<TPSArray*>(obj)) {
    a->SetItem(key->GetInteger(), value);
  } else if (auto* d = dynamic_cast<TPSDictionary*>(obj)) {
    String k = key->AsString();
    if (!d->GetEntry(k)) Charge(64);
    d->Put(k, value);
  }
}

// ---- the operand stack

void TPSProcessor::DoDup() {
  // This is a copy of the reference, not an alias of the slot, because Push changes the same Items
  // storage.
  TPSItemRef a = Stack->Peek(0);
  Stack->Push(a);
}

void TPSProcessor::DoExch() {
  Stack->Peek(-1);  // raises before anything changes when there are fewer than two
  std::swap(Stack->Items[size_t(Stack->Count - 1)], Stack->Items[size_t(Stack->Count - 2)]);
}

void TPSProcessor::DoIndex() {
  int32_t n = Stack->Peek(0)->GetInteger();
  // The index operand itself is on the stack, hence Count - 1. For a b c 2 index, Count is 4 and 2
  // is below 3; after the pop, Peek(-2) is a. An index of 0 acts like dup.
  if (n < 0 || n >= Stack->Count - 1) throw EPSException(u"PS stack index out of bounds");
  PopItem();
  TPSItemRef a = Stack->Peek(-n);
  Stack->Push(a);
}

void TPSProcessor::DoPop() { PopItem(); }

void TPSProcessor::DoRoll() {
  int32_t j = Stack->Peek(0)->GetInteger();
  int32_t n = Stack->Peek(-1)->GetInteger();
  // Count - 2 leaves out the two operands n and j, so the block can only cover items beneath them.
  if (n < 0 || n > Stack->Count - 2) throw EPSException(u"PS stack index out of bounds");
  PopItem();
  PopItem();
  if (n == 0) return;
  // Brings j into 0 to n - 1, since % keeps the sign of j. For a b c 3 -1 roll, -1 % 3 is -1 and
  // shift becomes 2, so b and c move to the bottom and the result is b c a.
  int32_t shift = j % n;
  if (shift < 0) shift += n;
  if (shift == 0) return;
  // The block is measured from Count and not from the end of Items, because Items can hold slots
  // above the top: Execute lowers Count without shrinking it.
  auto first = Stack->Items.begin() + (Stack->Count - n);
  auto last = Stack->Items.begin() + Stack->Count;
  // Positive j moves the items upward: the top shift items go to the bottom of the block.
  std::rotate(first, last - shift, last);
}

void TPSProcessor::DoCopy() {
  const TPSItemRef& top = Stack->Peek(0);
  if (top->GetItemType() == psiNumber) {
    int32_t n = top->GetInteger();
    if (n < 0 || n > Stack->Count - 1) throw EPSException(u"PS stack index out of bounds");
    PopItem();
    // Checked for all n copies at once, so an overflow raises before the first copy is pushed.
    if (Stack->Count + n > PSMaxEntries) throw EPSException(u"PS stack overflow");
    int32_t base = Stack->Count - n;
    for (int32_t i = 0; i < n; ++i) {
      // Holds its own reference, since PushNew may move the storage of Items. base was fixed
      // before the loop, so the growing Count does not shift the source range.
      TPSItemRef src = Stack->Items[size_t(base + i)];
      Stack->PushNew(psiNumber)->Assign(*src);
    }
    return;
  }
  const TPSItemRef& below = Stack->Peek(-1);
  if (below->GetItemType() != top->GetItemType()) throw rtl::Exception(u"copy: item types mismatch");
  Stack->PushNew(top->GetItemType());
}

void TPSProcessor::DoMark() { Stack->PushNew(psiMark); }

// Removes the mark as well. Without a mark on the stack it empties the stack and raises nothing.
void TPSProcessor::DoClearToMark() {
  while (Stack->Count > 0) {
    if (PopItem()->GetItemType() == psiMark) break;
  }
}

// ---- control

void TPSProcessor::DoExec() {
  // p keeps the procedure alive while it runs, and popping it first lets the procedure see the
  // operands beneath it.
  TPSItemRef p = PopItem();
  if (p->GetItemType() != psiProc) throw EPSException(u"Execution of non-proc");
  ExecuteProc(p);
}

void TPSProcessor::DoIf() {
  TPSItemRef p = PopItem();
  TPSItemRef c = PopItem();
  RunIfTrue(c, p);
}

void TPSProcessor::DoIfElse() {
  // The top procedure is the one for false. All three operands are gone before either procedure
  // runs.
  TPSItemRef p2 = PopItem();
  TPSItemRef p1 = PopItem();
  TPSItemRef c = PopItem();
  ExecuteProc(c->AsString() == u"true" ? p1 : p2);
}

void TPSProcessor::DoFor() {
  TPSItemRef p = PopItem();
  // The loop counts in 64 bits: with a limit of 2147483647, a 32-bit i would overflow instead of
  // passing the limit.
  int64_t limit = PopInteger();
  int64_t inc = PopInteger();
  int64_t i = PopInteger();
  // An increment of 0 would never pass the limit: it runs no iteration.
  if (inc == 0) return;
  for (; inc > 0 ? i <= limit : i >= limit; i += inc) {
    // Each iteration costs an operation of its own, so even a loop over an empty procedure reaches
    // the budget.
    CountOperation();
    PushNumber(double(i));
    ExecuteProc(p);
  }
}

// ---- files and fonts

void TPSProcessor::DoCurrentFile() { Stack->PushNew(psiFile); }

void TPSProcessor::DoReadString() {
  const TPSItemRef& sItem = Stack->Peek(0);
  // Raises when the file operand is missing, before either operand is popped.
  Stack->Peek(-1);
  TObject* obj = sItem->GetObject();
  if (!obj) throw EPSException(u"readstring on a string without storage");
  auto* s = dynamic_cast<TPSString*>(obj);
  if (!s) throw rtl::EInvalidCast(u"Invalid class typecast");
  PopItem();
  PopItem();
  TPSTokenizer& tk = *Tokenizer;
  // Skips the single separator between the operator and its data. Just one byte is skipped,
  // because a second blank already belongs to the binary data.
  if (tk.Cur < tk.Stop) {
    uint8_t c = tk.Data[size_t(tk.Cur)];
    if (c == 9 || c == 10 || c == 13 || c == ' ') ++tk.Cur;
  }
  // Length is the filled part of the target string. With 10 bytes of which 4 are filled, room is
  // 6; if only 3 bytes of input are left, n is 3.
  int32_t room = std::max<int32_t>(0, int32_t(s->Bytes.size()) - s->Length);
  int32_t left = std::max<int32_t>(0, tk.Stop - tk.Cur);
  int32_t n = std::min(room, left);
  Charge(64 + n);
  auto* res = new TPSString();
  res->Bytes.assign(tk.Data.begin() + tk.Cur, tk.Data.begin() + tk.Cur + n);
  res->Length = n;
  // The bytes are also added to the operand string after its filled part, so another read into the
  // same string continues there. The pushed result is a separate string with just the bytes of
  // this read.
  std::copy(res->Bytes.begin(), res->Bytes.end(), s->Bytes.begin() + s->Length);
  s->Length += n;
  // Moves the tokenizer past the raw bytes, which would otherwise be read as program text by the
  // next NextToken.
  tk.Cur += n;
  AddOwnedObject(res);
  Stack->PushNew(psiString)->SetObject(res);
  PushBoolean(true);
}

void TPSProcessor::DoDefineFont() {
  TPSItemRef font = PopItem();
  TPSItemRef key = PopItem();
  if (!FontDirectory->GetEntry(key->GetName())) Charge(64);
  FontDirectory->Put(key->GetName(), font);
  // The font stays on the stack as the operator's result, so a program that does not need it has
  // to pop it.
  Stack->Push(font);
}

void TPSProcessor::DoFindFont() {
  TPSItemRef key = PopItem();
  TPSItemRef font = FontDirectory->Get(key->GetName());
  if (!font) throw EPSException(rtl::Format(u"Font %s not found in FontDict", {key->GetName()}));
  Stack->PushNew(psiNumber)->Assign(*font);
}

void TPSProcessor::DoStandardEncoding() { Stack->PushName(psiLiteral, u"WinAnsiEncoding"); }

// ---- the rest of PDF's calculator set

void TPSProcessor::DoAbs() { ReplaceTopNumber(std::fabs(Stack->Peek(0)->GetNumber())); }

void TPSProcessor::DoNeg() { ReplaceTopNumber(-Stack->Peek(0)->GetNumber()); }

void TPSProcessor::DoDiv() {
  double b = Stack->Peek(0)->GetNumber();
  // Called only for its check that a second operand exists. Together with the zero test it runs
  // before the first pop.
  Stack->Peek(-1);
  if (b == 0) throw EPSException(u"PS division by zero");
  PopItem();
  double a = PopNumber();
  PushNumber(a / b);
}

void TPSProcessor::DoIdiv() {
  // 64-bit operands keep -2147483648 idiv -1 defined; in 32 bits that quotient would overflow. The
  // quotient is cut toward zero, so -7 2 idiv gives -3.
  int64_t b = Stack->Peek(0)->GetInteger();
  Stack->Peek(-1);
  if (b == 0) throw EPSException(u"PS division by zero");
  PopItem();
  int64_t a = PopInteger();
  PushNumber(double(a / b));
}

void TPSProcessor::DoMod() {
  int64_t b = Stack->Peek(0)->GetInteger();
  Stack->Peek(-1);
  if (b == 0) throw EPSException(u"PS division by zero");
  PopItem();
  int64_t a = PopInteger();
  // The remainder takes the sign of the dividend: -7 3 mod gives -1.
  PushNumber(double(a % b));
}

void TPSProcessor::DoCeiling() { ReplaceTopNumber(std::ceil(Stack->Peek(0)->GetNumber())); }

void TPSProcessor::DoFloor() { ReplaceTopNumber(std::floor(Stack->Peek(0)->GetNumber())); }

// PostScript's round: halves go up.
void TPSProcessor::DoRound() { ReplaceTopNumber(std::floor(Stack->Peek(0)->GetNumber() + 0.5)); }

void TPSProcessor::DoTruncate() { ReplaceTopNumber(std::trunc(Stack->Peek(0)->GetNumber())); }

void TPSProcessor::DoSqrt() {
  double a = Stack->Peek(0)->GetNumber();
  if (a < 0) throw EPSException(u"PS square root of a negative number");
  ReplaceTopNumber(std::sqrt(a));
}

// Angles in degrees.
void TPSProcessor::DoSin() { ReplaceTopNumber(std::sin(Stack->Peek(0)->GetNumber() * kPi / 180)); }

// Takes degrees and converts them to radians, so results carry rounding error: 90 cos gives a tiny
// value rather than exactly 0.
void TPSProcessor::DoCos() { ReplaceTopNumber(std::cos(Stack->Peek(0)->GetNumber() * kPi / 180)); }

void TPSProcessor::DoAtan() {
  double den = Stack->Peek(0)->GetNumber(), num = Stack->Peek(-1)->GetNumber();
  if (num == 0 && den == 0) throw EPSException(u"PS atan of 0 0");
  PopItem();
  PopItem();
  // atan2 settles the quadrant from both signs and gives -180 to 180 degrees; negative angles are
  // then moved up by a full turn. For -1 0 atan, -90 becomes 270.
  double deg = std::atan2(num, den) * 180 / kPi;
  if (deg < 0) deg += 360;
  PushNumber(deg);
}

void TPSProcessor::DoExp() {
  double e = Stack->Peek(0)->GetNumber(), b = Stack->Peek(-1)->GetNumber();
  double r = std::pow(b, e);
  // Catches overflow, 0 raised to a negative power and a negative base with a fractional exponent,
  // for which pow gives infinity or NaN.
  if (!std::isfinite(r)) throw EPSException(u"PS exp out of range");
  PopItem();
  PopItem();
  PushNumber(r);
}

void TPSProcessor::DoLn() {
  double a = Stack->Peek(0)->GetNumber();
  if (a <= 0) throw EPSException(u"PS logarithm of a number not above 0");
  ReplaceTopNumber(std::log(a));
}

void TPSProcessor::DoLog() {
  double a = Stack->Peek(0)->GetNumber();
  if (a <= 0) throw EPSException(u"PS logarithm of a number not above 0");
  ReplaceTopNumber(std::log10(a));
}

// 0 eq, 1 ne, 2 gt, 3 ge, 4 lt, 5 le. Numbers compare by value, anything else by its text;
// the ordering operators need two numbers or two strings.
void TPSProcessor::Compare(int Op) {
  const TPSItemRef& b = Stack->Peek(0);
  const TPSItemRef& a = Stack->Peek(-1);
  int c;
  if (a->GetItemType() == psiNumber && b->GetItemType() == psiNumber) {
    double x = a->GetNumber(), y = b->GetNumber();
    c = x < y ? -1 : (x > y ? 1 : 0);
    // A NaN is neither below nor above anything, so c would stay 0 and eq would report equality.
    if (Op <= 1 && std::isnan(x - y)) c = 1;
  } else {
    if (Op >= 2 && !(a->GetItemType() == psiString && b->GetItemType() == psiString))
      throw EPSException(u"PS comparison of incorrect types");
    String x = a->AsString(), y = b->AsString();
    c = x < y ? -1 : (x > y ? 1 : 0);
    // A number never equals an item of another type, even when both have the same text.
    if (Op <= 1 && (a->GetItemType() == psiNumber) != (b->GetItemType() == psiNumber)) c = 1;
  }
  bool r = false;
  switch (Op) {
    case 0: r = c == 0; break;
    case 1: r = c != 0; break;
    case 2: r = c > 0; break;
    case 3: r = c >= 0; break;
    case 4: r = c < 0; break;
    default: r = c <= 0; break;
  }
  PopItem();
  PopItem();
  PushBoolean(r);
}

void TPSProcessor::DoEq() { Compare(0); }
void TPSProcessor::DoNe() { Compare(1); }
void TPSProcessor::DoGt() { Compare(2); }
void TPSProcessor::DoGe() { Compare(3); }
void TPSProcessor::DoLt() { Compare(4); }
void TPSProcessor::DoLe() { Compare(5); }

// 0 and, 1 or, 2 xor: two booleans give a boolean, two numbers their integers combined bit by bit.
void TPSProcessor::Bitwise(int Op) {
  const TPSItemRef& b = Stack->Peek(0);
  const TPSItemRef& a = Stack->Peek(-1);
  // Both operands must be of one kind; a boolean combined with a number reaches the raise at the
  // end.
  if (IsBoolean(a) && IsBoolean(b)) {
    bool x = a->GetName() == u"true", y = b->GetName() == u"true";
    PopItem();
    PopItem();
    PushBoolean(Op == 0 ? (x && y) : Op == 1 ? (x || y) : (x != y));
  } else if (a->GetItemType() == psiNumber && b->GetItemType() == psiNumber) {
    int32_t x = a->GetInteger(), y = b->GetInteger();
    PopItem();
    PopItem();
    // For 12 and 10 the results are 8 for and, 14 for or, 6 for xor.
    PushNumber(double(Op == 0 ? (x & y) : Op == 1 ? (x | y) : (x ^ y)));
  } else {
    throw EPSException(u"PS logical operator on incorrect types");
  }
}

void TPSProcessor::DoAnd() { Bitwise(0); }
void TPSProcessor::DoOr() { Bitwise(1); }
void TPSProcessor::DoXor() { Bitwise(2); }

void TPSProcessor::DoBitshift() {
  int32_t shift = Stack->Peek(0)->GetInteger();
  int32_t v = Stack->Peek(-1)->GetInteger();
  PopItem();
  PopItem();
  // Shifting as unsigned makes a right shift fill with zeros and a left shift of a negative value
  // well defined: -1 -28 bitshift gives 15.
  uint32_t u = uint32_t(v);
  // C++ leaves shifts by 32 or more undefined, so they give 0 here. Testing the range first also
  // means that -shift is only computed for -31 to -1.
  uint32_t r = shift >= 32 || shift <= -32 ? 0 : shift >= 0 ? (u << shift) : (u >> -shift);
  PushNumber(double(int32_t(r)));
}

// ---- the table

THtObjectDictionary* TPSProcessor::BuildCommandTable() {
  // The records hold names and method pointers but no processor state, so one table serves every
  // processor.
  auto* t = new THtObjectDictionary(128, true, FieldOffset(&TPSCommandRec::Name));
  // ExecuteItem searches this table before any dictionary, so a name registered here cannot be
  // overridden by a program's own def.
  auto reg = [t](const char16_t* Name, TPSCommandProc Proc) { t->AddObject(new TPSCommandRec(Name, Proc)); };
  reg(u"add", &TPSProcessor::DoAdd);
  reg(u"sub", &TPSProcessor::DoSub);
  reg(u"mul", &TPSProcessor::DoMul);
  reg(u"cvi", &TPSProcessor::DoCvi);
  reg(u"cvr", &TPSProcessor::DoCvr);
  reg(u"cvlit", &TPSProcessor::DoCvlit);
  // Shares its method with cvlit: both replace the top item by a literal name made from its text.
  reg(u"cvn", &TPSProcessor::DoCvlit);
  reg(u"not", &TPSProcessor::DoNot);
  // This and the next three leave their operand on the stack as it is; no access rights are
  // tracked.
  reg(u"cvx", &TPSProcessor::DoNothing);
  reg(u"executeonly", &TPSProcessor::DoNothing);
  reg(u"readonly", &TPSProcessor::DoNothing);
  reg(u"noaccess", &TPSProcessor::DoNothing);
  reg(u"array", &TPSProcessor::DoArray);
  reg(u"string", &TPSProcessor::DoString);
  reg(u"dict", &TPSProcessor::DoDict);
  reg(u"begin", &TPSProcessor::DoBegin);
  reg(u"end", &TPSProcessor::DoEnd);
  reg(u"currentdict", &TPSProcessor::DoCurrentDict);
  reg(u"systemdict", &TPSProcessor::DoSystemDict);
  reg(u"FontDirectory", &TPSProcessor::DoFontDirectory);
  reg(u"def", &TPSProcessor::DoDef);
  reg(u"known", &TPSProcessor::DoKnown);
  reg(u"get", &TPSProcessor::DoGet);
  reg(u"put", &TPSProcessor::DoPut);
  reg(u"dup", &TPSProcessor::DoDup);
  reg(u"exch", &TPSProcessor::DoExch);
  reg(u"index", &TPSProcessor::DoIndex);
  reg(u"pop", &TPSProcessor::DoPop);
  // Closing a file only drops the file item; the tokenizer keeps its position.
  reg(u"closefile", &TPSProcessor::DoPop);
  reg(u"roll", &TPSProcessor::DoRoll);
  reg(u"copy", &TPSProcessor::DoCopy);
  reg(u"exec", &TPSProcessor::DoExec);
  reg(u"if", &TPSProcessor::DoIf);
  reg(u"ifelse", &TPSProcessor::DoIfElse);
  reg(u"for", &TPSProcessor::DoFor);
  reg(u"mark", &TPSProcessor::DoMark);
  reg(u"cleartomark", &TPSProcessor::DoClearToMark);
  reg(u"currentfile", &TPSProcessor::DoCurrentFile);
  reg(u"readstring", &TPSProcessor::DoReadString);
  reg(u"eexec", &TPSProcessor::Eexec);
  reg(u"definefont", &TPSProcessor::DoDefineFont);
  reg(u"findfont", &TPSProcessor::DoFindFont);
  reg(u"StandardEncoding", &TPSProcessor::DoStandardEncoding);
  reg(u"abs", &TPSProcessor::DoAbs);
  reg(u"neg", &TPSProcessor::DoNeg);
  reg(u"div", &TPSProcessor::DoDiv);
  reg(u"idiv", &TPSProcessor::DoIdiv);
  reg(u"mod", &TPSProcessor::DoMod);
  reg(u"ceiling", &TPSProcessor::DoCeiling);
  reg(u"floor", &TPSProcessor::DoFloor);
  reg(u"round", &TPSProcessor::DoRound);
  reg(u"truncate", &TPSProcessor::DoTruncate);
  reg(u"sqrt", &TPSProcessor::DoSqrt);
  reg(u"sin", &TPSProcessor::DoSin);
  reg(u"cos", &TPSProcessor::DoCos);
  reg(u"atan", &TPSProcessor::DoAtan);
  reg(u"exp", &TPSProcessor::DoExp);
  reg(u"ln", &TPSProcessor::DoLn);
  reg(u"log", &TPSProcessor::DoLog);
  reg(u"eq", &TPSProcessor::DoEq);
  reg(u"ne", &TPSProcessor::DoNe);
  reg(u"gt", &TPSProcessor::DoGt);
  reg(u"ge", &TPSProcessor::DoGe);
  reg(u"lt", &TPSProcessor::DoLt);
  reg(u"le", &TPSProcessor::DoLe);
  reg(u"and", &TPSProcessor::DoAnd);
  reg(u"or", &TPSProcessor::DoOr);
  reg(u"xor", &TPSProcessor::DoXor);
  reg(u"bitshift", &TPSProcessor::DoBitshift);
  return t;
}

}  // namespace qv
