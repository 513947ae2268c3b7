# Optional libFuzzer build, kept out of the normal build and CI. It needs clang and its own
# build folder:
#   cmake -S . -B build-fuzz -G Ninja -DTONEFOLD_FUZZ=ON \
#         -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
#   cmake --build build-fuzz
#   build-fuzz/fuzz/<target> -max_total_time=60 build-fuzz/corpus-<target>
# A fuzz target is one fuzz/<Name>Fuzz.cpp defining LLVMFuzzerTestOneInput, declared in
# fuzz/CMakeLists.txt with the program sources it exercises:
#   tonefold_add_fuzzer (<target> <Name>Fuzz.cpp <repo-relative sources...>)
# The sources are compiled on their own (not through the plug-in library) against
# tonefold_fuzz_juce, which holds juce_core and juce_audio_basics built with the same
# instrumentation.

if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message (FATAL_ERROR "TONEFOLD_FUZZ needs clang (for example -DCMAKE_CXX_COMPILER=clang++-14)")
endif()

set (TONEFOLD_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                         -fno-omit-frame-pointer -g -O1)

find_package (Threads REQUIRED)

add_library (tonefold_fuzz_juce STATIC)
target_link_libraries (tonefold_fuzz_juce PRIVATE juce::juce_core juce::juce_audio_basics)
target_compile_definitions (tonefold_fuzz_juce
    PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_MODULE_AVAILABLE_juce_core=1
        JUCE_MODULE_AVAILABLE_juce_audio_basics=1)
