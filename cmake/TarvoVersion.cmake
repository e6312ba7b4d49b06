# Prints the project's version, as project() in CMakeLists.txt sets it, for
# the scripts that need it without a configured build (scripts/release.sh
# and the tests):
#   cmake -P cmake/TarvoVersion.cmake        # 1.0.0
# The build itself uses PROJECT_VERSION; this is the one other reader.
file(READ "${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt" top)
if(NOT top MATCHES "project\\(tarvo[ \t\r\n]+VERSION[ \t\r\n]+([0-9]+(\\.[0-9]+)*)[ \t\r\n)]")
  message(FATAL_ERROR "CMakeLists.txt has no project(tarvo VERSION ...)")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${CMAKE_MATCH_1}")
