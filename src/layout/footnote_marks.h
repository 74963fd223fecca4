// Footnote reference marks: a footnote (float: footnote) is page furniture drawn at the foot of
// its page, while its ::after box, the mark that refers to it, stays in the text where the
// footnote was written: it is laid out in the flow of the footnote's container and painted with
// the text, not with the footnote.
#pragma once

namespace qv {

class TElement;
class TFlow;

// The reference mark of footnote E (its ::after box), or null when E is no footnote or has none.
TElement* FootnoteMark(TElement* E);
// Chains the reference mark of footnote E into Flow, the flow E's own run went to, as a box of
// the flow's owner.
void AddFootnoteMark(TElement* E, TFlow* Flow);

}  // namespace qv
