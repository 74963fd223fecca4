# ---- TIFF pages: libtiff ----
pkg_check_modules(QV_OFFICE_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
target_link_libraries(qv_office ${scope} PkgConfig::QV_OFFICE_TIFF)
