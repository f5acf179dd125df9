target_link_libraries(${name} PRIVATE zorp_controller)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/zorp/tests/Controller)
target_compile_definitions(${name} PRIVATE QC_DEFAULT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
