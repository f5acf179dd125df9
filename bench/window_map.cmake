# The console program started as users start it, beside the X server of $DISPLAY.
include(${CMAKE_CURRENT_SOURCE_DIR}/ConsoleProgram.cmake)
# The peer a Linux user would pick instead, built beside the benchmarks when it can be.
if(QC_BENCH_PEER_PROGRAM)
    add_dependencies(${name} bench_peer_program)
    target_compile_definitions(${name} PRIVATE QC_BENCH_PEER_PROGRAM="${QC_BENCH_PEER_PROGRAM}"
        QC_BENCH_PEER_DEMO_DIR="${QC_BENCH_PEER_DEMO_DIR}")
endif()
