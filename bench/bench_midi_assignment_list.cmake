target_link_libraries(${name} PRIVATE jucetarvellib_test_support)
