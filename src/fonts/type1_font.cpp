/*
 * Turns a Type 1 program into the charstring, glyph and subroutine lists of TCFFFont. LoadType1
 * copies the stream's bytes, runs them in a TPSProcessor and lets ReadType1Font pick out the
 * dictionaries and decrypt their strings in place; only then are charstrings and subroutines
 * copied out as bytes. The processor ends with that call, so nothing the font keeps may point into
 * it. The Index of a charstring entry doubles as the mark that the entry has been loaded.
 */
#include "fonts/type1_font.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "fonts/glyph_names.h"
#include "fonts/pdf_encodings.h"

namespace qv {

namespace {

// Gives null for an empty reference as well as for an object of another class, so one test by the
// caller covers both. The pointer is borrowed from the item.
template <typename T>
T* ItemObject(const TPSItemRef& Item) {
  return Item ? dynamic_cast<T*>(Item->GetObject()) : nullptr;
}

TBytes ItemBytes(const TPSItemRef& Item) {
  TPSString* s = ItemObject<TPSString>(Item);
  return s ? s->Bytes : TBytes();
}

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2, 3.5 gives 4. The
// bounds are tested before the cast, since casting a double outside the int32_t range is
// undefined; the first test is negated because comparing NaN yields false.
int32_t RoundHalfEven(double V) {
  double r = std::nearbyint(V);
  if (!(r > -2147483648.0)) return INT32_MIN;  // also NaN
  if (r > 2147483647.0) return INT32_MAX;
  return int32_t(r);
}

// The code of each glyph name of the standard encoding.
const std::unordered_map<String, uint16_t>& StandardCodes() {
  static const std::unordered_map<String, uint16_t> codes = [] {
    std::unordered_map<String, uint16_t> m;
    // A name listed under two codes keeps the first, as emplace does not overwrite.
    for (const THtCMapRec& r : TPDFEncoding::StandardEncoding()->List())
      if (!r.Name.empty()) m.emplace(r.Name, uint16_t(r.CStart));
    return m;
  }();
  return codes;
}

// The font's own FontMatrix (six numbers, bracketed or made by array), as a CFF program's is
// read: a slanted or differently scaled program keeps its shape. Anything else leaves Matrix.
void ReadFontMatrix(const TPSItemRef& Item, THtMatrixData& Matrix) {
  if (!Item) return;
  const TPSStackItemArray* items = &Item->GetItems();
  if (auto* a = ItemObject<TPSArray>(Item)) items = &a->Items;
  if (items->size() != 6) return;
  // Filled aside and assigned last, so a bad entry halfway leaves the caller's matrix whole.
  THtMatrixData m;
  for (size_t k = 0; k < 6; ++k) {
    const TPSItemRef& it = (*items)[k];
    if (!it || it->GetItemType() != psiNumber || !std::isfinite(it->GetNumber())) return;
    m.Data[k] = float(it->GetNumber());
  }
  if (m.Data[0] * m.Data[3] - m.Data[1] * m.Data[2] == 0) return;  // not invertible
  // The offsets play no part in the flag: 0.001 0 0 0.001 0 0 gives mfScale, the slanted 0.001 0
  // 0.0002 0.001 0 0 gives mfRotation.
  bool scaleOnly = m.Data[1] == 0 && m.Data[2] == 0;
  m.Flags = !scaleOnly ? mfRotation : (m.Data[0] < 0 || m.Data[3] < 0) ? mfNegativeScale : mfScale;
  Matrix = m;
}

}  // namespace

// The key for each byte depends on the encrypted bytes before it, so the dropped bytes must pass
// through the loop too. Ten bytes with LenIV 4 give six, the first of them decrypted with the key
// that the four before it left.
TBytes DecryptCharstring(const TBytes& Bytes, int32_t LenIV) {
  if (LenIV < 0) return Bytes;
  if (Bytes.size() <= size_t(LenIV)) return TBytes();
  TBytes plain;
  plain.reserve(Bytes.size() - size_t(LenIV));
  uint32_t r = 4330;
  for (size_t i = 0; i < Bytes.size(); ++i) {
    uint8_t c = Bytes[i];
    if (i >= size_t(LenIV)) plain.push_back(uint8_t(c ^ (r >> 8)));
    // The key is cut to 16 bits, so even (255 + 65535) * 52845 + 22719 fits an unsigned 32-bit
    // value.
    r = ((c + r) * 52845u + 22719u) & 0xFFFFu;
  }
  return plain;
}

double GetDictNumber(const TPSDictionary* Dict, StringView Key, double Default) {
  if (!Dict) return Default;
  TPSItemRef item = Dict->Get(Key);
  return item ? item->GetNumber() : Default;
}

void ReadType1Font(TPSProcessor& P) {
  P.Execute();
  P.FontDict = nullptr;
  // The last dictionary that holds either key wins.
  for (TPSDictionary* d : P.Dictionaries)
    if (d->ContainsKey(u"CharStrings") || d->ContainsKey(u"Private")) P.FontDict = d;
  if (!P.FontDict) return;
  P.FontInfo = ItemObject<TPSDictionary>(P.FontDict->Get(u"FontInfo"));
  if (TPSItemRef enc = P.FontDict->Get(u"Encoding")) {
    if (auto* a = ItemObject<TPSArray>(enc))
      P.Encoding = a;
    else if (enc->GetItemType() == psiLiteral)
      P.EncodingName = enc->GetName();
  }
  P.Private = ItemObject<TPSDictionary>(P.FontDict->Get(u"Private"));
  P.CharStrings = ItemObject<TPSDictionary>(P.FontDict->Get(u"CharStrings"));
  int32_t lenIV = 4;
  if (P.Private) {
    P.Subrs = ItemObject<TPSArray>(P.Private->Get(u"Subrs"));
    P.OtherSubrs = ItemObject<TPSArray>(P.Private->Get(u"OtherSubrs"));
    if (TPSItemRef l = P.Private->Get(u"lenIV"))
      if (l->GetItemType() == psiNumber) lenIV = RoundHalfEven(l->GetNumber());
  }
  // A string shared by several entries is decrypted once.
  std::unordered_set<TPSString*> done;
  // The bytes are replaced in place, so a second pass over a shared string would turn plain bytes
  // into noise. Strings are told apart by address, not by content.
  auto decrypt = [&](const TPSItemRef& Item) {
    TPSString* s = ItemObject<TPSString>(Item);
    if (s && done.insert(s).second) s->Bytes = DecryptCharstring(s->Bytes, lenIV);
  };
  if (P.CharStrings) {
    int32_t pos = 0;
    while (TObject* e = P.CharStrings->GetNext(pos)) decrypt(static_cast<TPSDictionaryItem*>(e)->Item);
  }
  for (TPSArray* a : {P.Subrs, P.OtherSubrs})
    if (a)
      for (const TPSItemRef& it : a->Items) decrypt(it);
}

void TCFFFont::LoadType1(TStream& Stream) {
  FGlyphNames = std::make_unique<THtSingleList>(128, false);
  FIsCFF = false;
  FCharstringType = 1;
  FFontMatrix = DefaultFontMatrix();

  TBytes data;
  if (auto* m = dynamic_cast<TMemoryStream*>(&Stream)) {
    // Memory streams are taken whole, whatever their current position.
    data.assign(m->Memory(), m->Memory() + m->Size());
  } else if (auto* p = dynamic_cast<TPointerStream*>(&Stream)) {
    data.assign(p->Memory(), p->Memory() + p->Size());
  } else {
    data = Stream.ReadRemaining();
  }
  auto proc = std::make_unique<TPSProcessor>(data);
  ReadType1Font(*proc);
  TPSProcessor& P = *proc;

  if (P.CharStrings) {
    const TAdobeGlyphList& agl = GlyphList();
    FCharStrings.Items.clear();
    auto load = [&](TPSDictionaryItem* Entry, uint16_t Code) {
      // Taken before the push, so it equals the charstring's position in the list. Being no longer
      // -1, it also keeps the entry from being loaded again under another code or by rest.
      Entry->Index = FCharStrings.Count();
      FCharStrings.Items.push_back(ItemBytes(Entry->Item));
      int32_t unicode = 0;
      String text;
      agl.NameToUnicode(Entry->Name, unicode, text);
      if (!text.empty())
        AddGlyph(0, Code, Entry->Name, text);
      else
        AddGlyph(uint16_t(unicode), Code, Entry->Name, String());
    };
    // The glyphs the encoding reaches, in code order (a glyph of several codes keeps the first),
    // then every other charstring: .notdef first, each with its standard code where the
    // standard encoding names it, else 0.
    if (P.Encoding) {
      // Codes are 16 bits wide, hence the upper bound. A name at 65 and again at 193 is loaded
      // with 65; names without a charstring are passed over.
      for (size_t c = 0; c < P.Encoding->Items.size() && c <= 0xFFFF; ++c) {
        const TPSItemRef& it = P.Encoding->Items[c];
        if (!it) continue;
        TPSDictionaryItem* e = P.CharStrings->GetEntry(it->GetName());
        if (e && e->Index == -1) load(e, uint16_t(c));
      }
    }
    const auto& standard = StandardCodes();
    auto rest = [&](TPSDictionaryItem* e) {
      if (e->Index != -1) return;
      auto s = standard.find(e->Name);
      load(e, s == standard.end() ? 0 : s->second);
    };
    if (TPSDictionaryItem* notdef = P.CharStrings->GetEntry(u".notdef")) rest(notdef);
    int32_t pos = 0;
    while (TObject* e = P.CharStrings->GetNext(pos)) rest(static_cast<TPSDictionaryItem*>(e));

    if (P.Subrs) {
      FLocalSubrs.assign(1, TCFFIndex());
      // An item that is no string adds empty bytes instead of being skipped, so subroutine n stays
      // at position n.
      for (const TPSItemRef& it : P.Subrs->Items) FLocalSubrs[0].Items.push_back(ItemBytes(it));
    }
    if (P.OtherSubrs)
      for (const TPSItemRef& it : P.OtherSubrs->Items) FGlobalSubrs.Items.push_back(ItemBytes(it));
  }
  if (P.FontInfo) {
    FItalicAngle = RoundHalfEven(GetDictNumber(P.FontInfo, u"ItalicAngle", 0));
    FUnderlinePosition = RoundHalfEven(GetDictNumber(P.FontInfo, u"UnderlinePosition", -100));
    FUnderlineThickness = RoundHalfEven(GetDictNumber(P.FontInfo, u"UnderlineThickness", 50));
  }
  if (P.FontDict) ReadFontMatrix(P.FontDict->Get(u"FontMatrix"), FFontMatrix);
  if (FEncoding.empty()) FEncodingName = P.EncodingName;
}

}  // namespace qv
