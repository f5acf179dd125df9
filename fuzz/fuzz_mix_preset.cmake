target_link_libraries(${name} PRIVATE zorp_controller)
