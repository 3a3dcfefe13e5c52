# The udev rule goes where udev reads rules: udev's own folder when its
# pkg-config file says where, else lib/udev/rules.d under the prefix. Its
# number stays below 73, where the seat's uaccess tag is turned into access.
set(udev_rules_dir ${READER_UDEV_RULES_INSTALL_DIR})  # see cmake/UdevRulesDir.cmake

cmake_path(ABSOLUTE_PATH udev_rules_dir BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
  NORMALIZE OUTPUT_VARIABLE udev_rules_path)
set(folders_udev_reads
  /etc/udev/rules.d /run/udev/rules.d
  /usr/local/lib/udev/rules.d /usr/lib/udev/rules.d /lib/udev/rules.d)
if(NOT udev_rules_path IN_LIST folders_udev_reads)
  message(WARNING "The udev rule is installed in ${udev_rules_path}, where udev does not "
    "read rules: the reader needs root until the rule is copied to /etc/udev/rules.d "
    "(or set READER_UDEV_RULES_DIR).")
endif()

install(FILES ${READER_UDEV_RULE_NAME} DESTINATION ${udev_rules_dir} COMPONENT udev_rule)

# The second rule grants the reader's keyboard interface, which only scan
# needs and which lets any program of the seat's user read the card numbers
# typed: it is installed where udev does not read rules, to be copied into
# /etc/udev/rules.d where scan is used.
install(FILES ${READER_KEYBOARD_RULE_NAME} DESTINATION ${CMAKE_INSTALL_DATADIR}/rfid-reader COMPONENT udev_rule)
