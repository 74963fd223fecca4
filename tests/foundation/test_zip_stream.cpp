/*
 * Exercises the static THtZIP calls and TFixedZDecompressionStream on generated data, covering
 * round trips, damaged and shortened input, the inflate limit and stream positions. SampleData
 * supplies repeatable plain bytes. The stream tests get their compressed input from Zlib, which
 * calls zlib directly, so they do not depend on the THtZIP compressors. THtZIP keeps one
 * registered implementation and one inflate limit for the whole process, so a test that changes
 * either must put it back before it ends.
 */
#include "foundation/zip_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "rtl/exceptions.h"

namespace qv {
namespace {

// Mixed, moderately compressible data.
TBytes SampleData(size_t n, uint32_t seed = 1) {
  // The same n and seed give the same bytes, so a test can regenerate its data instead of keeping
  // a copy.
  TBytes d(n);
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // Every seventh byte is the generator's top byte, and the others repeat a 20-character phrase.
    // The index i % 20 stops before the literal's terminating zero.
    d[i] = (i % 7 == 0) ? uint8_t(x >> 24) : uint8_t("the quick brown fox "[i % 20]);
  }
  return d;
}

// Compresses src in a single deflate call. windowBits picks the wrapper as zlib defines it: 15
// gives a zlib header, -15 raw deflate, 31 gzip.
TBytes Zlib(const TBytes& src, int windowBits = 15, const TBytes* dict = nullptr) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The dictionary has to be set before the first deflate call. In the zlib format the header then
  // tells the reader that a dictionary is needed.
  if (dict) deflateSetDictionary(&zs, dict->data(), uInt(dict->size()));
  // deflateBound covers the worst case for these settings, so one Z_FINISH call can reach
  // Z_STREAM_END, even for empty input.
  TBytes out(deflateBound(&zs, uLong(src.size())) + 64);
  zs.next_in = const_cast<Bytef*>(src.data());
  zs.avail_in = uInt(src.size());
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  // total_out is read while the stream state still exists; deflateEnd comes after it.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

TEST(THtZIPTest, RoundTripsThroughAllCompressors) {
  for (size_t n : {size_t(0), size_t(1), size_t(1000), size_t(3) * 1048576}) {
    const TBytes data = SampleData(n);
    for (bool fast : {false, true}) {
      // back starts with junk, so for n = 0 the test passes only if ZDecompress replaces the old
      // content with an empty result.
      TBytes z, back{1, 2, 3};
      THtZIP::ZCompress(data, z, fast);
      THtZIP::ZDecompress(z, back);
      EXPECT_EQ(back, data) << n << " " << fast;
      THtZIP::Compress(data, z, fast);
      // Decompress fills a buffer the caller has sized, unlike ZDecompress, which sizes its output
      // itself.
      back.assign(data.size(), 0);
      EXPECT_EQ(THtZIP::Decompress(z, back), Z_OK);
      EXPECT_EQ(back, data) << n;
    }
  }
}

TEST(THtZIPTest, BestSpeedChoosesTheLevel) {
  const TBytes data = SampleData(200000);
  TBytes fast, best;
  THtZIP::ZCompress(data, fast, true);
  THtZIP::ZCompress(data, best, false);
  EXPECT_LT(best.size(), fast.size());
}

// ZDecompress accepts input that ends before the stream does and returns what it could inflate.
// Decompress throws in the same situation, as DecompressIntoPresizedBuffer checks.
TEST(THtZIPTest, TruncatedStreamGivesTheFirstPartQuietly) {
  const TBytes data = SampleData(500000);
  TBytes z;
  THtZIP::ZCompress(data, z, false);
  z.resize(z.size() / 2);
  TBytes back;
  EXPECT_NO_THROW(THtZIP::ZDecompress(z, back));
  ASSERT_GT(back.size(), 0u);
  // This has to be fatal: the comparison below walks data for back.size() bytes and would run past
  // its end if back were longer.
  ASSERT_LT(back.size(), data.size());
  EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
}

TEST(THtZIPTest, CorruptInputRaisesWithZlibMessage) {
  TBytes back;
  // A zlib header's first two bytes, read as a big-endian number, must divide by 31. Here 0x6865
  // is 26725, which leaves 3, so inflation stops at the header.
  const TBytes notZlib{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
  try {
    THtZIP::ZDecompress(notZlib, back);
    FAIL() << "no error";
  } catch (const rtl::EZDecompressionError& e) {
    // Converted to std::string so that the text is compared and not two pointers.
    EXPECT_EQ(std::string(e.what()), "incorrect header check");
  }
  // Damage inside the data, behind a valid header.
  TBytes z;
  THtZIP::ZCompress(SampleData(100000), z, false);
  // The two header bytes stay intact, so the error has to come from the deflate data itself.
  for (size_t i = 10; i < 40; ++i) z[i] ^= 0x5A;
  EXPECT_THROW(THtZIP::ZDecompress(z, back), rtl::EZDecompressionError);
  // Sized for the whole output, so a short buffer cannot be the cause of the exception.
  back.assign(100000, 0);
  EXPECT_THROW(THtZIP::Decompress(z, back), rtl::EZDecompressionError);
  back.assign(10, 0);
  EXPECT_THROW(THtZIP::Decompress(notZlib, back), rtl::EZDecompressionError);
}

TEST(THtZIPTest, DecompressIntoPresizedBuffer) {
  const TBytes data = SampleData(5000);
  TBytes z;
  THtZIP::Compress(data, z, false);
  TBytes exact(data.size());
  EXPECT_EQ(THtZIP::Decompress(z, exact), Z_OK);
  EXPECT_EQ(exact, data);
  // Presized larger: the tail keeps its previous content.
  TBytes larger(data.size() + 3, 0xEE);
  THtZIP::Decompress(z, larger);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), larger.begin()));
  EXPECT_EQ(larger.size(), data.size() + 3);
  // The last of the three spare bytes still has its fill value, so Decompress neither clears nor
  // shrinks the buffer.
  EXPECT_EQ(larger.back(), 0xEE);
  // Too small a buffer, or a stream cut short, is an error rather than silent partial data.
  TBytes small(data.size() - 1);
  EXPECT_THROW(THtZIP::Decompress(z, small), rtl::EZDecompressionError);
  TBytes cut(z.begin(), z.begin() + z.size() / 2);
  // Large enough for everything, which leaves the cut input as the only reason to fail.
  TBytes out(data.size());
  EXPECT_THROW(THtZIP::Decompress(cut, out), rtl::EZDecompressionError);
}

