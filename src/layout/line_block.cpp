#include "layout/line_block.h"

#include "layout/element.h"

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

THtLineBlock* THtLineBlocks::CreateBlock(TElement* E) {
  FItems.push_back(std::make_unique<THtLineBlock>(E));
  THtLineBlock* b = FItems.back().get();
  b->UpdateFlags();
  return b;
}

THtLineBlock* THtLineBlocks::InsertAfter(THtLineBlock* Run, TElement* E) {
  size_t i = 0;
  while (i < FItems.size() && FItems[i].get() != Run) ++i;
  auto it = FItems.insert(i < FItems.size() ? FItems.begin() + std::ptrdiff_t(i + 1) : FItems.end(),
                          std::make_unique<THtLineBlock>(E));
  return it->get();
}

THtLineBlock* THtLineBlocks::GetLineBlock(int32_t Line) const {
  for (const auto& b : FItems)
    if (b->Line == Line) return b.get();
  return nullptr;
}

void THtLineBlocks::Truncate(int32_t N) {
  if (N >= 0 && size_t(N) < FItems.size()) FItems.resize(size_t(N));
}

}  // namespace qv
