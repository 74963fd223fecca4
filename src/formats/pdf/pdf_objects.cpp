/*
 * Builds a tree of PDF objects from tokens, answers typed lookups in it and writes it back as PDF
 * syntax. ReadObject starts at the tokenizer's current token and recurses through the Parse
 * methods of dictionaries and arrays; the tokenizer carries the nesting depth and the current
 * object number between these calls. A PDF null becomes a null pointer, so code that walks items
 * must expect one. References stay in the tree as number pairs: lookups follow them through the
 * owner, while writing puts out the reference itself. Containers own their items, and the pointers
 * that lookups return are borrowed.
 */
#include "formats/pdf/pdf_objects.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "fonts/pdf_writer.h"
#include "foundation/number_routines.h"
#include "foundation/zip_stream.h"
#include "office/office_exceptions.h"

namespace qv {

namespace {

// A reference's target, an indirect object's value; anything else as it is.
TPDFObject* Resolve(TPDFObject* V) {
  // Follows one reference only: when the value found is itself a reference, that reference is
  // returned. Null passes through, and a reference without an owner gives null.
  if (auto* Ref = dynamic_cast<TPDFObjectRef*>(V)) {
    if (!Ref->Owner) return nullptr;
    V = Ref->Owner->GetObject(Ref->ObjectNumber, Ref->Generation);
  }
  if (auto* Ind = dynamic_cast<TPDFIndirectObject*>(V)) return Ind->Value.get();
  return V;
}

// Each byte becomes the character of the same value, with no decoding, so SetAsText can turn the
// text back into the same bytes.
String BytesToText(const TBytes& B) {
  String S;
  S.resize(B.size());
  for (size_t i = 0; i < B.size(); ++i) S[i] = char16_t(B[i]);
  return S;
}

// NaN gives 0 and values out of range stop at the limits, tested before the cast because
// converting them would be undefined. In the default rounding mode halves go to the even number:
// 2.5 gives 2, 3.5 gives 4.
int32_t RoundToInt32(double V) {
  if (!(V == V)) return 0;
  double R = std::nearbyint(V);
  if (R >= 2147483647.0) return 2147483647;
  if (R <= -2147483648.0) return -2147483647 - 1;
  return int32_t(R);
}

// A decimal integer text, optionally signed, cut to 32 bits; false when the text is none.
bool TextToInt(const String& S, int32_t& Out) {
  size_t i = 0;
  bool Neg = false;
  if (i < S.size() && (S[i] == u'+' || S[i] == u'-')) Neg = S[i++] == u'-';
  // Empty text and a lone sign are no number.
  if (i >= S.size() || S.size() - i > 19) return false;
  int64_t V = 0;
  for (; i < S.size(); ++i) {
    if (S[i] < u'0' || S[i] > u'9') return false;
    V = V * 10 + (S[i] - u'0');
  }
  // Going through unsigned types keeps the low 32 bits: "4294967297" gives 1.
  Out = int32_t(uint32_t(uint64_t(Neg ? -V : V)));
  return true;
}

// The range test must come first: strchr also finds the terminating zero, and the cast to char
// would cut larger characters to an unrelated one.
bool IsNameRegular(char16_t c) {
  if (c < 33 || c > 126) return false;
  return !std::strchr("#%()/<>[]{}", char(c));
}

// Regular characters gather in Run, others up to 255 join it as # and two hex digits, so a space
// (32) becomes #20.
void WriteNameText(THtPDFWriter& W, const String& Text) {
  static const char Hex[] = "0123456789ABCDEF";
  String Run;
  for (char16_t c : Text) {
    // The text gathered so far goes out before the escaped character, which keeps the characters
    // in order.
    if (c > 255) {
      W.Name(Run);
      Run.clear();
      W.EscapedName(String(1, c));
    } else if (IsNameRegular(c)) {
      Run.push_back(c);
    } else {
      Run.push_back(u'#');
      Run.push_back(char16_t(Hex[c >> 4]));
      Run.push_back(char16_t(Hex[c & 15]));
    }
  }
  W.Name(Run);
}

}  // namespace

TBytes TPDFObjectLookup::StreamData(TPDFStreamObject& Stream) { return Stream.GetData(); }

// ---- reading ----

std::unique_ptr<TPDFObject> TPDFObject::ReadObject(TPDFTokenizer& Tk, TPDFObjectLookup* AOwner) {
  while (!Tk.AtEnd && (Tk.Current().Kind == pttComment || Tk.Current().Kind == pttTab || Tk.Current().Kind == pttEOL))
    Tk.NextToken();
  if (Tk.AtEnd) return nullptr;
  TPDFToken& T = Tk.Current();
  switch (T.Kind) {
    case pttString:
    case pttHexString: {
      std::unique_ptr<TPDFObject> S;
      if (T.Kind == pttString)
        S = std::make_unique<TPDFStringObject>(AOwner, T.Data);
      else
        S = std::make_unique<TPDFHexString>(AOwner, T.Data);
      // GetAsBytes hands this number to the decryption, so a string nested in arrays or
      // dictionaries needs the number of the indirect object around it.
      S->ObjectNumber = Tk.CurrentObject;
      Tk.NextToken();
      return S;
    }
    case pttArrayStart:
    case pttDictionaryStart: {
      // Past the limit only the opening token is skipped; the tokens inside are then read by the
      // enclosing container as its own.
      if (Tk.NestingDepth >= MaxNesting) {
        Tk.NextToken();
        return nullptr;
      }
      ++Tk.NestingDepth;
      // The destructor lowers the depth on every way out, an exception from a nested Parse
      // included.
      struct Leave {
        TPDFTokenizer& Tk;
        ~Leave() { --Tk.NestingDepth; }
      } L{Tk};
      if (T.Kind == pttArrayStart) {
        auto A = std::make_unique<TPDFArray>(AOwner);
        A->Parse(Tk);
        return A;
      }
      auto D = std::make_unique<TPDFDictionary>(AOwner);
      D->Parse(Tk);
      // A stream shows itself only after its dictionary has been read; the finished dictionary
      // then moves into the stream object.
      if (!Tk.AtEnd && Tk.Current().Kind == pttStream) {
        auto S = std::make_unique<TPDFStreamObject>(AOwner);
        S->Dictionary = std::move(D);
        S->Parse(Tk);
        Tk.NextToken();
        return S;
      }
      return D;
    }
    case pttName: {
      auto N = std::make_unique<TPDFNameObject>(AOwner, T.Text);
      Tk.NextToken();
      return N;
    }
    case pttNumber: {
      // A number may open "12 0 obj" or "12 0 R", so up to two more tokens are read before
      // deciding. Its values are copied first, since NextToken replaces the current token.
      double First = T.Value;
      int64_t FirstInt = T.IntValue;
      if (!Tk.NextToken() || Tk.Current().Kind != pttNumber) return std::make_unique<TPDFNumberObject>(AOwner, First);
      double Second = Tk.Current().Value;
      int64_t SecondInt = Tk.Current().IntValue;
      int64_t Before = Tk.Position();
      if (!Tk.NextToken()) {
        // The data ends after two numbers: the second stays the current token.
        Tk.AtEnd = false;
        return std::make_unique<TPDFNumberObject>(AOwner, First);
      }
      TPDFTokenType K = Tk.Current().Kind;
      if (K == pttObject) {
        auto I = std::make_unique<TPDFIndirectObject>(AOwner);
        I->ObjectNumber = int32_t(FirstInt);
        I->Generation = int32_t(SecondInt);
        Tk.NextToken();
        // Set before the value is read, so that the strings inside it pick up this number.
        Tk.CurrentObject = int32_t(FirstInt);
        I->Value = ReadObject(Tk, AOwner);
        if (I->Value) {
          I->Value->ObjectNumber = I->ObjectNumber;
          I->Value->Generation = I->Generation;
        }
        Tk.NextToken();
        return I;
      }
      if (K == pttObjectRef) {
        Tk.NextToken();
        return std::make_unique<TPDFObjectRef>(AOwner, int32_t(FirstInt), int32_t(SecondInt));
      }
      // Two plain numbers: the third token was read too early. The position returns to just after
      // the second number, and the current token is rebuilt as that number. With "1 2 3" this call
      // returns 1, and the next one starts at 2 and sees 3 again.
      Tk.SetPosition(Before);
      TPDFToken& C = Tk.Current();
      C.Kind = pttNumber;
      C.IntValue = SecondInt;
      C.Value = Second;
      C.Code = 0;
      C.Data.clear();
      return std::make_unique<TPDFNumberObject>(AOwner, First);
    }
    // A stream keyword is valid only behind a dictionary, where the branch above takes it.
    case pttStream:
      throw EHtOfficeException("Incorrect PDF");
    case pttNull:
      Tk.NextToken();
      return nullptr;
    case pttTrue:
    case pttFalse: {
      auto B = std::make_unique<TPDFBooleanObject>(AOwner, T.Kind == pttTrue);
      Tk.NextToken();
      return B;
    }
    // Closing tokens are left in place: the Parse loop of the enclosing container ends on its own
    // one.
    case pttArrayEnd:
    case pttDictionaryEnd:
    case pttStreamEnd:
    case pttObject:
    case pttEndObject:
    case pttObjectRef:
      return nullptr;
    default:
      Tk.NextToken();
      return nullptr;
  }
}

void TPDFDictionary::Parse(TPDFTokenizer& Tk) {
  Tk.NextToken();
  while (!Tk.AtEnd && Tk.Current().Kind != pttDictionaryEnd) {
    Tk.ClearHistory();
    const TPDFToken& K = Tk.Current();
    // The text is taken before NextToken moves on. A token that is neither a name nor a command
    // gives an empty key.
    String Key = K.Kind == pttName || K.Kind == pttCommand ? Tk.TokenText(K) : String();
    if (!Tk.NextToken()) {
      FItems.push_back(std::make_unique<TPDFDictionaryRec>(std::move(Key), nullptr));
      break;
    }
    // With "/A >>" this returns null and leaves the closing token, so A is stored with a null
    // value and the loop ends. Each pass has already used up the key token, so the loop moves on
    // even when nothing is read here.
    auto V = ReadObject(Tk, Owner);
    FItems.push_back(std::make_unique<TPDFDictionaryRec>(std::move(Key), std::move(V)));
  }
  Tk.NextToken();
}

void TPDFArray::Parse(TPDFTokenizer& Tk) {
  Tk.NextToken();
  while (!Tk.AtEnd && Tk.Current().Kind != pttArrayEnd) {
    Tk.ClearHistory();
    int64_t Before = Tk.Position();
    FItems.push_back(ReadObject(Tk, Owner));
    // ReadObject does not pass a stray closing token such as ">>"; without this step the loop
    // would add null items forever.
    if (Tk.Position() == Before) Tk.NextToken();
  }
  Tk.NextToken();
}

void TPDFStreamObject::Parse(TPDFTokenizer& Tk) {
  int64_t End = Tk.DataEnd();
  int64_t Start = Tk.Position();
  {
    const uint8_t* p = Tk.Bytes();
    // Passes CR LF, LF or CR after the keyword, so that Start is the first data byte.
    if (Start < End && p[Start] == '\r') ++Start;
    if (Start < End && p[Start] == '\n') ++Start;
  }
  // Length may be a reference, and looking it up can make the owner read another object. The
  // result -1 means no usable length.
  int32_t Length = Dictionary ? Dictionary->GetInteger(u"Length", -1) : -1;
  // The lookup may have read another object with this tokenizer.
  const uint8_t* p = Tk.Bytes();
  End = Tk.DataEnd();
  if (Start > End) Start = End;
  int64_t Len = -1;
  // The stated length counts only if an "e", the start of "endstream", follows the data after
  // optional line ends and spaces. With Start 100 and Length 50, CR LF at 150 and "e" at 152, the
  // data is bytes 100 to 149 and the position becomes 152.
  if (Length >= 0 && Length <= End - Start) {
    int64_t q = Start + Length;
    while (q < End && (p[q] == '\r' || p[q] == '\n' || p[q] == ' ')) ++q;
    if (q < End && p[q] == 'e') {
      Len = Length;
      Tk.SetPosition(q);
    }
  }
  // Otherwise the data runs to the first "endstream", including a line end before it, or to the
  // end of the file's data when there is none.
  if (Len < 0) {
    static const char Key[] = "endstream";
    const void* Found = End - Start >= 9 ? memmem(p + Start, size_t(End - Start), Key, 9) : nullptr;
    // The marker must leave more than 8 bytes after its "e".
    int64_t At = Found ? static_cast<const uint8_t*>(Found) - p : End;
    Len = At - Start;
    Tk.SetPosition(At);
  }
  // Without graphics the image bytes are not kept, but the position has still moved past them.
  bool SkipData = Owner && !Owner->DrawGraphics() && Dictionary && Dictionary->GetString(u"Subtype") == u"Image";
  if (!SkipData && Len > 0) Data.assign(p + Start, p + Start + Len);
  // Steps over the 9 letters of "endstream"; ReadObject then fetches the token behind it.
  if (Tk.DataEnd() - Tk.Position() >= 10) Tk.SetPosition(Tk.Position() + 9);
}

// ---- text and bytes ----

String TPDFStringObject::GetAsText() const { return BytesToText(FBytes); }

void TPDFStringObject::SetAsText(const String& Value) {
  FBytes.resize(Value.size());
  for (size_t i = 0; i < Value.size(); ++i) FBytes[i] = uint8_t(Value[i]);
}

TBytes TPDFStringObject::GetAsBytes() {
  // Decrypts in place at the first request; the flag keeps later calls from running the decryption
  // over plain bytes.
  if (!FDecrypted && Owner && Owner->Encrypted()) {
    Owner->DecryptString(FBytes, ObjectNumber, 0);
    FDecrypted = true;
  }
  return FBytes;
}

String TPDFNumberObject::GetAsText() const {
  char Buf[64];
  // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3. Large values
  // take an exponent, and the result does not depend on the locale.
  auto r = std::to_chars(Buf, Buf + sizeof Buf, FValue, std::chars_format::general, 15);
  return rtl::ToString(std::string_view(Buf, size_t(r.ptr - Buf)));
}

String TPDFDictionary::GetAsText() const {
  String S;
  for (const auto& R : FItems) {
    S += R->Key;
    S += u": ";
    if (R->Value) S += R->Value->GetAsText();
    S += u'\n';
  }
  return S;
}

String TPDFArray::GetAsText() const {
  String S = u"[";
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i) S += u',';
    if (FItems[i]) S += FItems[i]->GetAsText();
  }
  S += u']';
  return S;
}

