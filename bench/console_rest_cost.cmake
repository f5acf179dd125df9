target_link_libraries(${name} PRIVATE tusbaudio_sim)
add_dependencies(${name} console_test_program qcsim)
target_compile_definitions(${name} PRIVATE QC_TUSBAUDIO_SIM="$<TARGET_FILE:tusbaudio_sim>"
    QC_QCSIM="$<TARGET_FILE:qcsim>" QC_CONSOLE_PROGRAM="${CMAKE_BINARY_DIR}/console-test/bin/quillet-console"
    QC_RESOURCE_DIR="${QC_RESOURCE_DIR}" QC_PROGRAM_RESOURCE_DIR="${QC_PROGRAM_RESOURCE_DIR}")
# The gallery idle on its start page, found on the X server as its program tests find it.
if(TARGET tarvel-gallery AND TARGET program_test_support)
    target_link_libraries(${name} PRIVATE program_test_support)
    add_dependencies(${name} tarvel-gallery)
    target_compile_definitions(${name} PRIVATE QC_GALLERY_PROGRAM="$<TARGET_FILE:tarvel-gallery>")
endif()
# The peer a Linux user would pick instead, built beside the benchmarks when it can be.
if(QC_BENCH_PEER_PROGRAM)
    add_dependencies(${name} bench_peer_program)
    target_compile_definitions(${name} PRIVATE QC_BENCH_PEER_PROGRAM="${QC_BENCH_PEER_PROGRAM}"
        QC_BENCH_PEER_DEMO_DIR="${QC_BENCH_PEER_DEMO_DIR}")
endif()
