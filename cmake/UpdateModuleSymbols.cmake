# What the console's update module takes from the programs that open it (zorp/CMakeLists.txt).
# The module is linked without the programs' static libraries (ARCHIVES_FILE names them, one a
# line: basictools, the platform library, the update settings, ...): the symbols of those that
# it uses, undefined in it, and the data of vague linkage it defines that they define too
# (singletons' instances, static locals of inline functions, inline variables, type
# information), are the program's, one copy for the process. Run as
#   cmake -DNM=nm -DMODULE=quillet-update.so -DARCHIVES_FILE=archives.txt -DMODE=write
#         -DLIST=out.list -DOPTIONS=out.rsp -P UpdateModuleSymbols.cmake
# it writes the program's dynamic list (LIST) and a response file of the compiler driver's link
# options (OPTIONS: GCC and clang read it alike, where clang would read one passed on to the
# linker itself) that exports those symbols and pulls their archive members into the program;
# with
#   -DMODE=check -DPROGRAMS=quillet-console|quillet-console-agent -DREADELF=readelf
# it checks the built programs: each exports every one of them and needs neither Poco nor
# libssl at start. Both modes fail when the module defines a function or object of the
# archives itself (a second copy of theirs).
cmake_minimum_required(VERSION 3.25)

foreach(variable NM MODULE ARCHIVES_FILE MODE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "UpdateModuleSymbols: ${variable} is not set")
    endif()
endforeach()
file(STRINGS ${ARCHIVES_FILE} ARCHIVES)

# nm -P prints "name type [value size]" a line; an archive's members start with "file[member]:".
# Entries are the type letter followed by the name. With FILTER, only lines holding one of the
# names in that file are read (grep -F: the archives list the whole framework's symbols).
function(qc_read_symbols out_types)
    cmake_parse_arguments(ARG "" "FILTER" "" ${ARGN})
    set(filter "")
    if(ARG_FILTER)
        set(filter COMMAND grep -F -f ${ARG_FILTER})
    endif()
    execute_process(COMMAND ${NM} -P ${ARG_UNPARSED_ARGUMENTS} ${filter}
        OUTPUT_VARIABLE text RESULTS_VARIABLE results ERROR_VARIABLE errors)
    list(GET results 0 result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "UpdateModuleSymbols: ${NM} -P ${ARG_UNPARSED_ARGUMENTS} failed: ${errors}")
    endif()
    string(REPLACE "\n" ";" lines "${text}")
    set(found "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([^ ]+) ([A-Za-z]) ?")
            list(APPEND found "${CMAKE_MATCH_2}${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(${out_types} "${found}" PARENT_SCOPE)
endfunction()

qc_read_symbols(module_symbols -D ${MODULE})
set(names_text "")
foreach(entry IN LISTS module_symbols)
    string(SUBSTRING "${entry}" 1 -1 name)
    string(APPEND names_text "${name}\n")
endforeach()
string(RANDOM LENGTH 8 suffix)
# In the temporary folder, not the working one: the check runs as a test from the build folder,
# which another test compares meanwhile.
set(temp_folder "$ENV{TMPDIR}")
if(NOT temp_folder)
    set(temp_folder /tmp)
endif()
set(names_file ${temp_folder}/quillet-update-names-${suffix}.txt)
file(WRITE ${names_file} "${names_text}")
# Looked up as variables (defined_<name>, strong_<name>): lists would be searched end to end.
qc_read_symbols(symbols -g --defined-only ${ARCHIVES} FILTER ${names_file})
file(REMOVE ${names_file})
foreach(entry IN LISTS symbols)
    string(SUBSTRING "${entry}" 0 1 type)
    string(SUBSTRING "${entry}" 1 -1 name)
    set("defined_${name}" 1)
    if(type MATCHES "[TDBR]")
        set("strong_${name}" 1)
    endif()
endforeach()

set(taken "")
set(copies "")
foreach(entry IN LISTS module_symbols)
    string(SUBSTRING "${entry}" 0 1 type)
    string(SUBSTRING "${entry}" 1 -1 name)
    if(type MATCHES "[UwvVu]")
        if(DEFINED "defined_${name}" OR DEFINED "strong_${name}")
            list(APPEND taken "${name}")
        endif()
    elseif(type MATCHES "[TDBR]" AND DEFINED "strong_${name}")
        list(APPEND copies "${name}")
    endif()
endforeach()
list(REMOVE_DUPLICATES taken)
list(SORT taken)
if(copies)
    list(LENGTH copies count)
    list(SUBLIST copies 0 10 shown)
    list(JOIN shown "\n  " shown)
    message(FATAL_ERROR "${MODULE} holds its own copy of ${count} symbols of the program's libraries "
        "(it must take them from the program), among them:\n  ${shown}")
endif()
if(NOT taken)
    message(FATAL_ERROR "${MODULE} takes nothing from the program's libraries: not the module it should be")
endif()

if(MODE STREQUAL "write")
    set(list_text "{\n")
    set(options_text "-Wl,--dynamic-list=${LIST}\n")
    foreach(name IN LISTS taken)
        string(APPEND list_text "  ${name};\n")
        string(APPEND options_text "-Wl,--undefined=${name}\n")
    endforeach()
    string(APPEND list_text "};\n")
    # Rewritten only when they change, so that the programs are linked again only then.
    file(CONFIGURE OUTPUT ${LIST} CONTENT "${list_text}" @ONLY)
    file(CONFIGURE OUTPUT ${OPTIONS} CONTENT "${options_text}" @ONLY)
elseif(MODE STREQUAL "check")
    string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
    set(failures "")
    foreach(program IN LISTS PROGRAMS)
        qc_read_symbols(exported -D --defined-only ${program})
        foreach(entry IN LISTS exported)
            string(SUBSTRING "${entry}" 1 -1 name)
            set("exported_${program}_${name}" 1)
        endforeach()
        set(missing "")
        foreach(name IN LISTS taken)
            if(NOT DEFINED "exported_${program}_${name}")
                list(APPEND missing "${name}")
            endif()
        endforeach()
        if(missing)
            list(LENGTH missing count)
            list(GET missing 0 first)
            string(APPEND failures "${program} does not export ${count} of the symbols the update module takes from it (${first}, ...)\n")
        endif()
        execute_process(COMMAND ${READELF} -d ${program} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            string(APPEND failures "${READELF} -d ${program} failed\n")
        endif()
        string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[(libPoco[^]]*|libssl[^]]*)\\]" started "${dynamic}")
        if(started)
            string(APPEND failures "${program} needs at start what only its update module should: ${started}\n")
        endif()
    endforeach()
    if(failures)
        message(FATAL_ERROR "${failures}")
    endif()
    list(LENGTH taken count)
    message(STATUS "${MODULE} takes ${count} symbols from the programs, which export them all")
else()
    message(FATAL_ERROR "UpdateModuleSymbols: MODE is \"${MODE}\": write or check")
endif()
