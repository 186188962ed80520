# Small helpers that keep every folder's CMakeLists.txt to a few lines.

# Adds every immediate sub-folder of DIR that has a CMakeLists.txt.
function(dm_add_subdirectories dir)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# dm_library(NAME <target> [LIBS ...] [PRIVATE_LIBS ...] [EXCLUDE <file> ...])
# A static library of every .cpp file in the current folder (and below, except
# sub-folders with a CMakeLists.txt of their own: those are libraries of their
# own, added with dm_add_subdirectories).
# The folder's parent is the include root, so code includes "platform/text/Utf.h",
# "base/CeString.h" and so on.
function(dm_library)
  cmake_parse_arguments(A "" "NAME" "LIBS;PRIVATE_LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE sublists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(sublist ${sublists})
    get_filename_component(subdir ${sublist} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${subdir}/")
  endforeach()
  foreach(ex ${A_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  add_library(${A_NAME} STATIC ${sources})
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  set_property(GLOBAL APPEND PROPERTY DM_LIBRARIES ${A_NAME})
endfunction()

# dm_test_folder(LIBS ...): one GoogleTest executable of every .cpp file in the
# current test folder, named after the folder (tests/platform/text -> test_platform_text).
function(dm_test_folder)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "test_${rel}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Sub-folders with a CMakeLists.txt of their own are test programs of their own.
  file(GLOB_RECURSE sublists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(sublist ${sublists})
    get_filename_component(subdir ${sublist} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${subdir}/")
  endforeach()
  add_executable(${name} ${sources} ${CMAKE_SOURCE_DIR}/tests/support/SanitizerHooks.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} dm_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    DM_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    DM_RESOURCE_DIR="${DM_RESOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
endfunction()