TEST(THtZIPTest, InflationOfUnknownSizeIsBounded) {
  // 64 MB of zeros compress to about 64 KB: a small decompression bomb.
  const TBytes zeros(64 << 20, 0);
  TBytes z;
  THtZIP::ZCompress(zeros, z, true);
  const int64_t saved = THtZIP::MaxInflateSize();
  // Also fails if an earlier test left the shared limit changed.
  EXPECT_EQ(saved, THtZIP::DefaultMaxInflateSize);
  // 10 << 20 is 10485760 bytes, well below the 67108864 that the stream expands to.
  THtZIP::SetMaxInflateSize(10 << 20);
  TBytes back;
  EXPECT_THROW(THtZIP::ZDecompress(z, back), rtl::EZDecompressionError);
  // Exceeding the limit leaves no partial output behind, unlike a truncated stream.
  EXPECT_TRUE(back.empty());
  // Exactly at the limit is fine.
  THtZIP::SetMaxInflateSize(64 << 20);
  THtZIP::ZDecompress(z, back);
  EXPECT_EQ(back.size(), zeros.size());
  // The limit is shared by the whole process, so later tests would otherwise run with this one.
  THtZIP::SetMaxInflateSize(saved);
}

// Stands in for the real compressor. Each override counts the call and writes its own one-byte
// marker, 1 to 4, so a test can tell which method was reached.
class CountingZip : public IHtZipImplementation {
 public:
  int Calls = 0;
  void Compress(const TBytes&, TBytes& Dest, bool) override { ++Calls; Dest = {1}; }
  int32_t Decompress(const TBytes&, TBytes& Dest) override { ++Calls; Dest = {2}; return 0; }
  void ZCompress(const TBytes&, TBytes& Dest, bool) override { ++Calls; Dest = {3}; }
  void ZDecompress(const TBytes&, TBytes& Dest) override { ++Calls; Dest = {4}; }
};

TEST(THtZIPTest, ForwardsToTheRegisteredImplementation) {
  TRef<CountingZip> counting = MakeRef<CountingZip>();
  THtZIP::RegisterImplementation(counting);
  TBytes d;
  THtZIP::Compress({}, d, false);
  EXPECT_EQ(d, TBytes{1});
  THtZIP::Decompress({}, d);
  THtZIP::ZCompress({}, d, true);
  THtZIP::ZDecompress({}, d);
  // d is overwritten by every call, so this proves only the last one; the count below accounts for
  // the calls in between.
  EXPECT_EQ(d, TBytes{4});
  EXPECT_EQ(counting->Calls, 4);
  // Puts the default implementation back, which the real compression below and any later test rely
  // on.
  THtZIP::RegisterImplementation(MakeRef<TDefZipImplementation>());
  EXPECT_EQ(counting->RefCount(), 1);  // the previous one was released
  THtZIP::ZCompress({}, d, true);
  TBytes back{9};
  THtZIP::ZDecompress(d, back);
  EXPECT_TRUE(back.empty());
}

