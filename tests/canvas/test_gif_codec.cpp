#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "canvas/gif_image.h"
#include "fmx/image_limits.h"
#include "gif_test_support.h"

using namespace qv;
using namespace giftest;

namespace {

std::string LoadMessage(const TBytes& b) {
  THtGifImage img;
  try {
    Load(img, b);
  } catch (const EHtGIFException& e) {
    return e.what();
  }
  return "";
}

// One 2 x 2 frame, pixels 0 1 / 1 0 with minimum code size 2 (codes at 3 bits).
TGifBytes& TinyFrame(TGifBytes& g, uint16_t l = 0, uint16_t t = 0, uint8_t packed = 0) {
  // After the third code the table reaches 8 entries and codes grow to 4 bits.
  return g.Descriptor(l, t, 2, 2, packed).Codes(2, {{4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {5, 4}});
}

}  // namespace

TEST(GifCodec, SignatureAndGlobalTable) {
  TGifBytes g;
  g.Header(2, 2, 0x87);
  TinyFrame(g).Trailer();
  THtGifImage img;
  Load(img, g.b);
  EXPECT_EQ(img.GlobalColorTable()->Count(), 256);
  ASSERT_EQ(img.FrameCount(), 1);
  EXPECT_EQ(Pixels(img.GetFrame(0)), (std::vector<uint8_t>{0, 1, 1, 0}));

  // Four unrelated bytes first, and any version digits.
  TGifBytes h;
  h.Raw({1, 2, 3, 4}).Header(2, 2, 0x80, "GIFxyz");
  TinyFrame(h).Trailer();
  THtGifImage img2;
  Load(img2, h.b);
  EXPECT_EQ(img2.GlobalColorTable()->Count(), 2);
  EXPECT_EQ(Pixels(img2.GetFrame(0)), (std::vector<uint8_t>{0, 1, 1, 0}));

  TGifBytes bad;
  bad.Str("GIX89a").Raw({0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(LoadMessage(bad.b), sBadSignature);
  EXPECT_EQ(LoadMessage(TBytes{'G', 'I', 'F'}), sOutOfData);
  TGifBytes cutTable;
  cutTable.Str("GIF89a").Word(1).Word(1).Raw({0x81, 0, 0, 1, 2, 3});
  EXPECT_EQ(LoadMessage(cutTable.b), sOutOfData);
}

TEST(GifCodec, HeaderOnlyAndTrailingComment) {
  TGifBytes g;
  g.Header(1, 1, 0).Trailer();
  THtGifImage img;
  Load(img, g.b);
  EXPECT_TRUE(img.Empty());

  // A comment after the last image: a frame without pixels that holds it, written back.
  TGifBytes c;
  c.Header(2, 2);
  TinyFrame(c).Raw({'!', 0xFE, 2, 'h', 'i', 0}).Trailer();
  THtGifImage img2;
  Load(img2, c.b);
  ASSERT_EQ(img2.FrameCount(), 2);
  EXPECT_TRUE(img2.GetFrame(1)->Empty());
  auto* comment = dynamic_cast<TGIFCommentExtension*>(img2.GetFrame(1)->Extensions()->Extensions(0));
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->Text()[0], u"hi");
  TBytes saved = Save(img2);
  const uint8_t tail[] = {'!', 0xFE, 3, 'h', 'i', '\n', 0, ';'};
  ASSERT_GE(saved.size(), sizeof tail);
  EXPECT_TRUE(std::equal(tail, tail + sizeof tail, saved.end() - long(sizeof tail)));
}

TEST(GifCodec, Extensions) {
  TGifBytes g;
  g.Header(2, 2).Raw({'!', 0x02, 0});
  EXPECT_EQ(LoadMessage(g.b), sUnknownExtension);

  for (auto [lo, loops, count] : {std::tuple{0, 0, 0}, std::tuple{5, 5, 6}}) {
    TGifBytes n;
    n.Header(2, 2).Raw({'!', 0xFF, 11}).Str("NETSCAPE2.0").Raw({3, 1, uint8_t(lo), 0, 0});
    TinyFrame(n).Trailer();
    THtGifImage img;
    Load(img, n.b);
    auto* ext = dynamic_cast<TGIFAppExtNSLoop*>(img.GetFrame(0)->Extensions()->Extensions(0));
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->Loops(), loops);
    EXPECT_EQ(img.LoopCount(), count);
  }
  TGifBytes shortLoop;
  shortLoop.Header(2, 2).Raw({'!', 0xFF, 11}).Str("NETSCAPE2.0").Raw({1, 1, 0});
  EXPECT_EQ(LoadMessage(shortLoop.b), sInvalidData);

  // A 10-byte identifier block: an unknown application, written back with 11.
  TGifBytes ten;
  ten.Header(2, 2).Raw({'!', 0xFF, 10}).Str("ABCDEFGHIJ").Raw({2, 7, 8, 0});
  TinyFrame(ten).Trailer();
  THtGifImage img;
  Load(img, ten.b);
  auto* app = dynamic_cast<TGIFUnknownAppExtension*>(img.GetFrame(0)->Extensions()->Extensions(0));
  ASSERT_NE(app, nullptr);
  TBytes saved = Save(img);
  std::string s(saved.begin(), saved.end());
  EXPECT_NE(s.find(std::string("!\xFF\x0B", 3)), std::string::npos);

  TGifBytes tiny;
  tiny.Header(2, 2).Raw({'!', 0xFF, 3, 1, 2, 3, 0});
  EXPECT_EQ(LoadMessage(tiny.b), sBadBlockSize);

  // A graphic control extension with its delay, disposal and transparent index.
  TGifBytes gce;
  gce.Header(2, 2).GCE(0x09, 25, 1);
  TinyFrame(gce).Trailer();
  THtGifImage img3;
  Load(img3, gce.b);
  THtGIFFrame* f = img3.GetFrame(0);
  EXPECT_EQ(f->Delay(), 25);
  EXPECT_TRUE(f->Transparent());
  EXPECT_EQ(f->GraphicControlExtension()->Disposal(), fdmBackground);
}

TEST(GifCodec, InterlacedRowOrder) {
  // Height 5, width 1: stream rows 0..4 hold 0, 1, 2, 3, 0 and land on rows 0, 4, 2, 1, 3.
  TGifBytes g;
  g.Header(1, 5, 0x81).Descriptor(0, 0, 1, 5, 0x40).Codes(2, {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {0, 4}, {5, 4}});
  THtGifImage img;
  Load(img, g.Trailer().b);
  EXPECT_EQ(Pixels(img.GetFrame(0)), (std::vector<uint8_t>{0, 3, 2, 0, 1}));
  EXPECT_TRUE(img.GetFrame(0)->Interlaced());
  // Saved in plain order, the interlace bit is cleared, and the pixels survive.
  THtGifImage again;
  Load(again, Save(img));
  EXPECT_FALSE(again.GetFrame(0)->Interlaced());
  EXPECT_EQ(Pixels(again.GetFrame(0)), (std::vector<uint8_t>{0, 3, 2, 0, 1}));

  TGifBytes one;
  one.Header(1, 1).Descriptor(0, 0, 1, 1, 0x40).Codes(2, {{4, 3}, {1, 3}, {5, 3}});
  THtGifImage img1;
  Load(img1, one.Trailer().b);
  EXPECT_EQ(Pixels(img1.GetFrame(0)), (std::vector<uint8_t>{1}));
}

TEST(GifCodec, LZWTolerance) {
  // No leading clear code; several clear codes in a row; then an early end.
  TGifBytes g;
  g.Header(4, 1).Descriptor(0, 0, 4, 1).Codes(2, {{1, 3}, {4, 3}, {4, 3}, {1, 3}, {6, 3}, {5, 3}});
  THtGifImage img;
  Load(img, g.Trailer().b);
  // 1, then after the clears 1, then code 6 (being defined): 1 1.
  EXPECT_EQ(Pixels(img.GetFrame(0)), (std::vector<uint8_t>{1, 1, 1, 1}));

  // Data that ends early leaves the rest at the fill value.
  TGifBytes e;
  e.Header(4, 1).Descriptor(0, 0, 4, 1).Codes(2, {{4, 3}, {1, 3}});
  THtGifImage img2;
  Load(img2, e.Trailer().b);
  EXPECT_EQ(Pixels(img2.GetFrame(0)), (std::vector<uint8_t>{1, 0, 0, 0}));

  // A code ending exactly at the end of the data is delivered: four codes of 3 bits and one
  // of 4 fill two bytes.
  TGifBytes x;
  x.Header(4, 1).Descriptor(0, 0, 4, 1).Codes(2, {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 4}});
  THtGifImage img3;
  Load(img3, x.Trailer().b);
  EXPECT_EQ(Pixels(img3.GetFrame(0)), (std::vector<uint8_t>(4, 1)));

