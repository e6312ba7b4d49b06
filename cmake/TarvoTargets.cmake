# Warnings for every target of the project.
function(tarvo_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wcast-qual -Wold-style-cast -Wnon-virtual-dtor -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
    -Wmissing-declarations)
  if(TARVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Compiler flags of the core (scheduler, effects, window system, console
# services and the machine): no exceptions, no RTTI, no runtime library
# beyond what the compiler provides, so that it can be built freestanding.
set(TARVO_CORE_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-asynchronous-unwind-tables)

# One static library per layer of the core.
#   tarvo_core_library(tarvo_vw SOURCES a.cpp b.cpp LIBRARIES tarvo_console)
function(tarvo_core_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_library(${target} STATIC ${arg_SOURCES})
  tarvo_warnings(${target})
  target_compile_options(${target} PRIVATE ${TARVO_CORE_FLAGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${arg_LIBRARIES})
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
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endfunction()
