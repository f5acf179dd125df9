# The program a Linux user would pick instead of the console, built from its source in
# ../shared/peers into the build folder (never installed, never part of the project) when
# Debian's GTK 4 is there: alsa-scarlett-gui, patched so that its demo mode's meters move.
# Sets QC_BENCH_PEER_PROGRAM (empty without GTK 4 or the source) and the target
# bench_peer_program.
set(QC_BENCH_PEER_PROGRAM "")
set(qc_peer_source_dir ${CMAKE_SOURCE_DIR}/../shared/peers)
set(qc_peer_archive ${qc_peer_source_dir}/alsa-scarlett-gui-092a3a0.tar.gz)
set(qc_peer_patch ${qc_peer_source_dir}/alsa-scarlett-gui-moving-meters.patch)
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
    pkg_check_modules(QC_PEER_GTK4 QUIET gtk4)
endif()
find_program(QC_MAKE_PROGRAM NAMES make)
find_program(QC_PATCH_PROGRAM NAMES patch)
if(QC_PEER_GTK4_FOUND AND EXISTS ${qc_peer_archive} AND EXISTS ${qc_peer_patch} AND QC_MAKE_PROGRAM
   AND QC_PATCH_PROGRAM)
    set(qc_peer_root ${CMAKE_BINARY_DIR}/peers)
    set(qc_peer_tree ${qc_peer_root}/alsa-scarlett-gui-092a3a0)
    set(QC_BENCH_PEER_PROGRAM ${qc_peer_tree}/src/alsa-scarlett-gui)
    set(QC_BENCH_PEER_DEMO_DIR ${qc_peer_tree}/demo)
    add_custom_command(OUTPUT ${QC_BENCH_PEER_PROGRAM}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${qc_peer_tree}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${qc_peer_root}
        COMMAND ${CMAKE_COMMAND} -E chdir ${qc_peer_root} ${CMAKE_COMMAND} -E tar xzf ${qc_peer_archive}
        COMMAND ${CMAKE_COMMAND} -E chdir ${qc_peer_tree} ${QC_PATCH_PROGRAM} -s -p1 -i ${qc_peer_patch}
        COMMAND ${QC_MAKE_PROGRAM} -s -C ${qc_peer_tree}/src
        DEPENDS ${qc_peer_archive} ${qc_peer_patch}
        COMMENT "Building the benchmarks' peer alsa-scarlett-gui in ${qc_peer_root}"
        VERBATIM)
    add_custom_target(bench_peer_program DEPENDS ${QC_BENCH_PEER_PROGRAM})
else()
    message(STATUS "bench: no peer program (needs ../shared/peers and libgtk-4-dev, which scripts/bench sets up)")
endif()
