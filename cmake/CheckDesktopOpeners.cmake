# Script mode (cmake -DTONEFOLD_SOURCE_DIR=<repo> -P CheckDesktopOpeners.cmake): fails when program
# code hands a file, folder or address to the desktop through the framework, which builds a shell
# command from the path (a name can then run a command) and starts an executable file itself.
# Everything goes through platform/DesktopOpener, which starts xdg-open with the path as its one
# argument.
include ("${CMAKE_CURRENT_LIST_DIR}/Layers.cmake")

set (violations "")
foreach (folder IN LISTS TONEFOLD_LAYER_FOLDERS)
    file (GLOB_RECURSE files RELATIVE "${TONEFOLD_SOURCE_DIR}"
        "${TONEFOLD_SOURCE_DIR}/${folder}/*.h" "${TONEFOLD_SOURCE_DIR}/${folder}/*.cpp")

    foreach (file IN LISTS files)
        file (STRINGS "${TONEFOLD_SOURCE_DIR}/${file}" uses REGEX "revealToUser|startAsProcess|openDocument|launchInDefaultBrowser")
        foreach (line IN LISTS uses)
            string (STRIP "${line}" line)
            string (APPEND violations "  ${file}: ${line}\n")
        endforeach()
    endforeach()
endforeach()

if (violations)
    message (FATAL_ERROR "Handed to the desktop other than through platform/DesktopOpener:\n${violations}")
endif()

message (STATUS "Everything is handed to the desktop through platform/DesktopOpener.")