target_include_directories (tonefold_fuzz_juce PUBLIC "${CMAKE_SOURCE_DIR}" $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options (tonefold_fuzz_juce PUBLIC ${TONEFOLD_FUZZ_FLAGS})
target_link_libraries (tonefold_fuzz_juce PUBLIC Threads::Threads PkgConfig::TONEFOLD_EXPAT ${CMAKE_DL_LIBS})

# Sources that include <JuceHeader.h> and need the graphics or device modules link
# tonefold_fuzz_juce_media instead (tonefold_add_fuzzer (... MEDIA ...)): the same settings, with
# juce_events, juce_graphics, juce_data_structures and juce_audio_devices added and a JuceHeader.h
# that includes them.
add_library (tonefold_fuzz_juce_media STATIC)
target_link_libraries (tonefold_fuzz_juce_media PRIVATE
    juce::juce_core juce::juce_events juce::juce_graphics juce::juce_data_structures
    juce::juce_audio_basics juce::juce_audio_devices)
target_compile_definitions (tonefold_fuzz_juce_media
    PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_JACK=0
        JUCE_MODULE_AVAILABLE_juce_core=1
        JUCE_MODULE_AVAILABLE_juce_events=1
        JUCE_MODULE_AVAILABLE_juce_graphics=1
        JUCE_MODULE_AVAILABLE_juce_data_structures=1
        JUCE_MODULE_AVAILABLE_juce_audio_basics=1
        JUCE_MODULE_AVAILABLE_juce_audio_devices=1)
set (TONEFOLD_FUZZ_MEDIA_HEADER_DIR "${CMAKE_BINARY_DIR}/fuzz-media-include")
file (WRITE "${TONEFOLD_FUZZ_MEDIA_HEADER_DIR}/JuceHeader.h" "#pragma once
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
using namespace juce;
")
target_include_directories (tonefold_fuzz_juce_media PUBLIC "${CMAKE_SOURCE_DIR}" "${TONEFOLD_FUZZ_MEDIA_HEADER_DIR}"
    $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options (tonefold_fuzz_juce_media PUBLIC ${TONEFOLD_FUZZ_FLAGS})
pkg_check_modules (TONEFOLD_FUZZ_MEDIA_LIBS REQUIRED IMPORTED_TARGET freetype2 fontconfig alsa libpng libjpeg)
target_link_libraries (tonefold_fuzz_juce_media PUBLIC Threads::Threads PkgConfig::TONEFOLD_EXPAT
    PkgConfig::TONEFOLD_FUZZ_MEDIA_LIBS ${CMAKE_DL_LIBS})

# Targets that drive the canvas and its widgets link tonefold_fuzz_program instead
# (tonefold_add_fuzzer (... PROGRAM)): every source of the layers up to widgets/ (the canvas, the
# widgets and all they stand on), compiled once with the same instrumentation against every JUCE
# module the program uses.
add_library (tonefold_fuzz_juce_program STATIC)
target_link_libraries (tonefold_fuzz_juce_program PRIVATE
    juce::juce_audio_utils juce::juce_audio_processors juce::juce_audio_formats juce::juce_audio_devices
    juce::juce_dsp juce::juce_gui_extra juce::juce_cryptography)
target_compile_definitions (tonefold_fuzz_juce_program
    PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_JACK=0
        JUCE_USE_XRENDER=1
        JUCE_PLUGINHOST_VST3=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_DSP_USE_STATIC_FFTW=1
        JucePlugin_VersionString="${PROJECT_VERSION}"
        JUCE_MODULE_AVAILABLE_juce_core=1
        JUCE_MODULE_AVAILABLE_juce_events=1
        JUCE_MODULE_AVAILABLE_juce_graphics=1
        JUCE_MODULE_AVAILABLE_juce_data_structures=1
        JUCE_MODULE_AVAILABLE_juce_gui_basics=1
        JUCE_MODULE_AVAILABLE_juce_gui_extra=1
        JUCE_MODULE_AVAILABLE_juce_audio_basics=1
        JUCE_MODULE_AVAILABLE_juce_audio_devices=1
        JUCE_MODULE_AVAILABLE_juce_audio_formats=1
        JUCE_MODULE_AVAILABLE_juce_audio_processors=1
        JUCE_MODULE_AVAILABLE_juce_audio_utils=1
        JUCE_MODULE_AVAILABLE_juce_dsp=1
        JUCE_MODULE_AVAILABLE_juce_cryptography=1)
set (TONEFOLD_FUZZ_PROGRAM_HEADER_DIR "${CMAKE_BINARY_DIR}/fuzz-program-include")
file (WRITE "${TONEFOLD_FUZZ_PROGRAM_HEADER_DIR}/JuceHeader.h" "#pragma once
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_dsp/juce_dsp.h>
using namespace juce;
")
target_include_directories (tonefold_fuzz_juce_program PUBLIC "${CMAKE_SOURCE_DIR}" "${TONEFOLD_FUZZ_PROGRAM_HEADER_DIR}"
    $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options (tonefold_fuzz_juce_program PUBLIC ${TONEFOLD_FUZZ_FLAGS})
pkg_check_modules (TONEFOLD_FUZZ_PROGRAM_LIBS REQUIRED IMPORTED_TARGET
    freetype2 fontconfig alsa x11 xext libv4lconvert libdw fftw3f flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)
target_link_libraries (tonefold_fuzz_juce_program PUBLIC Threads::Threads PkgConfig::TONEFOLD_EXPAT
    PkgConfig::TONEFOLD_FUZZ_PROGRAM_LIBS ${CMAKE_DL_LIBS})

# The typefaces the widgets draw with (cmake/Fonts.cmake names them).
include (cmake/Fonts.cmake)

set (TONEFOLD_FUZZ_PROGRAM_FOLDERS platform theory log ui engine analysis instruments capture processor canvas widgets)
set (TONEFOLD_FUZZ_PROGRAM_SOURCES)
foreach (folder IN LISTS TONEFOLD_FUZZ_PROGRAM_FOLDERS)
    file (GLOB_RECURSE folder_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
    list (APPEND TONEFOLD_FUZZ_PROGRAM_SOURCES ${folder_sources})
endforeach()
add_library (tonefold_fuzz_program STATIC ${TONEFOLD_FUZZ_PROGRAM_SOURCES})
target_link_libraries (tonefold_fuzz_program PUBLIC tonefold_fuzz_juce_program PRIVATE TonefoldFonts)

# tonefold_add_fuzzer (<target> <harness> [MEDIA | PROGRAM] <repo-relative sources...>)
function (tonefold_add_fuzzer target harness)
    set (sources ${ARGN})
    set (juce_library tonefold_fuzz_juce)
    if ("MEDIA" IN_LIST sources)
        list (REMOVE_ITEM sources MEDIA)
        set (juce_library tonefold_fuzz_juce_media)
    endif()
    if ("PROGRAM" IN_LIST sources)
        list (REMOVE_ITEM sources PROGRAM)
        set (juce_library tonefold_fuzz_program)
    endif()
    list (TRANSFORM sources PREPEND "${CMAKE_SOURCE_DIR}/")
    add_executable (${target} ${harness} ${sources})
    target_link_libraries (${target} PRIVATE ${juce_library})
    target_link_options (${target} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()

add_subdirectory (fuzz)
