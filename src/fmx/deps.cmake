# ---- Bitmaps: cairo image surfaces, PNG and JPEG codecs ----
pkg_check_modules(QV_FMX_DEPS REQUIRED IMPORTED_TARGET cairo libpng)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(qv_fmx ${scope} PkgConfig::QV_FMX_DEPS JPEG::JPEG ZLIB::ZLIB)
# ---- Text: pango over cairo and fontconfig, private font maps for document fonts ----
pkg_check_modules(QV_FMX_TEXT REQUIRED IMPORTED_TARGET pangocairo pangoft2 fontconfig)
target_link_libraries(qv_fmx ${scope} PkgConfig::QV_FMX_TEXT)
# ---- end of text ----
