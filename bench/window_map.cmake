# The console program started as users start it, beside the X server of $DISPLAY.
include(${CMAKE_CURRENT_SOURCE_DIR}/ConsoleProgram.cmake)
