// The text builders against std::u16string appends, and UTF-8 encoding and decoding of
// ASCII-heavy text.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/fast_string.h"
#include "rtl/strings.h"

namespace {

using qv::String;

// Short pieces as writers emit them: tag names, attribute names, quotes, entities, words.
const std::vector<String>& Pieces() {
  // Built once, on the first call, and shared by all the benchmarks here. The fixed seed and
  // mt19937's standardised sequence give every run the same pieces in the same order, so the
  // builder and std::u16string are fed identical input.
  static const std::vector<String> pieces = [] {
    const char16_t* words[] = {u"<", u"div", u" ", u"class", u"=\"", u"x", u"\">", u"&amp;", u"text",
                               u"</", u"p", u">", u"\r\n", u"span", u"style", u"color:red"};
    std::vector<String> v;
    std::mt19937 rng(4);
    // The size is a power of two, so `i & 4095` wraps an index without a division: piece 4096 is
    // piece 0 again. The 16 words average 3 characters, so 100,000 pieces make roughly 300,000
    // characters.
    for (int i = 0; i < 4096; ++i) v.push_back(words[rng() % 16]);
    return v;
  }();
  return pieces;
}

// One count for both halves of each comparison, so their items per second can be read side by
// side.
constexpr int kAppends = 100000;

void BM_FastString_AddShort(benchmark::State& state) {
  const auto& pieces = Pieces();
  for (auto _ : state) {
    // The builder is made anew in each pass, so its construction and whatever growth it needs are
    // part of the time.
    qv::TFastString b(65535);
    for (int i = 0; i < kAppends; ++i) b.Add(pieces[i & 4095]);
    benchmark::DoNotOptimize(b.TotalLength());
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

void BM_U16String_AppendShort(benchmark::State& state) {
  const auto& pieces = Pieces();
  for (auto _ : state) {
    // Starts empty and without a reserve, so the reallocations of a growing string are timed too.
    std::u16string s;
    for (int i = 0; i < kAppends; ++i) s += pieces[i & 4095];
    benchmark::DoNotOptimize(s.size());
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

// The same, with the final string taken out of the builder.
void BM_FastString_AddShortAndAsString(benchmark::State& state) {
  const auto& pieces = Pieces();
  for (auto _ : state) {
    qv::TFastString b(65535);
    for (int i = 0; i < kAppends; ++i) b.Add(pieces[i & 4095]);
    // The only step beyond BM_FastString_AddShort: the difference between the two times is the
    // price of AsString. A u16string needs no such step, which makes this the closer counterpart
    // to BM_U16String_AppendShort.
    String s = b.AsString();
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

// An element written as writers do: literal pieces around short names and values.
constexpr int kElements = 20000;

void BM_FastString_WriteElements(benchmark::State& state) {
  const auto& pieces = Pieces();
  for (auto _ : state) {
    qv::TFastString b(65535);
    for (int i = 0; i < kElements; ++i) {
      // Any piece may serve as the tag, even u"&amp;", so the result need not be valid markup;
      // only the mix of lengths matters.
      const String& tag = pieces[i & 4095];
      b.Add(u"<").Add(tag).Add(u" class=\"").Add(pieces[(i + 1) & 4095]).Add(u"\">");
      b.Add(pieces[(i + 2) & 4095]).Add(u"</").Add(tag).AddChar(u'>');
    }
    benchmark::DoNotOptimize(b.TotalLength());
  }
  // Nine appends per element, counting the final AddChar: 20,000 * 9 = 180,000 items a pass. The
  // factor must follow the calls above, and the u16string twin must make the same nine.
  state.SetItemsProcessed(state.iterations() * kElements * 9);
}

void BM_U16String_WriteElements(benchmark::State& state) {
  const auto& pieces = Pieces();
  for (auto _ : state) {
    std::u16string s;
    for (int i = 0; i < kElements; ++i) {
      const String& tag = pieces[i & 4095];
      s += u"<";
      s += tag;
      s += u" class=\"";
      s += pieces[(i + 1) & 4095];
      s += u"\">";
      s += pieces[(i + 2) & 4095];
      s += u"</";
      s += tag;
      s += u'>';
    }
    benchmark::DoNotOptimize(s.size());
  }
  state.SetItemsProcessed(state.iterations() * kElements * 9);
}

void BM_FastString_AddChar(benchmark::State& state) {
  for (auto _ : state) {
    qv::TFastString b(65535);
    // Cycles through 'a' to 'p', the same characters the push_back twin appends.
    for (int i = 0; i < kAppends; ++i) b.AddChar(char16_t(u'a' + (i & 15)));
    benchmark::DoNotOptimize(b.TotalLength());
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

void BM_U16String_PushBack(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string s;
    for (int i = 0; i < kAppends; ++i) s.push_back(char16_t(u'a' + (i & 15)));
    benchmark::DoNotOptimize(s.size());
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

void BM_FastString_AddInt(benchmark::State& state) {
  for (auto _ : state) {
    qv::TFastString b(65535);
    // The widening picks the 64-bit integer and gives numbers of one to seven digits, up to 99,999
    // * 37 = 3,699,963. A number with its space counts as one item.
    for (int i = 0; i < kAppends; ++i) b.Add(int64_t(i) * 37).AddChar(u' ');
    benchmark::DoNotOptimize(b.TotalLength());
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

void BM_FastString_AddFloat(benchmark::State& state) {
  for (auto _ : state) {
    qv::TFastString b(65535);
    for (int i = 0; i < kAppends; ++i) b.Add(i * 0.37, 2, true).AddChar(u' ');
    benchmark::DoNotOptimize(b.TotalLength());
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

// About 1 MB of text, mostly ASCII with an accented letter or a symbol every ~60 characters.
const String& AsciiHeavyText() {
  static const String text = [] {
    std::mt19937 rng(8);
    const char16_t* extra[] = {u"\u00E9", u"\u00FC", u"\u20AC", u"\u2014", u"\u00DF"};
    String s;
    // Each round adds exactly one UTF-16 unit, as the extra characters all lie in the basic plane,
    // so the text ends at 524,288 units or 1,048,576 bytes.
    while (s.size() < (1u << 19)) {
      if (rng() % 60 == 0) {
        s += extra[rng() % 5];
      } else {
        // 0 to 25 are letters, 26 is a space and 27 a full stop.
        unsigned r = rng() % 28;
        s.push_back(r < 26 ? char16_t(u'a' + r) : r == 26 ? u' ' : u'.');
      }
    }
    return s;
  }();
  return text;
}

void BM_AddUTF8_AsciiHeavy(benchmark::State& state) {
  const String& text = AsciiHeavyText();
  for (auto _ : state) {
    qv::TFastRawString r(1 << 21);
    r.AddUTF8(text);
    benchmark::DoNotOptimize(r.TotalLength());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size() * 2));
}

void BM_RtlUTF16ToUTF8_AsciiHeavy(benchmark::State& state) {
  const String& text = AsciiHeavyText();
  for (auto _ : state) {
    std::string s = rtl::UTF16ToUTF8(text);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size() * 2));
}

void BM_RtlUTF8ToUTF16_AsciiHeavy(benchmark::State& state) {
  // Encoded before the loop, so only the decoding is timed.
  const std::string utf8 = rtl::UTF16ToUTF8(AsciiHeavyText());
  for (auto _ : state) {
    String s = rtl::UTF8ToUTF16(utf8);
    benchmark::DoNotOptimize(s.data());
  }
  // Counts the UTF-8 bytes read, while the two encoders count UTF-16 bytes. The same text is about
  // half as many bytes here, so compare encoding with decoding by time, not by bytes per second.
  state.SetBytesProcessed(state.iterations() * int64_t(utf8.size()));
}

}  // namespace

BENCHMARK(BM_FastString_AddShort);
BENCHMARK(BM_U16String_AppendShort);
BENCHMARK(BM_FastString_AddShortAndAsString);
BENCHMARK(BM_FastString_WriteElements);
BENCHMARK(BM_U16String_WriteElements);
BENCHMARK(BM_FastString_AddChar);
BENCHMARK(BM_U16String_PushBack);
BENCHMARK(BM_FastString_AddInt);
BENCHMARK(BM_FastString_AddFloat);
BENCHMARK(BM_AddUTF8_AsciiHeavy);
BENCHMARK(BM_RtlUTF16ToUTF8_AsciiHeavy);
BENCHMARK(BM_RtlUTF8ToUTF16_AsciiHeavy);

BENCHMARK_MAIN();
