// Small helpers shared by the pointer handling of documents and elements: what kind of element
// a pointer action deals with, and the sizes and colours of the designer handles.
#pragma once

#include <cstdint>

#include "layout/element.h"

namespace qv {

class THtDocument;

// E is of the element class named ClassName or one derived from it.
bool InheritsFromClassName(const TElement* E, const char16_t* ClassName);
// A picture element ("img" and its kin of the picture kinds).
inline bool IsImageElement(const TElement* E) { return InheritsFromClassName(E, u"TImageElement"); }
// The document has no text selected.
bool DocumentSelectionEmpty(THtDocument& Doc);
// The half-size of a designer handle on a surface of that scale (5 px at scale 1).
int32_t DesignerHandleSize(float ScaleFactor);
// The colour of designer handles, reddish while a picture is sized without keeping its aspect.
uint32_t DesignerHandleColor(bool FreeAspect);

// ---- What lies under a document point (answered by the document's hit tests) ----
// The run under (X, Y) whose element has the tag ATag ("*": any tag), climbing from a run that
// does not match to its parents' first runs; null when none.
THtLineBlock* DropRunAt(THtDocument& Doc, int32_t X, int32_t Y, const String& ATag);
// The innermost element of class "sortable" under (X, Y); null when none.
TElement* SortableContainerAt(THtDocument& Doc, int32_t X, int32_t Y);
// The document point of a view-port point, rounded.
rtl::TPoint ViewportToPage(THtDocument& Doc, int32_t X, int32_t Y);

}  // namespace qv
