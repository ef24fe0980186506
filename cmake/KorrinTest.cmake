# korrin_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest executable with the common test main (offscreen Qt, a fresh
# temporary XDG_CONFIG_HOME and XDG_DATA_HOME per process) and registers each test case
# with CTest, so every case runs in a process of its own.
# A case may take 120 s, or 300 s in the sanitizer, thread-checking and fuzzing builds,
# which run several times slower.
if(KORRIN_SANITIZE OR KORRIN_TSAN OR KORRIN_FUZZ)
  set(KORRIN_TEST_TIMEOUT 300)
else()
  set(KORRIN_TEST_TIMEOUT 120)
endif()

function(korrin_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE korrin_test_main ${ARG_LIBS})
  if(KORRIN_TSAN)
    # Child processes and Qt's pooled tasks the way ThreadSanitizer can follow (see the file).
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/tsanqt.cpp)
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${KORRIN_TEST_TIMEOUT})
endfunction()
