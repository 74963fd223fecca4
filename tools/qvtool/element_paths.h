// The element paths that css --match and css-computed print: the tags from the top, each with its
// 1-based position among the same-tag element siblings where there are several
// (html/body/div[2]/p).
#pragma once

#include <unordered_map>
#include <vector>

#include "markup/node_tree.h"

namespace qvtool {

class TElementPaths {
 public:
  using TIsElement = bool (*)(const qv::THtNode*);
  // The tag as a step writes it; siblings are of the same tag when these are equal.
  using TStepTag = qv::String (*)(const qv::THtNode*);

  TElementPaths(TIsElement IsElement, TStepTag StepTag) : FIsElement(IsElement), FStepTag(StepTag) {}

  // The path of element N. Asked in document order, each path extends the one before and each
  // child list is looked at once, so a document costs what its paths are long; any other order
  // gives the same paths.
  const qv::String& Path(const qv::THtNode* N);

 private:
  struct TOpen {
    const qv::THtNode* Node;
    size_t Length;  // of FPath up to and including this element's step
  };
  TIsElement FIsElement;
  TStepTag FStepTag;
  // The elements of the last path, from the top, and that path.
  std::vector<TOpen> FOpen;
  qv::String FPath;
  std::unordered_map<const qv::THtNode*, qv::String> FSteps;

  bool IsElement(const qv::THtNode* N) const { return N && FIsElement(N); }
  void Append(const qv::THtNode* E);
  const qv::String& Step(const qv::THtNode* E);
};

}  // namespace qvtool