  // A table entry made its own prefix: the first code after a clear is the next free code,
  // so the entry defined next takes it as its prefix.
  TGifBytes c;
  c.Header(20, 1).Descriptor(0, 0, 20, 1).Codes(2, {{4, 3}, {6, 3}, {0, 3}, {6, 3}});
  EXPECT_EQ(LoadMessage(c.Trailer().b), sDecodeCircular);
  // Two entries that are each other's prefix fill the decoder stack.
  TGifBytes loop;
  loop.Header(20, 1).Descriptor(0, 0, 20, 1).Codes(2, {{4, 3}, {7, 3}, {6, 3}, {7, 3}, {7, 4}});
  EXPECT_EQ(LoadMessage(loop.Trailer().b), sInvalidData);
}

TEST(GifCodec, MinimumCodeSizeAboveElevenIsSkipped) {
  TGifBytes g;
  g.Header(2, 2).Descriptor(0, 0, 2, 2).Raw({12, 3, 1, 2, 3, 0});
  TinyFrame(g).Trailer();
  THtGifImage img;
  Load(img, g.b);
  // The bad frame has no pixels and is dropped; the next one is read in step.
  ASSERT_EQ(img.FrameCount(), 1);
  EXPECT_EQ(Pixels(img.GetFrame(0)), (std::vector<uint8_t>{0, 1, 1, 0}));
}

