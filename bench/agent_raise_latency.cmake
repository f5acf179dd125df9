target_link_libraries(${name} PRIVATE agent_core zorp_test_support tusbaudio_sim)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/agent/tests)
target_compile_definitions(${name} PRIVATE QC_TUSBAUDIO_SIM="$<TARGET_FILE:tusbaudio_sim>"
    QC_DEFAULT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
