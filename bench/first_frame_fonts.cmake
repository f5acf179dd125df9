target_link_libraries(${name} PRIVATE jucetarvellib qc_platform)