TEST(GifCodec, FramesPastTheCoordinateRangeAreClipped) {
  TGifBytes g;
  g.Header(2, 2);
  TinyFrame(g, 65534, 0).Trailer();
  THtGifImage img;
  Load(img, g.b);
  ASSERT_EQ(img.FrameCount(), 1);
  THtGIFFrame* f = img.GetFrame(0);
  EXPECT_EQ(f->Left(), 65534);
  EXPECT_EQ(f->Width(), 1);
  EXPECT_EQ(Pixels(f), (std::vector<uint8_t>{0, 1}));  // the first column of each row
  EXPECT_EQ(img.Width(), 65535);

  // A frame clipped to nothing keeps its extensions but takes no place on the screen.
  TGifBytes gone;
  gone.Header(2, 2).GCE(0, 5, 0);
  TinyFrame(gone, 65535, 30000);
  TinyFrame(gone).Trailer();
  THtGifImage img2;
  Load(img2, gone.b);
  ASSERT_EQ(img2.FrameCount(), 2);
  EXPECT_TRUE(img2.GetFrame(0)->Empty());
  EXPECT_EQ(img2.GetFrame(0)->Left(), 0);
  EXPECT_EQ(img2.Width(), 2);
  EXPECT_EQ(img2.Height(), 2);
}

