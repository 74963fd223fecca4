// Change notifications: what an element tells its ancestors after its content, size, style or
// table structure changed (an editor above listens), and the document's options and event of
// table editing.
#pragma once

#include <cstdint>
#include <functional>

#include "rtl/set.h"

namespace qv {

class TElement;

enum THtChangeOperation : uint8_t {
  hcoContent,
  hcoSize,
  hcoStyle,
  hcoColumnAdded,
  hcoColumnDeleted,
  hcoRowAdded,
  hcoRowDeleted
};

// The editor's table marks the document shows under the pointer.
enum THtDocumentOption : uint8_t { hoAddColMarks, hoAddRowMarks };
using THtDocumentOptions = rtl::Set<THtDocumentOption, 8>;

// A table column was moved (table, from column, to column).
using THtTableColumnMoveEvent = std::function<void(TElement* Table, int32_t From, int32_t To)>;

}  // namespace qv
