# The plug-in scan worker: a console program that the application starts to look inside plug-in
# files, so that a plug-in that crashes or hangs takes only the worker down. It lives beside the
# standalone application, where the application looks for it.
add_executable (TonefoldPluginScanner "${CMAKE_SOURCE_DIR}/tools/PluginScannerMain.cpp")
tonefold_link_shared_code (TonefoldPluginScanner)
set_target_properties (TonefoldPluginScanner PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Tonefold_Standalone,RUNTIME_OUTPUT_DIRECTORY>>")
add_dependencies (Tonefold_Standalone TonefoldPluginScanner)

# The plug-in looks for the worker beside its own library inside the bundle.
add_dependencies (Tonefold_VST3 TonefoldPluginScanner)
add_custom_command (TARGET Tonefold_VST3 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:TonefoldPluginScanner>" "$<TARGET_FILE_DIR:Tonefold_VST3>")

# A minimal VST3 instrument for the host tests, built once and copied into bundles whose names pick
# its behaviour: a sine synthesiser, one with an editor window, one that crashes and one that hangs
# while scanned.
if (TONEFOLD_BUILD_TESTS AND TARGET tonefold_tests_instruments)
    set (vst3_sdk "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
    if (NOT EXISTS "${vst3_sdk}")
        set (vst3_sdk "/usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK")
    endif()

    add_library (tonefold_test_synth MODULE "${CMAKE_SOURCE_DIR}/tests/plugins/TestSynthPlugin.cpp")
    target_include_directories (tonefold_test_synth PRIVATE "${vst3_sdk}")
    target_link_libraries (tonefold_test_synth PRIVATE X11)
    set_target_properties (tonefold_test_synth PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)

    set (test_plugin_folder "${CMAKE_BINARY_DIR}/test-plugins")
    foreach (bundle ToneTestSine ToneTestView ToneTestCrash ToneTestHang)
        add_custom_command (TARGET tonefold_test_synth POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E make_directory "${test_plugin_folder}/${bundle}.vst3/Contents/x86_64-linux"
            COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:tonefold_test_synth>"
                    "${test_plugin_folder}/${bundle}.vst3/Contents/x86_64-linux/${bundle}.so")
    endforeach()

    # The instruments' own tests host and scan the test plug-ins; so do the processor's, the
    # canvas's (a layout restores the hosted instrument), the editor's (its plug-in controls) and
    # the plug-in's (a scan beside the program's own bundle).
    foreach (suite tonefold_tests_instruments tonefold_tests_processor tonefold_tests_canvas tonefold_tests_editor
                   tonefold_tests_plugin)
        add_dependencies (${suite} tonefold_test_synth TonefoldPluginScanner)
        target_compile_definitions (${suite} PRIVATE
            TONEFOLD_TEST_PLUGIN_FOLDER="${test_plugin_folder}"
            TONEFOLD_SCANNER_EXECUTABLE="$<TARGET_FILE:TonefoldPluginScanner>")
    endforeach()
endif()
