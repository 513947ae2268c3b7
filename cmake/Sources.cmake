# Every .cpp in the subsystem folders belongs to the shared-code library.
set (TONEFOLD_SOURCE_FOLDERS
    theory engine instruments ui canvas widgets/music widgets/analysis editor options
    capture diagnostics platform app plugin resources)

set (TONEFOLD_SOURCES)
foreach (folder IN LISTS TONEFOLD_SOURCE_FOLDERS)
    file (GLOB_RECURSE folder_sources CONFIGURE_DEPENDS
        "${CMAKE_SOURCE_DIR}/${folder}/*.cpp"
        "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    list (APPEND TONEFOLD_SOURCES ${folder_sources})
endforeach()


# The standalone hooks' installer belongs to the application alone: the plug-in must not contain it.
set (TONEFOLD_STANDALONE_ONLY_SOURCES "${CMAKE_SOURCE_DIR}/app/StandaloneHooksInstaller.cpp")
list (REMOVE_ITEM TONEFOLD_SOURCES ${TONEFOLD_STANDALONE_ONLY_SOURCES})

target_sources (Tonefold PRIVATE ${TONEFOLD_SOURCES})
target_sources (Tonefold_Standalone PRIVATE ${TONEFOLD_STANDALONE_ONLY_SOURCES})
