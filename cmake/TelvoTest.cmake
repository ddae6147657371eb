# telvo_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <s>] [ENV <K=V...>])
# One Qt Test executable per test class, registered with CTest. Widget tests run offscreen,
# and every test gets a private settings folder so nothing touches the user's files.
function(telvo_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  # Tests sit above every layer and reach their helpers from the root ("tests/app/...").
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(_env "QT_QPA_PLATFORM=offscreen"
           "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/${name}/config"
           "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/${name}/data"
           ${T_ENV})
  # A skipped case counts as a failure: a test that needs a namespace or a tool must not
  # pass by not running. Qt Test prints "SKIP   : <case> <reason>" for each one.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${_env}"
                                          FAIL_REGULAR_EXPRESSION "SKIP   : ")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# telvo_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>): a libFuzzer target named
# fuzz_<name> in <build>/fuzz-bin; its seed corpus lives in fuzz/corpus/<name>/.
function(telvo_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(fuzz_${name} ${F_SOURCES})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-bin)
endfunction()
