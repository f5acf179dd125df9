include(GoogleTest)

# qc_test_part(target...): the targets are the tests' own (test programs, their mains and
# support, fakes, fuzz replays, benchmarks, test lanes). The build lists them in its
# test_targets.txt, from which the folder cycle check takes what it leaves out.
function(qc_test_part)
    set_property(GLOBAL APPEND PROPERTY QC_TEST_TARGETS ${ARGN})
endfunction()

# qc_add_library(name DIRS dir... [EXCLUDE_DIRS dir...] [PRIVATE_LIBS ...] [PUBLIC_LIBS ...])
# Globs the sources of the given folders (not their tests/, nor the excluded folders, which
# belong to another library) into one static library.
function(qc_add_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE_DIRS;PUBLIC_LIBS;PRIVATE_LIBS;INCLUDE_DIRS" ${ARGN})
    set(sources "")
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${dir}/*.cpp ${dir}/*.c)
        list(FILTER found EXCLUDE REGEX "/tests/")
        foreach(excluded IN LISTS ARG_EXCLUDE_DIRS)
            list(FILTER found EXCLUDE REGEX "^${excluded}/")
        endforeach()
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        # Header-only so far.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${ARG_INCLUDE_DIRS})
        target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_compile_options(${name} PRIVATE ${QC_WARNINGS})
    if(ARG_INCLUDE_DIRS)
        target_include_directories(${name} PUBLIC ${ARG_INCLUDE_DIRS})
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# qc_add_test_main(name SOURCE source LIBS lib...)
# A main that test programs share (qc_add_test's MAIN): a static library of the one source that
# defines main(), which the linker takes from it since no other input defines one.
function(qc_add_test_main name)
    cmake_parse_arguments(ARG "" "SOURCE" "LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCE})
    qc_test_part(${name})
    target_compile_options(${name} PRIVATE ${QC_WARNINGS})
    qc_test_program_flags(${name})
    target_link_libraries(${name} PUBLIC qc_test_steps ${ARG_LIBS})
endfunction()

# qc_test_program_flags(target [BENCH])
# Test, benchmark and fuzz-replay programs carry no debug information of their own and strip
# what the libraries bring at the link: a failing test names its file and line through its
# assertion, and the programs shipped keep theirs. Sanitizer and fuzz builds keep everything,
# for their reports' stack traces. The programs' own code compiles unoptimised (-O0 compiles
# test code about 40 % faster than -O1): the code under test is the libraries', compiled as
# they ship. Benchmarks are measured in the Release build that scripts/bench makes, where they
# keep the full optimisation; in other builds they are only compiled.
# A program whose atoms JUCE asks together as it opens its display
# (Tarvel::JuceTarvelLib::AskToolkitAtomsTogether, jucetarvellib/x11/ToolkitAtoms.h): JUCE's look-ups
# of its Xlib calls, compiled into the program, go through the wrapper there.
function(qc_wrap_toolkit_lookups target)
    target_link_options(${target} PRIVATE -Wl,--wrap=dlsym)
    target_link_libraries(${target} PRIVATE tarvel_toolkit_lookups)
endfunction()

function(qc_test_program_flags target)
    cmake_parse_arguments(ARG "BENCH" "" "" ${ARGN})
    if(QC_SANITIZE STREQUAL "" AND NOT QC_FUZZ)
        target_compile_options(${target} PRIVATE -g0)
        target_link_options(${target} PRIVATE -Wl,--strip-debug)
    endif()
    if(NOT QC_FUZZ AND NOT (ARG_BENCH AND CMAKE_BUILD_TYPE STREQUAL "Release"))
        target_compile_options(${target} PRIVATE -O0)
        if(ARG_BENCH AND QC_SANITIZE STREQUAL "")
            # Only compiled here: not even their symbols are kept.
            target_link_options(${target} PRIVATE -Wl,--strip-all)
        endif()
    endif()
endfunction()

# qc_add_test(name DIR dir LABELS label... LIBS lib... [MAIN main] [GUI] [WAITS] [SUITES suite...]
#             [LOCKED suite...] [ENV var=value...] [EXCLUDE_DIRS dir...])
# One test binary per library or area: every .cpp under dir, except under the excluded folders
# (another area's binary). MAIN is the shared main the binary links (by default the folder's
# QC_TEST_MAIN, or qc_test_main; see basictools/tests/support/TestMain.h); what a binary alone
# sets up is a step in one of its sources. GUI tests run under tools/xvfb_run.sh as one CTest test, or one
# per suite named in SUITES (<binary>.<Suite>, each with an X server of its own, so that the
# longest binaries run beside each other; the suites of LOCKED never run at the same time); the
# others are registered test by test (named <binary>.<Suite>.<Test>), so that ctest -j spreads a
# binary's tests over the cores. WAITS: the binary's tests spend their time waiting (on threads,
# a simulated unit, a daemon's answer), not computing, and take a waiting test's share of a core
# (tools/run_tests.sh), so that several run beside each other and beside the computing tests.
function(qc_add_test name)
    cmake_parse_arguments(ARG "GUI;WAITS" "DIR;TIMEOUT;MAIN" "LABELS;LIBS;ENV;EXCLUDE_DIRS;SUITES;LOCKED" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
    foreach(excluded IN LISTS ARG_EXCLUDE_DIRS)
        list(FILTER sources EXCLUDE REGEX "^${excluded}/")
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    qc_test_part(${name})
    target_compile_options(${name} PRIVATE ${QC_WARNINGS})
    qc_test_program_flags(${name})
    qc_program_pch(${name} TEST)
    if(NOT ARG_MAIN)
        set(ARG_MAIN ${QC_TEST_MAIN})
    endif()
    if(NOT ARG_MAIN)
        set(ARG_MAIN qc_test_main)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_MAIN} ${ARG_LIBS} GTest::gtest GTest::gmock Threads::Threads)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    # The only OpenGL of the test machines is Mesa's software rasterizer, on which the views
    # would paint in software: the tests keep OpenGL on unless they say otherwise.
    set(environment "QC_SOURCE_DIR=${CMAKE_SOURCE_DIR};QC_BINARY_DIR=${CMAKE_BINARY_DIR};QC_RENDERER=opengl;${ARG_ENV}")
    if(ARG_GUI)
        # A GUI binary runs its tests in one process and waits on a real X server, so it is
        # among the longest: CTest starts it first rather than leaving it at the end of the run.
        # Each on an X server of its own, its number taken by the server (see tools/xvfb_run.sh).
        set(xvfb sh ${CMAKE_SOURCE_DIR}/tools/xvfb_run.sh "-screen 0 1600x1200x24 +extension GLX"
                 $<TARGET_FILE:${name}>)
        # Its share of a core (tools/run_tests.sh): one of four parts, as it mostly waits on the
        # X server (a binary of the framework some 5 % of a core, a program test with the
        # program, the simulator's daemon and the X server beside it some 10 to 20 %).
        set(share cpus:1)
        set_property(GLOBAL APPEND PROPERTY QC_WEIGHED_TESTS ${name})
        if(NOT ARG_SUITES)
            add_test(NAME ${name} COMMAND ${xvfb})
            set_tests_properties(${name} PROPERTIES
                LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}" COST 1000
                RESOURCE_GROUPS ${share})
            return()
        endif()
        set(others "")
        foreach(suite IN LISTS ARG_SUITES)
            add_test(NAME ${name}.${suite} COMMAND ${xvfb} --gtest_filter=${suite}.*)
            set_property(GLOBAL APPEND PROPERTY QC_WEIGHED_TESTS ${name}.${suite})
            set_tests_properties(${name}.${suite} PROPERTIES
                LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}" COST 1000
                RESOURCE_GROUPS ${share})
            if(suite IN_LIST ARG_LOCKED)
                set_tests_properties(${name}.${suite} PROPERTIES RESOURCE_LOCK ${name}_locked)
            endif()
            string(APPEND others ":${suite}.*")
        endforeach()
        # Whatever suite the list does not name still runs; started among the named suites, as
        # it is as long as one of them (a gallery's, two minutes on two cores).
        add_test(NAME ${name}.others COMMAND ${xvfb} --gtest_filter=-${others})
        set_property(GLOBAL APPEND PROPERTY QC_WEIGHED_TESTS ${name}.others)
        set_tests_properties(${name}.others PROPERTIES
            LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}" RESOURCE_LOCK ${name}_locked
            COST 1000 RESOURCE_GROUPS ${share})
        return()
    endif()
    # Without an X display of their own, JUCE would open ":0.0", which may be the Xvfb of a GUI
    # test running beside this one: when that test ends, Xlib ends this one with exit status 1
    # and no word. These tests are given a display no server has, and run headless as meant.
    string(APPEND environment ";DISPLAY=:9999")
    set(share cpus:3)
    if(ARG_WAITS)
        set(share cpus:1)
    endif()
    # The tests are listed when CTest starts (not at build time, so sanitizer builds and
    # cross-checks never run a binary while building). gtest_discover_tests passes list
    # properties on as separate words, so labels and environment are set by a script that
    # CTest includes after the discovered tests (generated, so that the environment may name
    # target files).
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        TEST_PREFIX "${name}." TEST_LIST ${name}_TESTS)
    set(properties ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    string(CONCAT content
        "foreach(test IN LISTS ${name}_TESTS)\n"
        "    set_tests_properties(\"\${test}\" PROPERTIES LABELS [==[${ARG_LABELS}]==]\n"
        "        TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT [==[${environment}]==] RESOURCE_GROUPS ${share})\n"
        "endforeach()\n")
    file(GENERATE OUTPUT ${properties} CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties})
endfunction()

# Unity builds: the sources of a target are compiled in batches, each batch one translation
# unit, so the heavy headers (JUCE, boost) are read once per batch instead of once per file.
# File-local names must be unique within a batch, and the namespaces that a batch's sources
# import at file scope must not declare the same names, since a using-directive stays in force
# for the rest of its batch (tools/check_unity_names.py checks both). A program's batch holds
# sources of one folder. A
# source that includes X11 or OpenGL system headers (whose macros break the headers of the files
# after it) or that sets a library's configuration macro before its includes is compiled alone.
function(qc_unity_batches)
    set(dirs ${CMAKE_SOURCE_DIR})
    set(targets "")
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(dir_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        list(APPEND targets ${dir_targets})
    endwhile()
    foreach(target IN LISTS targets)
        get_target_property(unity ${target} UNITY_BUILD)
        get_target_property(type ${target} TYPE)
        if(NOT unity OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        set(by_folder OFF)
        if(type STREQUAL "EXECUTABLE")
            set(by_folder ON)
            set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
        else()
            set_target_properties(${target} PROPERTIES JOB_POOL_COMPILE qc_heavy_compile)
        endif()
        get_target_property(source_dir ${target} SOURCE_DIR)
        get_target_property(sources ${target} SOURCES)
        set(folders "")
        foreach(source IN LISTS sources)
            if(NOT source MATCHES "\\.(cpp|cc|cxx|c)$")
                continue()
            endif()
            set(path ${source})
            if(NOT IS_ABSOLUTE ${path})
                set(path ${source_dir}/${path})
            endif()
            if(NOT EXISTS ${path})
                continue()
            endif()
            file(STRINGS ${path} alone LIMIT_COUNT 1
                REGEX "^[ \t]*#[ \t]*(include[ \t]*<(X11|GL)/|define[ \t]+(JUCE_|BOOST_|GL_|GLX_))")
            if(alone)
                # Such a source comes before every other header, the precompiled ones included.
                set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
                continue()
            endif()
            if(NOT by_folder)
                continue()
            endif()
            get_filename_component(folder ${path} DIRECTORY)
            # The simulated driver's header declares the driver's records as the product's own
            # driver header does: the two never meet in one batch.
            set(kind "")
            file(STRINGS ${path} simulated_driver LIMIT_COUNT 1 REGEX "#[ \t]*include[ \t]*[\"<]tusbaudio_sim\\.h")
            if(simulated_driver)
                set(kind simulated_driver)
            endif()
            string(MAKE_C_IDENTIFIER "${folder}${kind}" folder_id)
            if(NOT folder_id IN_LIST folders)
                list(APPEND folders ${folder_id})
                set(count_${folder_id} 0)
            endif()
            math(EXPR batch "${count_${folder_id}} / ${QC_UNITY_BATCH}")
            math(EXPR count_${folder_id} "${count_${folder_id}} + 1")
            list(FIND folders ${folder_id} folder_index)
            set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                PROPERTIES UNITY_GROUP "f${folder_index}_${batch}")
        endforeach()
    endforeach()
endfunction()
