# Build helpers shared by every subsystem folder.

set(QV_SUBSYSTEMS "" CACHE INTERNAL "")

# qv_subsystem(name deps...): adds src/<name> as static library qv_<name> when the
# folder exists. Each folder globs its own sources, so new files need no edit here.
# The dependency list is the layering rule: a folder links (and may include) only
# the folders named after it, which must all have been declared before.
#
# A sub-folder of a subsystem folder is a library of its own, declared by the same rule with
# its path: qv_subsystem(fmx/windows fmx rtl) makes qv_fmx_windows of src/fmx/windows. That is
# how the parts that need the desktop toolkit or the network stay out of the libraries every
# tool and reader links; the subsystem's own library takes only the files directly in its folder.
function(qv_subsystem name)
  set(dir "${CMAKE_SOURCE_DIR}/src/${name}")
  if(NOT EXISTS "${dir}")
    return()
  endif()
  string(REPLACE "/" "_" lib "qv_${name}")
  file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  file(GLOB cpps CONFIGURE_DEPENDS "${dir}/*.cpp")
  # A program's main (src/viewer/main.cpp) belongs to the program, not to the library.
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  list(FILTER cpps EXCLUDE REGEX "/main\\.cpp$")
  if(cpps)
    add_library(${lib} STATIC ${srcs})
    set(scope PUBLIC)
  else()
    # A folder of headers only (a new subsystem's first types): nothing to compile yet.
    add_library(${lib} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${lib} ${scope} "${CMAKE_SOURCE_DIR}/src")
  foreach(dep IN LISTS ARGN)
    string(REPLACE "/" "_" dep_lib "qv_${dep}")
    if(TARGET ${dep_lib})
      target_link_libraries(${lib} ${scope} ${dep_lib})
    endif()
  endforeach()
  if(EXISTS "${dir}/deps.cmake")
    include("${dir}/deps.cmake")
  endif()
  set(QV_SUBSYSTEMS ${QV_SUBSYSTEMS} ${name} CACHE INTERNAL "")
endfunction()