TEST(GifCodec, ZeroSizedFrameTakesTheScreen) {
  TGifBytes g;
  g.Header(2, 2).Descriptor(0, 0, 0, 0).Codes(2, {{4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {5, 4}});
  THtGifImage img;
  Load(img, g.Trailer().b);
  EXPECT_EQ(img.GetFrame(0)->Width(), 2);
  EXPECT_EQ(Pixels(img.GetFrame(0)), (std::vector<uint8_t>{0, 1, 1, 0}));
}

TEST(GifCodec, WritingTablesAndCodeSizes) {
  struct Case {
    int colours, tableEntries, minCode;
  } cases[] = {{8, 8, 3}, {2, 2, 2}, {5, 8, 3}, {256, 256, 8}};
  for (const Case& c : cases) {
    THtGifImage img;
    AddFrame(img, 0, 0, 3, 2, c.colours, [&](int x, int y) { return (x + y) % c.colours; });
    TBytes b = Save(img);
    // Header 13, no global table; descriptor 10, then the local table and the code size.
    ASSERT_GT(b.size(), size_t(23 + 3 * c.tableEntries));
    EXPECT_EQ(b[13], ',');
    EXPECT_EQ(1 << ((b[22] & 7) + 1), c.tableEntries) << c.colours;
    EXPECT_EQ(b[23 + 3 * c.tableEntries], c.minCode) << c.colours;
    if (c.tableEntries > c.colours) {
      EXPECT_EQ(b[23 + 3 * c.tableEntries - 1], 0);  // black padding
    }
    THtGifImage back;
    Load(back, b);
    EXPECT_EQ(Pixels(back.GetFrame(0)), Pixels(img.GetFrame(0))) << c.colours;
  }
  THtGifImage bad;
  auto* f = AddFrame(bad, 0, 0, 2, 1, 8, [](int x, int) { return x * 7; });
  f->ColorTable()->Delete(7);
  f->ColorTable()->Delete(6);
  f->ColorTable()->Delete(5);
  TBytesStream s;
  try {
    bad.SaveToStream(s);
    FAIL();
  } catch (const EHtGIFException& e) {
    EXPECT_STREQ(e.what(), sInvalidColor);
  }
}

TEST(GifCodec, SubBlocksOfExactly255Bytes) {
  // Find a frame whose compressed data is exactly 255 bytes: noise of growing length.
  std::mt19937 rng(7);
  for (int w = 200; w < 400; ++w) {
    THtGifImage img;
    std::vector<uint8_t> px(static_cast<size_t>(w));
    for (auto& p : px) p = uint8_t(rng() & 255);
    AddFrame(img, 0, 0, w, 1, 256, [&](int x, int) { return px[size_t(x)]; });
    TBytes b = Save(img);
    size_t at = 13 + 10 + 768 + 1;
    if (b.size() < at + 258 || b[at] != 255 || b[at + 256] != 0) continue;
    EXPECT_EQ(b[at + 257], ';');  // one sub-block, one terminator, the trailer
    return;
  }
  FAIL() << "no frame of 255 compressed bytes found";
}

// The codes of textbook GIF LZW, packed low bit first: a clear code first, a code grows by a
// bit when the next free one no longer fits, and the table starts again at 4095 codes.
TBytes PlainLZW(const std::vector<uint8_t>& px, int minCode) {
  const int clear = 1 << minCode;
  std::map<std::pair<int, int>, int> table;
  int next = clear + 2, width = minCode + 1;
  TBytes out;
  uint64_t acc = 0;
  int bits = 0;
  auto put = [&](int code) {
    acc |= uint64_t(code) << bits;
    for (bits += width; bits >= 8; bits -= 8, acc >>= 8) out.push_back(uint8_t(acc));
  };
  auto grow = [&] {
    if (next > (1 << width) - 1 && width < 12) ++width;
  };
  put(clear);
  int prefix = px[0];
  for (size_t i = 1; i < px.size(); ++i) {
    auto it = table.find({prefix, px[i]});
    if (it != table.end()) {
      prefix = it->second;
      continue;
    }
    put(prefix);
    grow();
    if (next > 4094) {
      put(clear);
      table.clear();
      next = clear + 2, width = minCode + 1;
    } else {
      table[{prefix, px[i]}] = next++;
    }
    prefix = px[i];
  }
  put(prefix);
  grow();
  put(clear + 1);
  if (bits > 0) out.push_back(uint8_t(acc));
  return out;
}

TEST(GifCodec, EncodedCodesAreThoseOfPlainLZW) {
  struct TCase {
    int Colors, W, H;
    int Run = 0;  // runs of one colour up to this long, with noise between them
  };
  std::vector<TCase> cases = {{256, 300, 200}, {256, 1, 1}, {16, 97, 61}, {4, 640, 70}, {2, 33, 9}, {3, 2, 1},
                              {256, 700, 500, 900}, {5, 400, 300, 3000}, {2, 3000, 900, 20000}, {256, 2, 2, 4}};
  // One-row frames of every length up to 24 end their last byte at each bit.
  for (int w = 1; w <= 24; ++w) cases.push_back({2, w, 1});
  std::mt19937 rng(11);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Colors << " colours, " << c.W << " x " << c.H << ", runs " << c.Run);
    THtGifImage img;
    std::vector<int> runs;
    while (c.Run > 0 && runs.size() < size_t(c.W) * size_t(c.H)) {
      const int colour = int(rng() % uint32_t(c.Colors));
      runs.insert(runs.end(), 1 + rng() % uint32_t(c.Run), colour);
      for (uint32_t k = rng() % 4; k > 0; --k) runs.push_back(int(rng() % uint32_t(c.Colors)));
    }
    // Runs of a colour broken by noise: long strings, new ones and, for 256 colours, clears.
    THtGIFFrame* f = AddFrame(img, 0, 0, c.W, c.H, c.Colors, [&](int x, int y) {
      if (c.Run > 0) return runs[size_t(y) * size_t(c.W) + size_t(x)];
      return (x / 5 + y) % 3 == 0 ? int(rng() % uint32_t(c.Colors)) : (x / 7 + y / 3) % c.Colors;
    });
    const TBytes b = Save(img);
    const size_t table = 3 * (size_t(2) << (b[13 + 9] & 7));
    size_t at = 13 + 10 + table;
    ASSERT_LT(at, b.size());
    const int minCode = b[at++];
    TBytes data;
    while (at < b.size() && b[at] != 0) {
      const size_t n = b[at];
      ASSERT_LE(at + 1 + n, b.size());
      // Every sub-block but the last is full.
      if (at + 1 + n < b.size() && b[at + 1 + n] != 0) {
        EXPECT_EQ(n, 255u);
      }
      data.insert(data.end(), b.begin() + long(at + 1), b.begin() + long(at + 1 + n));
      at += 1 + n;
    }
    EXPECT_EQ(data, PlainLZW(Pixels(f), minCode));
  }
}

