#include "elements/element_kinds.h"

#include <mutex>

#include "elements/math_element.h"
#include "elements/table_model.h"
#include "elements/svg_root.h"
#include "elements/fieldset_label_frame.h"
#include "layout/element_registry.h"

namespace qv {

void RegisterElementKinds() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterCoreElementClasses();
    // Each element kind adds its registration call here, one line each.
    RegisterMathElement();
    RegisterTableElements();
    RegisterSVGElementKinds();
    RegisterFormAndFrameKinds();
  });
}

}  // namespace qv
