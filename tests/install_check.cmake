# Installs BUILD_DIR into a fresh PREFIX and fails unless the prefix then
# holds exactly bin/zelk_brevan, and that runs.
#
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" LIST_DIRECTORIES false "${PREFIX}/*")
if(NOT installed STREQUAL "bin/zelk_brevan")
  message(FATAL_ERROR "installed [${installed}], expected [bin/zelk_brevan] alone")
endif()
execute_process(COMMAND "${PREFIX}/bin/zelk_brevan" --help RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed zelk_brevan --help ended with ${status}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
