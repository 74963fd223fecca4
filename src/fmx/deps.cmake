pkg_check_modules(QV_FMX_DEPS REQUIRED IMPORTED_TARGET cairo libpng)
find_package(JPEG REQUIRED)
target_link_libraries(qv_fmx PUBLIC PkgConfig::QV_FMX_DEPS JPEG::JPEG)