# qv_all_libraries(out [WITHOUT part...]): all subsystem libraries, highest first, for programs
# that link everything. WITHOUT leaves out the sub-folder libraries of those names (qvtool links
# no "windows" library, so it runs without the desktop toolkit).
function(qv_all_libraries out)
  cmake_parse_arguments(arg "" "" "WITHOUT" ${ARGN})
  set(libs "")
  foreach(s IN LISTS QV_SUBSYSTEMS)
    get_filename_component(part "${s}" NAME)
    if(s MATCHES "/" AND part IN_LIST arg_WITHOUT)
      continue()
    endif()
    string(REPLACE "/" "_" lib "qv_${s}")
    list(PREPEND libs ${lib})
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# The libraries a test of the folder <name> links: the folder's own and its sub-folders'.
function(qv_folder_libraries name out)
  set(libs qv_${name})
  foreach(s IN LISTS QV_SUBSYSTEMS)
    if(s MATCHES "^${name}/")
      string(REPLACE "/" "_" lib "qv_${s}")
      list(PREPEND libs ${lib})
    endif()
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# qv_add_resources(target file...): compiles data files into the binary. Each file is
# registered under its file name and found at run time by rtl::FindResource (case-insensitive).
# Relative paths are taken from the calling folder's source directory. On a static library
# the data goes into every program that links it (the linker would otherwise drop the
# unreferenced registration); a call without files adds nothing.
function(qv_add_resources target)
  set(files "")
  foreach(f IN LISTS ARGN)
    get_filename_component(abs "${f}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND files "${abs}")
  endforeach()
  if(NOT files)
    return()
  endif()
  # Every call gets its own generated source, so a target may embed files in several calls.
  get_property(set_no TARGET ${target} PROPERTY QV_RESOURCE_SETS)
  if(NOT set_no)
    set(set_no 0)
  endif()
  math(EXPR next "${set_no} + 1")
  set_property(TARGET ${target} PROPERTY QV_RESOURCE_SETS ${next})
  set(gen_dir "${CMAKE_BINARY_DIR}/resources/${target}")
  file(MAKE_DIRECTORY "${gen_dir}")
  set(out "${gen_dir}/resources${set_no}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} "-DOUT=${out}" "-DFILES=${files}" -P "${CMAKE_SOURCE_DIR}/cmake/embed_resources.cmake"
    DEPENDS ${files} "${CMAKE_SOURCE_DIR}/cmake/embed_resources.cmake"
    COMMENT "Embedding resources of ${target}"
    VERBATIM)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    set(obj ${target}_resources${set_no})
    add_library(${obj} OBJECT "${out}")
    target_include_directories(${obj} PRIVATE "${CMAKE_SOURCE_DIR}/src")
    target_sources(${target} INTERFACE $<TARGET_OBJECTS:${obj}>)
  else()
    target_sources(${target} PRIVATE "${out}")
  endif()
endfunction()

# One GoogleTest executable per test source: tests/<folder>/test_x.cpp becomes test_<folder>_x,
# linked against that folder's library, so a half-finished unit never stops the others' tests
# from linking. The folders of the programs (tests/tools, tests/viewer) have no library: their
# tests run the built programs. A file tests/<folder>/<unit>.resources beside test_<unit>.cpp lists
# data files (one path a line, relative to the source root; empty lines and lines starting with #
# are skipped) that are embedded into that test executable as resources. A file <unit>.display
# beside it runs the test under a virtual X server. What else a test needs is read from its source:
#   QVTOOL_PATH / QUORVEL_PATH   the path of the built program (and the test waits for its build)
#   #include "folder/sub/...      the sub-folder library of another folder (elements/windows)
#   #include <ft2build.h>        FreeType, the peer some font tests compare with
#   #include <zlib.h>            zlib
# Every test gets QV_TEST_DIR (its folder), QV_FIXTURE_DIR (the fixtures beside it) and QV_SOURCE_DIR.
function(qv_add_test_folders)
  include(GoogleTest)
  # The program folders (tools, viewer) have tests whether or not they are a library too.
  set(test_folders ${QV_SUBSYSTEMS} tools viewer)
  list(REMOVE_DUPLICATES test_folders)
  foreach(s IN LISTS test_folders)
    if(s MATCHES "/")
      continue()  # a sub-folder library: its tests are its folder's (tests/<folder>/)
    endif()
    set(folder_libs "")
    if(TARGET qv_${s})
      qv_folder_libraries(${s} folder_libs)
    endif()
    set(dir "${CMAKE_SOURCE_DIR}/tests/${s}")
    file(GLOB tsrcs CONFIGURE_DEPENDS "${dir}/test_*.cpp")
    foreach(t IN LISTS tsrcs)
      get_filename_component(n "${t}" NAME_WE)
      string(REGEX REPLACE "^test_" "" n "${n}")
      set(exe test_${s}_${n})
      add_executable(${exe} "${t}")
      target_link_libraries(${exe} PRIVATE ${folder_libs} GTest::gtest GTest::gmock GTest::gtest_main)
      target_include_directories(${exe} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
      target_compile_definitions(${exe} PRIVATE QV_TEST_DIR="${dir}" QV_FIXTURE_DIR="${dir}/fixtures"
                                                QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
      file(READ "${t}" text)
      # The test's own helpers beside it count as its source.
      string(REGEX MATCHALL "#include \"[A-Za-z0-9_]+\\.h\"" local_includes "${text}")
      foreach(inc IN LISTS local_includes)
        string(REGEX REPLACE "#include \"(.*)\"" "\\1" inc "${inc}")
        if(EXISTS "${dir}/${inc}")
          file(READ "${dir}/${inc}" inc_text)
          string(APPEND text "${inc_text}")
        endif()
      endforeach()
      foreach(program qvtool quorvel)
        string(TOUPPER "${program}" macro)
        string(FIND "${text}" "${macro}_PATH" at)
        if(at GREATER -1 AND TARGET ${program})
          target_compile_definitions(${exe} PRIVATE ${macro}_PATH="$<TARGET_FILE:${program}>")
          add_dependencies(${exe} ${program})
          # A program that loads libraries on first use (qv_link_lazily) says so to its tests.
          get_property(lazy TARGET ${program} PROPERTY QV_LAZY_LIBRARIES)
          if(lazy)
            target_compile_definitions(${exe} PRIVATE ${macro}_LAZY_LIBRARIES=1)
          endif()
        endif()
      endforeach()
      # A sub-folder library of another folder that the test includes (the document panel of
      # elements/windows in a test of the front door).
      foreach(sub IN LISTS QV_SUBSYSTEMS)
        if(sub MATCHES "/" AND NOT sub MATCHES "^${s}/")
          string(FIND "${text}" "#include \"${sub}/" at)
          if(at GREATER -1)
            string(REPLACE "/" "_" sub_lib "qv_${sub}")
            target_link_libraries(${exe} PRIVATE ${sub_lib})
          endif()
        endif()
      endforeach()
      if(text MATCHES "#include <ft2build\\.h>")
        find_package(Freetype REQUIRED)
        target_link_libraries(${exe} PRIVATE Freetype::Freetype)
      endif()
      if(text MATCHES "#include <zlib\\.h>")
        target_link_libraries(${exe} PRIVATE ZLIB::ZLIB)
      endif()
      set(res_list "${dir}/${n}.resources")
      if(EXISTS "${res_list}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${res_list}")
        file(STRINGS "${res_list}" res_lines)
        set(res_files "")
        foreach(line IN LISTS res_lines)
          string(STRIP "${line}" line)
          if(line STREQUAL "" OR line MATCHES "^#")
            continue()
          endif()
          get_filename_component(abs "${line}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
          list(APPEND res_files "${abs}")
        endforeach()
        qv_add_resources(${exe} ${res_files})
      endif()
      # A file tests/<folder>/<unit>.display marks a test that needs an X display: it runs as one
      # test under its own virtual server (xvfb-run -a; the start number is spread by name so
      # that parallel runs rarely try the same one).
      if(EXISTS "${dir}/${n}.display")
        find_program(QV_XVFB_RUN xvfb-run)
        if(QV_XVFB_RUN)
          string(MD5 h "${exe}")
          string(SUBSTRING "${h}" 0 3 h)
          math(EXPR server "0x${h} + 100" OUTPUT_FORMAT DECIMAL)
          add_test(NAME ${s}.${n} COMMAND ${QV_XVFB_RUN} -a -n ${server} $<TARGET_FILE:${exe}>)
        else()
          add_test(NAME ${s}.${n} COMMAND ${exe})
        endif()
      else()
        gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${s}.")
      endif()
    endforeach()
  endforeach()
endfunction()

# Fuzz targets: fuzz/<folder>/*.cpp, each a libFuzzer entry point.
function(qv_add_fuzz_targets)
  foreach(s IN LISTS QV_SUBSYSTEMS)
    if(s MATCHES "/")
      continue()
    endif()
    file(GLOB fsrcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/fuzz/${s}/*.cpp")
    foreach(f IN LISTS fsrcs)
      get_filename_component(n "${f}" NAME_WE)
      string(REGEX REPLACE "^fuzz_" "" n "${n}")
      add_executable(fuzz_${n} "${f}")
      qv_folder_libraries(${s} fuzz_libs)
      target_link_libraries(fuzz_${n} PRIVATE ${fuzz_libs})
      target_link_options(fuzz_${n} PRIVATE -fsanitize=fuzzer)
    endforeach()
  endforeach()
endfunction()