String TPDFStreamObject::GetAsText() const {
  String S = Dictionary ? Dictionary->GetAsText() : String();
  S += u'\n';
  S += BytesToText(Data);
  return S;
}

TBytes TPDFStreamObject::GetAsBytes() { return Owner ? Owner->StreamData(*this) : Data; }

// ---- dictionary lookups ----

const TPDFDictionaryRec* TPDFDictionary::Find(StringView Key) const {
  // With duplicate keys the first entry wins, for lookups and for the setters built on them.
  for (const auto& R : FItems)
    if (R->Key == Key) return R.get();
  return nullptr;
}

TPDFObject* TPDFDictionary::GetValue(StringView Key) const {
  const TPDFDictionaryRec* R = Find(Key);
  // Null may mean a missing key, a null value or a reference that leads nowhere; HasKey tells the
  // first case from the others.
  return R ? Resolve(R->Value.get()) : nullptr;
}

bool TPDFDictionary::HasKey(StringView Key) const { return Find(Key) != nullptr; }

int32_t TPDFDictionary::GetInteger(StringView Key, int32_t Default) const {
  TPDFObject* V = GetValue(Key);
  if (!V) return Default;
  if (auto* N = dynamic_cast<TPDFNumberObject*>(V)) return RoundToInt32(N->GetAsNumber());
  // An array stands for its first item: an empty one gives Default, a null first item gives 0.
  if (auto* A = dynamic_cast<TPDFArray*>(V)) {
    if (A->Count() == 0) return Default;
    TPDFObject* First = A->Items(0);
    return First ? RoundToInt32(First->GetAsNumber()) : 0;
  }
  int32_t Out;
  return TextToInt(V->GetAsText(), Out) ? Out : Default;
}

