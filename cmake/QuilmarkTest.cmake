# quilmark_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# Builds one GoogleTest program and registers its tests with CTest. Tests run with the
# source tree's tests/ folder as QUILMARK_TEST_DATA so they can find committed fixtures.
function(quilmark_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QUILMARK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests"
    QUILMARK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  # NO_PRETTY_VALUES: a parameterised test is named by its case name, never by a dump of its
  # parameter.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QUILMARK_TEST_DATA=${PROJECT_SOURCE_DIR}/tests")
endfunction()

# quilmark_add_layer(NAME DEPS lib1 lib2): one static library from every .cpp in the calling
# folder. Each layer is built once and linked by everything above it that includes its headers;
# DEPS names every layer the folder's sources include.
function(quilmark_add_layer name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
  quilmark_layer_target(${name})
endfunction()

# quilmark_add_test_folder(NAME LIBS ...): one test program from every *_test.cpp in the folder.
function(quilmark_add_test_folder name)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(srcs)
    quilmark_add_test(${name} SOURCES ${srcs} LIBS ${F_LIBS})
  endif()
endfunction()
