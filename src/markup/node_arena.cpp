#include "markup/node_arena.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define QV_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ARENA_POISON 1
#endif
#endif
#ifdef QV_ARENA_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace qv {

namespace {

// The word in front of every object: the arena's address, or for a heap block the distance back
// to the start of that block (always below kMaxHeapOffset, which no arena address is).
constexpr uintptr_t kMaxHeapOffset = 4096;
#ifdef QV_ARENA_POISON
// Under the address sanitizer a second word keeps the object's size, so that a freed object in
// an arena is poisoned and any later use of it is reported like a use of freed heap memory.
constexpr size_t kHeader = 16;
#else
constexpr size_t kHeader = 8;
#endif

constexpr int64_t kBias = int64_t(1) << 62;
constexpr size_t kMinBlock = 2048;
constexpr size_t kFirstBlockMax = size_t(256) << 10;
constexpr size_t kMaxBlock = size_t(2) << 20;
// Blocks of the largest size are mapped on their own, aligned to and backed by huge pages where
// the system offers them: a large tree then costs one page fault per 2 MB instead of one per
// 4 KB, which was about a third of the time of reading a multi-megabyte part. Not under the
// address sanitizer, whose leak checker looks for pointers in heap blocks only.
constexpr size_t kHugePage = size_t(2) << 20;
#ifdef QV_ARENA_POISON
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif
std::atomic<size_t> gMappedBytes{0};

// Mapped blocks of one huge page kept for the next tree once their arena is gone, as a heap keeps
// freed memory: reading the parts of a document one after another (or the next document) then
// finds its pages present instead of having the system clear fresh ones, which cost a tenth of
// reading a large part. Kept blocks are marked free to the system, which takes their pages back
// when it needs memory; at most kKeptBlocks are kept, the rest are unmapped.
constexpr size_t kKeptBlocks = 64;
std::mutex gKeptMutex;
void* gKept[kKeptBlocks];
size_t gKeptCount = 0;

void* TakeKeptBlock() {
  std::lock_guard<std::mutex> lock(gKeptMutex);
  return gKeptCount > 0 ? gKept[--gKeptCount] : nullptr;
}

void ClearGranule(const void* B);

void UnmapHugeBlock(void* B, size_t Size) {
  gMappedBytes.fetch_sub(Size, std::memory_order_relaxed);
  if (Size == kHugePage) ClearGranule(B);
  if (Size == kHugePage) {
#ifdef MADV_FREE
    madvise(B, Size, MADV_FREE);
#endif
    std::lock_guard<std::mutex> lock(gKeptMutex);
    if (gKeptCount < kKeptBlocks) {
      gKept[gKeptCount++] = B;
      return;
    }
  }
  munmap(B, Size);
}

// Size bytes aligned to kHugePage, or null when the system has no room.
void* MapHugeBlock(size_t Size) {
  if (Size == kHugePage) {
    if (void* kept = TakeKeptBlock()) {
      gMappedBytes.fetch_add(Size, std::memory_order_relaxed);
      return kept;
    }
  }
  const size_t span = Size + kHugePage;
  void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  const uintptr_t base = reinterpret_cast<uintptr_t>(m);
  const uintptr_t start = (base + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
  if (start > base) munmap(m, start - base);
  const uintptr_t end = start + Size;
  if (base + span > end) munmap(reinterpret_cast<void*>(end), base + span - end);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(start), Size, MADV_HUGEPAGE);
#endif
  gMappedBytes.fetch_add(Size, std::memory_order_relaxed);
  return reinterpret_cast<void*>(start);
}

// The open release batches of this thread and what they hold back.
struct TBatchState {
  THtNodeArena* Arena = nullptr;
  int64_t Count = 0;
  int32_t Depth = 0;
};
thread_local TBatchState tBatch;

inline uintptr_t& HeaderWord(void* P) { return static_cast<uintptr_t*>(P)[-1]; }

// The 2 MB granules of the address space that are mapped blocks of the arenas: objects in them
// carry no header word (a tree of half a million objects saves 4 MB), their arena is found in
// the header of their block, or of their part of a share's block. A granule is marked while it
// is such a block and cleared before the block is kept or unmapped; an object is only ever
// looked up while it lives, so its granule cannot change meanwhile. Leaves of the table are made
// on first use and never freed.
enum TGranuleKind : uint8_t { gkNone, gkBlock, gkWhole };
constexpr unsigned kGranuleShift = 21;
constexpr unsigned kLeafBits = 14;
constexpr unsigned kAddressBits = 48;
constexpr size_t kLeaves = size_t(1) << (kAddressBits - kGranuleShift - kLeafBits);
std::atomic<std::atomic<uint8_t>*> gGranules[kLeaves];
std::mutex gGranuleLeafMutex;

std::atomic<uint8_t>* GranuleSlot(const void* P, bool Make) {
  const uintptr_t g = reinterpret_cast<uintptr_t>(P) >> kGranuleShift;
  const size_t leaf = size_t(g >> kLeafBits);
  if (leaf >= kLeaves) return nullptr;
  std::atomic<uint8_t>* l = gGranules[leaf].load(std::memory_order_acquire);
  if (!l && Make) {
    std::lock_guard<std::mutex> lock(gGranuleLeafMutex);
    l = gGranules[leaf].load(std::memory_order_acquire);
    if (!l) {
      void* m = mmap(nullptr, size_t(1) << kLeafBits, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (m == MAP_FAILED) return nullptr;
      l = static_cast<std::atomic<uint8_t>*>(m);
      gGranules[leaf].store(l, std::memory_order_release);
    }
  }
  return l ? l + (g & ((size_t(1) << kLeafBits) - 1)) : nullptr;
}

TGranuleKind GranuleKind(const void* P) {
  std::atomic<uint8_t>* s = GranuleSlot(P, false);
  return s ? TGranuleKind(s->load(std::memory_order_relaxed)) : gkNone;
}

// Marks a 2 MB block; false when the table has no room (the block's objects then carry headers).
bool MarkGranule(const void* B, TGranuleKind Kind) {
  std::atomic<uint8_t>* s = GranuleSlot(B, true);
  if (!s) return false;
  s->store(Kind, std::memory_order_relaxed);
  return true;
}

void ClearGranule(const void* B) {
  if (std::atomic<uint8_t>* s = GranuleSlot(B, false)) s->store(gkNone, std::memory_order_relaxed);
}

inline size_t RoundUp8(size_t N) { return (N + 7) & ~size_t(7); }

}  // namespace

struct THtNodeArena::TBlock {
  TBlock* Next;
  size_t Size;
  bool Mapped;
  // The block of a share this is a part of; null for a block of the arena's own.
  TBlockShare::TWhole* Whole;
  // The arena, for the objects without header word in a marked granule.
  THtNodeArena* Owner;
};

// A block of the largest size cut into parts: how many parts are still in use, plus one while
// the share is still cutting it.
struct THtNodeArena::TBlockShare::TWhole {
  std::atomic<int32_t> Parts;
  bool Mapped;
  // Its granule is marked: the objects in its parts carry no header word.
  bool Marked;
};

namespace {

constexpr size_t kWholeHeader = 64;
// Thirty-two parts to a block: each arena of a share leaves the rest of its last part unused, so
// the parts are small against the tree of one piece (a few hundred kilobytes of text).
constexpr size_t kPartSize = ((kHugePage - kWholeHeader) / 32) & ~size_t(63);

}  // namespace

void THtNodeArena::TBlockShare::Release(TWhole* W) noexcept {
  const bool mapped = W->Mapped;
  if (W->Parts.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
#ifdef QV_ARENA_POISON
  ASAN_UNPOISON_MEMORY_REGION(W, kHugePage);
#endif
  if (mapped) {
    UnmapHugeBlock(W, kHugePage);
  } else {
    std::free(W);
  }
}

THtNodeArena::TBlockShare::~TBlockShare() {
  if (FCurrent) Release(FCurrent);
}

void* THtNodeArena::TBlockShare::TakePart(TWhole*& Whole) {
  std::lock_guard<std::mutex> hold(FLock);
  if (!FCurrent || FOffset + kPartSize > kHugePage) {
    void* m = kMapLargeBlocks ? MapHugeBlock(kHugePage) : nullptr;
    const bool mapped = m != nullptr;
    if (!m) m = std::malloc(kHugePage);
    if (!m) throw std::bad_alloc();
    auto* w = ::new (m) TWhole{{1}, mapped, mapped && MarkGranule(m, gkWhole)};
    if (FCurrent) Release(FCurrent);
    FCurrent = w;
    FOffset = kWholeHeader;
  }
  FCurrent->Parts.fetch_add(1, std::memory_order_relaxed);
  Whole = FCurrent;
  void* part = reinterpret_cast<char*>(FCurrent) + FOffset;
  FOffset += kPartSize;
  return part;
}

THtNodeArena::THtNodeArena(size_t SizeHint)
    : FLive(kBias),
      // A tree from a long text takes blocks of the largest size at once: kept ones, usually,
      // whose pages are present, where smaller ones would come fresh from the system each time.
      FNextBlock(SizeHint * 4 >= kMaxBlock ? kMaxBlock : std::clamp(SizeHint * 4, kMinBlock, kFirstBlockMax)) {}

struct THtNodeArena::TKeptString {
  String Text;
  TKeptString* Next;
};

const String* THtNodeArena::KeepString(StringView S) {
  void* at = TakeStorage(sizeof(TKeptString));
  auto* k = ::new (at) TKeptString{String(S), FKept};
  FKept = k;
  return &k->Text;
}

THtNodeArena::~THtNodeArena() {
  while (FKept) {
    TKeptString* k = FKept;
    FKept = k->Next;
    k->~TKeptString();
  }
  while (FBlocks) {
    TBlock* b = FBlocks;
    FBlocks = b->Next;
#ifdef QV_ARENA_POISON
    ASAN_UNPOISON_MEMORY_REGION(b, b->Size);
#endif
    if (TBlockShare::TWhole* w = b->Whole) {
      TBlockShare::Release(w);
    } else if (b->Mapped) {
      UnmapHugeBlock(b, b->Size);
    } else {
      std::free(b);
    }
  }
}

THtNodeArena* THtNodeArena::Create(size_t SizeHint, TBlockShare* Share) {
  auto* a = new THtNodeArena(SizeHint);
  a->FShare = Share;
  return a;
}

void THtNodeArena::Finish() noexcept {
  const int64_t add = FTaken - kBias;
  if (FLive.fetch_add(add, std::memory_order_acq_rel) + add == 0) delete this;
}

void THtNodeArena::Release() noexcept {
  if (FLive.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void THtNodeArena::Release(int64_t N) noexcept {
  if (FLive.fetch_sub(N, std::memory_order_acq_rel) == N) delete this;
}

void THtNodeArena::FlushBatch() noexcept {
  TBatchState& b = tBatch;
  if (b.Arena && b.Count > 0) b.Arena->Release(b.Count);
  b.Arena = nullptr;
  b.Count = 0;
}

THtNodeArena::TReleaseBatch::TReleaseBatch() noexcept { ++tBatch.Depth; }

THtNodeArena::TReleaseBatch::~TReleaseBatch() {
  if (--tBatch.Depth == 0) FlushBatch();
}

void THtNodeArena::NewBlock(size_t AtLeast) {
  TBlock* b = nullptr;
  size_t size;
  bool mapped = false;
  TBlockShare::TWhole* whole = nullptr;
  bool headerless = false;
  if (FShare && AtLeast + RoundUp8(sizeof(TBlock)) <= kPartSize) {
    b = static_cast<TBlock*>(FShare->TakePart(whole));
    size = kPartSize;
    headerless = whole->Marked;
  } else {
    size = std::max(FNextBlock, AtLeast + RoundUp8(sizeof(TBlock)));
    FNextBlock = std::min(FNextBlock * 2, kMaxBlock);
    if (kMapLargeBlocks && size % kHugePage == 0) {
      b = static_cast<TBlock*>(MapHugeBlock(size));
      mapped = b != nullptr;
    }
    if (!b) b = static_cast<TBlock*>(std::malloc(size));
    if (!b) throw std::bad_alloc();
    headerless = mapped && size == kHugePage && MarkGranule(b, gkBlock);
  }
  b->Next = FBlocks;
  b->Size = size;
  b->Mapped = mapped;
  b->Whole = whole;
  b->Owner = this;
  FBlocks = b;
  FHeaderless = headerless;
  FCur = reinterpret_cast<char*>(b) + RoundUp8(sizeof(TBlock));
  FEnd = reinterpret_cast<char*>(b) + size;
#ifdef QV_ARENA_POISON
  ASAN_POISON_MEMORY_REGION(FCur, size_t(FEnd - FCur));
#endif
}

void* THtNodeArena::Take(size_t N) {
  N = RoundUp8(N);
  if (size_t(FEnd - FCur) < N) NewBlock(N);
  void* p = FCur;
  FCur += N;
  ++FTaken;
  return p;
}

void* THtNodeArena::TakeStorage(size_t N) {
  N = RoundUp8(N);
  if (size_t(FEnd - FCur) < N) {
    // More than a part of a share holds (the child list of a wide element): a block of just that
    // size, beside the part being cut, which stays the current one.
    if (FShare && N + RoundUp8(sizeof(TBlock)) > kPartSize) return TakeOwnBlock(N);
    NewBlock(N);
  }
  void* p = FCur;
  FCur += N;
#ifdef QV_ARENA_POISON
  ASAN_UNPOISON_MEMORY_REGION(p, N);
#endif
  return p;
}

void* THtNodeArena::TakeOwnBlock(size_t N) {
  const size_t size = RoundUp8(sizeof(TBlock)) + N;
  auto* b = static_cast<TBlock*>(std::malloc(size));
  if (!b) throw std::bad_alloc();
  b->Next = FBlocks;
  b->Size = size;
  b->Mapped = false;
  b->Whole = nullptr;
  b->Owner = this;
  FBlocks = b;
  return reinterpret_cast<char*>(b) + RoundUp8(sizeof(TBlock));
}

THtNodeArena* THtNodeArena::OfMarked(const void* P, int Kind) noexcept {
  const uintptr_t granule = reinterpret_cast<uintptr_t>(P) & ~uintptr_t(kHugePage - 1);
  if (Kind == gkBlock) return reinterpret_cast<const TBlock*>(granule)->Owner;
  const size_t part = (reinterpret_cast<uintptr_t>(P) - granule - kWholeHeader) / kPartSize;
  return reinterpret_cast<const TBlock*>(granule + kWholeHeader + part * kPartSize)->Owner;
}

THtNodeArena* THtNodeArena::Of(const void* P) noexcept {
  if (const TGranuleKind k = GranuleKind(P); k != gkNone) return OfMarked(P, k);
  const uintptr_t h = static_cast<const uintptr_t*>(P)[-1];
  return h < kMaxHeapOffset ? nullptr : reinterpret_cast<THtNodeArena*>(h);
}

void* THtNodeArena::Allocate(size_t N, THtNodeArena* Arena) {
  char* p;
  if (Arena) {
    // Room for the object with its header word, so that the block (and with it the form) stays.
    if (size_t(Arena->FEnd - Arena->FCur) < RoundUp8(N + kHeader)) Arena->NewBlock(N + kHeader);
    if (Arena->FHeaderless) return Arena->Take(N);
    p = static_cast<char*>(Arena->Take(N + kHeader));
#ifdef QV_ARENA_POISON
    ASAN_UNPOISON_MEMORY_REGION(p, N + kHeader);
#endif
    p += kHeader;
    HeaderWord(p) = reinterpret_cast<uintptr_t>(Arena);
  } else {
    p = static_cast<char*>(std::malloc(N + kHeader));
    if (!p) throw std::bad_alloc();
    p += kHeader;
    HeaderWord(p) = kHeader;
  }
#ifdef QV_ARENA_POISON
  static_cast<uintptr_t*>(static_cast<void*>(p))[-2] = N;
#endif
  return p;
}

void* THtNodeArena::AllocateAligned(size_t N, size_t Align) {
  Align = std::max(Align, kHeader);
  if (Align >= kMaxHeapOffset) throw std::bad_alloc();
  size_t total = (N + Align + Align - 1) / Align * Align;
  char* p = static_cast<char*>(std::aligned_alloc(Align, total));
  if (!p) throw std::bad_alloc();
  p += Align;
  HeaderWord(p) = Align;
#ifdef QV_ARENA_POISON
  static_cast<uintptr_t*>(static_cast<void*>(p))[-2] = N;
#endif
  return p;
}

size_t THtNodeArena::MappedBytes() noexcept { return gMappedBytes.load(std::memory_order_relaxed); }

void THtNodeArena::Free(void* P) noexcept {
  if (!P) return;
  THtNodeArena* arena;
  if (const TGranuleKind k = GranuleKind(P); k != gkNone) {
    arena = OfMarked(P, k);
  } else {
    uintptr_t h = HeaderWord(P);
    if (h < kMaxHeapOffset) {
      std::free(static_cast<char*>(P) - h);
      return;
    }
    arena = reinterpret_cast<THtNodeArena*>(h);
  }
#ifdef QV_ARENA_POISON
  size_t n = static_cast<uintptr_t*>(P)[-2];
  ASAN_POISON_MEMORY_REGION(static_cast<char*>(P) - kHeader, n + kHeader);
#endif
  TBatchState& b = tBatch;
  if (b.Depth > 0) {
    if (b.Arena != arena) {
      FlushBatch();
      b.Arena = arena;
    }
    ++b.Count;
    return;
  }
  arena->Release();
}

}  // namespace qv
