target_link_libraries(${name} PRIVATE jucetarvellib_rest)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/jucetarvellib/tests/support)
