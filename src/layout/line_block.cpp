#include "layout/line_block.h"

#include "layout/element.h"

#include <new>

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

void THtLineBlocks::Reserve(int32_t N) {
  const size_t have = FFree.size() + size_t(FEnd - FNext);
  if (N <= 0 || size_t(N) <= have) return;
  const size_t n = size_t(N) - have;
  // The unused end of the last chunk is kept as free slots.
  for (; FNext < FEnd; ++FNext) FFree.push_back(FNext);
  FItems.reserve(FItems.size() + size_t(N));
  void* chunk = ::operator new(n * sizeof(THtLineBlock));
  FChunks.push_back(chunk);
  FNext = static_cast<THtLineBlock*>(chunk);
  FEnd = FNext + n;
}

THtLineBlock* THtLineBlocks::NewBlock(TElement* E) {
  void* slot = nullptr;
  if (FNext < FEnd) {
    slot = FNext++;
  } else if (!FFree.empty()) {
    slot = FFree.back();
    FFree.pop_back();
  } else {
    Reserve(1);
    slot = FNext++;
  }
  return new (slot) THtLineBlock(E);
}

void THtLineBlocks::FreeBlock(THtLineBlock* B) {
  B->~THtLineBlock();
  FFree.push_back(B);
}

THtLineBlock* THtLineBlocks::CreateBlock(TElement* E) {
  THtLineBlock* b = NewBlock(E);
  FItems.push_back(b);
  b->UpdateFlags();
  return b;
}

THtLineBlock* THtLineBlocks::InsertAfter(THtLineBlock* Run, TElement* E) {
  size_t i = 0;
  while (i < FItems.size() && FItems[i] != Run) ++i;
  THtLineBlock* b = NewBlock(E);
  FItems.insert(i < FItems.size() ? FItems.begin() + std::ptrdiff_t(i + 1) : FItems.end(), b);
  return b;
}

THtLineBlock* THtLineBlocks::GetLineBlock(int32_t Line) const {
  for (THtLineBlock* b : FItems)
    if (b->Line == Line) return b;
  return nullptr;
}

void THtLineBlocks::Truncate(int32_t N) {
  if (N < 0 || size_t(N) >= FItems.size()) return;
  for (size_t i = size_t(N); i < FItems.size(); ++i) FreeBlock(FItems[i]);
  FItems.resize(size_t(N));
  if (FItems.empty()) Clear();
}

void THtLineBlocks::Clear() {
  for (THtLineBlock* b : FItems) b->~THtLineBlock();
  FItems.clear();
  for (void* chunk : FChunks) ::operator delete(chunk);
  FChunks.clear();
  FFree.clear();
  FNext = FEnd = nullptr;
}

}  // namespace qv
