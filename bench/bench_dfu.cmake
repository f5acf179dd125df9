target_link_libraries(${name} PRIVATE tarvelusblib usb_sim)
target_compile_definitions(${name} PRIVATE QC_LIBUSB_SIM="$<TARGET_FILE:usb_sim>")
