target_link_libraries(${name} PRIVATE jucetarvellib_rest)
target_compile_definitions(${name} PRIVATE QC_BENCH_RESOURCE_DIR="${QC_RESOURCE_DIR}")
