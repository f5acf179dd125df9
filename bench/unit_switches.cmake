# The console program driven as the program tests drive it, switched by its message server.
include(${CMAKE_CURRENT_SOURCE_DIR}/ConsoleProgram.cmake)
find_package(X11 REQUIRED)
target_link_libraries(${name} PRIVATE X11::Xtst)
