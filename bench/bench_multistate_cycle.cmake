target_link_libraries(${name} PRIVATE zorp_test_support tusbaudio_sim)
target_compile_definitions(${name} PRIVATE QC_TUSBAUDIO_SIM="$<TARGET_FILE:tusbaudio_sim>"
    QC_DEFAULT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
