target_link_libraries(${name} PRIVATE updater_core)
