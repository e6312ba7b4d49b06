# GoogleTest for the Windows build: Debian ships its source, not a library
# for mingw-w64, so it is built here as part of the project, statically,
# under the names find_package gives on Linux.
set(tarvo_gtest_source /usr/src/googletest)
if(NOT EXISTS ${tarvo_gtest_source}/CMakeLists.txt)
  message(FATAL_ERROR "The Windows tests need GoogleTest's source in "
                      "${tarvo_gtest_source} (Debian's googletest package)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${tarvo_gtest_source} ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL SYSTEM)
foreach(library gtest gtest_main)
  if(NOT TARGET GTest::${library})  # newer versions name them so themselves
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()
