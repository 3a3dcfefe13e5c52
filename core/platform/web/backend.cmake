# The browser's HID backend: WebHID through the page's device registry.
target_sources(reader_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/webhid_platform.cpp)