TEST(GifCodec, SaveLoadSaveGivesTheSameBytes) {
  std::mt19937 rng(42);
  THtGifImage img;
  for (int i = 0; i < 16; ++i) img.GlobalColorTable()->Add(TGIFColorValue(rng() & 0xFFFFFF));
  for (int k = 0; k < 4; ++k) {
    int w = 20 + k * 37, h = 11 + k * 5;
    auto* f = new THtGIFFrame(&img);
    if (k == 2)
      for (int i = 0; i < 64; ++i) f->ColorTable()->Add(TGIFColorValue(rng() & 0xFFFFFF));
    f->SetBounds(k * 3, k, w, h);
    int n = f->ActiveColorTable()->Count();
    // Runs and noise, so the codes grow past 12 bits and the table clears.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) f->SetPixel(x, y, uint8_t(((x / 3 + y) % 5 == 0) ? rng() % n : (x * y) % n));
    auto* gce = new TGIFGraphicControlExtension(f);
    gce->SetDelay(uint16_t(k * 10));
    gce->SetDisposal(TFrameDisposalMethod(k));
  }
  (new TGIFAppExtNSLoop(img.GetFrame(0)))->SetLoops(3);
  new TGIFCommentExtension(img.GetFrame(3));
  TBytes first = Save(img);
  THtGifImage back;
  Load(back, first);
  ASSERT_EQ(back.FrameCount(), 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Pixels(back.GetFrame(k)), Pixels(img.GetFrame(k))) << k;
  EXPECT_EQ(back.LoopCount(), 4);
  EXPECT_EQ(Save(back), first);
}

TEST(GifCodec, LargeFrameRoundTrip) {
  // Enough pixels for many clear codes at 12 bits.
  std::mt19937 rng(3);
  THtGifImage img;
  AddFrame(img, 0, 0, 300, 200, 256, [&](int x, int y) { return (x ^ y) % 7 == 0 ? rng() & 255 : (x + y) & 255; });
  THtGifImage back;
  Load(back, Save(img));
  EXPECT_EQ(Pixels(back.GetFrame(0)), Pixels(img.GetFrame(0)));
}

TEST(GifCodec, TruncatedFilesFailCleanly) {
  THtGifImage img;
  AddFrame(img, 0, 0, 9, 7, 16, [](int x, int y) { return (x * y) % 16; });
  (new TGIFAppExtNSLoop(img.GetFrame(0)))->SetLoops(1);
  AddFrame(img, 2, 2, 3, 3, 4, [](int x, int y) { return (x + y) % 4; });
  TBytes full = Save(img);
  for (size_t n = 0; n < full.size(); ++n) {
    TBytes cut(full.begin(), full.begin() + long(n));
    THtGifImage part;
    try {
      Load(part, cut);
    } catch (const EHtGIFException&) {
      continue;  // a clear error is fine
    }
    // What loaded is at most the whole.
    EXPECT_LE(part.FrameCount(), 2) << n;
  }
}

