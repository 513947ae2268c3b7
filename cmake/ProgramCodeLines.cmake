# For the script-mode checks: the lines of program code (every layer folder's headers and sources,
# tests excluded) that match a regular expression, each as "  <file>: <line>\n".
include ("${CMAKE_CURRENT_LIST_DIR}/Layers.cmake")

function (tonefold_program_code_lines_matching regex out_var)
    set (found "")
    foreach (folder IN LISTS TONEFOLD_LAYER_FOLDERS)
        file (GLOB_RECURSE files RELATIVE "${TONEFOLD_SOURCE_DIR}"
            "${TONEFOLD_SOURCE_DIR}/${folder}/*.h" "${TONEFOLD_SOURCE_DIR}/${folder}/*.cpp")

        foreach (file IN LISTS files)
            file (STRINGS "${TONEFOLD_SOURCE_DIR}/${file}" uses REGEX "${regex}")
            foreach (line IN LISTS uses)
                string (STRIP "${line}" line)
                string (APPEND found "  ${file}: ${line}\n")
            endforeach()
        endforeach()
    endforeach()
    set (${out_var} "${found}" PARENT_SCOPE)
endfunction()
