# The Windows HID backend: SetupAPI, the HID class library and kernel calls.
target_sources(reader_common PRIVATE ${CMAKE_CURRENT_LIST_DIR}/setupapi_platform.cpp)
target_include_directories(reader_common PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(reader_common PUBLIC setupapi hid)
