# How the build is kept short on a small machine (docs/architecture.md,
# "Building fast"): lld as the linker, precompiled headers shared between
# targets, unity batches for the test programs, and, in the sanitised
# build, shared core and GUI libraries with line tables as the only debug
# information and (with clang) one compile of the core for both the tests
# and the libFuzzer fuzzers.

option(ORLAVO_PCH "Precompile the widely included headers" ON)
option(ORLAVO_UNITY "Compile test programs in unity batches" ON)
option(ORLAVO_LLD "Link with lld when it is installed" ON)

# The sanitised test build links the core and GUI libraries as shared
# libraries: the fifty-odd test, replay and fuzzer programs then hold only
# their own code instead of a static copy of the whole core each (about
# 200 MB apiece with the sanitisers), which cut the build folder and the link
# times several times over. The Release build of run.sh stays one static
# program.
option(ORLAVO_SHARED_LIBS "Build orlavo_core and orlavo_gui as shared libraries" ${ORLAVO_SANITIZE})
if(ORLAVO_SHARED_LIBS)
  set(ORLAVO_LIBRARY_KIND SHARED)
  # Calls inside a library bind to the library's own functions at link time:
  # each program start then resolves some 60,000 fewer symbols (a quarter of
  # a test process's start-up under the sanitisers).
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-Bsymbolic-functions")
  # A change inside the core relinks only the library, not the hundred
  # programs that load it (a program whose own sources change relinks).
  set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
else()
  set(ORLAVO_LIBRARY_KIND STATIC)
endif()

# The sanitised build keeps only line tables as debug information (function
# names, files, lines and inlined frames): enough for the sanitisers' and a
# debugger's stack traces, and a fraction of the size, compile and link time
# of full debug information. ORLAVO_FULL_DEBUG_INFO brings variables and
# types back for a debugging session.
option(ORLAVO_FULL_DEBUG_INFO "Full debug information in the sanitised build" OFF)
if(ORLAVO_SANITIZE AND NOT ORLAVO_FULL_DEBUG_INFO)
  foreach(lang C CXX)
    if(CMAKE_${lang}_COMPILER_ID MATCHES "Clang")
      set(line_tables -gline-tables-only)
    else()
      set(line_tables -g1)
    endif()
    string(REGEX REPLACE "(^| )-g( |$)" "\\1${line_tables}\\2" CMAKE_${lang}_FLAGS_DEBUG "${CMAKE_${lang}_FLAGS_DEBUG}")
  endforeach()
endif()

# lld links the large sanitised test programs in a fraction of ld.bfd's time.
if(ORLAVO_LLD)
  find_program(ORLAVO_LLD_PROGRAM ld.lld)
  if(ORLAVO_LLD_PROGRAM)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# ccache reuses a compile that includes a precompiled header only when told
# that the header's defines and time stamps do not matter; clang is also
# told to leave the time stamps out of the precompiled header itself. The
# launcher gives each precompiled header a checksum free of the checkout's
# folder, which ccache hashes in its place: a fresh clone elsewhere (CI)
# then reuses the compiles of a developer's build.
if(CCACHE_PROGRAM AND ORLAVO_PCH)
  set(CMAKE_C_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/ccache-launch.sh ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-Xclang -fno-pch-timestamp)
  endif()
endif()