TEST(GifCodec, HostileSizesAndCounts) {
  TGifBytes huge;
  huge.Header(65535, 65535, 0).Trailer();
  EXPECT_EQ(LoadMessage(huge.b), sPixelBudget);

  // Frames that each ask for a large area: held to the budget for all frames together.
  fmx::SetImagePixelBudget(10000);
  TGifBytes many;
  many.Header(100, 50, 0);
  for (int i = 0; i < 3; ++i) many.Descriptor(0, 0, 100, 50).Codes(2, {{4, 3}, {5, 3}});
  EXPECT_EQ(LoadMessage(many.Trailer().b), sPixelBudget);
  // A small frame far out would grow the screen past the budget: refused before it grows.
  TGifBytes far;
  far.Header(10, 10, 0).Descriptor(5000, 0, 1, 1).Codes(2, {{4, 3}, {0, 3}, {5, 3}});
  THtGifImage img;
  EXPECT_THROW(Load(img, far.Trailer().b), EHtGIFException);
  EXPECT_EQ(img.Width(), 10);
  fmx::SetImagePixelBudget(fmx::DefaultImagePixelBudget);

  fmx::SetImageFrameLimit(3);
  TGifBytes frames;
  frames.Header(1, 1);
  for (int i = 0; i < 5; ++i) frames.Descriptor(0, 0, 1, 1).Codes(2, {{4, 3}, {0, 3}, {5, 3}});
  EXPECT_EQ(LoadMessage(frames.Trailer().b), sTooManyFrames);
  fmx::SetImageFrameLimit(fmx::DefaultImageFrameLimit);

}

TEST(GifCodec, LoadingUpToAFrameDecodesNoLaterOne) {
  // Frame 0 shows entry 1 twice; frame 1's codes are circular and fail when decoded.
  TGifBytes g;
  g.Header(20, 1).Descriptor(0, 0, 2, 1).Codes(2, {{4, 3}, {1, 3}, {1, 3}, {5, 3}});
  g.Descriptor(0, 0, 20, 1).Codes(2, {{4, 3}, {6, 3}, {0, 3}, {6, 3}}).Trailer();
  EXPECT_EQ(LoadMessage(g.b), sDecodeCircular);
  THtGifImage img;
  TPointerStream s(g.b.data(), int64_t(g.b.size()));
  img.LoadFromStream(s, 1);
  ASSERT_EQ(img.FrameCount(), 1);
  EXPECT_TRUE(img.FramesLeft());
  // The one frame read composes as the first step of its animation: 32-bit, entry 1 is grey 40.
  img.SetFrameIndex(0);
  ASSERT_EQ(img.Bitmap()->PixelFormat(), gpf32bit);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(img.Bitmap()->Bits()->data())[1], 0xFF282828u);

  // A limit at or past the file's frames reads them all and the trailer.
  TGifBytes two;
  two.Header(2, 1).Descriptor(0, 0, 2, 1).Codes(2, {{4, 3}, {1, 3}, {1, 3}, {5, 3}});
  two.Descriptor(1, 0, 1, 1).Codes(2, {{4, 3}, {2, 3}, {5, 3}}).Trailer();
  for (int32_t limit : {2, 5}) {
    THtGifImage all;
    TPointerStream t(two.b.data(), int64_t(two.b.size()));
    all.LoadFromStream(t, limit);
    EXPECT_EQ(all.FrameCount(), 2) << limit;
    EXPECT_FALSE(all.FramesLeft()) << limit;
    EXPECT_EQ(t.Position(), int64_t(two.b.size())) << limit;
  }
  // A full load after a limited one forgets the limit.
  TPointerStream t(two.b.data(), int64_t(two.b.size()));
  img.LoadFromStream(t);
  EXPECT_EQ(img.FrameCount(), 2);
  EXPECT_FALSE(img.FramesLeft());
}
