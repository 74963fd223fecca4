# The transfer library is opened at run time (curl_library.cpp): only its headers are needed here.
find_package(CURL REQUIRED)
target_include_directories(qv_rtl_http PRIVATE ${CURL_INCLUDE_DIRS})
target_link_libraries(qv_rtl_http PUBLIC ${CMAKE_DL_LIBS})
