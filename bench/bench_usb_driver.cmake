# The USB driver over the stand-in bus of its tests.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/usbdriver/tests/FakeUsb.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/usbdriver/tests)
target_link_libraries(${name} PRIVATE tusbaudio_usb_core)
