target_link_libraries(${name} PRIVATE updatemanager updatemanager_testsupport)
