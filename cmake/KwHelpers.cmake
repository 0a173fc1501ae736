# kw_sources(VAR DIR...): the .cpp files of a room, without its tests/.
function(kw_sources var)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND all ${found})
  endforeach()
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# kw_module_library(NAME SOURCES... [LINK libs...]): a shared library named as the
# runtime names it ("kwrtc60w.dll" is found as kwrtc60w.so).
function(kw_module_library name)
  cmake_parse_arguments(KW "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} SHARED ${KW_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  target_link_libraries(${name} PRIVATE ${KW_LINK})
endfunction()

# kw_test(NAME DIR [LINK libs...]): one GoogleTest binary from DIR/*.cpp.
function(kw_test name dir)
  if(NOT KW_TESTS)
    return()
  endif()
  cmake_parse_arguments(KW "" "" "LINK" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE kw_testkit ${KW_LINK} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KW_LIBRARY_PATH=${KW_LIBRARY_DIR}")
endfunction()
