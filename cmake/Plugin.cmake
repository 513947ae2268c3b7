# The plug-in's shared-code library (target "Tonefold") holds every subsystem and JUCE's modules;
# the standalone application, the VST3, the tests, the benchmarks and the tools all link it, so the
# modules are compiled once per build folder.

juce_add_plugin (Tonefold
    COMPANY_NAME "Tonefold"
    PRODUCT_NAME "Tonefold"
    BUNDLE_ID "app.tonefold.Tonefold"
    PLUGIN_MANUFACTURER_CODE Tnfd
    PLUGIN_CODE Tnfl
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    VST3_CATEGORIES Instrument Synth
    COPY_PLUGIN_AFTER_BUILD FALSE
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE
    FORMATS Standalone VST3)

juce_generate_juce_header (Tonefold)

# The VST3 client is compiled from a patched copy of the framework's wrapper.
include (cmake/JucePatches.cmake)

if (TONEFOLD_SANITIZE)
    # The framework's GIF decoder reads two bytes before its own buffer when it fetches its first
    # code (memory of the decoder object itself, so AddressSanitizer stays silent). On X11 the
    # dragging-hand cursor is decoded from GIF data, so that one array-bounds check would end every
    # instrumented run that shows the cursor. Only that check is off, only for that module.
    set_source_files_properties ("${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp"
        PROPERTIES COMPILE_OPTIONS "-fno-sanitize=bounds")
endif()

target_compile_definitions (Tonefold
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        # Windows may be see-through where the desktop has a compositing manager (the framework
        # checks for one at run time; without it every window stays opaque).
        JUCE_USE_XRENDER=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_link_libraries (Tonefold
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_cryptography
    PUBLIC
        PkgConfig::TONEFOLD_CODECS
        PkgConfig::TONEFOLD_EXPAT
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# The clipboard's selection owner talks to the X server itself (libX11), windows that let clicks
# through set their input shape (libXext), and cameras hand formats of their own to the V4L2 format
# converter (libv4lconvert, from libv4l-dev).
pkg_check_modules (TONEFOLD_LINUX_DEVICES REQUIRED IMPORTED_TARGET x11 xext libv4lconvert)
target_link_libraries (Tonefold PUBLIC PkgConfig::TONEFOLD_LINUX_DEVICES)

# JUCE's dsp::FFT uses FFTW's single-precision library when it is linked in statically; the
# spectrogram's sharp column runs about eight times faster than on JUCE's own FFT (see
# bench/AnalysisBench.cpp, and build once with -DTONEFOLD_USE_FFTW=OFF to compare).
if (TONEFOLD_USE_FFTW)
    pkg_check_modules (TONEFOLD_FFTW REQUIRED IMPORTED_TARGET fftw3f)
    target_compile_definitions (Tonefold PUBLIC JUCE_DSP_USE_STATIC_FFTW=1)
    target_link_libraries (Tonefold PUBLIC PkgConfig::TONEFOLD_FFTW)
endif()

# Live output publishes the window as PipeWire video streams. Only the headers are used at build
# time: the library itself (libpipewire-0.3.so.0) is loaded when live output is first asked for, so
# the program and the plug-in still start where PipeWire is missing.
pkg_check_modules (TONEFOLD_PIPEWIRE REQUIRED libpipewire-0.3)
target_include_directories (Tonefold SYSTEM PUBLIC ${TONEFOLD_PIPEWIRE_INCLUDE_DIRS})

# Crash records name the source file and line of each frame of the program's own code, read
# from its debug information through elfutils' libdw the next time the record is read.
pkg_check_modules (TONEFOLD_DW REQUIRED IMPORTED_TARGET libdw)
target_link_libraries (Tonefold PUBLIC PkgConfig::TONEFOLD_DW)

target_include_directories (Tonefold PUBLIC "${CMAKE_SOURCE_DIR}")

# Console targets (tests, benchmarks, tools) take the library's include directories and
# definitions as they are, instead of recompiling JUCE's modules.
function (tonefold_link_shared_code target)
    target_link_libraries (${target} PRIVATE Tonefold)
    target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:Tonefold,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:Tonefold,COMPILE_DEFINITIONS>)
endfunction()

# The audio thread asks RealtimeKit for real-time priority over the system D-Bus (libdbus-1) where
# the process may not take it itself.
pkg_check_modules (TONEFOLD_DBUS REQUIRED IMPORTED_TARGET dbus-1)
target_link_libraries (Tonefold PUBLIC PkgConfig::TONEFOLD_DBUS)

# Update files are accepted only with an Ed25519 signature that libsodium verifies.
pkg_check_modules (TONEFOLD_SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_link_libraries (Tonefold PUBLIC PkgConfig::TONEFOLD_SODIUM)
