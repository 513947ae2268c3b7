# Script mode (cmake -DTONEFOLD_SOURCE_DIR=<repo> -P CheckXmlReaders.cmake): fails when program code
# parses XML with the framework's own parser, which is not safe on malformed text (it reads past
# the end of an unfinished character reference and loops for ever on some input). Every XML text
# goes through platform/XmlText. Tests may still parse their own known-good text with it.
include ("${CMAKE_CURRENT_LIST_DIR}/Layers.cmake")

set (violations "")
foreach (folder IN LISTS TONEFOLD_LAYER_FOLDERS)
    file (GLOB_RECURSE files RELATIVE "${TONEFOLD_SOURCE_DIR}"
        "${TONEFOLD_SOURCE_DIR}/${folder}/*.h" "${TONEFOLD_SOURCE_DIR}/${folder}/*.cpp")

    foreach (file IN LISTS files)
        file (STRINGS "${TONEFOLD_SOURCE_DIR}/${file}" uses REGEX "XmlDocument|parseXML|getXmlFromBinary")
        foreach (line IN LISTS uses)
            string (STRIP "${line}" line)
            string (APPEND violations "  ${file}: ${line}\n")
        endforeach()
    endforeach()
endforeach()

if (violations)
    message (FATAL_ERROR "XML parsed other than through platform/XmlText:\n${violations}")
endif()

message (STATUS "Every XML text is parsed through platform/XmlText.")
