# Warnings for every target of the project.
function(tarvo_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wcast-qual -Wold-style-cast -Wnon-virtual-dtor -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  if(TARVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The core (scheduler, effects, window system, console services and the
# machine) stays freestanding-ready: no exceptions, no RTTI, no runtime
# library beyond what the compiler provides.
function(tarvo_core_library target)
  add_library(${target} STATIC ${ARGN})
  tarvo_warnings(${target})
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti
                         -fno-threadsafe-statics -fno-asynchronous-unwind-tables)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# One unit-test program per layer, run on the simulated host.
function(tarvo_unit_tests target)
  add_executable(${target} ${ARGN})
  tarvo_warnings(${target})
  target_link_libraries(${target} PRIVATE tarvo_test_support GTest::gtest
                        GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endfunction()
