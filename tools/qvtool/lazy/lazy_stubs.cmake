# Writes the entry points through which a program reaches shared libraries it loads on first use
# (run with cmake -P at build time, after the program's static libraries are built).
#
#   -DNM=...           the binutils nm
#   -DOBJDUMP=...      the binutils objdump (for each library's soname)
#   -DARCHIVES_FILE=   a file naming the static libraries and objects the program links, one a line
#   -DLIBRARIES=       the shared libraries to load lazily (";"-separated paths)
#   -DOUT=             the C source to write (the entry points as one top-level assembler block)
#
# Every function of those libraries that the archives call gets an entry point of the same name,
# hidden in the program: its first call loads the library (lazy_resolver.cpp) and fills the slot
# that later calls jump through. Variables and other data of those libraries get no entry point, so
# the linker takes them from the library itself and the program then loads it at start as before.

file(STRINGS "${ARCHIVES_FILE}" archives)

# The names each library defines as functions, first library first.
set(sonames "")
set(lib_index 0)
foreach(lib IN LISTS LIBRARIES)
  execute_process(COMMAND "${OBJDUMP}" -p "${lib}" OUTPUT_VARIABLE dyn RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT dyn MATCHES "SONAME[ \t]+([^ \t\r\n]+)")
    message(FATAL_ERROR "lazy loading: no soname in ${lib}")
  endif()
  list(APPEND sonames "${CMAKE_MATCH_1}")
  execute_process(COMMAND "${NM}" -D --defined-only -P "${lib}" OUTPUT_VARIABLE defs RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lazy loading: cannot list the symbols of ${lib}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${defs}")
  foreach(line IN LISTS lines)
    # "name[@version] TYPE value size": text and indirect functions only.
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)(@[^ ]*)? [TWi] ")
      set(name "${CMAKE_MATCH_1}")
      if(NOT DEFINED "lib_of_${name}")
        set("lib_of_${name}" ${lib_index})
      endif()
    endif()
  endforeach()
  math(EXPR lib_index "${lib_index} + 1")
endforeach()

