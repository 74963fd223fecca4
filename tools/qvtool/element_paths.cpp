/*
 * Extends the previous path instead of climbing to the root for each element: the stack is cut
 * back to the parent, the text to that parent's length, and one step is added. Steps are cached by
 * node address, so the tree must not change while the object is in use.
 */
#include "element_paths.h"

#include "markup/node_list.h"
#include "rtl/numbers.h"

namespace qvtool {

using qv::String;
using qv::THtNode;

const String& TElementPaths::Path(const THtNode* N) {
  const THtNode* parent = IsElement(N->FParent) ? N->FParent : nullptr;
  while (!FOpen.empty() && FOpen.back().Node != parent) FOpen.pop_back();
  if (parent && FOpen.empty()) {
    // Not below the last path: the parent's path from scratch.
    std::vector<const THtNode*> chain;
    for (const THtNode* e = parent; IsElement(e); e = e->FParent) chain.push_back(e);
    FPath.clear();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) Append(*it);
  }
  // After html/body/div[1]/p, asking for div[2] pops p and div[1], cuts the text back to html/body
  // and appends div[2].
  FPath.resize(FOpen.empty() ? 0 : FOpen.back().Length);
  Append(N);
  return FPath;
}

void TElementPaths::Append(const THtNode* E) {
  if (!FPath.empty()) FPath += u'/';
  FPath += Step(E);
  FOpen.push_back({E, FPath.size()});
}

const String& TElementPaths::Step(const THtNode* E) {
  auto it = FSteps.find(E);
  if (it != FSteps.end()) return it->second;
  const THtNode* p = E->FParent;
  if (!p || !p->FNodes) return FSteps[E] = FStepTag(E);
  // The steps of all element children at once.
  std::unordered_map<String, int32_t> count, seen;
  // Totals come first, since the first div needs an index only if another follows: div, p, div
  // become div[1], p, div[2].
  for (const THtNode* c : *p->FNodes)
    if (IsElement(c)) ++count[FStepTag(c)];
  for (const THtNode* c : *p->FNodes) {
    if (!IsElement(c)) continue;
    String tag = FStepTag(c);
    const int32_t index = ++seen[tag];
    FSteps[c] = count[tag] > 1 ? tag + u"[" + rtl::IntToStr(index) + u"]" : tag;
  }
  return FSteps[E];
}

}  // namespace qvtool
