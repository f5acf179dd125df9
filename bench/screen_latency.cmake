# The console program driven as the program test drives it: its process and X helpers.
include(${CMAKE_CURRENT_SOURCE_DIR}/ConsoleProgram.cmake)
