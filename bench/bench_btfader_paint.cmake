target_link_libraries(${name} PRIVATE zorp_gui jucetarvellib_test_support)
