// Look-ups in the Robin Hood dictionaries against std::unordered_map and, when present,
// absl::flat_hash_map, on the same keys and the same query order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#ifdef QV_HAVE_ABSL
#include <absl/container/flat_hash_map.h>
#endif

#include "foundation/robin_hood_dictionary.h"

namespace {

using qv::String;

// The key lives inside the object: AddObject is handed only the object, and the dictionary is told
// where FName lies through FieldOffset, so FName has to be set before the object is added.
class TNamed : public qv::TObject {
 public:
  explicit TNamed(const String& name) : FName(name) {}
  String FName;
};

// Identifier-like keys of 3 to 16 characters, as tag, class, entity and font names are.
std::vector<String> MakeKeys(size_t n, uint32_t seed) {
  // A fixed seed yields the same keys on each call, so the maps under comparison hold identical
  // data.
  std::mt19937 rng(seed);
  static const char16_t alphabet[] = u"abcdefghijklmnopqrstuvwxyz0123456789-_";
  std::vector<String> keys;
  std::unordered_map<String, int> seen;
  while (keys.size() < n) {
    // rng() % 14 is 0 to 13, so the length runs from 3 to 16.
    size_t len = 3 + rng() % 14;
    String k;
    // The alphabet has 26 + 10 + 2 = 38 characters; the modulus leaves out the literal's
    // terminating zero at index 38.
    for (size_t i = 0; i < len; ++i) k.push_back(alphabet[rng() % 38]);
    // A repeated draw is dropped and the loop draws again, so the result holds exactly n distinct
    // keys.
    if (seen.emplace(k, 0).second) keys.push_back(k);
  }
  return keys;
}

struct TKeySet {
  std::vector<String> keys;     // stored
  std::vector<String> queries;  // equal copies of the stored keys, shuffled
  std::vector<String> misses;   // keys that are absent
  explicit TKeySet(size_t n) {
    keys = MakeKeys(n, 1);
    queries = keys;
    // Shuffling keeps the look-ups from visiting entries in the order they were inserted, which
    // would favour the memory caches.
    std::shuffle(queries.begin(), queries.end(), std::mt19937(2));
    // Twice n distinct candidates are enough: at most n of them can equal a stored key. For n =
    // 256, 512 candidates leave at least 256, so misses ends up with exactly n entries.
    std::vector<String> more = MakeKeys(2 * n, 3);
    std::unordered_map<String, int> present;
    for (auto& k : keys) present.emplace(k, 0);
    for (auto& k : more)
      if (!present.count(k) && misses.size() < n) misses.push_back(k);
  }
};

// Builds the set for a size on first request and keeps it until the process ends. The library may
// call a benchmark function several times while it settles the iteration count, and the map holds
// pointers, so a returned reference stays valid when another size is added.
const TKeySet& Keys(size_t n) {
  static std::unordered_map<size_t, TKeySet*> sets;
  auto& p = sets[n];
  if (!p) p = new TKeySet(n);
  return *p;
}

void BM_Qv_StringHit(benchmark::State& state) {
  const TKeySet& ks = Keys(size_t(state.range(0)));
  qv::THtObjectDictionary d(0, true, qv::FieldOffset(&TNamed::FName));
  for (auto& k : ks.keys) d.AddObject(new TNamed(k));
  size_t i = 0;
  for (auto _ : state) {
    qv::TObject* obj = nullptr;
    benchmark::DoNotOptimize(d.TryGetValue(ks.queries[i], obj));
    benchmark::DoNotOptimize(obj);
    // Wrapping by comparison avoids a division in the timed loop.
    if (++i == ks.queries.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Qv_StringHitSlice(benchmark::State& state) {
  // A key given as characters inside a longer text, as the tokenizers look names up.
  const TKeySet& ks = Keys(size_t(state.range(0)));
  qv::THtObjectDictionary d(0, true, qv::FieldOffset(&TNamed::FName));
  for (auto& k : ks.keys) d.AddObject(new TNamed(k));
  std::vector<String> texts;
  // Built before the timing, so that only hashing and look-up are measured.
  for (auto& q : ks.queries) texts.push_back(u"<" + q + u">");
  size_t i = 0;
  for (auto _ : state) {
    const String& t = texts[i];
    // Without the two brackets: for "<abc>" the size is 5, len is 3 and the key starts at data() +
    // 1. No terminator follows the key, so its end is known only from len.
    int32_t len = int32_t(t.size() - 2);
    // Hashed inside the loop, because the map look-ups also pay for hashing their key.
    int32_t h = qv::HtStringHash(t.data() + 1, len);
    benchmark::DoNotOptimize(d.IndexOfPChar(h, t.data() + 1, len));
    if (++i == texts.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Qv_StringMiss(benchmark::State& state) {
  const TKeySet& ks = Keys(size_t(state.range(0)));
  qv::THtObjectDictionary d(0, true, qv::FieldOffset(&TNamed::FName));
  for (auto& k : ks.keys) d.AddObject(new TNamed(k));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.ContainsKey(ks.misses[i]));
    if (++i == ks.misses.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

template <typename Map>
void MapHit(benchmark::State& state) {
  const TKeySet& ks = Keys(size_t(state.range(0)));
  Map m;
  // The map stores plain pointers and frees nothing, so this vector keeps the objects for deletion
  // after the loop.
  std::vector<TNamed*> objects;
  for (auto& k : ks.keys) {
    objects.push_back(new TNamed(k));
    m.emplace(k, objects.back());
  }
  size_t i = 0;
  for (auto _ : state) {
    auto it = m.find(ks.queries[i]);
    benchmark::DoNotOptimize(it);
    if (++i == ks.queries.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  for (auto* o : objects) delete o;
}

template <typename Map>
void MapMiss(benchmark::State& state) {
  const TKeySet& ks = Keys(size_t(state.range(0)));
  Map m;
  // A miss never reaches a value, so null pointers do and no objects are made.
  for (auto& k : ks.keys) m.emplace(k, nullptr);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.find(ks.misses[i]) != m.end());
    if (++i == ks.misses.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Std_StringHit(benchmark::State& state) { MapHit<std::unordered_map<String, TNamed*>>(state); }
void BM_Std_StringMiss(benchmark::State& state) { MapMiss<std::unordered_map<String, TNamed*>>(state); }
#ifdef QV_HAVE_ABSL
void BM_Absl_StringHit(benchmark::State& state) { MapHit<absl::flat_hash_map<String, TNamed*>>(state); }
void BM_Absl_StringMiss(benchmark::State& state) { MapMiss<absl::flat_hash_map<String, TNamed*>>(state); }
#endif

// Integer keys (object numbers, glyph ids).
std::vector<int32_t> IntKeys(size_t n) {
  std::mt19937 rng(9);
  std::vector<int32_t> v;
  // Values range from 0 to 8n - 1, for n = 10000 up to 79999, and may repeat.
  for (size_t i = 0; i < n; ++i) v.push_back(int32_t(rng() % (n * 8)));
  return v;
}

void BM_Qv_IntHit(benchmark::State& state) {
  auto keys = IntKeys(size_t(state.range(0)));
  qv::THtIdPointerDictionary d(0);
  // The address is just a handy non-null value; the loop never reads it.
  for (int32_t k : keys) d.Add(k, &d);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.IndexOf(keys[i]));
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

template <typename Map>
void IntMapHit(benchmark::State& state) {
  auto keys = IntKeys(size_t(state.range(0)));
  Map m;
  // emplace ignores a repeated key, so the map can hold fewer than n entries while the queries
  // still run over all n.
  for (int32_t k : keys) m.emplace(k, &m);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.find(keys[i]));
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Std_IntHit(benchmark::State& state) { IntMapHit<std::unordered_map<int32_t, void*>>(state); }
#ifdef QV_HAVE_ABSL
void BM_Absl_IntHit(benchmark::State& state) { IntMapHit<absl::flat_hash_map<int32_t, void*>>(state); }
#endif

}  // namespace

// Each Arg becomes state.range(0), the number of stored keys. Equal sizes across the string
// benchmarks make them share one key set.
BENCHMARK(BM_Qv_StringHit)->Arg(256)->Arg(10000)->Arg(200000);
BENCHMARK(BM_Qv_StringHitSlice)->Arg(256)->Arg(10000)->Arg(200000);
BENCHMARK(BM_Std_StringHit)->Arg(256)->Arg(10000)->Arg(200000);
#ifdef QV_HAVE_ABSL
BENCHMARK(BM_Absl_StringHit)->Arg(256)->Arg(10000)->Arg(200000);
#endif
BENCHMARK(BM_Qv_StringMiss)->Arg(256)->Arg(10000)->Arg(200000);
BENCHMARK(BM_Std_StringMiss)->Arg(256)->Arg(10000)->Arg(200000);
#ifdef QV_HAVE_ABSL
BENCHMARK(BM_Absl_StringMiss)->Arg(256)->Arg(10000)->Arg(200000);
#endif
BENCHMARK(BM_Qv_IntHit)->Arg(10000);
BENCHMARK(BM_Std_IntHit)->Arg(10000);
#ifdef QV_HAVE_ABSL
BENCHMARK(BM_Absl_IntHit)->Arg(10000);
#endif

BENCHMARK_MAIN();
