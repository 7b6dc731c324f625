# Build helpers shared by the source and test folders.

# Every source folder has a CMakeLists.txt that adds its files to tsn_common, tsn_core or a
# deliverable of its own. They are picked up in a fixed order so that targets exist before use.
function(tsn_add_source_dirs)
  set(dirs
    platform/win platform/ui platform/sqlserver platform/directory platform/iislog
    platform/mapi platform/tasks platform/mail platform/rtf
    data mapi scan gridctrl queries reports/directory reports/usage
    views/builtin views/analysis filters export scheduling ui app
    setupwizard taskremover)
  foreach(d IN LISTS dirs)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()

# tsn_add_gtest(<name> SOURCES a.cpp ... [LIBS x ...] [ENV K=V ...])
# One GoogleTest program; each TEST becomes a CTest case. Widget tests run offscreen and every
# test gets a private program folder so no run touches another's settings.
find_package(GTest REQUIRED)
include(GoogleTest)
function(tsn_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE tsn_test_support ${T_LIBS} GTest::gtest GTest::gmock)
  # The test's own environment is set by the program itself before main() runs: the discovered
  # tests cannot carry a list-valued ENVIRONMENT property through gtest_discover_tests.
  if(T_ENV)
    set(env_code "#include <cstdlib>\nnamespace { struct TestEnv { TestEnv() {\n")
    foreach(kv IN LISTS T_ENV)
      string(FIND "${kv}" "=" eq)
      string(SUBSTRING "${kv}" 0 ${eq} key)
      math(EXPR vstart "${eq} + 1")
      string(SUBSTRING "${kv}" ${vstart} -1 value)
      string(APPEND env_code "  setenv(\"${key}\", \"${value}\", 1);\n")
    endforeach()
    string(APPEND env_code "} } testEnv; }\n")
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cpp CONTENT "${env_code}")
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cpp)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
