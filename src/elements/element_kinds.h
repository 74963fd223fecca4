// The element kinds of the element layer (tables, SVG, forms and frames, formulas) register
// their tags with the layout engine's class registry here. Programs call RegisterElementKinds
// once at start-up, before the first document is parsed; later calls do nothing.
#pragma once

namespace qv {

void RegisterElementKinds();

}  // namespace qv
