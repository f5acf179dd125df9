target_link_libraries(${name} PRIVATE jucetarvellib_rest jucetarvellib_test_support)
