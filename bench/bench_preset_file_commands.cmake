target_link_libraries(${name} PRIVATE zorp_test_support)
