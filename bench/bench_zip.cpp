// Inflation through THtZIP against calling zlib directly, and the string CRC-32 against
// zlib's crc32.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/checksums.h"
#include "foundation/zip_stream.h"

namespace {

using qv::Char;
using qv::String;
using qv::TBytes;

// Document-like data: XML markup with varying text and numbers, as in an Office part.
const TBytes& DocumentData() {
  // The lambda runs once, on the first call, so later callers share one buffer by reference and
  // pay nothing for building it. The fixed seed makes the data the same in each run.
  static const TBytes data = [] {
    std::string s;
    uint32_t x = 12345;
    const char* words[] = {"invoice", "amount", "customer", "delivery", "total", "item", "price", "Quorvel",
                           "description", "quantity", "date", "address", "reference", "tax"};
    // The size is tested between rows, so the text ends slightly above 16 MiB. Rates therefore use
    // DocumentData().size(), not the constant.
    while (s.size() < (16u << 20)) {
      x = x * 1103515245u + 12345u;
      s += "<row r=\"" + std::to_string(x % 100000) + "\"><c t=\"s\"><v>";
      // The bound is read again after the body has changed x, so the word count isn't fixed when
      // the loop starts. It lies between 1 and 16. The first x is 3554416254, giving r="16254" and
      // a first bound of 14, which the next x replaces.
      for (int k = 0; k < 1 + int(x >> 28); ++k) {
        x = x * 1103515245u + 12345u;
        // The modulus must match the 14 entries of words. The shift skips the generator's low
        // bits, which repeat after short cycles.
        s += words[(x >> 16) % 14];
        s += ' ';
        s += std::to_string((x >> 8) % 9973);
        s += ' ';
      }
      s += "</v></c></row>\n";
    }
    return TBytes(s.begin(), s.end());
  }();
  return data;
}

const TBytes& Compressed() {
  static const TBytes z = [] {
    TBytes out;
    // inflateInit and uncompress below expect a zlib header, so the stream written here has to be
    // in that format.
    qv::THtZIP::ZCompress(DocumentData(), out, false);
    return out;
  }();
  return z;
}

void BM_InflateTHtZIP(benchmark::State& state) {
  const TBytes& z = Compressed();
  for (auto _ : state) {
    // A fresh buffer per iteration puts allocation and growth into the measured time, as in the
    // direct zlib loop.
    TBytes out;
    qv::THtZIP::ZDecompress(z, out);
    benchmark::DoNotOptimize(out.data());
  }
  // The rate counts inflated bytes, not compressed ones, which keeps the three inflation
  // benchmarks comparable.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentData().size()));
}
BENCHMARK(BM_InflateTHtZIP)->Unit(benchmark::kMillisecond);

// Direct zlib for data of unknown inflated size: one inflate call per growth of the output.
void BM_InflateZlibDirect(benchmark::State& state) {
  const TBytes& z = Compressed();
  for (auto _ : state) {
    TBytes out(std::max<size_t>(z.size() * 4, 65536));
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = const_cast<Bytef*>(z.data());
    zs.avail_in = uInt(z.size());
    int ret;
    for (;;) {
      // Both values are recomputed on each pass because resize may move the buffer. After a full
      // 65536-byte buffer doubles, writing resumes at offset 65536 with 65536 bytes free.
      zs.next_out = out.data() + zs.total_out;
      zs.avail_out = uInt(out.size() - zs.total_out);
      ret = inflate(&zs, Z_NO_FLUSH);
      // Z_STREAM_END leaves here as well as errors; input that stops early ends in Z_BUF_ERROR, so
      // the loop can't spin.
      if (ret != Z_OK) break;
      if (zs.avail_out == 0) out.resize(out.size() * 2);
    }
    out.resize(zs.total_out);
    inflateEnd(&zs);
    if (ret != Z_STREAM_END) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentData().size()));
}
BENCHMARK(BM_InflateZlibDirect)->Unit(benchmark::kMillisecond);

// For reference: zlib's one call into a buffer of the known size.
void BM_UncompressZlibKnownSize(benchmark::State& state) {
  const TBytes& z = Compressed();
  for (auto _ : state) {
    TBytes out(DocumentData().size());
    // len goes in as the capacity and comes back as the bytes written, so it is set anew for each
    // call.
    uLongf len = uLongf(out.size());
    uncompress(out.data(), &len, z.data(), uLong(z.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentData().size()));
}
BENCHMARK(BM_UncompressZlibKnownSize)->Unit(benchmark::kMillisecond);

String CRCText(size_t n) {
  String s(n, u'a');
  uint32_t x = 7;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // The remainder is 0 to 93, so characters run from 0x20 to 0x7D: none is zero and each fits in
    // one byte.
    s[i] = Char(0x20 + ((x >> 16) % 0x5E));
  }
  return s;
}

void BM_CRC32PCharString(benchmark::State& state) {
  const String s = CRCText(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qv::PCharCRC32(qv::StringView(s)));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CRC32PCharString)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_CRC32PCharPointer(benchmark::State& state) {
  const String s = CRCText(size_t(state.range(0)));
  // No length is passed here, unlike the view overload above; the first zero character is the
  // string's terminator.
  for (auto _ : state) benchmark::DoNotOptimize(qv::PCharCRC32(s.c_str()));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CRC32PCharPointer)->Arg(64)->Arg(4096)->Arg(1 << 20);

// zlib's crc32 over the same number of characters, as bytes.
void BM_CRC32Zlib(benchmark::State& state) {
  const String s = CRCText(size_t(state.range(0)));
  std::string bytes(s.size(), '\0');
  // Narrowing loses nothing for CRCText's range, and doing it before the loop keeps it out of the
  // time.
  for (size_t i = 0; i < s.size(); ++i) bytes[i] = char(s[i]);
  for (auto _ : state)
    benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CRC32Zlib)->Arg(64)->Arg(4096)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
