# Compiler launcher, warnings and sanitizers, applied to every target of the build folder
# (JUCE's modules included) so that all objects agree on their instrumentation.

find_program (CCACHE_PROGRAM ccache)
if (CCACHE_PROGRAM)
    set (CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set (CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

if (TONEFOLD_SANITIZE AND TONEFOLD_TSAN)
    message (FATAL_ERROR "TONEFOLD_SANITIZE and TONEFOLD_TSAN cannot be combined")
endif()

if (TONEFOLD_SANITIZE)
    # The framework's recommended flags, which every target links, add -O0 to a Debug build after
    # these, so the instrumented suite runs unoptimised (fully debuggable) in spite of the -O1 here;
    # the -O1 only reaches sources without those flags, such as the generated binary data.
    add_compile_options (-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1)
    add_link_options (-fsanitize=address,undefined)
endif()

if (TONEFOLD_TSAN)
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer -O1)
    add_link_options (-fsanitize=thread)
endif()

# Backtraces in crash records need the symbols of the executable itself.
add_link_options (-rdynamic)

# Every test suite, the application and the plug-in each carry the sanitizers' data and the debug
# information of the code they link, so the build folder runs to many gigabytes. Debug sections are
# written compressed (libdw and the sanitizers' symbolizer read them as they are), and the
# shared-code archive only refers to the object files instead of holding a second copy of them.
#
# The default linker took 25 s (several times that under a loaded build) for each of the twenty
# executables that link the whole program, most of it compressing their debug information on one
# thread; mold does the same in 2 s. Only the default linker packs relative relocations: mold 1.10
# writes them without the version need that glibc's loader insists on.
find_program (TONEFOLD_MOLD mold)
if (TONEFOLD_MOLD)
    add_link_options (-fuse-ld=mold -Wl,--compress-debug-sections=zlib)
else()
    add_link_options (-Wl,-z,pack-relative-relocs -Wl,--compress-debug-sections=zlib)
endif()
foreach (language C CXX)
    set (CMAKE_${language}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set (CMAKE_${language}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()
