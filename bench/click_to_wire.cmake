# The console program driven as the program tests drive it, and a pointer of its own (XTest).
include(${CMAKE_CURRENT_SOURCE_DIR}/ConsoleProgram.cmake)
find_package(X11 REQUIRED)
target_link_libraries(${name} PRIVATE X11::Xtst)
