target_link_libraries(${name} PRIVATE jucetarvellib_rest)
# FFTW's single-precision real transform is the peer of the spectrum's own transform.
find_library(QC_FFTW3F fftw3f)
find_path(QC_FFTW3_INCLUDE fftw3.h)
if(QC_FFTW3F AND QC_FFTW3_INCLUDE)
    target_link_libraries(${name} PRIVATE ${QC_FFTW3F})
    target_include_directories(${name} PRIVATE ${QC_FFTW3_INCLUDE})
    target_compile_definitions(${name} PRIVATE QC_HAVE_FFTW=1)
endif()
