/*
 * Turns the encoded bytes of a PDF stream into plain bytes, one filter per call, and undoes the
 * row predictors that the caller applies as a step of their own after a filter. The byte decoders
 * treat Limit as a place to stop: they return what fits and report nothing. The bilevel image
 * decoders instead throw when the finished rows would exceed it. LZW decoding keeps its bit
 * position and string table in the decoder object, so its helpers work only within a Decode call.
 * Both image codecs end in the same step, which cuts or pads their rows to the size the caller
 * names.
 */
#include "formats/pdf/pdf_filters.h"

#include <algorithm>
#include <cstring>

#include "fmx/image_limits.h"
#include "formats/pdf/pdf_ccitt.h"
#include "formats/pdf/pdf_jbig2.h"
#include "foundation/zip_stream.h"
#include "office/office_exceptions.h"
#include "rtl/stream.h"

namespace qv {

namespace {

// NUL, tab, line feed, form feed, carriage return and blank.
inline bool IsPDFWhite(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

inline int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// ---- FlateDecode ----

TBytes DecodeFlate(const TBytes& Input, int64_t Limit, int64_t SizeHint) {
  TBytes Out;
  if (Input.empty() || Limit <= 0) return Out;
  // The first block holds a typical ratio (or the hint, which is never trusted beyond a ratio
  // no deflate stream exceeds); each further block doubles what was made.
  const int64_t MaxRatio = int64_t(Input.size()) * 1032 + 4096;
  // The extra byte over the hint makes the read come up short when the hint is exact, so the loop
  // ends without allocating another block. Without a hint, 1000 input bytes start with a block of
  // 8096.
  int64_t Want = SizeHint > 0 ? std::min(SizeHint + 1, MaxRatio) : int64_t(Input.size()) * 4 + 4096;
  TPointerStream Source(Input.data(), int64_t(Input.size()));
  TFixedZDecompressionStream Z(&Source);
  for (;;) {
    size_t Old = Out.size();
    // Once the output has reached Limit this becomes 0 and the loop ends, so the buffer is never
    // sized beyond Limit.
    Want = std::min<int64_t>(Want, Limit - int64_t(Old));
    if (Want <= 0) break;
    Out.resize(Old + size_t(Want));
    int64_t Got = Z.Read(Out.data() + Old, Want);
    // A short or negative read drops the unfilled tail, so Out holds decoded bytes only.
    Out.resize(Old + size_t(std::max<int64_t>(Got, 0)));
    if (Got < Want) break;
    // After a first block of 8096 the next is 65536, which makes 73632, and from there the size
    // doubles.
    Want = std::max<int64_t>(int64_t(Out.size()), 65536);
  }
  // The result replaces the stream's data and may live long, so slack above a quarter of the size
  // plus 4096 bytes is given back.
  if (Out.capacity() > Out.size() + Out.size() / 4 + 4096) Out.shrink_to_fit();
  return Out;
}

// ---- ASCII85Decode ----

TBytes DecodeASCII85(const TBytes& Input, int64_t Limit) {
  // The powers of 85 from 85^4 down to 1, the weight of each digit by its position K in a group.
  static const uint32_t Place[5] = {52200625u, 614125u, 7225u, 85u, 1u};
  TBytes Out;
  if (Input.empty() || Limit <= 0) return Out;
  // Four bytes per character is the most the input can give, reached when each character is a "z".
  // The buffer is cut to the N bytes written at the end.
  Out.resize(size_t(std::min<int64_t>(int64_t(Input.size()) * 4, Limit)));
  size_t N = 0;
  uint32_t Total = 0;
  int K = 0;
  auto Put = [&](uint8_t b) {
    if (N >= Out.size()) return false;
    Out[N++] = b;
    return true;
  };
  bool Full = false;
  for (uint8_t c : Input) {
    if (IsPDFWhite(c)) continue;
    if (c >= '!' && c <= 'u') {
      Total += uint32_t(c - 33) * Place[K];
      if (++K == 5) {
        if (!Put(uint8_t(Total >> 24)) || !Put(uint8_t(Total >> 16)) || !Put(uint8_t(Total >> 8)) || !Put(uint8_t(Total))) {
          Full = true;
          break;
        }
        Total = 0;
        K = 0;
      }
    } else if (c == 'z') {
      if (!Put(0) || !Put(0) || !Put(0) || !Put(0)) {
        Full = true;
        break;
      }
    } else {
      // Any other character ends the data, which covers the "~" of the "~>" end mark.
      break;
    }
  }
  // A single leftover digit yields no byte. When the limit stopped the loop, the pending group is
  // dropped.
  if (!Full && K > 0) {
    // A group of k digits rounded up by 85^(5 - k) (as if padded with "u" digits, and one more)
    // gives back its k - 1 leading bytes.
    uint32_t Up = 1;
    for (int i = K; i < 5; ++i) Up *= 85;
    // For "5l" the digits are 20 and 75, so Total is 1090071875, whose top byte is 64. Adding 85^3
    // = 614125 gives 1090686000, whose top byte is 65, the "A" that was encoded.
    Total += Up;
    for (int i = 0; i < K - 1; ++i)
      if (!Put(uint8_t(Total >> (24 - 8 * i)))) break;
  }
  Out.resize(N);
  return Out;
}

// ---- ASCIIHexDecode ----

TBytes DecodeASCIIHex(const TBytes& Input, int64_t Limit) {
  TBytes Out;
  if (Input.empty() || Limit <= 0) return Out;
  Out.reserve(size_t(std::min<int64_t>(int64_t(Input.size() / 2 + 1), Limit)));
  int High = -1;
  for (uint8_t c : Input) {
    if (IsPDFWhite(c)) continue;
    int v = HexValue(c);
    // The ">" end mark has no hex value, so it stops here like any stray character.
    if (v < 0) break;
    if (High < 0) {
      High = v;
    } else {
      if (int64_t(Out.size()) >= Limit) return Out;
      Out.push_back(uint8_t(High << 4 | v));
      High = -1;
    }
  }
  // An odd last digit counts as if followed by 0: "4A7>" gives the bytes 4A and 70.
  if (High >= 0 && int64_t(Out.size()) < Limit) Out.push_back(uint8_t(High << 4));
  return Out;
}

// ---- RunLengthDecode ----

TBytes DecodeRunLength(const TBytes& Input, int64_t Limit) {
  TBytes Out;
  if (Limit <= 0) return Out;
  Out.reserve(size_t(std::min<int64_t>(int64_t(Input.size()), Limit)));
  size_t i = 0, n = Input.size();
  while (i < n) {
    uint8_t L = Input[i++];
    // 128 is the end mark. Lengths below it copy the next L + 1 bytes, those above it repeat one
    // byte 257 - L times, so 254 means three copies.
    if (L == 128) break;
    if (L < 128) {
      size_t Count = std::min<size_t>(size_t(L) + 1, n - i);
      // Out never grows past Limit, so this difference cannot go negative before the cast to an
      // unsigned type.
      size_t Room = size_t(Limit - int64_t(Out.size()));
      bool Cut = Count > Room;
      Out.insert(Out.end(), Input.begin() + std::ptrdiff_t(i), Input.begin() + std::ptrdiff_t(i + std::min(Count, Room)));
      i += Count;
      if (Cut) break;
    } else {
      if (i >= n) break;
      uint8_t b = Input[i++];
      size_t Count = size_t(257 - L);
      size_t Room = size_t(Limit - int64_t(Out.size()));
      Out.insert(Out.end(), std::min(Count, Room), b);
      if (Count > Room) break;
    }
  }
  return Out;
}

// ---- LZWDecode ----

void TLZWDecoder::Reset() {
  // The table arrays need no clearing, because entries at or above FNextCode are not read before
  // they are written. Codes 256 and 257 are the clear and end codes, so strings start at 258.
  FWidth = 9;
  FNextCode = 258;
}

bool TLZWDecoder::ReadCode(int32_t& Code) {
  // Fewer bits than one code are padding or a cut stream, and both end the data.
  if (FInputBits - FBitPos < FWidth) return false;
  int32_t V = 0;
  // Gathers the code byte by byte, highest bits first. From the bytes 80 0B, a 9-bit code takes
  // all 8 bits of the first and the top bit of the second, giving 256.
  for (int32_t Left = FWidth; Left > 0;) {
    int64_t Byte = FBitPos >> 3;
    int32_t Bit = int32_t(FBitPos & 7);
    int32_t Take = std::min(8 - Bit, Left);
    uint32_t Bits = (uint32_t(FInput[Byte]) >> (8 - Bit - Take)) & ((1u << Take) - 1);
    V = V << Take | int32_t(Bits);
    Left -= Take;
    FBitPos += Take;
  }
  Code = V;
  return true;
}

// Appends the string of a literal or an entry already stored. False means that the limit cut it or
// left no room, which makes Decode stop.
bool TLZWDecoder::WriteString(int32_t Code, TBytes& Output, int64_t Limit) {
  int64_t Len = Code < 256 ? 1 : FLength[Code];
  int64_t Fit = std::min<int64_t>(Len, Limit - int64_t(Output.size()));
  if (Fit <= 0) return Len <= 0;
  size_t Start = Output.size();
  Output.resize(Start + size_t(Fit));
  // The string is known from its end: bytes beyond the limit are passed over.
  uint8_t* p = Output.data() + Start;
  // Each entry holds its last byte and the code of the string before it, so the walk fills the
  // output backwards. A prefix is always an older code than its entry, and FLength gives the exact
  // number of steps.
  for (int64_t k = Len - 1; k >= 0; --k) {
    uint8_t b = Code >= 256 ? FLast[Code] : uint8_t(Code);
    if (k < Fit) p[k] = b;
    if (Code >= 256) Code = FPrefix[Code];
  }
  return Fit == Len;
}

// Appends to Output, and bytes already there count towards Limit. Output must be a different
// buffer from Input, since growing it could move the bytes FInput points at.
void TLZWDecoder::Decode(const TBytes& Input, TBytes& Output, int64_t Limit) {
  FInput = Input.data();
  FInputBits = int64_t(Input.size()) * 8;
  FBitPos = 0;
  Reset();
  int32_t Prev = -1;  // the previous code; none after a clear
  int32_t Code;
  while (ReadCode(Code)) {
    if (Code == 257) break;
    if (Code == 256) {
      Reset();
      Prev = -1;
      continue;
    }
    // A code at or beyond the next free one stands for the previous string followed by its
    // own first byte: the entry the encoder had just made.
    bool Known = Code < FNextCode;
    if (!Known && Prev < 0) break;  // nothing to build that string from
    int32_t Cur = Code;
    // No entry is made for the first code after a clear, as it has no predecessor. With a full
    // table, known codes still decode, but nothing is added until the next clear.
    if (Prev >= 0 && FNextCode < TableSize) {
      int32_t C = FNextCode;
      FPrefix[C] = int16_t(Prev);
      FLength[C] = (Prev < 256 ? 1 : FLength[Prev]) + 1;
      FFirst[C] = Prev < 256 ? uint8_t(Prev) : FFirst[Prev];
      // For the codes 65, 258 the second is not yet known: entry 258 becomes string 65 plus its
      // own first byte, "AA", and the output is "AAA".
      FLast[C] = Known ? (Code < 256 ? uint8_t(Code) : FFirst[Code]) : FFirst[C];
      ++FNextCode;
      // With FEarlyChange 1 the codes widen to 10 bits when FNextCode reaches 511, with 0 when it
      // reaches 512. The width must change at the same code as in the encoder, or all later codes
      // are misread.
      if (FWidth < 12 && FNextCode + FEarlyChange >= (1 << FWidth)) ++FWidth;
      if (!Known) Cur = C;
    } else if (!Known) {
      break;  // no slot left for the entry the code names
    }
    if (!WriteString(Cur, Output, Limit)) return;
    Prev = Cur;
  }
}

// ---- predictors ----

uint8_t TPDFPredictor::Paeth(uint8_t Left, uint8_t Up, uint8_t UpperLeft) {
  // The neighbour nearest to this estimate wins, with ties going to Left, then Up. Left 10, Up 20
  // and UpperLeft 12 estimate 18, so Up is chosen.
  int p = int(Left) + int(Up) - int(UpperLeft);
  int pa = std::abs(p - int(Left)), pb = std::abs(p - int(Up)), pc = std::abs(p - int(UpperLeft));
  if (pa <= pb && pa <= pc) return Left;
  if (pb <= pc) return Up;
  return UpperLeft;
}

// Each input row is a tag byte and up to RowLength data bytes. Out must already be zeroed and have
// room for every row in In, as nothing here checks its size.
void TPDFPredictor::DecodeRows(const TBytes& In, TBytes& Out, int64_t RowLength, int32_t Bpp) {
  size_t n = In.size(), i = 0;
  size_t Row = 0;
  const size_t RL = size_t(RowLength), B = size_t(Bpp);
  while (i < n) {
    uint8_t Type = In[i++];
    if (i >= n) break;
    // The last row may be short, and the rest of it keeps the zeros of Out.
    size_t Count = std::min(RL, n - i);
    uint8_t* r = Out.data() + Row * RL;
    const uint8_t* up = Row > 0 ? r - RL : nullptr;
    const uint8_t* x = In.data() + i;
    switch (Type) {
      case 1:
        // r[k - B] is a byte already restored in this row, so the bytes must be handled in
        // ascending order.
        for (size_t k = 0; k < Count; ++k) r[k] = uint8_t(x[k] + (k >= B ? r[k - B] : 0));
        break;
      case 2:
        for (size_t k = 0; k < Count; ++k) r[k] = uint8_t(x[k] + (up ? up[k] : 0));
        break;
      case 3:
        for (size_t k = 0; k < Count; ++k) {
          // Held as unsigned so that the sum keeps its ninth bit before it is halved.
          unsigned L = k >= B ? r[k - B] : 0, U = up ? up[k] : 0;
          r[k] = uint8_t(x[k] + (L + U) / 2);
        }
        break;
      case 4:
        for (size_t k = 0; k < Count; ++k) {
          uint8_t L = k >= B ? r[k - B] : 0, U = up ? up[k] : 0, UL = up && k >= B ? up[k - B] : 0;
          r[k] = uint8_t(x[k] + Paeth(L, U, UL));
        }
        break;
      default:  // 0, and types no encoder writes, are taken as they stand
        std::memcpy(r, x, Count);
        break;
    }
    i += Count;
    ++Row;
  }
}

void TPDFPredictor::DecodeTIFF(const TBytes& In, TBytes& Out, int64_t RowLength, int32_t Colors, int32_t Bpc) {
  const size_t RL = size_t(RowLength);
  size_t Rows = Out.size() / RL;
  // Out is sized to whole rows of the input, so this copy stays within In, and a partial last row
  // is left out. The differences are then summed in place.
  std::memcpy(Out.data(), In.data(), Out.size());
  for (size_t Row = 0; Row < Rows; ++Row) {
    uint8_t* r = Out.data() + Row * RL;
    if (Bpc == 8) {
      for (size_t k = size_t(Colors); k < RL; ++k) r[k] = uint8_t(r[k] + r[k - size_t(Colors)]);
    } else if (Bpc == 16) {
      size_t Step = size_t(Colors) * 2;
      for (size_t k = Step; k + 1 < RL; k += 2) {
        // Samples are big-endian, and the sum wraps at 16 bits.
        uint16_t V = uint16_t((r[k] << 8 | r[k + 1]) + (r[k - Step] << 8 | r[k - Step + 1]));
        r[k] = uint8_t(V >> 8);
        r[k + 1] = uint8_t(V);
      }
    } else {
      // Samples narrower than a byte, most significant first: each adds the sample one pixel
      // before it.
      size_t Samples = RL * 8 / size_t(Bpc);
      unsigned Mask = (1u << Bpc) - 1;
      auto Get = [&](size_t s) {
        size_t Bit = s * size_t(Bpc);
        return (unsigned(r[Bit >> 3]) >> (8 - Bpc - (Bit & 7))) & Mask;
      };
      // With 4-bit samples and one colour, the bytes 12 30 hold 1, 2, 3, 0 and become 1, 3, 6, 6,
      // that is 13 66.
      for (size_t s = size_t(Colors); s < Samples; ++s) {
        unsigned V = (Get(s) + Get(s - size_t(Colors))) & Mask;
        size_t Bit = s * size_t(Bpc);
        unsigned Shift = unsigned(8 - Bpc - (Bit & 7));
        r[Bit >> 3] = uint8_t((r[Bit >> 3] & ~(Mask << Shift)) | (V << Shift));
      }
    }
  }
}

TBytes TPDFPredictor::Decode(const TBytes& Input, int32_t Predictor, int32_t Colors, int32_t Columns, int32_t Bpc,
                             int64_t Limit) {
  // Parameters that cannot describe the data return the input unchanged rather than failing.
  if (Predictor <= 1) return Input;
  if (Bpc != 1 && Bpc != 2 && Bpc != 4 && Bpc != 8 && Bpc != 16) return Input;
  if (Colors < 1 || Columns < 1 || Input.empty()) return Input;
  // Rows wider than any data: nothing could be decoded but zeros.
  if (int64_t(Colors) * Columns > int64_t(Input.size()) * 8 + 8) return Input;
  int64_t RowLength = (int64_t(Colors) * Columns * Bpc + 7) / 8;
  int32_t Bpp = std::max(1, int32_t(int64_t(Colors) * Bpc / 8));
  if (RowLength > Limit || RowLength > int64_t(Input.size()) + 1) return Input;
  // TIFF rows have no tag and only whole ones count. PNG rows round up: 12 bytes with a RowLength
  // of 4 make three rows, the last with one data byte.
  int64_t Rows = Predictor == 2 ? int64_t(Input.size()) / RowLength
                                : (int64_t(Input.size()) + RowLength) / (RowLength + 1);
  if (Rows * RowLength > Limit) Rows = Limit / RowLength;
  TBytes Out(size_t(Rows * RowLength), 0);
  if (Rows == 0) return Out;
  if (Predictor == 2) {
    DecodeTIFF(Input, Out, RowLength, Colors, Bpc);
  } else {
    TBytes In = Input;
    // When Limit lowered Rows, the input must shrink with it, or DecodeRows would write past the
    // end of Out.
    if (int64_t(In.size()) > Rows * (RowLength + 1)) In.resize(size_t(Rows * (RowLength + 1)));
    DecodeRows(In, Out, RowLength, Bpp);
  }
  return Out;
}

// ---- bilevel images ----

namespace {

// Rows of SourceWidth pixels (SourceStride bytes each) as SourceRows rows cut or padded with
// White (0 or 1) to Width x Height, each row a whole number of bytes.
TBytes FitRows(const uint8_t* Source, int64_t SourceStride, int64_t SourceWidth, int64_t SourceRows, int32_t Width,
               int32_t Height, int White) {
  const int64_t Stride = (int64_t(Width) + 7) / 8;
  // An image without pixels has no rows to walk, however many it names.
  if (Width <= 0 || Height <= 0) return TBytes();
  // Filling with White first means that rows and columns the source lacks need no further work.
  TBytes Out(size_t(Stride * Height), White ? 0xFF : 0x00);
  const int64_t Rows = std::min<int64_t>(SourceRows, Height);
  const int64_t Common = std::min<int64_t>(SourceWidth, Width);
  const int64_t Whole = Common / 8;
  for (int64_t y = 0; y < Rows; ++y) {
    const uint8_t* s = Source + y * SourceStride;
    uint8_t* d = Out.data() + y * Stride;
    std::memcpy(d, s, size_t(Whole));
    if (Common % 8) {
      // Keeps the source's leading pixels of a shared byte and the fill in the rest: with 3 pixels
      // left the mask is E0.
      uint8_t Mask = uint8_t(0xFF00 >> (Common % 8));
      d[Whole] = uint8_t((s[Whole] & Mask) | (d[Whole] & ~Mask));
    }
  }
  return Out;
}

// Runs before the output rows are allocated, with products in 64 bits. DecodeFilters catches the
// exception and leaves the stream empty.
void CheckFit(int32_t Width, int32_t Height, int64_t Limit, const char* Message) {
  if (int64_t(Width) * Height > fmx::ImagePixelBudget() || (int64_t(Width) + 7) / 8 * Height > Limit)
    throw EHtOfficeException(Message);
}

}  // namespace

TBytes DecodeCCITTFax(const TBytes& Input, TPDFObject* Parms, int32_t Width, int32_t Height, int64_t Limit) {
  TPDFCCITTFaxDecoder D(Parms);
  bool Fit = Width > 0 && Height > 0;
  if (Fit) CheckFit(Width, Height, Limit, "Incorrect CCITT image in PDF");
  TBytes Rows = Input;
  // Rows beyond the image's height are of no use.
  int64_t Wanted = Fit ? std::min<int64_t>(Limit, (int64_t(D.Columns) + 7) / 8 * Height) : Limit;
  D.Decode(Rows, Wanted);
  // Without a full size from the caller, or when the rows already match it, the decoder's rows are
  // returned without another copy.
  if (!Fit || (Width == D.Columns && int64_t(Rows.size()) == int64_t(D.RowBytes()) * Height)) return Rows;
  const int64_t Stride = D.RowBytes();
  // White is 0 when BlackIs1 is set and 1 otherwise, so the padding must follow that flag.
  return FitRows(Rows.data(), Stride, D.Columns, int64_t(Rows.size()) / Stride, Width, Height, D.BlackIs1 ? 0 : 1);
}

TBytes DecodeJBIG2Filter(const TBytes& Input, const TBytes* Globals, int32_t Width, int32_t Height, int64_t Limit) {
  bool Fit = Width > 0 && Height > 0;
  if (Fit) CheckFit(Width, Height, Limit, "Invalid JBIG2 image");
  int32_t PageWidth = 0, PageHeight = 0;
  TBytes Page = DecodeJBIG2(Input, Globals, &PageWidth, &PageHeight);
  // The row size is derived from the page itself, and a page without rows must not be divided by.
  const int64_t Stride = PageHeight > 0 ? int64_t(Page.size()) / PageHeight : 0;
  // Without a size from the caller the page's own is used, and it can be checked only now that the
  // page is decoded.
  if (!Fit) {
    Width = PageWidth;
    Height = PageHeight;
    CheckFit(Width, Height, Limit, "Invalid JBIG2 image");
  }
  return FitRows(Page.data(), Stride, PageWidth, PageHeight, Width, Height, 1);
}

}  // namespace qv
