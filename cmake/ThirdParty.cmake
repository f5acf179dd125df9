# Third-party libraries from Debian packages, as targets the project links.

find_package(tsl-robin-map CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(utf8cpp CONFIG REQUIRED)

add_library(qc_rapidxml INTERFACE)
target_include_directories(qc_rapidxml SYSTEM INTERFACE /usr/include/rapidxml)

# JUCE: Debian ships its modules as INTERFACE libraries that add their sources to
# whatever links them. Compile them once, here, into one static library, and pass
# only include folders and configuration flags on to the targets that use it.
find_package(JUCE CONFIG REQUIRED)
add_library(juce_static STATIC)
# JUCE's modules are one translation unit each already.
set_target_properties(juce_static PROPERTIES UNITY_BUILD OFF)
# Under the undefined-behaviour checks of scripts/sanitize: JUCE 7.0.5's GIF reader indexes its
# LZW buffer at -2 when it decodes the built-in dragging-hand cursor, which any drag and drop
# makes (juce_GIFLoader.cpp, getCode). It is JUCE's code as Debian ships it, not ours to change:
# the graphics module alone is compiled without the bounds check.
if(QC_SANITIZE STREQUAL "address")
    set_source_files_properties(/usr/share/juce/modules/juce_graphics/juce_graphics.cpp
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=bounds)
endif()
set(QC_JUCE_MODULES
    juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
    juce::juce_gui_basics juce::juce_gui_extra juce::juce_opengl
    juce::juce_audio_basics juce::juce_audio_formats)
target_link_libraries(juce_static PRIVATE ${QC_JUCE_MODULES} juce::juce_recommended_config_flags)
set(QC_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_DARK_SPLASH_SCREEN=1
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)
target_compile_definitions(juce_static PUBLIC ${QC_JUCE_DEFINITIONS})
# Include folders and module flags of the modules, without their sources.
foreach(module IN LISTS QC_JUCE_MODULES)
    string(REPLACE "juce::" "" module_name ${module})
    get_target_property(module_includes ${module_name} INTERFACE_INCLUDE_DIRECTORIES)
    if(module_includes)
        target_include_directories(juce_static SYSTEM INTERFACE ${module_includes})
    endif()
    get_target_property(module_defs ${module_name} INTERFACE_COMPILE_DEFINITIONS)
    if(module_defs)
        target_compile_definitions(juce_static INTERFACE ${module_defs})
    endif()
endforeach()
pkg_check_modules(QC_FREETYPE REQUIRED IMPORTED_TARGET freetype2 fontconfig)
target_link_libraries(juce_static PUBLIC PkgConfig::QC_FREETYPE ZLIB::ZLIB png16 jpeg GL dl rt Threads::Threads)
# The audio formats' module reads FLAC and Ogg Vorbis through Debian's codec libraries (the
# packages libsndfile1-dev brings). JUCE's DSP module is left out: nothing uses it (the spectrum
# displays transform through FFTW), and its one object costs more to compile than any other
# but the GUI module's.
pkg_check_modules(QC_AUDIO_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
target_link_libraries(juce_static PUBLIC PkgConfig::QC_AUDIO_CODECS)