# The names the archives leave undefined and a lazy library defines as a function.
set(wanted "")
foreach(archive IN LISTS archives)
  if(archive STREQUAL "")
    continue()
  endif()
  execute_process(COMMAND "${NM}" -u -P "${archive}" OUTPUT_VARIABLE undefs RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lazy loading: cannot list the symbols of ${archive}")
  endif()
  string(REGEX MATCHALL "\n[A-Za-z_][A-Za-z0-9_]* U" refs "\n${undefs}")
  foreach(ref IN LISTS refs)
    string(REGEX REPLACE "^\n([^ ]+) U$" "\\1" name "${ref}")
    if(DEFINED "lib_of_${name}" AND NOT DEFINED "wanted_${name}")
      set("wanted_${name}" 1)
      list(APPEND wanted "${name}")
    endif()
  endforeach()
endforeach()
list(SORT wanted)

set(asm "        .pushsection .text\n        .p2align 4\n")
# The common path of a first call: the argument registers (and %rax, the vector count of variadic
# calls) are kept while the resolver loads the library, then the call goes on to the function as
# if it had been made there directly. The entry pushed the symbol's index.
string(APPEND asm [=[
        .type qv_lazy_first_call, @function
qv_lazy_first_call:
        pushq %rdi
        pushq %rsi
        pushq %rdx
        pushq %rcx
        pushq %r8
        pushq %r9
        pushq %rax
        subq $136, %rsp
        movdqu %xmm0, 0(%rsp)
        movdqu %xmm1, 16(%rsp)
        movdqu %xmm2, 32(%rsp)
        movdqu %xmm3, 48(%rsp)
        movdqu %xmm4, 64(%rsp)
        movdqu %xmm5, 80(%rsp)
        movdqu %xmm6, 96(%rsp)
        movdqu %xmm7, 112(%rsp)
        movq 192(%rsp), %rdi
        call qv_lazy_resolve@PLT
        movq %rax, %r11
        movdqu 0(%rsp), %xmm0
        movdqu 16(%rsp), %xmm1
        movdqu 32(%rsp), %xmm2
        movdqu 48(%rsp), %xmm3
        movdqu 64(%rsp), %xmm4
        movdqu 80(%rsp), %xmm5
        movdqu 96(%rsp), %xmm6
        movdqu 112(%rsp), %xmm7
        addq $136, %rsp
        popq %rax
        popq %r9
        popq %r8
        popq %rcx
        popq %rdx
        popq %rsi
        popq %rdi
        addq $8, %rsp
        jmpq *%r11
        .size qv_lazy_first_call, .-qv_lazy_first_call
]=])
set(index 0)
set(names "")
set(offsets "")
set(owners "")
foreach(name IN LISTS wanted)
  string(APPEND asm "        .globl ${name}\n        .hidden ${name}\n        .type ${name}, @function\n"
                    "${name}:\n"
                    "        movq qv_lazy_slots+${index}*8(%rip), %r11\n"
                    "        testq %r11, %r11\n"
                    "        jz 1f\n"
                    "        jmpq *%r11\n"
                    "1:      pushq $${index}\n"
                    "        jmp qv_lazy_first_call\n"
                    "        .size ${name}, .-${name}\n")
  string(APPEND names "        .Lname${index}: .asciz \"${name}\"\n")
  string(APPEND offsets "        .long .Lname${index} - qv_lazy_names\n")
  string(APPEND owners "        .byte ${lib_of_${name}}\n")
  math(EXPR index "${index} + 1")
endforeach()

set(lib_names "")
set(lib_offsets "")
set(l 0)
foreach(so IN LISTS sonames)
  string(APPEND lib_names "        .Llib${l}: .asciz \"${so}\"\n")
  string(APPEND lib_offsets "        .long .Llib${l} - qv_lazy_library_names\n")
  math(EXPR l "${l} + 1")
endforeach()
list(LENGTH sonames lib_count)

# The slots start empty (no relocation at start); the tables hold offsets, not pointers, for the
# same reason.
math(EXPR slot_bytes "${index} * 8 + 8")
string(APPEND asm "
        .bss
        .p2align 3
        .globl qv_lazy_slots
        .hidden qv_lazy_slots
qv_lazy_slots:
        .zero ${slot_bytes}

        .section .rodata
        .globl qv_lazy_symbol_count
        .hidden qv_lazy_symbol_count
        .p2align 2
qv_lazy_symbol_count: .long ${index}
        .globl qv_lazy_library_count
        .hidden qv_lazy_library_count
qv_lazy_library_count: .long ${lib_count}
        .globl qv_lazy_name_offsets
        .hidden qv_lazy_name_offsets
qv_lazy_name_offsets:
${offsets}        .long 0
        .globl qv_lazy_library_offsets
        .hidden qv_lazy_library_offsets
qv_lazy_library_offsets:
${lib_offsets}        .long 0
        .globl qv_lazy_symbol_library
        .hidden qv_lazy_symbol_library
qv_lazy_symbol_library:
${owners}        .byte 0
        .globl qv_lazy_names
        .hidden qv_lazy_names
qv_lazy_names:
${names}        .byte 0
        .globl qv_lazy_library_names
        .hidden qv_lazy_library_names
qv_lazy_library_names:
${lib_names}        .byte 0
        .popsection
")

# One string literal a line, so the C compiler of the build assembles it (no assembler language
# to enable in the project).
string(REPLACE "\\" "\\\\" asm "${asm}")
string(REPLACE "\"" "\\\"" asm "${asm}")
string(REGEX REPLACE "([^\n]*)\n" "  \"\\1\\\\n\"\n" asm "${asm}")
file(WRITE "${OUT}" "/* Written by lazy_stubs.cmake: entry points of the libraries loaded on first use. */\n__asm__(\n${asm});\n")
