#include "layout/line_block.h"

#include "layout/element.h"

#include <new>
#include <stdexcept>
#include <utility>

namespace qv {

void THtLineBlock::UpdateFlags() {
  Flags.Exclude(trfBlock);
  Flags.Exclude(trfOutofFlow);
  if (!E || E->IsText()) return;
  TDisplayStyle d = E->DisplayOf();
  if (E->IsFloated() || E->IsOutOfFlow()) Flags.Include(trfOutofFlow);
  if (d == dsBlock || d == dsTableRow || d == dsTableRowGroup || d == dsTableCell ||
      d == dsListItem || d == dsFlex || d == dsTable)
    Flags.Include(trfBlock);
}

// Fewer runs than this are allocated one by one: a chunk's bookkeeping would cost more than
// it saves.
constexpr int32_t kFewRuns = 16;

struct THtLineBlocks::TSlots {
  std::vector<std::pair<THtLineBlock*, size_t>> Chunks;  // raw storage, slot count
  std::vector<THtLineBlock*> Free;                        // slots of freed runs
  THtLineBlock* Next = nullptr;                           // next unused slot of the last chunk
  THtLineBlock* End = nullptr;
  // -1: the runs are the list's pointers; else they are the first InSlots slots from First on
  // (the only chunk), and Next is not used.
  int32_t InSlots = -1;
  THtLineBlock* First = nullptr;

  bool Holds(const THtLineBlock* B) const {
    for (const auto& [chunk, n] : Chunks)
      if (B >= chunk && B < chunk + n) return true;
    return false;
  }
  ~TSlots() {
    for (const auto& c : Chunks) ::operator delete(static_cast<void*>(c.first));
  }
};

THtLineBlocks::TSlots* THtLineBlocks::SlotList() const {
  return FSlots && FSlots->InSlots >= 0 ? FSlots : nullptr;
}

THtLineBlock* THtLineBlocks::GetBlock(int32_t Index) const {
  const TSlots* S = SlotList();
  if (!S) return FItems.at(size_t(Index));
  if (Index < 0 || Index >= S->InSlots) throw std::out_of_range("THtLineBlocks::GetBlock");
  return S->First + Index;
}

int32_t THtLineBlocks::Count() const {
  const TSlots* S = SlotList();
  return S ? S->InSlots : int32_t(FItems.size());
}

void THtLineBlocks::ListSlots() {
  TSlots* S = SlotList();
  if (!S) return;
  FItems.reserve(size_t(S->InSlots));
  for (int32_t i = 0; i < S->InSlots; ++i) FItems.push_back(S->First + i);
  // The slots behind the runs are the unused end of the chunk.
  S->Next = S->First + S->InSlots;
  S->InSlots = -1;
  S->First = nullptr;
}

void THtLineBlocks::Reserve(int32_t N) {
  if (N < kFewRuns && !FSlots) return;
  if (!FSlots && FItems.empty()) {
    // The runs to come are the slots of one chunk, in their order.
    FSlots = new TSlots();
    auto* chunk = static_cast<THtLineBlock*>(::operator new(size_t(N) * sizeof(THtLineBlock)));
    FSlots->Chunks.emplace_back(chunk, size_t(N));
    FSlots->Next = chunk;
    FSlots->End = chunk + N;
    FSlots->First = chunk;
    FSlots->InSlots = 0;
    return;
  }
  if (!FSlots) FSlots = new TSlots();
  TSlots& S = *FSlots;
  if (S.InSlots >= 0) {
    if (N <= 0 || int64_t(S.InSlots) + N <= int64_t(S.End - S.First)) return;
    ListSlots();
  }
  const size_t have = S.Free.size() + size_t(S.End - S.Next);
  if (N <= 0 || size_t(N) <= have) return;
  const size_t n = size_t(N) - have;
  // The unused end of the last chunk is kept as free slots.
  for (; S.Next < S.End; ++S.Next) S.Free.push_back(S.Next);
  FItems.reserve(FItems.size() + size_t(N));
  auto* chunk = static_cast<THtLineBlock*>(::operator new(n * sizeof(THtLineBlock)));
  S.Chunks.emplace_back(chunk, n);
  S.Next = chunk;
  S.End = chunk + n;
}

THtLineBlock* THtLineBlocks::NewBlock(TElement* E) {
  if (FSlots) {
    TSlots& S = *FSlots;
    if (S.Next < S.End) return new (S.Next++) THtLineBlock(E);
    if (!S.Free.empty()) {
      THtLineBlock* slot = S.Free.back();
      S.Free.pop_back();
      return new (slot) THtLineBlock(E);
    }
  }
  return new THtLineBlock(E);
}

void THtLineBlocks::FreeBlock(THtLineBlock* B) {
  if (FSlots && FSlots->Holds(B)) {
    B->~THtLineBlock();
    FSlots->Free.push_back(B);
  } else {
    delete B;
  }
}

THtLineBlock* THtLineBlocks::CreateBlock(TElement* E) {
  THtLineBlock* b;
  if (TSlots* S = SlotList(); S && S->First + S->InSlots < S->End) {
    b = new (S->First + S->InSlots) THtLineBlock(E);
    ++S->InSlots;
  } else {
    ListSlots();
    b = NewBlock(E);
    FItems.push_back(b);
  }
  b->UpdateFlags();
  return b;
}

THtLineBlock* THtLineBlocks::InsertAfter(THtLineBlock* Run, TElement* E) {
  ListSlots();
  size_t i = 0;
  while (i < FItems.size() && FItems[i] != Run) ++i;
  THtLineBlock* b = NewBlock(E);
  FItems.insert(i < FItems.size() ? FItems.begin() + std::ptrdiff_t(i + 1) : FItems.end(), b);
  return b;
}

THtLineBlock* THtLineBlocks::GetLineBlock(int32_t Line) const {
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (THtLineBlock* b = GetBlock(i); b->Line == Line) return b;
  return nullptr;
}

void THtLineBlocks::Truncate(int32_t N) {
  if (N < 0 || N >= Count()) return;
  if (TSlots* S = SlotList()) {
    for (int32_t i = N; i < S->InSlots; ++i) S->First[i].~THtLineBlock();
    S->InSlots = N;
    if (N == 0) Clear();
    return;
  }
  for (size_t i = size_t(N); i < FItems.size(); ++i) FreeBlock(FItems[i]);
  FItems.resize(size_t(N));
  if (FItems.empty()) Clear();
}

THtLineBlocks::~THtLineBlocks() { Clear(); }

void THtLineBlocks::Clear() {
  if (TSlots* S = SlotList())
    for (int32_t i = 0; i < S->InSlots; ++i) S->First[i].~THtLineBlock();
  for (THtLineBlock* b : FItems) FreeBlock(b);
  FItems.clear();
  delete FSlots;
  FSlots = nullptr;
}

}  // namespace qv
