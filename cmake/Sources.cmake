# Every .cpp in the layer folders belongs to the shared-code library, except the tools, which are
# programs of their own that link it.
set (TONEFOLD_LIBRARY_FOLDERS ${TONEFOLD_LAYER_FOLDERS})
list (REMOVE_ITEM TONEFOLD_LIBRARY_FOLDERS tools)

set (TONEFOLD_SOURCES)
foreach (folder IN LISTS TONEFOLD_LIBRARY_FOLDERS)
    file (GLOB_RECURSE folder_sources CONFIGURE_DEPENDS
        "${CMAKE_SOURCE_DIR}/${folder}/*.cpp"
        "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    list (APPEND TONEFOLD_SOURCES ${folder_sources})
endforeach()
# widgets/ holds widgets/music and widgets/analysis.
list (REMOVE_DUPLICATES TONEFOLD_SOURCES)

# The standalone hooks' installer and the application object belong to the application alone: the
# plug-in must not contain them.
set (TONEFOLD_STANDALONE_ONLY_SOURCES
    "${CMAKE_SOURCE_DIR}/app/StandaloneApplication.cpp"
    "${CMAKE_SOURCE_DIR}/app/StandaloneHooksInstaller.cpp")
list (REMOVE_ITEM TONEFOLD_SOURCES ${TONEFOLD_STANDALONE_ONLY_SOURCES})

target_sources (Tonefold PRIVATE ${TONEFOLD_SOURCES})
tonefold_skip_pch_where_options_are_set (${TONEFOLD_SOURCES})
target_precompile_headers (Tonefold PRIVATE "${TONEFOLD_PCH_JUCE}")
target_sources (Tonefold_Standalone PRIVATE ${TONEFOLD_STANDALONE_ONLY_SOURCES})
# The application object is our own (app/StandaloneApplication.cpp), not the framework's.
target_compile_definitions (Tonefold_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
