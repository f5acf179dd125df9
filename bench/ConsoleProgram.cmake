# A bench of the console program, driven as the program tests drive it: the program, its
# simulator daemon and driver, the resources and the tests' process and X helpers.
if(TARGET console_test_program)
    target_link_libraries(${name} PRIVATE program_test_support tusbaudio_sim basictools_test_support)
    add_dependencies(${name} console_test_program qcsim qc_resource_descriptions)
    target_compile_definitions(${name} PRIVATE
        QC_CONSOLE_PROGRAM="${CMAKE_BINARY_DIR}/console-test/bin/quillet-console" QC_QCSIM="$<TARGET_FILE:qcsim>"
        QC_TUSBAUDIO_SIM="$<TARGET_FILE:tusbaudio_sim>" QC_RESOURCE_DIR="${QC_RESOURCE_DIR}"
        QC_PROGRAM_RESOURCE_DIR="${QC_PROGRAM_RESOURCE_DIR}")
endif()
