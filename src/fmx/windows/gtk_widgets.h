// The GTK toolkit of the framework's controls (see fmx/widget_toolkit.h): installed once, by the
// application's start and by every window and scroll box, so that controls placed in them get
// their GTK widgets.
#pragma once

namespace fmx {

void UseGtkWidgets();

}  // namespace fmx
