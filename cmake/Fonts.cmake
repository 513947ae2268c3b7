# The nine typefaces the interface draws with are compiled into the shared-code library, so the
# program looks the same whatever fonts the machine has installed.
juce_add_binary_data (TonefoldFonts
    HEADER_NAME "EmbeddedFontData.h"
    NAMESPACE EmbeddedFontData
    SOURCES
        "${CMAKE_SOURCE_DIR}/resources/fonts/IBMPlexSans-Regular.woff"
        "${CMAKE_SOURCE_DIR}/resources/fonts/IBMPlexSans-Medium.woff"
        "${CMAKE_SOURCE_DIR}/resources/fonts/IBMPlexSans-SemiBold.woff"
        "${CMAKE_SOURCE_DIR}/resources/fonts/IBMPlexSans-Bold.woff"
        "${CMAKE_SOURCE_DIR}/resources/fonts/IBMPlexMono-Regular.woff"
        "${CMAKE_SOURCE_DIR}/resources/fonts/IBMPlexMono-Medium.woff"
        "${CMAKE_SOURCE_DIR}/resources/fonts/IBMPlexMono-SemiBold.woff"
        "${CMAKE_SOURCE_DIR}/resources/fonts/bravura.otf"
        "${CMAKE_SOURCE_DIR}/resources/fonts/petaluma.otf")

# The fuzz build has no plug-in library; its program library links the fonts itself.
if (TARGET Tonefold)
    target_link_libraries (Tonefold PRIVATE TonefoldFonts)
endif()
