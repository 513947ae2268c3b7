# One GoogleTest executable per subsystem folder under tests/, labelled with the folder's name
# ("ctest -L theory"). Shared helpers and fakes live in tests/support.
find_package (GTest REQUIRED)
include (GoogleTest)

file (GLOB_RECURSE TONEFOLD_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/support/*.cpp")
add_library (tonefold_test_support STATIC ${TONEFOLD_TEST_SUPPORT_SOURCES})
tonefold_link_shared_code (tonefold_test_support)
target_include_directories (tonefold_test_support PUBLIC "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries (tonefold_test_support PUBLIC GTest::gtest GTest::gmock)
tonefold_skip_pch_where_options_are_set (${TONEFOLD_TEST_SUPPORT_SOURCES})
target_precompile_headers (tonefold_test_support PRIVATE "${TONEFOLD_PCH_TESTS}")

# What every test process runs with: leaks are reported, odr checks are off because the VST3 tests
# load a second copy of JUCE into the process on purpose.
set (TONEFOLD_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_odr_violation=0:abort_on_error=0:detect_leaks=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TONEFOLD_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "TONEFOLD_BINARY_DIR=${CMAKE_BINARY_DIR}"
    # The delivery tests install the build into a temporary prefix with the same CMake.
    "TONEFOLD_CMAKE_COMMAND=${CMAKE_COMMAND}"
    # Anything that falls back on the per-user folders (the application and plug-in tests) writes
    # into the build folder, never into the real ones.
    "HOME=${CMAKE_BINARY_DIR}/test-home"
    "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/.config")


# Registers the cases of a suite that match a gtest filter, under a list of their own; extra
# arguments are further test properties.
function (tonefold_discover_tests target label list filter)
    gtest_discover_tests (${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_FILTER "${filter}"
        TEST_LIST ${target}_${list}
        PROPERTIES
            LABELS "${label}"
            TIMEOUT 600
            ${ARGN})
endfunction()

foreach (folder IN LISTS TONEFOLD_LAYER_FOLDERS)
    file (GLOB suite_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp")
    if (NOT suite_sources)
        continue()
    endif()

    string (REPLACE "/" "_" label "${folder}")
    set (target "tonefold_tests_${label}")
    add_executable (${target} ${suite_sources})
    tonefold_link_shared_code (${target})
    target_link_libraries (${target} PRIVATE tonefold_test_support)

    # The suites are compiled alike, so the first one's precompiled headers serve them all; the
    # crash-record suite, which carries line information (below), needs its own.
    tonefold_skip_pch_where_options_are_set (${suite_sources})
    if (target STREQUAL "tonefold_tests_log")
        target_precompile_headers (${target} PRIVATE "${TONEFOLD_PCH_TESTS}")
    elseif (NOT TONEFOLD_FIRST_TEST_SUITE)
        set (TONEFOLD_FIRST_TEST_SUITE ${target})
        target_precompile_headers (${target} PRIVATE "${TONEFOLD_PCH_TESTS}")
    else()
        target_precompile_headers (${target} REUSE_FROM ${TONEFOLD_FIRST_TEST_SUITE})
    endif()

    set_target_properties (${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")

    # Discovered tests carry only the first entry of a list-valued ENVIRONMENT property, so every
    # test process is started through env with the whole environment instead.
    set_target_properties (${target} PROPERTIES CROSSCOMPILING_EMULATOR "env;${TONEFOLD_TEST_ENVIRONMENT}")

    # A test that needs the keyboard focus says "Focus" in its name and runs on a virtual display
    # of its own (see startOwnDisplayIfAsked), where no window of a test running beside it can
    # take the focus away. So do the clipboard tests: the clipboard belongs to the display, and a
    # test copying beside them would take it over; and the tests of how windows are restacked,
    # which another test's window raised beside them would come between; and the tests that read
    # a window's pixels back from the screen ("OwnDisplay" in their names), which another test's
    # window could cover. The rest share the display the suite runs under.
    #
    # Tests that drive windows on a display with a window manager of their own ("OnScreen",
    # "SessionEnd" in their names) run a display server, a window manager and often the
    # application beside the test: they are counted as the several processors they keep busy, so
    # a loaded run starts fewer other tests beside them.
    #
    # A test counted as several processors can only start once that many are free, which in a
    # full run happens when little else is left: these tests ran last, a few at a time, and drew
    # the run out by minutes. A cost makes them start first.
    tonefold_discover_tests (${target} ${label} shared_display
                             "-*Focus*:*Clipboard*:*Restacked*:*OwnDisplay*:*OnScreen*:*SessionEnd*")
    tonefold_discover_tests (${target} ${label} on_screen
                             "*OnScreen*:*SessionEnd*-*Focus*:*Clipboard*:*Restacked*:*OwnDisplay*"
                             PROCESSORS 3 COST 30)
    tonefold_discover_tests (${target} ${label} own_display "*Focus*:*Clipboard*:*Restacked*:*OwnDisplay*"
                             ENVIRONMENT "TONEFOLD_TEST_OWN_DISPLAY=1" PROCESSORS 2 COST 20)
endforeach()

# The crash-record tests find source lines of their own code in a crashed child, so that code
# carries line information in every build type.
if (TARGET tonefold_tests_log)
    target_compile_options (tonefold_tests_log PRIVATE -g)

    # A linker may leave unmapped pages between a program's segments (here by aligning them to
    # 64 KiB), and the loader then reports such a program one segment at a time. The crash-record
    # suite is linked so, so that its crashing children are such a program.
    target_link_options (tonefold_tests_log PRIVATE -Wl,-z,max-page-size=0x10000)
endif()

# The application's and the plug-in's own tests start the built deliverables.
if (TARGET tonefold_tests_app)
    add_dependencies (tonefold_tests_app Tonefold_Standalone)
    # Crash records name source lines only where the application carries debug information.
    target_compile_definitions (tonefold_tests_app PRIVATE
        TONEFOLD_APP_HAS_LINE_INFO=$<IF:$<CONFIG:Debug,RelWithDebInfo>,1,0>)
endif()

if (TARGET tonefold_tests_plugin)
    add_dependencies (tonefold_tests_plugin Tonefold_VST3)
endif()

# No file includes a header of a higher layer.
add_test (NAME IncludesStayInTheirLayers
    COMMAND ${CMAKE_COMMAND} -DTONEFOLD_SOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake)
set_tests_properties (IncludesStayInTheirLayers PROPERTIES LABELS layers)

# No program code parses XML with the framework's own parser.
add_test (NAME XmlIsParsedOnlyThroughTheSafeReader
    COMMAND ${CMAKE_COMMAND} -DTONEFOLD_SOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/CheckXmlReaders.cmake)
set_tests_properties (XmlIsParsedOnlyThroughTheSafeReader PROPERTIES LABELS layers)

# No program code hands a file to the desktop through the framework's shell commands.
add_test (NAME FilesReachTheDesktopOnlyThroughItsOpener
    COMMAND ${CMAKE_COMMAND} -DTONEFOLD_SOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/CheckDesktopOpeners.cmake)
set_tests_properties (FilesReachTheDesktopOnlyThroughItsOpener PROPERTIES LABELS layers)
