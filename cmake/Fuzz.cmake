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
# instrumentation; MEDIA or PROGRAM among the sources picks a larger library (see below).

if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message (FATAL_ERROR "TONEFOLD_FUZZ needs clang (for example -DCMAKE_CXX_COMPILER=clang++-14)")
endif()

set (TONEFOLD_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                         -fno-omit-frame-pointer -g -O1)

find_package (Threads REQUIRED)

# A static library of the given JUCE modules built with that instrumentation. With a header
# folder, a JuceHeader.h there includes them all, for sources that include <JuceHeader.h>.
function (tonefold_add_fuzz_juce_library target header_dir)
    set (modules ${ARGN})
    list (TRANSFORM modules PREPEND "juce::" OUTPUT_VARIABLE module_targets)
    add_library (${target} STATIC)
    target_link_libraries (${target} PRIVATE ${module_targets})
    target_compile_definitions (${target}
        PUBLIC
            JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
            JUCE_STANDALONE_APPLICATION=1
            JUCE_USE_CURL=0
            JUCE_WEB_BROWSER=0
            JUCE_JACK=0)
    set (header "#pragma once\n")

    foreach (module IN LISTS modules)
        target_compile_definitions (${target} PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
        string (APPEND header "#include <${module}/${module}.h>\n")
    endforeach()

    if (header_dir)
        # Written only when it changes, so that configuring again rebuilds nothing.
        file (CONFIGURE OUTPUT "${header_dir}/JuceHeader.h" CONTENT "${header}using namespace juce;\n" @ONLY)
        target_include_directories (${target} PUBLIC "${header_dir}")
    endif()

    target_include_directories (${target} PUBLIC "${CMAKE_SOURCE_DIR}" $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_options (${target} PUBLIC ${TONEFOLD_FUZZ_FLAGS})
    target_link_libraries (${target} PUBLIC Threads::Threads PkgConfig::TONEFOLD_EXPAT ${CMAKE_DL_LIBS})
endfunction()

tonefold_add_fuzz_juce_library (tonefold_fuzz_juce "" juce_core juce_audio_basics)

# Sources that include <JuceHeader.h> and need the graphics or device modules link
# tonefold_fuzz_juce_media instead (tonefold_add_fuzzer (... MEDIA ...)).
tonefold_add_fuzz_juce_library (tonefold_fuzz_juce_media "${CMAKE_BINARY_DIR}/fuzz-media-include"
    juce_core juce_events juce_graphics juce_data_structures juce_audio_basics juce_audio_devices)
pkg_check_modules (TONEFOLD_FUZZ_MEDIA_LIBS REQUIRED IMPORTED_TARGET freetype2 fontconfig alsa libpng libjpeg)
target_link_libraries (tonefold_fuzz_juce_media PUBLIC PkgConfig::TONEFOLD_FUZZ_MEDIA_LIBS)

# Targets that drive the canvas and its widgets link tonefold_fuzz_program instead
# (tonefold_add_fuzzer (... PROGRAM)): every source of the layers up to widgets/ (the canvas, the
# widgets and all they stand on), compiled once with the same instrumentation against every JUCE
# module the program uses, with the program's own settings of them.
tonefold_add_fuzz_juce_library (tonefold_fuzz_juce_program "${CMAKE_BINARY_DIR}/fuzz-program-include"
    juce_core juce_events juce_graphics juce_data_structures juce_gui_basics juce_gui_extra juce_cryptography
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils juce_dsp)
target_compile_definitions (tonefold_fuzz_juce_program
    PUBLIC
        JUCE_USE_XRENDER=1
        JUCE_PLUGINHOST_VST3=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_DSP_USE_STATIC_FFTW=1
        JucePlugin_VersionString="${PROJECT_VERSION}")
pkg_check_modules (TONEFOLD_FUZZ_PROGRAM_LIBS REQUIRED IMPORTED_TARGET
    freetype2 fontconfig alsa x11 xext libv4lconvert libdw dbus-1 fftw3f flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)
target_link_libraries (tonefold_fuzz_juce_program PUBLIC PkgConfig::TONEFOLD_FUZZ_PROGRAM_LIBS)
pkg_check_modules (TONEFOLD_FUZZ_PIPEWIRE REQUIRED libpipewire-0.3)
target_include_directories (tonefold_fuzz_juce_program SYSTEM PUBLIC ${TONEFOLD_FUZZ_PIPEWIRE_INCLUDE_DIRS})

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
