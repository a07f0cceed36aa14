# The fast engine's vector kernels (formula/vector): one file per instruction set, each compiled
# with that set's flags only, so the rest of the program runs on any processor the build targets
# and the engine picks a kernel at run time. SSE2 on every x86 build (the 32-bit build requires it
# anyway); AVX2 and AVX-512 on 64-bit builds only: the 32-bit build never compiles them.
# No FMA flag anywhere: products and sums are rounded separately, as in the scalar engine
# (-ffp-contract=off from the top level applies here too).
function(tavrin_add_vector_kernels target)
  tavrin_add_isa_sources(${target} ${CMAKE_SOURCE_DIR}/formula/vector vector)
endfunction()

# <dir>/<prefix>_sse2.cpp, _avx2.cpp and _avx512.cpp into `target`, each with its set's flags, as
# above; TAVRIN_VECTOR_SSE2 and TAVRIN_VECTOR_AVX tell the target's other files which are there.
function(tavrin_add_isa_sources target dir prefix)
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86|x86)$")
    return()  # no vector code: the stages run their reference entries
  endif()
  set(sources ${dir}/${prefix}_sse2.cpp)
  target_compile_definitions(${target} PRIVATE TAVRIN_VECTOR_SSE2=1)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    list(APPEND sources ${dir}/${prefix}_avx2.cpp ${dir}/${prefix}_avx512.cpp)
    set_source_files_properties(${dir}/${prefix}_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2")
    set_source_files_properties(${dir}/${prefix}_avx512.cpp PROPERTIES COMPILE_OPTIONS "-mavx512f")
    target_compile_definitions(${target} PRIVATE TAVRIN_VECTOR_AVX=1)
  endif()
  tavrin_unaligned_vector_moves(${sources})
  target_sources(${target} PRIVATE ${sources})
endfunction()

# For every source with vector code wider than 16 bytes (the kernels above, colour cycling's
# gathers): 64-bit Windows only promises 16-byte stack alignment and GCC cannot realign beyond
# it, so a spilled 32- or 64-byte vector may sit unaligned; the assembler then uses unaligned moves.
function(tavrin_unaligned_vector_moves)
  if(WIN32)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS "-Wa,-muse-unaligned-vector-move")
  endif()
endfunction()
