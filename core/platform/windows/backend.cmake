# The Windows HID backend: SetupAPI, the HID class library and kernel calls.
target_sources(reader_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/setupapi_platform.cpp)
target_link_libraries(reader_platform PUBLIC setupapi hid)
