# Script mode (cmake -DTONEFOLD_SOURCE_DIR=<repo> -P CheckDesktopOpeners.cmake): fails when program
# code hands a file, folder or address to the desktop through the framework, which builds a shell
# command from the path (a name can then run a command) and starts an executable file itself.
# Everything goes through platform/DesktopOpener, which starts xdg-open with the path as its one
# argument.
include ("${CMAKE_CURRENT_LIST_DIR}/ProgramCodeLines.cmake")

tonefold_program_code_lines_matching ("revealToUser|startAsProcess|openDocument|launchInDefaultBrowser" violations)

if (violations)
    message (FATAL_ERROR "Handed to the desktop other than through platform/DesktopOpener:\n${violations}")
endif()

message (STATUS "Everything is handed to the desktop through platform/DesktopOpener.")
