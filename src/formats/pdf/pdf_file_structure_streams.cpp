// Decoding stream data: decryption, the filter chain with its predictors, and the expansion of
// object streams.
#include <algorithm>

#include "formats/pdf/pdf_file_structure.h"
#include "office/office_exceptions.h"

namespace qv {

namespace {

enum TFilterKind : uint8_t { fkFlate, fkASCII85, fkASCIIHex, fkLZW, fkRunLength, fkPassOver, fkImage, fkCCITT, fkJBIG2 };

TFilterKind FilterKind(const String& Name) {
  if (Name == u"FlateDecode" || Name == u"Fl") return fkFlate;
  if (Name == u"ASCII85Decode" || Name == u"A85") return fkASCII85;
  if (Name == u"ASCIIHexDecode" || Name == u"AHx") return fkASCIIHex;
  if (Name == u"LZWDecode" || Name == u"LZW") return fkLZW;
  if (Name == u"RunLengthDecode" || Name == u"RL") return fkRunLength;
  // A crypt filter's work is done by the decryption step.
  if (Name == u"Crypt") return fkPassOver;
  // The bilevel codecs decode to the image's 1-bit rows.
  if (Name == u"CCITTFaxDecode" || Name == u"CCF") return fkCCITT;
  if (Name == u"JBIG2Decode") return fkJBIG2;
  return fkImage;
}

int32_t ParmInteger(TPDFDictionary* Parms, const char16_t* Key, int32_t Default) {
  return Parms ? Parms->GetInteger(Key, Default) : Default;
}

// The bytes an image's samples take as the last decoding filter gives them (with the tag byte of
// each row under a PNG predictor), so that inflating them needs no growing buffer; 0 where the
// dictionary does not tell.
int64_t ImageDataSize(TPDFDictionary& D, TPDFDictionary* Parms) {
  if (D.GetString(u"Subtype") != u"Image") return 0;
  const int64_t W = D.GetInteger(u"Width", 0), H = D.GetInteger(u"Height", 0);
  if (W <= 0 || H <= 0 || W > (1 << 20) || H > (1 << 20)) return 0;
  if (ParmInteger(Parms, u"Predictor", 1) >= 10) {
    const int64_t Colors = ParmInteger(Parms, u"Colors", 1), Bits = ParmInteger(Parms, u"BitsPerComponent", 8),
                  Columns = ParmInteger(Parms, u"Columns", 1);
    if (Colors <= 0 || Colors > 32 || Bits <= 0 || Bits > 16 || Columns <= 0 || Columns > (1 << 20)) return 0;
    return H * (1 + (Colors * Bits * Columns + 7) / 8);
  }
  int64_t N = 0;
  const bool Mask = D.GetString(u"ImageMask") == u"true";
  if (Mask) {
    N = 1;
  } else if (TPDFObject* CS = D.GetValue(u"ColorSpace"); CS && dynamic_cast<TPDFNameObject*>(CS)) {
    const String Name = CS->GetAsText();
    if (Name == u"DeviceGray" || Name == u"G") N = 1;
    if (Name == u"DeviceRGB" || Name == u"RGB") N = 3;
    if (Name == u"DeviceCMYK" || Name == u"CMYK") N = 4;
  }
  const int64_t Bits = Mask ? 1 : D.GetInteger(u"BitsPerComponent", 0);
  if (N == 0 || Bits <= 0 || Bits > 16) return 0;
  return H * ((W * N * Bits + 7) / 8);
}

}  // namespace

void TPDFFileStructure::DecodeStream(TPDFStreamObject& Stream) {
  if (Stream.Decoded) return;
  // Marked first: whatever the filters look up cannot come back to this stream.
  Stream.Decoded = true;
  if (!Stream.Dictionary) return;
  TPDFDictionary& D = *Stream.Dictionary;
  if (!Stream.Data.empty()) {
    if (Encrypted() && Stream.ObjectNumber != 0 && D.GetString(u"Type") != u"XRef" &&
        D.GetString(u"Filter").find(u"Identity") == String::npos)
      DecryptStream(Stream.Data, Stream.ObjectNumber, Stream.Generation);
    try {
      DecodeFilters(Stream);
    } catch (...) {
      // Data that failed to decode is never taken for decoded data.
      Stream.Data.clear();
      Stream.Data.shrink_to_fit();
      throw;
    }
  }
  if (!FExpanding && D.GetString(u"Type") == u"ObjStm") {
    FExpanding = true;
    struct Leave {
      bool& Flag;
      ~Leave() { Flag = false; }
    } L{FExpanding};
    ExpandObjectStream(Stream, FClaim);
  }
}

void TPDFFileStructure::DecodeFilters(TPDFStreamObject& Stream) {
  TPDFDictionary& D = *Stream.Dictionary;
  // The filter names and the parameters that belong to each: DecodeParms[i] goes with Filter[i].
  std::vector<String> Names;
  std::vector<TPDFDictionary*> Parms;
  TPDFObject* F = D.GetValue(u"Filter");
  TPDFObject* P = D.GetValue(u"DecodeParms");
  auto* FA = dynamic_cast<TPDFArray*>(F);
  auto* PA = dynamic_cast<TPDFArray*>(P);
  if (FA) {
    for (int32_t i = 0; i < FA->Count(); ++i) {
      TPDFObject* It = FA->Items(i);
      Names.push_back(It ? It->GetAsText() : String());
      Parms.push_back(PA ? dynamic_cast<TPDFDictionary*>(PA->Items(i)) : nullptr);
    }
    // One dictionary for a chain belongs to the filter that takes parameters.
    if (auto* PD = dynamic_cast<TPDFDictionary*>(P))
      for (size_t i = 0; i < Names.size(); ++i)
        if (FilterKind(Names[i]) == fkFlate || FilterKind(Names[i]) == fkLZW) {
          Parms[i] = PD;
          break;
        }
  } else if (F && dynamic_cast<TPDFNameObject*>(F)) {
    Names.push_back(F->GetAsText());
    TPDFDictionary* PD = dynamic_cast<TPDFDictionary*>(P);
    // An array of parameters for a single filter: its first dictionary.
    for (int32_t i = 0; PA && !PD && i < PA->Count(); ++i) PD = dynamic_cast<TPDFDictionary*>(PA->Items(i));
    Parms.push_back(PD);
  }
  bool Ran = false;
  for (size_t i = 0; i < Names.size() && !Stream.Data.empty(); ++i) {
    TFilterKind Kind = FilterKind(Names[i]);
    if (Kind == fkPassOver) continue;
    // An image codec's data, and what follows it in the chain, stays encoded.
    if (Kind == fkImage) break;
    int64_t Limit = std::min(PDFStreamOutputLimit, OutputBudget);
    TPDFDictionary* Pm = Parms[i];
    switch (Kind) {
      case fkFlate: {
        int64_t Hint = D.GetInteger(u"DL", 0);
        bool Last = true;
        for (size_t j = i + 1; j < Names.size(); ++j) Last = Last && FilterKind(Names[j]) == fkPassOver;
        if (Hint <= 0 && Last) Hint = ImageDataSize(D, Pm);
        Stream.Data = DecodeFlate(Stream.Data, Limit, Hint);
        break;
      }
      case fkASCII85:
        Stream.Data = DecodeASCII85(Stream.Data, Limit);
        break;
      case fkASCIIHex:
        Stream.Data = DecodeASCIIHex(Stream.Data, Limit);
        break;
      case fkLZW: {
        TBytes Out;
        auto Decoder = std::make_unique<TLZWDecoder>(ParmInteger(Pm, u"EarlyChange", 1));
        Decoder->Decode(Stream.Data, Out, Limit);
        Stream.Data = std::move(Out);
        break;
      }
      case fkRunLength:
        Stream.Data = DecodeRunLength(Stream.Data, Limit);
        break;
      case fkCCITT:
      case fkJBIG2:
        // An image these codecs cannot decode has no samples: it is not drawn, the page is.
        try {
          const int32_t W = D.GetInteger(u"Width", 0), H = D.GetInteger(u"Height", 0);
          if (Kind == fkCCITT) {
            Stream.Data = DecodeCCITTFax(Stream.Data, Pm, W, H, Limit);
          } else {
            auto* G = Pm ? dynamic_cast<TPDFStreamObject*>(Pm->GetValue(u"JBIG2Globals")) : nullptr;
            const TBytes* Globals = G && G != &Stream ? &G->GetData() : nullptr;
            Stream.Data = DecodeJBIG2Filter(Stream.Data, Globals, W, H, Limit);
          }
        } catch (const EHtOfficeException&) {
          Stream.Data.clear();
          Stream.Data.shrink_to_fit();
        }
        break;
      default:
        break;
    }
    Ran = true;
    // Nothing follows an image codec's rows.
    if (Kind == fkCCITT || Kind == fkJBIG2) break;
    int32_t Predictor = ParmInteger(Pm, u"Predictor", 1);
    if (Predictor > 1 && !Stream.Data.empty())
      Stream.Data = TPDFPredictor::Decode(Stream.Data, Predictor, ParmInteger(Pm, u"Colors", 1),
                                          ParmInteger(Pm, u"Columns", 1), ParmInteger(Pm, u"BitsPerComponent", 8), Limit);
  }
  if (Ran) OutputBudget -= std::min<int64_t>(OutputBudget, int64_t(Stream.Data.size()));
}

void TPDFFileStructure::ExpandObjectStream(TPDFStreamObject& Stream, bool Claim) {
  TPDFDictionary& D = *Stream.Dictionary;
  int32_t N = D.GetInteger(u"N", 0);
  int32_t First = D.GetInteger(u"First", 0);
  const int32_t Self = Stream.ObjectNumber;
  auto Data = std::make_shared<const TBytes>(std::move(Stream.Data));
  Stream.Data.clear();
  if (N <= 0 || First < 0 || Data->empty()) return;
  TPDFTokenizer Tk(Data);
  // The pairs of object number and offset that are present, at most N.
  std::vector<std::pair<int64_t, int64_t>> Pairs;
  Tk.NextToken();
  for (int32_t i = 0; i < N && !Tk.AtEnd && Tk.Current().Kind == pttNumber; ++i) {
    int64_t Number = Tk.Current().IntValue;
    if (!Tk.NextToken() || Tk.Current().Kind != pttNumber) break;
    Pairs.emplace_back(Number, Tk.Current().IntValue);
    Tk.ClearHistory();
    Tk.NextToken();
  }
  const int64_t Size = int64_t(Data->size());
  for (const auto& [Number, Offset] : Pairs) {
    if (Number <= 0 || Number > INT32_MAX || Offset < 0 || First + Offset >= Size) continue;
    int32_t Num = int32_t(Number);
    if (ObjectIndex.count(Num)) continue;
    // Only objects the cross-reference places in this stream count: an older copy in an
    // object stream never hides a newer one, nor brings back a freed object.
    auto Where = XRefMap.find(Num);
    if (Where == XRefMap.end() && Claim && Self > 0 && !FreeObjects.count(Num))
      Where = XRefMap.emplace(Num, -int64_t(Self)).first;
    if (Where == XRefMap.end() || Where->second != -int64_t(Self)) continue;
    Tk.ClearHistory();
    Tk.SetPosition(First + Offset);
    Tk.AtEnd = false;
    if (!Tk.NextToken() || Tk.Current().Kind == pttNull) continue;
    Tk.ClearHistory();
    Tk.CurrentObject = Num;
    auto I = std::make_unique<TPDFIndirectObject>(this);
    I->ObjectNumber = Num;
    I->Value = TPDFObject::ReadObject(Tk, this);
    if (I->Value) I->Value->ObjectNumber = Num;
    TPDFIndirectObject* Ptr = I.get();
    Objects.push_back(std::move(I));
    ObjectIndex.emplace(Num, Ptr);
    if (auto* S = dynamic_cast<TPDFStreamObject*>(Ptr->Value.get()))
      if (DrawGraphics() || !S->Dictionary || S->Dictionary->GetString(u"Subtype") != u"Image") S->EnsureDecoded();
  }
}

}  // namespace qv
