# Precompiled headers: the framework's module headers took about eight seconds to parse in each of
# the several hundred files that include them, which was most of a clean build.
#
# A file that sets a framework option before its includes (the X11 headers, say) must see the
# headers fresh, so it is compiled without them; so are the framework's own module sources, which
# set their options the same way.

set (TONEFOLD_PCH_JUCE "${CMAKE_SOURCE_DIR}/cmake/pch/JuceModules.h")
set (TONEFOLD_PCH_TESTS "${CMAKE_SOURCE_DIR}/cmake/pch/TestSupport.h")

# Marks the given sources that #define a framework or GoogleTest option as compiled without the
# precompiled headers.
function (tonefold_skip_pch_where_options_are_set)
    foreach (source IN LISTS ARGN)
        if (source MATCHES "\\.cpp$" AND EXISTS "${source}")
            file (STRINGS "${source}" option_lines REGEX "^#define (JUCE|GTEST)_")
            if (option_lines)
                set_source_files_properties ("${source}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endif()
    endforeach()
endfunction()

# The framework's module sources, added to the shared-code library by its module targets.
file (GLOB TONEFOLD_JUCE_MODULE_SOURCES "${JUCE_MODULES_DIR}/*/*.cpp")
set_source_files_properties (${TONEFOLD_JUCE_MODULE_SOURCES} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
