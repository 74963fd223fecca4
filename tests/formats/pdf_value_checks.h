// Checks on PDF values shared by the tests, the fuzz target and the benchmark: every value of
// some data read in sequence, and whether two values say the same (same kind, same bytes,
// texts and items; numbers equal within what the writer keeps: five decimals, the 32-bit range
// for reals), by which the round trip of writing and reading again is judged.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "fonts/pdf_writer.h"
#include "formats/pdf/pdf_objects.h"
#include "office/office_exceptions.h"
#include "rtl/stream.h"

namespace qv {

inline bool SamePDFValue(TPDFObject* A, TPDFObject* B) {
  // An indirect object writes its value only.
  while (auto* I = dynamic_cast<TPDFIndirectObject*>(A)) A = I->Value.get();
  if (!A || !B) return !A && !B;
  if (typeid(*A) != typeid(*B)) return false;
  if (auto* N = dynamic_cast<TPDFNumberObject*>(A)) {
    double a = N->GetAsNumber(), b = B->GetAsNumber();
    if (std::fabs(a) >= 2147483647.0 && std::trunc(a) != a) return std::fabs(b) >= 2147483647.0;
    return std::fabs(a - b) <= 1.5e-5;
  }
  if (auto* S = dynamic_cast<TPDFStringObject*>(A)) return S->RawBytes() == static_cast<TPDFStringObject*>(B)->RawBytes();
  if (auto* H = dynamic_cast<TPDFHexString*>(A)) return H->RawBytes() == static_cast<TPDFHexString*>(B)->RawBytes();
  if (dynamic_cast<TPDFNameObject*>(A)) return A->GetAsText() == B->GetAsText();
  if (auto* R = dynamic_cast<TPDFObjectRef*>(A)) return R->ObjectNumber == B->ObjectNumber && R->Generation == B->Generation;
  if (auto* Ar = dynamic_cast<TPDFArray*>(A)) {
    auto* Br = static_cast<TPDFArray*>(B);
    if (Ar->Count() != Br->Count()) return false;
    for (int32_t i = 0; i < Ar->Count(); ++i)
      if (!SamePDFValue(Ar->RawItem(i), Br->RawItem(i))) return false;
    return true;
  }
  if (auto* D = dynamic_cast<TPDFDictionary*>(A)) {
    auto* E = static_cast<TPDFDictionary*>(B);
    if (D->Count() != E->Count()) return false;
    for (int32_t i = 0; i < D->Count(); ++i)
      if (D->Items(i).Key != E->Items(i).Key || !SamePDFValue(D->Items(i).Value.get(), E->Items(i).Value.get()))
        return false;
    return true;
  }
  if (auto* St = dynamic_cast<TPDFStreamObject*>(A)) {
    auto* Su = static_cast<TPDFStreamObject*>(B);
    return St->Data == Su->Data && SamePDFValue(St->Dictionary.get(), Su->Dictionary.get());
  }
  return true;
}

inline TBytes WrittenPDFValue(TPDFObject& O) {
  rtl::TBytesStream S;
  THtPDFWriter W(S);
  O.WriteTo(W);
  return S.Bytes();
}

// Writes the value (a stream gets its filter and Length then) and reads it back.
inline bool PDFValueRoundTrips(TPDFObject& O) {
  TBytes Text = WrittenPDFValue(O);
  TPDFTokenizer Tk(Text);
  Tk.NextToken();
  std::unique_ptr<TPDFObject> Back = TPDFObject::ReadObject(Tk, nullptr);
  return SamePDFValue(&O, Back.get());
}

// Reads every value of the tokenizer's data from the current position to the end, giving each
// one (nil ones left out) to OnValue; a token that raises (a name cut in its #xx, a stray
// stream keyword) is stepped over.
template <class F>
void ReadEveryPDFValue(TPDFTokenizer& Tk, F OnValue) {
  auto Step = [&] {
    try {
      return Tk.NextToken();
    } catch (const EHtOfficeException&) {
      return !Tk.AtEnd;
    }
  };
  Step();
  while (!Tk.AtEnd) {
    int64_t Before = Tk.Position();
    std::unique_ptr<TPDFObject> O;
    try {
      O = TPDFObject::ReadObject(Tk, nullptr);
    } catch (const EHtOfficeException&) {
      if (Tk.Position() == Before) Step();
      continue;
    }
    if (O)
      OnValue(*O);
    else if (Tk.Position() == Before)
      Step();
  }
}

}  // namespace qv
