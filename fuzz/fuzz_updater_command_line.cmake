# Only the parser: the rest of the updater is a GUI program.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/updater/src/UpdaterCommandLine.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/updater/src)
