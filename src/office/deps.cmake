# ---- Ciphers and digests of protected packages: OpenSSL's libcrypto ----
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(qv_office ${scope} OpenSSL::Crypto)
