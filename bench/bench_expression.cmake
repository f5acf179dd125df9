find_package(muparser REQUIRED)
target_link_libraries(${name} PRIVATE muparser::muparser)
