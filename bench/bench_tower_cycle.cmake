target_link_libraries(${name} PRIVATE zorp_controller tusbaudio_sim)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/zorp/tests/Controller)
target_compile_definitions(${name} PRIVATE QC_TUSBAUDIO_SIM="$<TARGET_FILE:tusbaudio_sim>"
    QC_DEFAULT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