# The sanitised clang build also links every fuzz target as a libFuzzer
# fuzzer (tests/fuzz/run_fuzzers.sh runs them): the code they reach carries
# the coverage instrumentation of -fsanitize=fuzzer-no-link, which programs
# linked without libFuzzer (the tests) do not notice.
set(ORLAVO_FUZZERS OFF)
if(ORLAVO_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer,address,undefined")
  check_cxx_source_compiles([[
    #include <cstddef>
    #include <cstdint>
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
  ]] ORLAVO_HAVE_LIBFUZZER)
  unset(CMAKE_REQUIRED_FLAGS)
  if(ORLAVO_HAVE_LIBFUZZER)
    set(ORLAVO_FUZZERS ON)
  endif()
endif()

# Code that fuzz targets reach: instrumented for coverage in the fuzzing build.
function(orlavo_fuzz_instrument target)
  if(ORLAVO_FUZZERS)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# The headers nearly every unit includes. Only stable headers belong here:
# a change to one of them rebuilds everything anyway. The project's own are
# named through the include path, never by absolute path, so that the
# generated header reads the same in every checkout (the compiler cache
# compares it).
set(ORLAVO_PCH_STD
  <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <limits> <map>
  <memory> <span> <stdexcept> <string> <string_view> <unordered_map> <utility> <vector>)
set(ORLAVO_PCH_CORE ${ORLAVO_PCH_STD}
  <QByteArray> <QImage> <QString>
  <foundation/MavaBaseUnit.h>
  <platform/Translate.h>)
set(ORLAVO_PCH_GUI ${ORLAVO_PCH_CORE}
  <QApplication> <QPainter> <QWidget>)
set(ORLAVO_PCH_TEST
  <gtest/gtest.h> <random> <QTemporaryDir> <QFile>
  <foundation/MavaFileBuffer.h>
  <surface/MavaSubdivisionSurface.h>
  <support/RecordingDialogs.h>
  <support/TestFolders.h>)

# Gives target the precompiled headers of kind (core, gui, test_core,
# test_gui, fuzz, bench), built once by the first target of that kind and reused by the
# others, which must share its compile flags.
function(orlavo_pch target kind)
  if(NOT ORLAVO_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY ORLAVO_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
    return()
  endif()
  set_property(GLOBAL PROPERTY ORLAVO_PCH_OWNER_${kind} ${target})
  if(kind STREQUAL "core")
    target_precompile_headers(${target} PRIVATE ${ORLAVO_PCH_CORE})
  elseif(kind STREQUAL "gui")
    target_precompile_headers(${target} PRIVATE ${ORLAVO_PCH_GUI})
  elseif(kind STREQUAL "test_core")
    target_precompile_headers(${target} PRIVATE ${ORLAVO_PCH_CORE} ${ORLAVO_PCH_TEST})
  elseif(kind STREQUAL "test_gui")
    target_precompile_headers(${target} PRIVATE ${ORLAVO_PCH_GUI} ${ORLAVO_PCH_TEST})
  elseif(kind STREQUAL "fuzz")
    target_precompile_headers(${target} PRIVATE ${ORLAVO_PCH_CORE}
                              <fuzz/FuzzTarget.h>)
  elseif(kind STREQUAL "bench")
    target_precompile_headers(${target} PRIVATE ${ORLAVO_PCH_CORE} <benchmark/benchmark.h>)
  endif()
endfunction()

# Test programs compile in batches of a few files: they share the same large
# headers and template instances, which a batch parses and emits once. Files
# named in tests/unity-alone.txt compile on their own (helpers whose names
# clash with another file's).
#
# The batches are our own files (build folder, unity/<program>_<n>.cpp), not
# CMake's UNITY_BUILD: CMake's include each file by its absolute path, so a
# checkout in another folder missed the compiler cache for every batch. Ours
# include them through the include path ("tanks/test_x.cpp", relative to
# tests/), the same text in every checkout. A batch takes the files in the
# program's source order, six at a time, as CMake's did.
set(ORLAVO_UNITY_BATCH_SIZE 6)
function(orlavo_unity target)
  if(NOT ORLAVO_UNITY)
    return()
  endif()
  set(list_file ${PROJECT_SOURCE_DIR}/tests/unity-alone.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} alone REGEX "^[^#]")
  get_target_property(sources ${target} SOURCES)
  set(batch)
  set(batches)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${source})
    if(rel IN_LIST alone)
      continue()
    endif()
    # The file stays in the program's sources (editors, depfiles) but is
    # compiled only inside its batch.
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    list(APPEND batch "#include \"${rel}\"")
    list(LENGTH batch count)
    if(count EQUAL ORLAVO_UNITY_BATCH_SIZE)
      list(JOIN batch "\n" text)
      list(APPEND batches "${text}")
      set(batch)
    endif()
  endforeach()
  if(batch)
    list(JOIN batch "\n" text)
    list(APPEND batches "${text}")
  endif()
  set(index 0)
  set(units)
  foreach(text IN LISTS batches)
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp)
    # Rewritten only when its text changes: an unchanged batch keeps its
    # time stamp and is not compiled again.
    file(CONFIGURE OUTPUT ${unit} CONTENT "// Unity batch of ${target} (cmake/FastBuild.cmake).\n${text}\n" @ONLY)
    list(APPEND units ${unit})
    math(EXPR index "${index} + 1")
  endforeach()
  target_sources(${target} PRIVATE ${units})
  # Batches from an earlier configure with more files are left behind
  # unused; nothing lists them.
endfunction()
