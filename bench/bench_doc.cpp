// Times the binary Word reader on long documents it writes itself: N paragraphs, each its own
// piece of the piece table (as a fast-saved file has them) with a formatted character run, the
// pieces stored in text order or in reverse order in the file. Loading with the HTML and the
// text-only reading should both grow linearly in N (the reported complexity). One thread. The
// compound file has 4096-byte sectors, so that a million paragraphs fit its allocation table.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tests/office/cfb_writer.h"
#include "formats/word/doc_document.h"
#include "rtl/exceptions.h"

namespace {

void Put16(std::string& S, uint32_t V) {
  S.push_back(char(V & 0xFF));
  S.push_back(char((V >> 8) & 0xFF));
}
void Put32(std::string& S, uint32_t V) {
  Put16(S, V & 0xFFFF);
  Put16(S, V >> 16);
}

// FKP pages for runs [From[i], To[i]) with the same property bytes for every run.
void Pages(std::string& Word, std::string& Plc, const std::vector<uint32_t>& From, const std::vector<uint32_t>& To,
           bool Papx, const std::string& Props) {
  const size_t per = Papx ? 29 : 100, entry = Papx ? 13 : 1;
  std::vector<uint32_t> fcs, pns;
  for (size_t first = 0; first < From.size(); first += per) {
    const size_t n = std::min(per, From.size() - first);
    Word.resize((Word.size() + 511) / 512 * 512, '\0');
    std::string page(512, '\0');
    for (size_t r = 0; r < n; ++r) qvtest::SetLE32(page, 4 * r, From[first + r]);
    qvtest::SetLE32(page, 4 * n, To[first + n - 1]);
    std::string stored;
    if (Papx) {
      stored.push_back(0);
      stored.push_back(char(Props.size() / 2));
    } else {
      stored.push_back(char(Props.size()));
    }
    stored += Props;
    const size_t at = (511 - stored.size()) & ~size_t(1);
    page.replace(at, stored.size(), stored);
    for (size_t r = 0; r < n; ++r) page[4 * (n + 1) + entry * r] = char(at / 2);
    page[511] = char(n);
    fcs.push_back(From[first]);
    pns.push_back(uint32_t(Word.size() / 512));
    Word += page;
  }
  for (uint32_t f : fcs) Put32(Plc, f);
  Put32(Plc, To.back());
  for (uint32_t p : pns) Put32(Plc, p);
}

std::string LongDocument(int N, bool Reversed) {
  std::string word(1024, '\0'), table(8, '\0');
  const std::string para = "Paragraph  with words\r";
  std::vector<uint32_t> fc(size_t(N), 0);
  for (int k = 0; k < N; ++k) {
    const int i = Reversed ? N - 1 - k : k;
    fc[size_t(i)] = uint32_t(word.size());
    word += para;
  }
  // The runs in file order.
  std::vector<uint32_t> starts, ends, cstarts, cends;
  for (int k = 0; k < N; ++k) {
    const uint32_t f = uint32_t(1024 + size_t(k) * para.size());
    starts.push_back(f);
    ends.push_back(f + uint32_t(para.size()));
    cstarts.push_back(f);
    cends.push_back(f + 9);
  }
  std::string papx, chpx;
  Put16(papx, 0);
  papx += std::string("\x05\x24\x01\x00", 4);
  chpx = std::string("\x35\x08\x01", 3);
  std::string plcPapx, plcChpx;
  Pages(word, plcPapx, starts, ends, true, papx);
  Pages(word, plcChpx, cstarts, cends, false, chpx);
  uint32_t pairs[186] = {};
  auto pair = [&](int Off, const std::string& S) {
    pairs[Off / 4] = uint32_t(table.size());
    pairs[Off / 4 + 1] = uint32_t(S.size());
    table += S;
  };
  pair(104, plcPapx);
  pair(96, plcChpx);
  std::string clx(1, '\x02');
  Put32(clx, uint32_t(4 + 12 * N));
  for (int i = 0; i <= N; ++i) Put32(clx, uint32_t(size_t(i) * para.size()));
  for (int i = 0; i < N; ++i) {
    Put16(clx, 0);
    Put32(clx, (fc[size_t(i)] * 2) | 0x40000000u);
    Put16(clx, 0);
  }
  pair(264, clx);
  std::string fib;
  Put16(fib, 0xA5EC);
  Put16(fib, 0xC1);
  Put16(fib, 0);
  Put16(fib, 1033);
  Put16(fib, 0);
  Put16(fib, 0x0200);
  fib.resize(32, '\0');
  Put16(fib, 14);
  fib.resize(fib.size() + 28, '\0');
  Put16(fib, 22);
  for (int i = 0; i < 22; ++i) Put32(fib, i == 3 ? uint32_t(size_t(N) * para.size()) : 0);
  Put16(fib, 93);
  for (uint32_t v : pairs) Put32(fib, v);
  Put16(fib, 0);
  word.replace(0, fib.size(), fib);
  return qvtest::MakeCfb({{u"Root Entry", 5, -1, -1, 1, ""}, {u"WordDocument", 2, -1, 2, -1, word},
                          {u"1Table", 2, -1, -1, -1, table}},
                         12)
      .Bytes;
}

void Convert(benchmark::State& State, bool Reversed, bool TextOnly) {
  const std::string img = LongDocument(int(State.range(0)), Reversed);
  const qv::TBytes bytes(img.begin(), img.end());
  for (auto _ : State) {
    qv::TWordDocument d;
    d.SetTextOnly(TextOnly);
    d.LoadFromBytes(bytes);
    benchmark::DoNotOptimize(TextOnly ? d.AsText(nullptr) : d.GetHTML());
  }
  State.SetComplexityN(State.range(0));
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(img.size()));
}

void BM_DocHTML(benchmark::State& S) { Convert(S, false, false); }
void BM_DocHTMLReversedPieces(benchmark::State& S) { Convert(S, true, false); }
void BM_DocText(benchmark::State& S) { Convert(S, false, true); }

BENCHMARK(BM_DocHTML)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_DocHTMLReversedPieces)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_DocText)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

// Every readable DOC of the corpus ($QV_CORPUS, else the shared corpus beside the source tree)
// in one process, as text and as HTML: the reader's own time, without a process start.
void CorpusFiles(benchmark::State& State, bool TextOnly) {
  const char* env = std::getenv("QV_CORPUS");
  const std::filesystem::path dir =
      (env ? std::filesystem::path(env) : std::filesystem::path(QV_SOURCE_DIR) / ".." / "shared" / "corpus") / "doc";
  std::vector<qv::TBytes> files;
  if (std::filesystem::is_directory(dir))
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
      if (f.path().extension() != ".doc") continue;
      std::ifstream in(f.path(), std::ios::binary);
      files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  if (files.empty()) {
    State.SkipWithError("corpus not found (set QV_CORPUS)");
    return;
  }
  for (auto _ : State) {
    for (const qv::TBytes& b : files) {
      qv::TWordDocument d;
      d.SetTextOnly(TextOnly);
      try {
        d.LoadFromBytes(b);
      } catch (const rtl::Exception&) {
        continue;  // the encrypted ones
      }
      benchmark::DoNotOptimize(TextOnly ? d.AsText(nullptr) : d.GetHTML());
    }
  }
  State.counters["files"] = double(files.size());
}

void BM_DocCorpusText(benchmark::State& S) { CorpusFiles(S, true); }
void BM_DocCorpusHTML(benchmark::State& S) { CorpusFiles(S, false); }
BENCHMARK(BM_DocCorpusText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocCorpusHTML)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
