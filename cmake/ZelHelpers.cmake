# zel_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library of one folder of src/. Includes are written with their folder
# ("platform/Prompt.h"), so src/ is the include root.
function(zel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()

# zel_test(<name> SOURCES ... LIBS ... [PARTS filter...])   LIBS include zel_testmain or zel_testmain_gui
# One GoogleTest executable registered with CTest. Every test runs headless, with a
# pinned locale, in a fresh temporary working folder (the fixture of tests/support).
# With PARTS, one CTest entry <name>_<part> per GoogleTest filter instead (long tests that
# run side by side).
function(zel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PARTS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(entries ${name})
  if(ARG_PARTS)
    set(entries)
    foreach(part ${ARG_PARTS})
      string(REGEX REPLACE "[^A-Za-z0-9]+" "_" entry "${name}_${part}")
      add_test(NAME ${entry} COMMAND ${name} --gtest_filter=${part})
      list(APPEND entries ${entry})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${entries} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;TZ=UTC;QT_FONT_DPI=96;ZEL_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;ZEL_BIN_DIR=${ZEL_BIN_DIR};ASAN_OPTIONS=detect_leaks=0;ZEL_SERIAL_PORTS="
    TIMEOUT 600)
endfunction()

# zel_bench(<name> SOURCES ... LIBS ...)
# One Google Benchmark program (its main through bench/support/BenchMain), which runs in a
# folder of its own made in its folder of the build tree, and its smoke run registered
# with CTest (label "bench"): every benchmark once at its smallest size, no figures.
function(zel_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zel_bench_main benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_compile_definitions(${name} PRIVATE ZEL_BENCH_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES AUTOMOC ON
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS bench
    ENVIRONMENT "ZEL_BENCH_SMOKE=1;QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;ASAN_OPTIONS=detect_leaks=0"
    TIMEOUT 300)
endfunction()

# zel_folder_library(<name> [EXCLUDE files...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# The library of one folder of src/: every .cpp of the folder (new files are picked up
# at the next build). A folder without sources yet gives an interface library.
function(zel_folder_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(sources)
    zel_library(${name} SOURCES ${sources} PUBLIC_LIBS ${ARG_PUBLIC_LIBS} PRIVATE_LIBS ${ARG_PRIVATE_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
  endif()
endfunction()
