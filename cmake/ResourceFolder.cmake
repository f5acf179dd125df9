# The resource folder the build assembles beside the programs: for now its fonts/ folder,
# filled from Debian's font packages and with the icon font generated from the glyph table
# of resources/glyphs/. Programs and tests one folder below the build folder find it through
# the resource search list ("../resources/").
set(QC_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources CACHE INTERNAL "Resource folder assembled by the build")
set(qc_font_dir ${QC_RESOURCE_DIR}/fonts)

# Debian's python3-fonttools lives with Debian's interpreter, whatever python3 comes first on PATH.
find_program(QC_FONT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(QC_FONT_PYTHON)
    execute_process(COMMAND ${QC_FONT_PYTHON} -c "import fontTools" RESULT_VARIABLE qc_fonttools_missing
        OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT QC_FONT_PYTHON OR qc_fonttools_missing)
    message(FATAL_ERROR "python3-fonttools is needed to build the icon font: run scripts/setup")
endif()

# Shipped under the file names the interface descriptions use.
set(qc_packaged_fonts
    "/usr/share/fonts/opentype/inter/Inter-Regular.otf=Inter-Regular.ttf"
    "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf=Inter-SemiBold.ttf"
    "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf=fontawesome-webfont.ttf")
set(qc_font_outputs "")
foreach(pair IN LISTS qc_packaged_fonts)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 target)
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "${source} is missing: run scripts/setup (fonts-inter, fonts-font-awesome)")
    endif()
    add_custom_command(OUTPUT ${qc_font_dir}/${target}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${qc_font_dir}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${qc_font_dir}/${target}
        DEPENDS ${source}
        COMMENT "Copying font ${target}" VERBATIM)
    list(APPEND qc_font_outputs ${qc_font_dir}/${target})
endforeach()

set(qc_glyph_table ${CMAKE_SOURCE_DIR}/resources/glyphs/Tarvel.json)
add_custom_command(OUTPUT ${qc_font_dir}/Tarvel.ttf
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qc_font_dir}
    COMMAND ${QC_FONT_PYTHON} ${CMAKE_SOURCE_DIR}/tools/gen_icon_font.py ${qc_glyph_table} ${qc_font_dir}/Tarvel.ttf
    DEPENDS ${qc_glyph_table} ${CMAKE_SOURCE_DIR}/tools/gen_icon_font.py
    COMMENT "Generating the icon font Tarvel.ttf" VERBATIM)
list(APPEND qc_font_outputs ${qc_font_dir}/Tarvel.ttf)

add_custom_target(qc_resource_fonts ALL DEPENDS ${qc_font_outputs})

# The spell checker's dictionary: Debian's en_US files (hunspell-en-us) and the maker's own words.
set(qc_dictionary_outputs "")
foreach(source /usr/share/hunspell/en_US.aff /usr/share/hunspell/en_US.dic
        ${CMAKE_SOURCE_DIR}/resources/dictionary/en_US_tarvel.dic)
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "${source} is missing: run scripts/setup (hunspell-en-us)")
    endif()
    get_filename_component(target ${source} NAME)
    add_custom_command(OUTPUT ${QC_RESOURCE_DIR}/dictionary/${target}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QC_RESOURCE_DIR}/dictionary
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${QC_RESOURCE_DIR}/dictionary/${target}
        DEPENDS ${source}
        COMMENT "Copying dictionary ${target}" VERBATIM)
    list(APPEND qc_dictionary_outputs ${QC_RESOURCE_DIR}/dictionary/${target})
endforeach()
add_custom_target(qc_resource_dictionary ALL DEPENDS ${qc_dictionary_outputs})

# The shader programs (GLSL 1.20), one folder per program under shaders/.
file(GLOB_RECURSE qc_shader_sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/resources/shaders
    ${CMAKE_SOURCE_DIR}/resources/shaders/*.glsl)
set(qc_shader_outputs "")
foreach(shader IN LISTS qc_shader_sources)
    add_custom_command(OUTPUT ${QC_RESOURCE_DIR}/shaders/${shader}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/shaders/${shader}
            ${QC_RESOURCE_DIR}/shaders/${shader}
        DEPENDS ${CMAKE_SOURCE_DIR}/resources/shaders/${shader}
        COMMENT "Copying shader ${shader}" VERBATIM)
    list(APPEND qc_shader_outputs ${QC_RESOURCE_DIR}/shaders/${shader})
endforeach()
add_custom_target(qc_resource_shaders ALL DEPENDS ${qc_shader_outputs})

# The logging configuration, the parameter maps, the interface descriptions, the factory
# presets and the preset taxonomy's name sets, in a resources folder beside the programs of
# bin/ (the first the programs search after their own folder), so that they run on it as on an
# installed one; the fonts above are found after it.
# Test programs, one folder below the build folder, never see it.
set(QC_PROGRAM_RESOURCE_DIR ${CMAKE_BINARY_DIR}/bin/resources CACHE INTERNAL "Resource folder of the programs in bin/")
file(GLOB_RECURSE qc_description_sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/resources
    ${CMAKE_SOURCE_DIR}/resources/*.xml ${CMAKE_SOURCE_DIR}/resources/log.conf
    ${CMAKE_SOURCE_DIR}/resources/images/* ${CMAKE_SOURCE_DIR}/resources/preset/*.qlp
    ${CMAKE_SOURCE_DIR}/resources/taxonomy/*.json)
set(qc_description_outputs "")
foreach(file IN LISTS qc_description_sources)
    add_custom_command(OUTPUT ${QC_PROGRAM_RESOURCE_DIR}/${file}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/${file} ${QC_PROGRAM_RESOURCE_DIR}/${file}
        DEPENDS ${CMAKE_SOURCE_DIR}/resources/${file}
        COMMENT "Copying ${file}" VERBATIM)
    list(APPEND qc_description_outputs ${QC_PROGRAM_RESOURCE_DIR}/${file})
endforeach()
add_custom_target(qc_resource_descriptions ALL DEPENDS ${qc_description_outputs})

# The units' manuals, short guides kept as groff (-ms) text under resources/manual/ and
# rendered to PDF beside the descriptions (resources/manual/<name>_1.0.pdf). Without groff's
# PDF output the console still builds; the settings menu's "Manual" then only logs the miss.
find_program(QC_GROFF groff)
find_program(QC_GROPDF gropdf)
file(GLOB qc_manual_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/manual/*.ms)
set(qc_manual_outputs "")
if(QC_GROFF AND QC_GROPDF)
    foreach(source IN LISTS qc_manual_sources)
        get_filename_component(stem ${source} NAME_WE)
        set(output ${QC_PROGRAM_RESOURCE_DIR}/manual/${stem}_1.0.pdf)
        # Not VERBATIM: the shell writes groff's output into the file.
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${QC_PROGRAM_RESOURCE_DIR}/manual
            COMMAND ${QC_GROFF} -ms -Tpdf -P-pa4 ${source} > ${output}.part
            COMMAND ${CMAKE_COMMAND} -E rename ${output}.part ${output}
            DEPENDS ${source}
            COMMENT "Rendering the manual ${stem}_1.0.pdf")
        list(APPEND qc_manual_outputs ${output})
    endforeach()
else()
    message(WARNING "groff's PDF output (gropdf, Debian package groff) is missing: the manuals are not built; "
                    "run scripts/setup")
endif()
add_custom_target(qc_resource_manuals ALL DEPENDS ${qc_manual_outputs})
