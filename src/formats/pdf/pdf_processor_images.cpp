// The picture operators of the interpreter: Do for image and form XObjects, and inline images
// between BI and EI.
#include <algorithm>

#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_image.h"
#include "formats/pdf/pdf_output.h"
#include "formats/pdf/pdf_processor.h"

namespace qv {

namespace {

// The full key of an inline image's abbreviated one.
String InlineKey(const String& Key) {
  static const struct {
    const char16_t* Short;
    const char16_t* Full;
  } Keys[] = {{u"BPC", u"BitsPerComponent"}, {u"CS", u"ColorSpace"}, {u"D", u"Decode"},  {u"DP", u"DecodeParms"},
              {u"F", u"Filter"},             {u"W", u"Width"},       {u"H", u"Height"}, {u"IM", u"ImageMask"},
              {u"I", u"Interpolate"},        {u"L", u"Length"}};
  for (const auto& K : Keys)
    if (Key == K.Short) return K.Full;
  return Key;
}

// The full name of an abbreviated colour space or filter name.
String InlineName(const String& Name) {
  static const struct {
    const char16_t* Short;
    const char16_t* Full;
  } Names[] = {{u"G", u"DeviceGray"},      {u"RGB", u"DeviceRGB"},       {u"CMYK", u"DeviceCMYK"},
               {u"I", u"Indexed"},         {u"AHx", u"ASCIIHexDecode"},  {u"A85", u"ASCII85Decode"},
               {u"LZW", u"LZWDecode"},     {u"Fl", u"FlateDecode"},      {u"RL", u"RunLengthDecode"},
               {u"CCF", u"CCITTFaxDecode"}, {u"DCT", u"DCTDecode"}};
  for (const auto& N : Names)
    if (Name == N.Short) return N.Full;
  return Name;
}

void ExpandNames(TPDFObject* V) {
  if (auto* N = dynamic_cast<TPDFNameObject*>(V)) {
    N->SetAsText(InlineName(N->GetAsText()));
  } else if (auto* A = dynamic_cast<TPDFArray*>(V)) {
    for (int32_t i = 0; i < A->Count(); ++i)
      if (auto* Item = dynamic_cast<TPDFNameObject*>(A->RawItem(i))) Item->SetAsText(InlineName(Item->GetAsText()));
  }
}

bool IsWhite(uint8_t c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0; }

}  // namespace

void TPDFProcessor::DoXObject(uint32_t) {
  if (OperandCount() < 1 || Tokenizer->Token(-1).Kind != pttName || !Resources) return;
  // An XObject resource of another kind than a dictionary names nothing.
  auto* XObjects = dynamic_cast<TPDFDictionary*>(Resources->GetValue(u"XObject"));
  if (!XObjects) return;
  auto* S = dynamic_cast<TPDFStreamObject*>(XObjects->GetValue(Tokenizer->Token(-1).Text));
  if (!S || !S->Dictionary) return;
  if (S->Dictionary->GetString(u"Subtype") == u"Form") {
    DrawForm(S);
    return;
  }
  if (!Display || !Output || !Document) return;
  if (!Document->Images) Document->Images = std::make_unique<TPDFImageCache>();
  TPDFImage* Image = Document->Images->Get(S, Resources, State->FillColor, Document);
  if (Document->FEmbedImages || S->ObjectNumber == 0) {
    Image->Prepare(State->FillColor);
    // A picture without bytes shows nothing.
    if (Image->Data.empty()) return;
  }
  EmitImage(*Image, *Output, *this);
}

void TPDFProcessor::DoInlineImage(uint32_t) {
  // The dictionary up to ID, then the data up to an EI that stands alone, so that the image's
  // bytes are never read as operators.
  TPDFTokenizer& Tk = *Tokenizer;
  const uint32_t ID = PDFCommandCode(u"ID");
  TPDFObjectLookup* Owner = Document ? Document->Structure.get() : nullptr;
  auto Dict = std::make_unique<TPDFDictionary>(Owner);
  Tk.ClearHistory();
  bool Found = false;
  bool More = Tk.NextToken();
  while (More) {
    const TPDFToken& T = Tk.Current();
    if (T.Kind == pttCommand && T.Code == ID) {
      Found = true;
      break;
    }
    if (T.Kind != pttName) {
      More = Tk.NextToken();
      Tk.ClearHistory();
      continue;
    }
    const String Key = InlineKey(T.Text);
    if (!Tk.NextToken()) break;  // cut off by the end of the content
    if (Tk.Current().Kind == pttCommand && Tk.Current().Code == ID) {
      Found = true;
      break;
    }
    std::unique_ptr<TPDFObject> Value = TPDFObject::ReadObject(Tk, Owner);
    if (Value) {
      ExpandNames(Value.get());
      Dict->Add(Key, std::move(Value));
    }
    Tk.ClearHistory();
    More = !Tk.AtEnd;
  }
  Tk.ClearHistory();
  if (!Found) return;
  const uint8_t* p = Tk.Bytes();
  const int64_t End = Tk.DataEnd();
  int64_t Start = Tk.Position();
  // Blanks, then one carriage return and one line feed, stand between ID and the data.
  while (Start < End && p[Start] == ' ') ++Start;
  if (Start < End && p[Start] == '\r') ++Start;
  if (Start < End && p[Start] == '\n') ++Start;
  int64_t i = std::max<int64_t>(Start, 1);
  for (; i + 1 < End; ++i)
    if (p[i] == 'E' && p[i + 1] == 'I' && IsWhite(p[i - 1]) && (i + 2 >= End || IsWhite(p[i + 2]))) break;
  if (i + 1 >= End) i = End;
  int64_t DataEnd = i;
  // A line feed right before EI ends the data; it is not part of it.
  if (DataEnd > Start && p[DataEnd - 1] == '\n') --DataEnd;
  Tk.SetPosition(std::min(End, i + 2));
  if (!Display || !Output || !Document || Start >= DataEnd) return;

  TPDFStreamObject Stream(Owner);
  Stream.Dictionary = std::move(Dict);
  Stream.Data.assign(p + Start, p + DataEnd);
  Stream.EnsureDecoded();
  if (Stream.Data.empty()) return;
  TPDFImage Image(&Stream, Resources, Document);
  Image.Prepare(State->FillColor, true);
  if (Image.Data.empty()) return;
  EmitImage(Image, *Output, *this);
}

}  // namespace qv
