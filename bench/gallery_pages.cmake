# The gallery and the console started as their program tests start them: processes, X helpers
# and the simulator the console's start needs.
if(TARGET console_test_program AND TARGET tarvel-gallery)
    target_link_libraries(${name} PRIVATE program_test_support tusbaudio_sim basictools_test_support)
    add_dependencies(${name} console_test_program tarvel-gallery qcsim qc_resource_descriptions)
    target_compile_definitions(${name} PRIVATE
        QC_CONSOLE_PROGRAM="${CMAKE_BINARY_DIR}/console-test/bin/quillet-console" QC_QCSIM="$<TARGET_FILE:qcsim>"
        QC_TUSBAUDIO_SIM="$<TARGET_FILE:tusbaudio_sim>" QC_RESOURCE_DIR="${QC_RESOURCE_DIR}"
        QC_PROGRAM_RESOURCE_DIR="${QC_PROGRAM_RESOURCE_DIR}" QC_GALLERY_PROGRAM="$<TARGET_FILE:tarvel-gallery>")
endif()