TEST(TFixedZDecompressionStreamTest, LeavesSourceBehindCompressedData) {
  const TBytes data = SampleData(100000);
  TBytes z = Zlib(data);
  const size_t zlen = z.size();
  const char trailer[] = "TRAILER";
  // trailer + 7 leaves out the terminating zero, so exactly seven bytes follow the compressed
  // data.
  z.insert(z.end(), trailer, trailer + 7);
  TBytesStream src(z);
  TFixedZDecompressionStream s(&src);
  // Ten spare bytes ask for more than the stream holds: Read must stop at the end of the data and
  // not inflate into the trailer.
  TBytes out(data.size() + 10);
  EXPECT_EQ(s.Read(out.data(), int64_t(out.size())), int64_t(data.size()));
  // The source stands right after the compressed bytes, so input read ahead of need has been given
  // back.
  EXPECT_EQ(src.Position(), int64_t(zlen));
  // Eight zeroed bytes for seven characters leave the terminator that EXPECT_STREQ needs.
  char rest[8] = {};
  EXPECT_EQ(src.Read(rest, 7), 7);
  EXPECT_STREQ(rest, "TRAILER");
  // Once the end is reached, further reads return 0 and do not raise.
  EXPECT_EQ(s.Read(out.data(), 10), 0);
}

TEST(TFixedZDecompressionStreamTest, SeeksAndSize) {
  const TBytes data = SampleData(300000);
  const TBytes z = Zlib(data);
  TPointerStream src(z.data(), int64_t(z.size()));
  TFixedZDecompressionStream s(&src);
  TBytes a(1000), b(1000);
  ASSERT_EQ(s.Read(a.data(), 1000), 1000);
  EXPECT_EQ(s.Seek(0, rtl::soCurrent), 1000);
  // Back to the start: the same bytes again.
  EXPECT_EQ(s.Seek(0, rtl::soBeginning), 0);
  ASSERT_EQ(s.Read(b, 0, 1000), 1000);
  EXPECT_EQ(a, b);
  // Forward seeks inflate and discard.
  EXPECT_EQ(s.Seek(5000, rtl::soCurrent), 6000);
  ASSERT_EQ(s.Read(a.data(), 10), 10);
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 10, data.begin() + 6000));
  EXPECT_EQ(s.Seek(200000, rtl::soBeginning), 200000);
  EXPECT_EQ(s.Size(), int64_t(data.size()));
  EXPECT_EQ(s.Position(), 200000);  // the size query keeps the position
  ASSERT_EQ(s.Read(a.data(), 4), 4);
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 4, data.begin() + 200000));
  EXPECT_EQ(s.Seek(0, rtl::soEnd), int64_t(data.size()));
  // Unsupported moves and writes.
  EXPECT_THROW(s.Seek(-1, rtl::soCurrent), rtl::EZDecompressionError);
  EXPECT_THROW(s.Seek(5, rtl::soEnd), rtl::EZDecompressionError);
  EXPECT_THROW(s.Write(a.data(), 1), rtl::EZDecompressionError);
  EXPECT_THROW(s.Write(a, 0, 1), rtl::EZDecompressionError);
  // Seeking beyond the data cannot produce the bytes.
  EXPECT_THROW(s.Seek(int64_t(data.size()) + 1, rtl::soBeginning), rtl::EReadError);
}

TEST(TFixedZDecompressionStreamTest, WindowBitsSelectFormat) {
  const TBytes data = SampleData(20000);
  // -15 reads raw deflate without a header; 31 is 15 + 16, zlib's way of asking for gzip.
  for (int wb : {-15, 31}) {
    const TBytes z = Zlib(data, wb);
    TPointerStream src(z.data(), int64_t(z.size()));
    TFixedZDecompressionStream s(&src, wb);
    // One spare byte shows that Read returns the true length; it is dropped again before the
    // comparison.
    TBytes out(data.size() + 1);
    EXPECT_EQ(s.Read(out.data(), int64_t(out.size())), int64_t(data.size())) << wb;
    out.pop_back();
    EXPECT_EQ(out, data);
  }
}

TEST(TFixedZDecompressionStreamTest, OwnedSourceIsFreed) {
  const TBytes z = Zlib(SampleData(100));
  auto* src = new TBytesStream(z);
  // The last argument hands src over to s, so the test must not delete it.
  TFixedZDecompressionStream s(src, 15, true);
  TBytes out(100);
  EXPECT_EQ(s.Read(out.data(), 100), 100);  // LeakSanitizer checks the source goes with s
}

TEST(TFixedZDecompressionStreamTest, StreamNeedingADictionaryIsAnError) {
  const TBytes dict{'d', 'i', 'c', 't'};
  // The stream is well formed but cannot be inflated without dict, which neither reader below is
  // given.
  const TBytes z = Zlib(SampleData(1000), 15, &dict);
  TPointerStream src(z.data(), int64_t(z.size()));
  TFixedZDecompressionStream s(&src);
  TBytes out(1000);
  EXPECT_THROW(s.Read(out.data(), 1000), rtl::EZDecompressionError);
  TBytes back;
  EXPECT_THROW(THtZIP::ZDecompress(z, back), rtl::EZDecompressionError);
}

}  // namespace
}  // namespace qv
