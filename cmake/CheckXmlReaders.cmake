# Script mode (cmake -DTONEFOLD_SOURCE_DIR=<repo> -P CheckXmlReaders.cmake): fails when program code
# parses XML with the framework's own parser, which is not safe on malformed text (it reads past
# the end of an unfinished character reference and loops for ever on some input). Every XML text
# goes through platform/XmlText. Tests may still parse their own known-good text with it.
include ("${CMAKE_CURRENT_LIST_DIR}/ProgramCodeLines.cmake")

tonefold_program_code_lines_matching ("XmlDocument|parseXML|getXmlFromBinary" violations)

if (violations)
    message (FATAL_ERROR "XML parsed other than through platform/XmlText:\n${violations}")
endif()

message (STATUS "Every XML text is parsed through platform/XmlText.")
