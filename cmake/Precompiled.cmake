# The precompiled header of the test, benchmark and fuzz programs: JUCE's GUI headers, boost's
# signals, rapidxml, robin_map, GoogleTest and the common standard headers, compiled once by the
# host program below and reused by every program compiled with the same flags (qc_program_pch).
# The libraries build in unity batches, where a precompiled header gains next to nothing.
option(QC_PCH "Precompile the headers the test, benchmark and fuzz programs share" ON)
if(QC_PCH)
    find_package(Boost REQUIRED)
    # Two hosts: the test programs' header adds GoogleTest, whose definitions the others lack.
    foreach(kind program test)
        add_executable(qc_${kind}_pch_host ${CMAKE_CURRENT_LIST_DIR}/pch/ProgramPch.cpp)
        target_link_libraries(qc_${kind}_pch_host PRIVATE juce_static qc_rapidxml tsl::robin_map Boost::headers
            Threads::Threads)
        target_compile_options(qc_${kind}_pch_host PRIVATE ${QC_WARNINGS})
    endforeach()
    # Each host compiles as the programs that reuse its header.
    qc_test_program_flags(qc_program_pch_host BENCH)
    qc_test_program_flags(qc_test_pch_host)
    target_precompile_headers(qc_program_pch_host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pch/ProgramPch.h)
    target_link_libraries(qc_test_pch_host PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(qc_test_pch_host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pch/TestPch.h)
endif()

# qc_program_pch(target [TEST]): the program reuses the shared precompiled header (the test
# programs' one with TEST), once its links are known (qc_apply_program_pch, at the end of the
# top-level file): only a program that links JUCE may read JUCE's headers, whose inline parts
# need the library. A source whose definitions differ from the host's (those a library such as
# Poco passes on) compiles without it: GCC says so with -Winvalid-pch and reads the headers.
function(qc_program_pch target)
    cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
    if(QC_PCH)
        set(kind program)
        if(ARG_TEST)
            set(kind test)
        endif()
        set_property(TARGET ${target} PROPERTY QC_PCH_HOST qc_${kind}_pch_host)
        set_property(GLOBAL APPEND PROPERTY QC_PCH_PROGRAMS ${target})
    endif()
endfunction()

# Whether juce_static is among the libraries a target links, directly or through others.
function(qc_links_juce target result)
    set(pending ${target})
    set(seen "")
    set(found OFF)
    while(pending)
        list(POP_FRONT pending current)
        if(current IN_LIST seen OR NOT TARGET ${current})
            continue()
        endif()
        list(APPEND seen ${current})
        if(current STREQUAL "juce_static")
            set(found ON)
            break()
        endif()
        get_target_property(type ${current} TYPE)
        set(libraries "")
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${current} LINK_LIBRARIES)
            if(direct)
                list(APPEND libraries ${direct})
            endif()
        endif()
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND libraries ${interface})
        endif()
        foreach(library IN LISTS libraries)
            # $<LINK_ONLY:x> is how CMake passes on a static library's private links.
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
            list(APPEND pending ${library})
        endforeach()
    endwhile()
    set(${result} ${found} PARENT_SCOPE)
endfunction()

function(qc_apply_program_pch)
    get_property(programs GLOBAL PROPERTY QC_PCH_PROGRAMS)
    foreach(target IN LISTS programs)
        qc_links_juce(${target} links_juce)
        if(NOT links_juce)
            continue()
        endif()
        get_target_property(host ${target} QC_PCH_HOST)
        target_precompile_headers(${target} REUSE_FROM ${host})
        # The header's include folders and definitions, without linking what it names.
        foreach(lib juce_static qc_rapidxml tsl::robin_map Boost::headers)
            target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
            target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>)
        endforeach()
    endforeach()
endfunction()
