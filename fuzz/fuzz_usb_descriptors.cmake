# The driver itself over the fake bus of its tests, answering from the input.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/usbdriver/tests/FakeUsb.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/usbdriver/tests)
target_link_libraries(${name} PRIVATE tusbaudio_usb_core)