bool TPDFDictionary::GetBoolean(StringView Key, bool Default) const {
  String S = GetString(Key);
  // Only the exact text "true" counts as true; Default applies when the text is empty, as it is
  // for a missing key.
  return S.empty() ? Default : S == u"true";
}

double TPDFDictionary::GetFloat(StringView Key, double Default) const {
  String S = GetString(Key);
  return S.empty() ? Default : FastStrToFloat(S);
}

String TPDFDictionary::GetString(StringView Key) const {
  TPDFObject* V = GetValue(Key);
  if (!V) return String();
  // Items are resolved and joined by commas without the brackets that the array's own GetAsText
  // adds.
  if (auto* A = dynamic_cast<TPDFArray*>(V)) {
    String S;
    for (int32_t i = 0; i < A->Count(); ++i) {
      if (i) S += u',';
      if (TPDFObject* It = A->Items(i)) S += It->GetAsText();
    }
    return S;
  }
  return V->GetAsText();
}

TBytes TPDFDictionary::GetBytes(StringView Key) const {
  TPDFObject* V = GetValue(Key);
  if (!V) return TBytes();
  if (auto* A = dynamic_cast<TPDFArray*>(V)) {
    // A one-item array stands for its item, so a single stream wrapped in an array reads like the
    // stream itself.
    if (A->Count() == 1) {
      TPDFObject* It = A->Items(0);
      return It ? It->GetAsBytes() : TBytes();
    }
  }
  return V->GetAsBytes();
}

