# The Windows HID backend: SetupAPI, the HID class library and kernel calls.
target_sources(reader_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/setupapi_platform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hid_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_text.cpp)
target_link_libraries(reader_platform PUBLIC setupapi hid)
