# Warnings for every target of the project, the DOS builds' (clang++ and
# g++) included.
function(tarvo_warnings target)
  set(warnings
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wcast-qual -Wold-style-cast -Wnon-virtual-dtor -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
    -Wmissing-declarations)
  if(TARVO_WERROR)
    list(APPEND warnings -Werror)
  endif()
  # C++ only: the DOS machine layer has nasm sources too.
  target_compile_options(${target} PRIVATE
                         "$<$<COMPILE_LANGUAGE:CXX>:${warnings}>")
endfunction()

# Compiler flags of the core (scheduler, effects, window system, console
# services and the machine): no exceptions, no RTTI, no runtime library
# beyond what the compiler provides, so that it can be built freestanding.
# (The DOS toolchain gives them to every object of that build as well.)
set(TARVO_CORE_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics)
# 64-bit Windows unwinds the stack from tables that every function must
# have (a longjmp, as the simulated host ends a run with, walks them), so
# there they stay.
if(NOT WIN32)
  list(APPEND TARVO_CORE_FLAGS -fno-asynchronous-unwind-tables)
endif()

# One static library per layer of the core, built the same way for the
# Linux program and for TARVO.COM.
#   tarvo_core_library(tarvo_vw SOURCES a.cpp b.cpp LIBRARIES tarvo_console)
function(tarvo_core_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_library(${target} STATIC ${arg_SOURCES})
  tarvo_warnings(${target})
  target_compile_options(${target} PRIVATE
                         "$<$<COMPILE_LANGUAGE:CXX>:${TARVO_CORE_FLAGS}>")
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${arg_LIBRARIES})
endfunction()

# The sources of existing targets, as absolute paths.
#   tarvo_sources_of(sources tarvo_vw tarvo_console)
function(tarvo_sources_of out)
  set(all)
  foreach(target IN LISTS ARGN)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE)
      list(APPEND all ${source})
    endforeach()
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# One unit-test program per layer, on the simulated host. It links only the
# layers it names (its own and those below), so a test that leans on a
# higher layer fails to link.
#   tarvo_unit_tests(tarvo_vw_tests SOURCES a_test.cpp LIBRARIES tarvo_vw)
function(tarvo_unit_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${target} ${arg_SOURCES})
  tarvo_warnings(${target})
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} GTest::gtest
                        GTest::gtest_main)
  # A cross build's listing runs under its emulator (wine): when ctest
  # starts, not in the build, which then needs no emulator.
  set(discovery)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(discovery DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${discovery}
                       PROPERTIES LABELS unit)
endfunction()