// ---- dictionary setters ----

void TPDFDictionary::Add(const String& Key, std::unique_ptr<TPDFObject> Value) {
  // Appends without searching for the key. Find returns the first match, so a value added under a
  // key already present is not the one lookups see.
  FItems.push_back(std::make_unique<TPDFDictionaryRec>(Key, std::move(Value)));
}

void TPDFDictionary::SetName(const String& Key, const String& Value) {
  // An existing value is changed in place and keeps its type. If the entry is a reference, its
  // target changes, and with it what other references to that object see.
  if (TPDFObject* V = GetValue(Key))
    V->SetAsText(Value);
  else
    Add(Key, std::make_unique<TPDFNameObject>(Owner, Value));
}

void TPDFDictionary::SetString(const String& Key, const String& Value) {
  if (TPDFObject* V = GetValue(Key)) {
    V->SetAsText(Value);
  } else {
    auto S = std::make_unique<TPDFStringObject>(Owner);
    S->SetAsText(Value);
    Add(Key, std::move(S));
  }
}

void TPDFDictionary::SetNumber(const String& Key, double Value) {
  if (TPDFObject* V = GetValue(Key))
    V->SetAsNumber(Value);
  else
    Add(Key, std::make_unique<TPDFNumberObject>(Owner, Value));
}

