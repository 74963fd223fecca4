target_link_libraries(qv_rtl PUBLIC ZLIB::ZLIB)
if(Iconv_FOUND AND NOT Iconv_IS_BUILT_IN)
  target_link_libraries(qv_rtl PUBLIC Iconv::Iconv)
endif()
