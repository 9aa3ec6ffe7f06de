# Shared helpers for the per-folder CMakeLists.

set(CINELUNE_WARNINGS -Wall -Wextra -Werror)

# cinelune_library(NAME <deps...>): one static library per folder, built from every
# .cpp/.h/.qrc in src/<NAME>.
function(cinelune_library name)
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp ${CMAKE_SOURCE_DIR}/src/${name}/*.h
       ${CMAKE_SOURCE_DIR}/src/${name}/*.qrc)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  add_library(cl_${name} STATIC ${_src} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(cl_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(cl_${name} PRIVATE ${CINELUNE_WARNINGS})
  target_link_libraries(cl_${name} PUBLIC ${ARGN})
endfunction()

# cinelune_test(NAME LIBS <libs...>): one GoogleTest executable per folder of tests/,
# built from every .cpp in tests/<NAME>, run offscreen.
function(cinelune_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${name}/*.cpp
       ${CMAKE_SOURCE_DIR}/tests/${name}/*.h)
  add_executable(test_${name} ${_src} ${CMAKE_SOURCE_DIR}/tests/common/TestMain.cpp)
  target_compile_options(test_${name} PRIVATE ${CINELUNE_WARNINGS})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Qt6::Test Qt6::Widgets)
  gtest_discover_tests(test_${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CINELUNE_SOURCE_DIR=${CMAKE_SOURCE_DIR};CINELUNE_BINARY_DIR=${CMAKE_BINARY_DIR}"
               TIMEOUT 300)
endfunction()
