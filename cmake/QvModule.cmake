# One helper makes every module's targets, so names and registrations cannot drift.
#
#   qv_module([DEPS targets...] [PRIVATE_DEPS targets...] [TEST_DEPS targets...]
#             [TEST_ENV VAR=value...])
#
# Called from a module folder's CMakeLists.txt. The library target is named after the
# folder (foundation -> qv_foundation, engines/grain -> qv_engine_grain,
# platform/loop -> qv_platform_loop) and is built from the folder's *.cpp files.
# tests/*.cpp become one GoogleTest program <target>_tests registered with CTest;
# each bench/*.cpp becomes a Google Benchmark program <target>_bench_<name>.

function(qv_target_name out folder)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${folder})
  string(REGEX REPLACE "^engines/" "engine/" rel "${rel}")
  string(REGEX REPLACE "^products/" "product/" rel "${rel}")
  string(REPLACE "/" "_" rel "${rel}")
  set(${out} qv_${rel} PARENT_SCOPE)
endfunction()

function(qv_module)
  cmake_parse_arguments(M "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_ENV" ${ARGN})
  qv_target_name(name ${CMAKE_CURRENT_SOURCE_DIR})
  option(ENABLE_${name} "Build ${name}" ON)
  if(NOT ENABLE_${name})
    return()
  endif()

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS} Threads::Threads PRIVATE ${M_PRIVATE_DEPS})

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    add_executable(${name}_tests ${tests})
    # What the sanitizers know of the libraries below ours goes into every test program.
    target_link_libraries(${name}_tests PRIVATE ${name} ${M_TEST_DEPS} qv_sanitizer_suppressions
                          GTest::gmock GTest::gtest_main)
    # Tests find files of the source tree from here, not from __FILE__, which a compiler
    # cache may make relative to the build folder.
    target_compile_definitions(${name}_tests PRIVATE QV_SOURCE_ROOT="${CMAKE_SOURCE_DIR}")
    # Every test runs through `cmake -E env`, which sets the whole environment list:
    # a discovered test's ENVIRONMENT property keeps only the list's first entry.
    set_target_properties(${name}_tests PROPERTIES CROSSCOMPILING_EMULATOR
      "${CMAKE_COMMAND};-E;env;QT_QPA_PLATFORM=offscreen;QT_ENABLE_HIGHDPI_SCALING=0;${M_TEST_ENV}")
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300)
  endif()

  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(benches AND benchmark_FOUND)
    foreach(bench IN LISTS benches)
      get_filename_component(stem ${bench} NAME_WE)
      add_executable(${name}_bench_${stem} ${bench})
      target_link_libraries(${name}_bench_${stem} PRIVATE ${name} ${M_TEST_DEPS} benchmark::benchmark)
      set_property(GLOBAL APPEND PROPERTY QV_BENCHMARKS ${name}_bench_${stem})
    endforeach()
  endif()
endfunction()

# A test program that shows real windows, registered with CTest:
#
#   qv_window_test(TARGET program SOURCE file.cpp TEST Name LINK targets...)
#
# It runs under xvfb-run on the X11 platform (the test is Name.UnderXvfb), or with the
# offscreen platform where no xvfb-run is installed (Name.Offscreen); the skins and, in the
# sanitizer builds, the sanitizers' suppressions are linked.
function(qv_window_test)
  cmake_parse_arguments(W "" "TARGET;SOURCE;TEST" "LINK" ${ARGN})
  add_executable(${W_TARGET} ${W_SOURCE})
  target_link_libraries(${W_TARGET} PRIVATE ${W_LINK} GTest::gtest_main)
  if(TARGET qv_ui_skins)
    target_link_libraries(${W_TARGET} PRIVATE qv_ui_skins)
  endif()
  if(QV_SANITIZE OR QV_TSAN)
    target_link_libraries(${W_TARGET} PRIVATE qv_sanitizer_suppressions)
  endif()
  find_program(QV_XVFB_RUN xvfb-run)
  if(QV_XVFB_RUN)
    set(test ${W_TEST}.UnderXvfb)
    add_test(NAME ${test}
      COMMAND ${QV_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
              ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=xcb QT_ENABLE_HIGHDPI_SCALING=0
              $<TARGET_FILE:${W_TARGET}>)
  else()
    set(test ${W_TEST}.Offscreen)
    add_test(NAME ${test}
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen QT_ENABLE_HIGHDPI_SCALING=0
              $<TARGET_FILE:${W_TARGET}>)
  endif()
  set_tests_properties(${test} PROPERTIES TIMEOUT 600)
endfunction()
