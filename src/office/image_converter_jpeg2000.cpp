// JPEG 2000 pictures (codestreams and JP2 files) decoded by openjpeg into 8-bit samples.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>

#include "fmx/image_limits.h"
#include "office/image_converter.h"

namespace qv {

namespace {

// Turns a JPEG 2000 picture held in memory into packed 8-bit samples. The leading bytes choose the
// codec, openjpeg reads the data through read, skip and seek callbacks that share one cursor over
// the caller's bytes, and the size in the header is checked before decoding starts. Each output
// pixel is then gathered component by component, scaled to 8 bits and, for sYCC pictures,
// converted to RGB. The caller's buffer is the source throughout and is replaced only as the last
// step, so a failed decode leaves it unchanged.
struct TMemorySource {
  const uint8_t* Data;
  size_t Size;
  size_t Pos = 0;
};

OPJ_SIZE_T ReadMemory(void* Buffer, OPJ_SIZE_T Bytes, void* User) {
  auto* S = static_cast<TMemorySource*>(User);
  // openjpeg takes -1, not 0, as the end of the data.
  if (S->Pos >= S->Size) return OPJ_SIZE_T(-1);
  const size_t n = std::min<size_t>(Bytes, S->Size - S->Pos);
  std::memcpy(Buffer, S->Data + S->Pos, n);
  S->Pos += n;
  return n;
}

OPJ_OFF_T SkipMemory(OPJ_OFF_T Bytes, void* User) {
  auto* S = static_cast<TMemorySource*>(User);
  if (Bytes < 0) {
    // A step back stops at the start: from position 10, a skip of -25 moves to 0 and returns -10.
    const size_t Back = std::min<size_t>(size_t(-Bytes), S->Pos);
    S->Pos -= Back;
    return -OPJ_OFF_T(Back);
  }
  const size_t n = std::min<size_t>(size_t(Bytes), S->Size - std::min(S->Pos, S->Size));
  S->Pos += n;
  return OPJ_OFF_T(n);
}

OPJ_BOOL SeekMemory(OPJ_OFF_T Pos, void* User) {
  auto* S = static_cast<TMemorySource*>(User);
  // Pos equal to Size is allowed; the next read then reports the end.
  if (Pos < 0 || size_t(Pos) > S->Size) return OPJ_FALSE;
  S->Pos = size_t(Pos);
  return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

// The sample of component C at the image's pixel (x, y), as 8 bits.
uint8_t Sample8(const opj_image_comp_t& C, uint32_t x, uint32_t y) {
  // A subsampled component has fewer columns than the image: with dx = 2, pixels 6 and 7 both read
  // column 3. The cap at w - 1 repeats the last column where the image runs past it.
  const uint32_t cx = std::min<uint32_t>(x / std::max<uint32_t>(C.dx, 1), C.w - 1);
  const uint32_t cy = std::min<uint32_t>(y / std::max<uint32_t>(C.dy, 1), C.h - 1);
  int64_t v = C.data[size_t(cy) * C.w + cx];
  const int32_t Prec = int32_t(std::clamp<OPJ_UINT32>(C.prec, 1, 31));
  // Signed samples are shifted to start at 0: at 8 bits, -128 becomes 0 and 127 becomes 255.
  if (C.sgnd) v += int64_t(1) << (Prec - 1);
  v = std::clamp<int64_t>(v, 0, (int64_t(1) << Prec) - 1);
  if (Prec > 8) return uint8_t(v >> (Prec - 8));
  if (Prec == 8) return uint8_t(v);
  // Short samples are stretched to the full range: at 4 bits, 15 gives 255 and 8 gives 136.
  return uint8_t(v * 255 / ((int64_t(1) << Prec) - 1));
}

uint8_t Clamp8(double v) { return uint8_t(std::clamp(v + 0.5, 0.0, 255.0)); }

}  // namespace

bool THtImageConverter::DecodeJPEG2000(TBytes& Data) {
  if (Data.size() < 12) return false;
  static const uint8_t JP2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '};
  const bool JP2 = std::memcmp(Data.data(), JP2Signature, sizeof JP2Signature) == 0;
  const bool J2K = Data[0] == 0xFF && Data[1] == 0x4F;
  if (!JP2 && !J2K) return false;
  opj_codec_t* Codec = opj_create_decompress(JP2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  if (!Codec) return false;
  opj_set_error_handler(Codec, Quiet, nullptr);
  opj_set_warning_handler(Codec, Quiet, nullptr);
  opj_set_info_handler(Codec, Quiet, nullptr);
  TMemorySource Source{Data.data(), Data.size()};
  opj_stream_t* Stream = opj_stream_create(65536, OPJ_TRUE);
  opj_image_t* Image = nullptr;
  // The members are references, so the image that opj_read_header stores later is released too, on
  // every return below.
  struct TRelease {
    opj_codec_t*& C;
    opj_stream_t*& S;
    opj_image_t*& I;
    ~TRelease() {
      if (I) opj_image_destroy(I);
      if (S) opj_stream_destroy(S);
      if (C) opj_destroy_codec(C);
    }
  } Release{Codec, Stream, Image};
  if (!Stream) return false;
  opj_stream_set_user_data(Stream, &Source, nullptr);
  opj_stream_set_user_data_length(Stream, Data.size());
  opj_stream_set_read_function(Stream, ReadMemory);
  opj_stream_set_skip_function(Stream, SkipMemory);
  opj_stream_set_seek_function(Stream, SeekMemory);
  opj_dparameters_t Params;
  opj_set_default_decoder_parameters(&Params);
  if (!opj_setup_decoder(Codec, &Params) || !opj_read_header(Stream, Codec, &Image) || !Image) return false;
  const int64_t W = int64_t(Image->x1) - Image->x0, H = int64_t(Image->y1) - Image->y0;
  const uint32_t N = Image->numcomps;
  // The size is checked against the picture budget before any sample is decoded; the decoder
  // holds every sample of every component in 32 bits, so the budget counts samples.
  if (W <= 0 || H <= 0 || N < 1 || N > 4 || W * H * N > fmx::ImagePixelBudget()) return false;
  if (!opj_decode(Codec, Stream, Image) || !opj_end_decompress(Codec, Stream)) return false;
  for (uint32_t c = 0; c < N; ++c)
    if (!Image->comps[c].data || Image->comps[c].w == 0 || Image->comps[c].h == 0) return false;
  TBytes Out(size_t(W * H * N));
  const bool YCC = Image->color_space == OPJ_CLRSPC_SYCC && N >= 3;
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x) {
      uint8_t* p = Out.data() + size_t((y * W + x) * N);
      for (uint32_t c = 0; c < N; ++c) p[c] = Sample8(Image->comps[c], uint32_t(x), uint32_t(y));
      if (YCC) {
        // Chroma is centred on 128, so a pixel with Cb and Cr at 128 stays grey.
        const double Y = p[0], Cb = p[1] - 128.0, Cr = p[2] - 128.0;
        p[0] = Clamp8(Y + 1.402 * Cr);
        p[1] = Clamp8(Y - 0.344136 * Cb - 0.714136 * Cr);
        p[2] = Clamp8(Y + 1.772 * Cb);
      }
    }
  Data = std::move(Out);
  return true;
}

}  // namespace qv
