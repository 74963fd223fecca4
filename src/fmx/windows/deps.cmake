# Windows, menus, dialogs, printing, the clipboard and timers: GTK 3 and its print dialog.
pkg_check_modules(QV_FMX_WINDOWS REQUIRED IMPORTED_TARGET gtk+-3.0 gtk+-unix-print-3.0)
target_link_libraries(qv_fmx_windows PUBLIC PkgConfig::QV_FMX_WINDOWS)
