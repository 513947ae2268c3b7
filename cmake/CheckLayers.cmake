# Script mode (cmake -DTONEFOLD_SOURCE_DIR=<repo> -P CheckLayers.cmake): fails when a file of a
# layer, or a test of it, includes a header of a higher layer.
include ("${CMAKE_CURRENT_LIST_DIR}/Layers.cmake")

set (index 0)
foreach (layer IN LISTS TONEFOLD_LAYERS)
    string (REPLACE " " ";" layer_folders "${layer}")
    foreach (folder IN LISTS layer_folders)
        set ("level_of_${folder}" ${index})
    endforeach()
    math (EXPR index "${index} + 1")
endforeach()

# The layer folder a path starts with (the longest one, so widgets/music wins over widgets), or "".
function (folder_of path out)
    string (REGEX REPLACE "^tests/" "" path "${path}")
    set (best "")
    foreach (folder IN LISTS TONEFOLD_LAYER_FOLDERS)
        string (LENGTH "${folder}" folder_length)
        string (LENGTH "${best}" best_length)
        if (path MATCHES "^${folder}/" AND folder_length GREATER best_length)
            set (best "${folder}")
        endif()
    endforeach()
    set (${out} "${best}" PARENT_SCOPE)
endfunction()

set (violations "")
foreach (folder IN LISTS TONEFOLD_LAYER_FOLDERS)
    file (GLOB_RECURSE files RELATIVE "${TONEFOLD_SOURCE_DIR}"
        "${TONEFOLD_SOURCE_DIR}/${folder}/*.h" "${TONEFOLD_SOURCE_DIR}/${folder}/*.cpp"
        "${TONEFOLD_SOURCE_DIR}/tests/${folder}/*.h" "${TONEFOLD_SOURCE_DIR}/tests/${folder}/*.cpp")

    foreach (file IN LISTS files)
        folder_of ("${file}" own_folder)
        if (NOT own_folder STREQUAL folder)
            continue() # a deeper folder's file, checked under that folder
        endif()

        file (STRINGS "${TONEFOLD_SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
        foreach (line IN LISTS includes)
            string (REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
            folder_of ("${included}" included_folder)
            if (included_folder STREQUAL "")
                continue()
            endif()

            if (level_of_${included_folder} GREATER level_of_${folder})
                string (APPEND violations "  ${file} includes ${included} (${included_folder} is above ${folder})\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if (violations)
    message (FATAL_ERROR "Includes that reach a higher layer:\n${violations}")
endif()

message (STATUS "Every include stays in its own layer or a lower one.")