void TPDFDictionary::SetInteger(const String& Key, int32_t Value) { SetNumber(Key, double(Value)); }

void TPDFDictionary::SetReference(const String& Key, const TPDFObject& Target) {
  // Find is used rather than GetValue, which would resolve the entry to its target when the
  // reference itself must be renumbered.
  const TPDFDictionaryRec* R = Find(Key);
  if (R)
    if (auto* Ref = dynamic_cast<TPDFObjectRef*>(R->Value.get())) {
      Ref->ObjectNumber = Target.ObjectNumber;
      Ref->Generation = Target.Generation;
      return;
    }
  Add(Key, std::make_unique<TPDFObjectRef>(Owner, Target.ObjectNumber, Target.Generation));
}

void TPDFDictionary::SetRect(const String& Key, const rtl::TRectF& Rect) {
  auto* A = dynamic_cast<TPDFArray*>(GetValue(Key));
  if (!A) {
    auto New = std::make_unique<TPDFArray>(Owner);
    // The plain pointer stays valid after the move: ownership passes to the dictionary, the object
    // stays where it is.
    A = New.get();
    Add(Key, std::move(New));
  }
  // Ascending indexes let a new array grow one item at a time, leaving no null gaps.
  A->SetNumber(0, Rect.Left);
  A->SetNumber(1, Rect.Bottom);
  A->SetNumber(2, Rect.Right);
  A->SetNumber(3, Rect.Top);
}

void TPDFDictionary::SetArray(const String& Key, const std::vector<TPDFArrayValue>& Values) {
  auto A = std::make_unique<TPDFArray>(Owner);
  for (const auto& V : Values) {
    // Integers are stored as doubles, exact up to 2^53 in magnitude; strings become PDF names, not
    // string objects.
    if (const auto* I = std::get_if<int32_t>(&V))
      A->AddNumber(*I);
    else if (const auto* L = std::get_if<int64_t>(&V))
      A->AddNumber(double(*L));
    else if (const auto* D = std::get_if<double>(&V))
      A->AddNumber(*D);
    else if (const auto* B = std::get_if<bool>(&V))
      A->Add(std::make_unique<TPDFBooleanObject>(Owner, *B));
    else
      A->AddName(std::get<String>(V));
  }
  Add(Key, std::move(A));
}

// ---- arrays ----

TPDFObject* TPDFArray::RawItem(int32_t Index) const {
  return Index >= 0 && size_t(Index) < FItems.size() ? FItems[size_t(Index)].get() : nullptr;
}

TPDFObject* TPDFArray::Items(int32_t Index) const { return Resolve(RawItem(Index)); }

void TPDFArray::AddReference(const TPDFObject& Target) {
  FItems.push_back(std::make_unique<TPDFObjectRef>(Owner, Target.ObjectNumber, Target.Generation));
}

void TPDFArray::AddNumber(double Value) { FItems.push_back(std::make_unique<TPDFNumberObject>(Owner, Value)); }

void TPDFArray::AddName(const String& Value) { FItems.push_back(std::make_unique<TPDFNameObject>(Owner, Value)); }

