# The third-party notices travel with each deliverable, where the Support page looks for them:
# beside the standalone executable, in the VST3 bundle's Contents/Resources (one level above the
# plug-in's own library) and, once installed, in share/doc/tonefold beside bin.
set (TONEFOLD_NOTICES_FILE "${CMAKE_SOURCE_DIR}/resources/THIRD-PARTY-NOTICES.txt")

set (standalone_folder "$<GENEX_EVAL:$<TARGET_PROPERTY:Tonefold_Standalone,RUNTIME_OUTPUT_DIRECTORY>>")
set (vst3_resources_folder "$<GENEX_EVAL:$<TARGET_PROPERTY:Tonefold_VST3,LIBRARY_OUTPUT_DIRECTORY>>/../Resources")

# A target of its own, so an edited notices file is copied again even when nothing relinks. The
# folders are read from the targets' properties: naming the targets' files would make this target
# depend on the deliverables that depend on it.
add_custom_target (TonefoldNotices
    COMMAND ${CMAKE_COMMAND} -E make_directory "${standalone_folder}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${TONEFOLD_NOTICES_FILE}" "${standalone_folder}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${vst3_resources_folder}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${TONEFOLD_NOTICES_FILE}" "${vst3_resources_folder}"
    VERBATIM)

add_dependencies (Tonefold_Standalone TonefoldNotices)
add_dependencies (Tonefold_VST3 TonefoldNotices)

install (FILES "${TONEFOLD_NOTICES_FILE}" DESTINATION "share/doc/tonefold")
