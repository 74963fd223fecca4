// Block storage for the objects of one tree built from text: its nodes, their attribute lists
// and their child lists. A large part costs hundreds of thousands of such objects; taking them
// from a few big blocks instead of one heap allocation each (and giving the blocks back at once)
// is a good part of what reading a tree costs.
//
// Ownership stays per object: every object placed here is still freed with `delete` by whoever
// owns it, nodes can move to other trees and outlive the tree they were read with. So each object
// carries one word in front of it, the arena it came from (for an object of its own from the heap,
// the distance to its heap block), and an arena lives until the last of its objects is freed.
// Objects in the 2 MB blocks the arenas map themselves carry no such word: a table of those
// blocks' granules tells them apart, and the block (or its part) names the arena. The classes whose objects may
// come from an arena route their class operators new and delete through Allocate and Free.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

#include "rtl/strings.h"

namespace qv {

class THtNodeArena {
 public:
  // The blocks of the arenas of one text read in pieces at once: each arena takes parts of the
  // largest blocks from it instead of blocks of its own, so that the many arenas leave little
  // unused. A part is given back with its arena; a block is freed when its last part is and the
  // share has moved on or is gone. Used from several threads.
  class TBlockShare {
   public:
    TBlockShare() = default;
    ~TBlockShare();
    TBlockShare(const TBlockShare&) = delete;
    TBlockShare& operator=(const TBlockShare&) = delete;

   private:
    friend class THtNodeArena;
    struct TWhole;
    // A part of the block being cut, and that block.
    void* TakePart(TWhole*& Whole);
    // Drops one hold on a block, freeing it with the last.
    static void Release(TWhole* W) noexcept;
    std::mutex FLock;
    TWhole* FCurrent = nullptr;
    size_t FOffset = 0;
  };

  // A new arena, held by its creator until Finish. SizeHint, the bytes of text the tree is read
  // from, sizes the blocks; with a Share its blocks are parts of the share's.
  static THtNodeArena* Create(size_t SizeHint, TBlockShare* Share = nullptr);
  // Ends the creator's hold: the arena frees itself when its last object is freed (at once when
  // it has none).
  void Finish() noexcept;

  // N bytes with the header word in front: from Arena, or from the heap when Arena is null.
  // The result is 8-aligned.
  static void* Allocate(size_t N, THtNodeArena* Arena);
  // N bytes (8-aligned) without a header word, valid as long as the arena lives: storage that
  // belongs to one of the arena's objects and is never freed on its own. Only the arena of that
  // object keeps it alive, so the storage must come from the object's own arena (Of).
  void* TakeStorage(size_t N);
  // A copy of S that lives as long as the arena and is destroyed with it: a string that objects
  // of the arena share (the attribute names of a tree read from text).
  const String* KeepString(StringView S);
  // The arena an object made by Allocate came from; null for one from the heap.
  static THtNodeArena* Of(const void* P) noexcept;
  // N bytes from the heap aligned to Align (for over-aligned classes derived from one of ours).
  static void* AllocateAligned(size_t N, size_t Align);
  // Gives back a block made by Allocate.
  static void Free(void* P) noexcept;
  // Bytes of the blocks that arenas map from the system themselves (the large ones, outside the
  // heap), for the memory figures of the benchmarks.
  static size_t MappedBytes() noexcept;

  // While one is open on a thread, what the objects freed there give back to one arena is counted
  // and handed over together when it closes (or when an object of another arena is freed), so
  // that freeing a whole tree costs one atomic operation rather than one per object. Batches nest.
  class TReleaseBatch {
   public:
    TReleaseBatch() noexcept;
    ~TReleaseBatch();
    TReleaseBatch(const TReleaseBatch&) = delete;
    TReleaseBatch& operator=(const TReleaseBatch&) = delete;
  };

  THtNodeArena(const THtNodeArena&) = delete;
  THtNodeArena& operator=(const THtNodeArena&) = delete;

 private:
  struct TBlock;
  struct TKeptString;
  explicit THtNodeArena(size_t SizeHint);
  ~THtNodeArena();
  void* Take(size_t N);
  // The arena of an object without header word, in a granule marked of Kind.
  static THtNodeArena* OfMarked(const void* P, int Kind) noexcept;
  void NewBlock(size_t AtLeast);
  // N bytes of storage in a block of their own (the current block stays).
  void* TakeOwnBlock(size_t N);
  void Release() noexcept;
  void Release(int64_t N) noexcept;
  static void FlushBatch() noexcept;

  // Objects still alive, plus a large bias while the creator holds the arena: objects freed
  // during the build never bring the count to zero, and the build counts what it hands out
  // without atomic operations (FTaken), adding it once at Finish.
  std::atomic<int64_t> FLive;
  int64_t FTaken = 0;
  TBlock* FBlocks = nullptr;
  char* FCur = nullptr;
  char* FEnd = nullptr;
  size_t FNextBlock;
  TBlockShare* FShare = nullptr;
  // The strings KeepString made, last first.
  TKeptString* FKept = nullptr;
  // The current block is in a marked granule: its objects carry no header word.
  bool FHeaderless = false;
};

// The class operators of a class whose objects may come from an arena: `new T(...)` takes a block
// of its own from the heap, `new (Arena) T(...)` one from the arena, and `delete` gives back
// either.
#define QV_ARENA_ALLOCATED                                                                         \
  static void* operator new(std::size_t N) { return ::qv::THtNodeArena::Allocate(N, nullptr); }    \
  static void* operator new(std::size_t N, ::qv::THtNodeArena* A) {                                 \
    return ::qv::THtNodeArena::Allocate(N, A);                                                      \
  }                                                                                                 \
  static void* operator new(std::size_t N, std::align_val_t Al) {                                  \
    return ::qv::THtNodeArena::AllocateAligned(N, std::size_t(Al));                                 \
  }                                                                                                 \
  static void operator delete(void* P) noexcept { ::qv::THtNodeArena::Free(P); }                    \
  static void operator delete(void* P, std::align_val_t) noexcept { ::qv::THtNodeArena::Free(P); }  \
  static void operator delete(void* P, ::qv::THtNodeArena*) noexcept { ::qv::THtNodeArena::Free(P); }

}  // namespace qv