void TPDFArray::SetNumber(int32_t Index, double Value) {
  if (Index < 0) return;
  if (size_t(Index) >= FItems.size()) {
    // Items between the old end and Index become null: setting index 4 in an array of 2 leaves
    // items 2 and 3 null.
    FItems.resize(size_t(Index) + 1);
    FItems[size_t(Index)] = std::make_unique<TPDFNumberObject>(Owner);
  }
  if (FItems[size_t(Index)]) FItems[size_t(Index)]->SetAsNumber(Value);
}

// ---- writing ----

void TPDFStringObject::WriteTo(THtPDFWriter& W) { W.LiteralString(FBytes); }

void TPDFHexString::WriteTo(THtPDFWriter& W) { W.HexString(FBytes); }

void TPDFNumberObject::WriteTo(THtPDFWriter& W) {
  // Whole numbers are written as integers, so 3.0 goes out as 3. The bound lies below 2^63, about
  // 9.22e18, which keeps the cast to int64_t defined.
  if (std::isfinite(FValue) && FValue == std::trunc(FValue) && std::fabs(FValue) < 9.2e18)
    W.Int(int64_t(FValue));
  else
    W.Float(FValue);
}

void TPDFNameObject::WriteTo(THtPDFWriter& W) {
  // The slash is written apart from the text, because WriteNameText would escape it as #2F.
  W.Name("/");
  WriteNameText(W, FText);
  W.Name(" ");
}

void TPDFBooleanObject::WriteTo(THtPDFWriter& W) {
  W.Name(FText);
  W.Name(" ");
}

void TPDFDictionary::WriteTo(THtPDFWriter& W) {
  W.Name("<<");
  for (const auto& R : FItems) {
    W.Name("/");
    WriteNameText(W, R->Key);
    W.Name(" ");
    if (R->Value)
      R->Value->WriteTo(W);
    else
      W.Name("null\r\n");
  }
  W.Name(">>\r\n");
}

void TPDFArray::WriteTo(THtPDFWriter& W) {
  W.Name("[");
  for (const auto& It : FItems) {
    if (It)
      It->WriteTo(W);
    else
      W.Name("null ");
  }
  W.Name("]");
}

void TPDFStreamObject::WriteTo(THtPDFWriter& W) {
  if (!Dictionary) Dictionary = std::make_unique<TPDFDictionary>(Owner);
  // An existing Filter means the data is already encoded. Packing changes the object itself, and
  // the Filter set below keeps a second write from packing again.
  if (Data.size() > 128 && !Dictionary->HasKey(u"Filter")) {
    TBytes Packed;
    THtZIP::ZCompress(Data, Packed, true);
    if (!Packed.empty()) {
      Data = std::move(Packed);
      Dictionary->SetName(u"Filter", u"FlateDecode");
    }
  }
  // Length must tell the data's size: a first Length entry that holds no number (nor a
  // reference that resolves to one) gets a number in its place.
  TPDFDictionaryRec* LengthRec = nullptr;
  for (int32_t i = 0; i < Dictionary->Count() && !LengthRec; ++i)
    if (Dictionary->Items(i).Key == u"Length") LengthRec = &Dictionary->Items(i);
  // A reference that resolves to a number is kept, and SetInteger then changes the number in its
  // target.
  if (LengthRec && !dynamic_cast<TPDFNumberObject*>(Resolve(LengthRec->Value.get())))
    LengthRec->Value = std::make_unique<TPDFNumberObject>(Owner);
  // Must follow the packing, since Length counts the bytes as written.
  Dictionary->SetInteger(u"Length", int32_t(Data.size()));
  Dictionary->WriteTo(W);
  // A line end PDF allows after the keyword: CR LF, never CR alone.
  W.Name("stream\r\n");
  if (!Data.empty()) W.Stream().WriteBuffer(Data.data(), int64_t(Data.size()));
  // This leading line end is not part of Length; Parse skips it when looking for the keyword.
  W.Name("\r\nendstream\r\n");
}

void TPDFIndirectObject::WriteTo(THtPDFWriter& W) {
  // Only the value goes out; the object's numbers and the words obj and endobj are not written
  // here.
  if (Value)
    Value->WriteTo(W);
  else
    W.Name("null ");
}

void TPDFObjectRef::WriteTo(THtPDFWriter& W) {
  W.Int(ObjectNumber);
  W.Int(Generation);
  W.Name("R ");
}

}  // namespace qv
