# The console program driven as the program tests drive it, a pointer of its own (XTest) and
# the X server's Damage extension on its window.
include(${CMAKE_CURRENT_SOURCE_DIR}/ConsoleProgram.cmake)
find_package(X11 REQUIRED)
target_link_libraries(${name} PRIVATE X11::Xtst X11::Xdamage)
