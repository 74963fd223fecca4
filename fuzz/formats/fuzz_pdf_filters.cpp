// Each stream decoder and predictor on arbitrary data with parameters taken from the first
// bytes; the output never exceeds the limit it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/pdf/pdf_filters.h"
#include "rtl/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  if (size < 12) return 0;
  uint8_t Kind = data[0] % 7;
  int64_t Limit = int64_t(data[1] | data[2] << 8 | (data[3] & 0x1F) << 16);  // up to 2 MiB
  int32_t P[2];
  std::memcpy(P, data + 4, 8);
  static const int32_t Predictors[] = {1, 2, 10, 11, 12, 13, 14, 15, 0, -1, 255, 2147483647};
  static const int32_t Bits[] = {1, 2, 4, 8, 16, 0, 3, 5, 7, 12, 32, -8};
  int32_t Predictor = Predictors[data[4] % 12];
  int32_t Colors = data[5] < 250 ? data[5] % 5 : P[1];
  int32_t Columns = data[6] < 240 ? data[6] + (data[7] << 8) : P[1] ^ 0x5A5A5A5A;
  int32_t Bpc = Bits[data[8] % 12];
  TBytes In(data + 12, data + size);
  TBytes Out;
  try {
    switch (Kind) {
      case 0:
        Out = DecodeFlate(In, Limit, int64_t(P[1]) << 8);
        break;
      case 1:
        Out = DecodeASCII85(In, Limit);
        break;
      case 2:
        Out = DecodeASCIIHex(In, Limit);
        break;
      case 3:
        TLZWDecoder(data[9] & 1).Decode(In, Out, Limit);
        break;
      case 4:
        Out = DecodeRunLength(In, Limit);
        break;
      default:
        Out = TPDFPredictor::Decode(In, Predictor, Colors, Columns, Bpc, Limit);
        // Data the predictor cannot decode comes back as it was.
        if (int64_t(Out.size()) > Limit && Out != In) std::abort();
        return 0;
    }
  } catch (const rtl::EZDecompressionError&) {
    return 0;
  }
  if (int64_t(Out.size()) > Limit) std::abort();
  return 0;
}
