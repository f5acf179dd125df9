target_link_libraries(${name} PRIVATE qcsim_daemon)
