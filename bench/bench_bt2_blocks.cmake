target_link_libraries(${name} PRIVATE zorp_test_support)
target_compile_definitions(${name} PRIVATE QC_DEFAULT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
