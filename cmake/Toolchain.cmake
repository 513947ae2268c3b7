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
    # -O1 keeps the instrumented suite fast enough to run while staying debuggable.
    add_compile_options (-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1)
    add_link_options (-fsanitize=address,undefined)
endif()

if (TONEFOLD_TSAN)
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer -O1)
    add_link_options (-fsanitize=thread)
endif()

# Backtraces in crash records need the symbols of the executable itself.
add_link_options (-rdynamic)
