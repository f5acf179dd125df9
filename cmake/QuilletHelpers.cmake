include(GoogleTest)

# qc_add_library(name DIRS dir... [LIBS ...] [PUBLIC_LIBS ...])
# Globs the sources of the given folders (not their tests/) into one static library.
function(qc_add_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;PUBLIC_LIBS;PRIVATE_LIBS;INCLUDE_DIRS" ${ARGN})
    set(sources "")
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${dir}/*.cpp ${dir}/*.c)
        list(FILTER found EXCLUDE REGEX "/tests/")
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

# qc_add_test(name DIR dir LABELS label... LIBS lib... [GUI] [ENV var=value...] [EXCLUDE_DIRS dir...])
# One test binary per library or area: every .cpp under dir, except under the excluded folders
# (another area's binary). GUI tests run under xvfb-run as one CTest test; the others are
# registered test by test (named <binary>.<Suite>.<Test>), so that ctest -j spreads a
# binary's tests over the cores.
function(qc_add_test name)
    cmake_parse_arguments(ARG "GUI" "DIR;TIMEOUT" "LABELS;LIBS;ENV;EXCLUDE_DIRS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
    foreach(excluded IN LISTS ARG_EXCLUDE_DIRS)
        list(FILTER sources EXCLUDE REGEX "^${excluded}/")
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_compile_options(${name} PRIVATE ${QC_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock Threads::Threads)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    # The only OpenGL of the test machines is Mesa's software rasterizer, on which the views
    # would paint in software: the tests keep OpenGL on unless they say otherwise.
    set(environment "QC_SOURCE_DIR=${CMAKE_SOURCE_DIR};QC_BINARY_DIR=${CMAKE_BINARY_DIR};QC_RENDERER=opengl;${ARG_ENV}")
    if(ARG_GUI)
        add_test(NAME ${name}
            COMMAND xvfb-run -a -s "-screen 0 1600x1200x24 +extension GLX" $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES
            LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}")
        return()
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
        "        TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT [==[${environment}]==])\n"
        "endforeach()\n")
    file(GENERATE OUTPUT ${properties} CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties})
endfunction()
