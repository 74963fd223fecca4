# ---- Ciphers and digests of protected packages: OpenSSL's libcrypto ----
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(qv_office ${scope} OpenSSL::Crypto)
# ---- TIFF pages: libtiff ----
pkg_check_modules(QV_OFFICE_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
target_link_libraries(qv_office ${scope} PkgConfig::QV_OFFICE_TIFF)
# ---- JPEG 2000 pictures: openjpeg ----
pkg_check_modules(QV_OFFICE_JPEG2000 REQUIRED IMPORTED_TARGET libopenjp2)
target_link_libraries(qv_office ${scope} PkgConfig::QV_OFFICE_JPEG2000)
