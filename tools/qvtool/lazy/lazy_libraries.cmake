# qv_link_lazily(target ARCHIVES lib... LIBRARIES imported-target...): the shared libraries of the
# imported targets are loaded when the program first calls one of their functions, not at start.
# The archives are the program's static libraries: each function of those libraries that they call
# gets an entry point in the program (lazy_stubs.cmake, lazy_resolver.cpp), and the linker, with
# --as-needed, then records no need of a library that only such entry points reach. Where that
# cannot be done (another machine than x86-64, QV_LAZY_LIBRARIES off) the program links them as
# usual.
option(QV_LAZY_LIBRARIES "qvtool loads the drawing, text and cipher libraries on first use" ON)

# The shared library files of an imported target and the targets it names.
function(_qv_shared_library_files target out)
  set(files "")
  if(TARGET ${target})
    get_target_property(imported ${target} IMPORTED)
    if(imported)
      foreach(prop IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_NOCONFIG)
        get_target_property(loc ${target} ${prop})
        if(loc)
          list(APPEND files "${loc}")
          break()
        endif()
      endforeach()
    endif()
    get_target_property(deps ${target} INTERFACE_LINK_LIBRARIES)
    if(deps)
      foreach(d IN LISTS deps)
        _qv_shared_library_files("${d}" sub)
        list(APPEND files ${sub})
      endforeach()
    endif()
  elseif(IS_ABSOLUTE "${target}")
    list(APPEND files "${target}")
  endif()
  list(FILTER files INCLUDE REGEX "\\.so(\\.[0-9.]+)?$")
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(qv_link_lazily target)
  cmake_parse_arguments(arg "" "" "ARCHIVES;LIBRARIES;KEEP" ${ARGN})
  if(NOT QV_LAZY_LIBRARIES OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux"
     OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" OR NOT CMAKE_NM OR NOT CMAKE_OBJDUMP)
    return()
  endif()
  set(libs "")
  foreach(t IN LISTS arg_LIBRARIES)
    _qv_shared_library_files(${t} files)
    list(APPEND libs ${files})
  endforeach()
  # Libraries that stay loaded at start (small, and used by nearly every command).
  foreach(keep IN LISTS arg_KEEP)
    list(FILTER libs EXCLUDE REGEX "/lib${keep}\\.so")
  endforeach()
  list(REMOVE_DUPLICATES libs)
  if(NOT libs)
    return()
  endif()
  set(files "")
  foreach(a IN LISTS arg_ARCHIVES)
    get_target_property(type ${a} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND files "$<TARGET_FILE:${a}>")
    endif()
  endforeach()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/lazy")
  set(list_file "${dir}/${target}_archives.txt")
  set(stubs "${dir}/${target}_lazy_entries.c")
  file(GENERATE OUTPUT "${list_file}" CONTENT "$<JOIN:${files},\n>\n")
  add_custom_command(
    OUTPUT "${stubs}"
    COMMAND ${CMAKE_COMMAND} "-DNM=${CMAKE_NM}" "-DOBJDUMP=${CMAKE_OBJDUMP}" "-DARCHIVES_FILE=${list_file}"
            "-DLIBRARIES=${libs}" "-DOUT=${stubs}" -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lazy_stubs.cmake"
    DEPENDS ${arg_ARCHIVES} "${list_file}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lazy_stubs.cmake"
    COMMENT "Writing the lazily loaded entry points of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${stubs}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lazy_resolver.cpp")
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  target_link_options(${target} PRIVATE "LINKER:--as-needed")
  set_property(TARGET ${target} PROPERTY QV_LAZY_LIBRARIES ON)
endfunction()

# qv_link_for_start(target): a program that starts quickly. Its own pointers are relocated from a
# packed table where the linker and the C library can (binutils 2.38, glibc 2.36): fewer pages to
# read at start. Outside the sanitizer builds it is linked at a fixed address, so its tables of
# pointers (vtables, class descriptors, name tables) need no relocation at start and their pages are
# read from the file when used, and the C++ runtime is linked in (the sanitizers' runtime must see
# every allocation), so no time goes to loading and binding libstdc++.
include(CheckLinkerFlag)
function(qv_link_for_start target)
  check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" QV_LINKER_PACKS_RELATIVE_RELOCS)
  if(QV_LINKER_PACKS_RELATIVE_RELOCS)
    target_link_options(${target} PRIVATE "LINKER:-z,pack-relative-relocs")
  endif()
  if(NOT QV_SANITIZE AND NOT QV_TSAN AND NOT QV_FUZZ)
    check_linker_flag(CXX "-no-pie" QV_LINKER_NO_PIE)
    if(QV_LINKER_NO_PIE)
      target_link_options(${target} PRIVATE -no-pie)
    endif()
    check_linker_flag(CXX "-static-libstdc++" QV_LINKER_STATIC_LIBSTDCXX)
    if(QV_LINKER_STATIC_LIBSTDCXX)
      target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
  endif()
endfunction()
