# Faults of the framework (JUCE 7.0.5 as Debian ships it) that break users are mended here, by
# patches carried in cmake/patches and applied at configure time to copies of the framework's files
# in the build folder. The framework's own files are never edited; a patch that no longer applies
# stops the configuration, so an update of the framework cannot silently drop a fix.

find_program (TONEFOLD_PATCH_PROGRAM patch REQUIRED)

# Copies one framework file (path relative to the modules folder) into the build folder and applies
# a patch to the copy; the copy's path is returned in out_var. Reconfigures when either changes.
function (tonefold_patched_framework_file relative_path patch_file out_var)
    set (original "${JUCE_MODULES_DIR}/${relative_path}")
    set (patched "${CMAKE_BINARY_DIR}/juce-patched/${relative_path}")

    if (NOT EXISTS "${original}")
        message (FATAL_ERROR "The framework file ${original} is missing, so ${patch_file} cannot be applied.")
    endif()

    get_filename_component (patched_folder "${patched}" DIRECTORY)
    file (MAKE_DIRECTORY "${patched_folder}")
    file (REMOVE "${patched}" "${patched}.rej" "${patched}.orig")

    execute_process (
        COMMAND "${TONEFOLD_PATCH_PROGRAM}" --batch --forward --fuzz=0 --quiet
                --output=${patched} --reject-file=${patched}.rej ${original} ${patch_file}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)

    if (NOT result EQUAL 0)
        file (REMOVE "${patched}")
        message (FATAL_ERROR "The patch ${patch_file} no longer applies to ${original}:\n${output}\n"
                             "The framework has changed: check whether it still has the fault the patch mends, "
                             "then update or remove the patch.")
    endif()

    set_property (DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patch_file}")
    set (${out_var} "${patched}" PARENT_SCOPE)
endfunction()

# The VST3 wrapper forgets every editor's registration of a run loop that the host shares between
# editors as soon as one editor is removed, so the remaining editors stop painting and taking input.
# The VST3 client is compiled from a copy in which removing an editor removes one registration.
tonefold_patched_framework_file ("juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp"
                                 "${CMAKE_SOURCE_DIR}/cmake/patches/vst3-wrapper-run-loops.patch"
                                 tonefold_vst3_wrapper)

# The plug-in's own message thread opens the display connection when it starts, and falls back on
# ":0" where no display is named; a plug-in with no editor open in a host without a display then
# holds a connection to whatever server is there, and the host ends when that server goes. The
# patched wrapper includes a copy of the thread's header (its "../utility/" include finds the copy
# beside it first) that opens no connection while no display is named.
tonefold_patched_framework_file ("juce_audio_plugin_client/utility/juce_LinuxMessageThread.h"
                                 "${CMAKE_SOURCE_DIR}/cmake/patches/plugin-message-thread-display.patch"
                                 tonefold_plugin_message_thread)

# The patched header is only used while the wrapper includes it by that relative path: a wrapper
# that names it otherwise would compile the unpatched thread without a word, so it stops here.
file (STRINGS "${tonefold_vst3_wrapper}" message_thread_include
      REGEX "^#include \"\\.\\./utility/juce_LinuxMessageThread\\.h\"$")

if (NOT message_thread_include)
    message (FATAL_ERROR "The framework's VST3 wrapper no longer includes \"../utility/juce_LinuxMessageThread.h\", "
                         "so the patched copy of that header (cmake/patches/plugin-message-thread-display.patch) "
                         "would not be used. Check whether the framework still opens a display without one named, "
                         "then update or remove the patch.")
endif()

# The framework's VST3 client target lists the client sources of every format (each compiles only
# for its own format); its VST3 source, which only includes the wrapper, is replaced by the patched
# copy. The copy's own relative includes ("../utility/...") are found through the framework's
# wrapper folder.
set (vst3_client_source "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
get_target_property (vst3_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list (FIND vst3_client_sources "${vst3_client_source}" vst3_client_index)

if (vst3_client_index EQUAL -1)
    message (FATAL_ERROR "The framework's VST3 client target no longer lists ${vst3_client_source}; "
                         "the patched wrapper cannot take its place.")
endif()

list (REMOVE_AT vst3_client_sources ${vst3_client_index})
list (APPEND vst3_client_sources "${tonefold_vst3_wrapper}")
set_property (TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${vst3_client_sources}")
set_property (TARGET juce_audio_plugin_client_VST3 APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES
              "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3")
