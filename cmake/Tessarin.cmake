# Build helpers shared by the source and test folders.

# The folders in layers, bottom to top. A folder's code sees the headers of its own folder
# and of the folders in lower layers only: each folder is one static library whose include
# path is a view holding just those folders, so an include of a sibling or a higher folder
# does not build. tools/check-layers.py reads this table too.
set(TSN_LAYERS
  "platform"
  "data"
  "gridctrl setupwizard"
  "scan queries reports mapi filters export"
  "views ui scheduling"
  "app taskremover")

# tsn_folder_library(<folder>)
# Called first in a folder's CMakeLists.txt: creates tsn_<folder>, a static library that links
# the libraries of every lower layer and sees only their headers and its own. The folder and its
# subfolders then add their files with target_sources(tsn_<folder> ...).
function(tsn_folder_library folder)
  set(visible "")
  set(below "")
  set(found FALSE)
  foreach(layer IN LISTS TSN_LAYERS)
    string(REPLACE " " ";" members "${layer}")
    if("${folder}" IN_LIST members)
      set(found TRUE)
      list(APPEND visible ${folder})
      break()
    endif()
    list(APPEND visible ${members})
    foreach(m IN LISTS members)
      if(TARGET tsn_${m})
        list(APPEND below tsn_${m})
      endif()
    endforeach()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "${folder} is in no layer of TSN_LAYERS")
  endif()
  set(view ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${view})
  foreach(dir IN LISTS visible)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir} AND NOT EXISTS ${view}/${dir})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${view}/${dir} SYMBOLIC)
    endif()
  endforeach()
  add_library(tsn_${folder} STATIC)
  target_include_directories(tsn_${folder} PUBLIC ${view})
  target_link_libraries(tsn_${folder} PUBLIC ${below} Qt6::Core Qt6::Gui Qt6::Widgets)
  set_property(GLOBAL APPEND PROPERTY TSN_FOLDER_TARGETS tsn_${folder})
endfunction()

# Every folder with a CMakeLists.txt, layer by layer, so that lower libraries exist first
# (only those of TSN_ONLY_FOLDERS when it is set).
function(tsn_add_source_dirs)
  foreach(layer IN LISTS TSN_LAYERS)
    string(REPLACE " " ";" members "${layer}")
    foreach(d IN LISTS members)
      if(TSN_ONLY_FOLDERS AND NOT d IN_LIST TSN_ONLY_FOLDERS)
        continue()
      endif()
      if(EXISTS ${CMAKE_SOURCE_DIR}/${d}/CMakeLists.txt)
        add_subdirectory(${d})
      endif()
    endforeach()
  endforeach()
endfunction()

# add_subdirectory for each subfolder of the current folder that has a CMakeLists.txt.
function(tsn_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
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
