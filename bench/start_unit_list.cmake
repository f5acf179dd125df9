target_link_libraries(${name} PRIVATE tarvelusblib tusbaudio_sim)
target_compile_definitions(${name} PRIVATE QC_TUSBAUDIO_SIM="$<TARGET_FILE:tusbaudio_sim>")
