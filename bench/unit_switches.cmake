# The console program driven as the program tests drive it, switched by its message server.
include(${CMAKE_CURRENT_SOURCE_DIR}/ConsoleProgram.cmake)
find_package(X11 REQUIRED)
target_link_libraries(${name} PRIVATE X11::Xtst)
if(TARGET quillet-console-agent)
    add_dependencies(${name} quillet-console-agent)
    target_compile_definitions(${name} PRIVATE QC_AGENT_PROGRAM="$<TARGET_FILE:quillet-console-agent>")
endif()
