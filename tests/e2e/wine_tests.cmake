# The Windows build and its tests under Wine, driven from the Linux build so
# that one build and one ctest run cover both targets. The cross build is the
# `windows` preset (`windows-ci` when warnings are errors here), in its own
# binary folder, build/windows.
option(VANDRI_WINE_TESTS "Cross-build the Windows programs and test them under Wine" ON)
if(NOT VANDRI_WINE_TESTS)
  return()
endif()

foreach(tool x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine wineserver Xvfb openbox xdotool
        xwininfo wmctrl import)
  find_program(VANDRI_WINE_TEST_TOOL_${tool} ${tool})
  if(NOT VANDRI_WINE_TEST_TOOL_${tool})
    message(FATAL_ERROR "${tool} is missing for the Windows build and its tests: run bash scripts/setup.sh "
                        "(or configure with -DVANDRI_WINE_TESTS=OFF)")
  endif()
endforeach()

if(VANDRI_WERROR)
  set(windows_preset windows-ci)
else()
  set(windows_preset windows)
endif()
set(windows_build ${PROJECT_SOURCE_DIR}/build/windows)
add_custom_target(windows_programs ALL
  COMMAND ${CMAKE_COMMAND} --preset ${windows_preset} --log-level=WARNING
  COMMAND ${CMAKE_COMMAND} --build --preset ${windows_preset}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  USES_TERMINAL
  COMMENT "Cross-building the Windows programs (preset ${windows_preset})")

set(wine_programs
  VANDRI_EXE="${windows_build}/src/vandri.exe"
  SEAM_HOST_EXE="${windows_build}/tests/e2e/wine/seam_host.exe"
  WINDOW_PROBE_EXE="${windows_build}/tests/e2e/wine/window_probe.exe"
  STANDIN_RUNTIME_DLL="${windows_build}/tests/e2e/wine/standin-runtime/EmbeddedBrowserWebView.dll"
  STANDIN_WITHOUT_EXPORT_DLL="${windows_build}/tests/e2e/wine/standin-without-export/EmbeddedBrowserWebView.dll"
  WINE_EXIT_CODE_PATH="${windows_build}/tests/e2e/wine/exit_code.exe")

add_executable(pe_header_test pe_header_test.cpp pe_file.cpp)
target_include_directories(pe_header_test PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(pe_header_test PRIVATE GTest::gtest GTest::gtest_main)
target_compile_definitions(pe_header_test PRIVATE ${wine_programs} RESOURCE_FOLDER="${CMAKE_BINARY_DIR}/resources")
add_dependencies(pe_header_test vandri_resources)
add_dependencies(pe_header_test windows_programs)
gtest_discover_tests(pe_header_test DISCOVERY_TIMEOUT 30)

add_executable(wine_program_test wine_program_test.cpp wine_session.cpp)
target_link_libraries(wine_program_test PRIVATE e2e_support GTest::gtest GTest::gtest_main)
target_compile_definitions(wine_program_test PRIVATE ${wine_programs}
  WINE_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}/wine-output")
add_dependencies(wine_program_test windows_programs)
gtest_discover_tests(wine_program_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300 LABELS wine)

# The program with a stand-in web-view runtime installed in its Wine prefix.
add_executable(wine_webview_test wine_webview_test.cpp wine_runtime.cpp wine_session.cpp)
target_link_libraries(wine_webview_test PRIVATE e2e_support GTest::gtest GTest::gtest_main)
target_compile_definitions(wine_webview_test PRIVATE ${wine_programs}
  WINE_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}/wine-output"
  PORTAL_URL="${VANDRI_PORTAL_URL}" IDENTIFIER="${VANDRI_IDENTIFIER}")
add_dependencies(wine_webview_test windows_programs)
gtest_discover_tests(wine_webview_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 600 LABELS wine)
