# Where the udev rule is installed: udev's own folder when its pkg-config
# file says where, else lib/udev/rules.d under the prefix. Set before the
# programs, which name the installed rule in their advice, and used by
# packaging/udev_rule.cmake to install it.
#   READER_UDEV_RULES_INSTALL_DIR  absolute, or relative to the prefix
#   READER_UDEV_RULE_NAME          the rule's file name
#   READER_KEYBOARD_RULE_NAME      the keyboard interface's rule, not active as installed
set(READER_UDEV_RULES_DIR "" CACHE STRING
  "Folder for the udev rule (default: udev's own, else <prefix>/lib/udev/rules.d)")
set(READER_UDEV_RULE_NAME 70-rfid-reader.rules)
set(READER_KEYBOARD_RULE_NAME 71-rfid-reader-keyboard.rules)

if(READER_UDEV_RULES_DIR)
  set(READER_UDEV_RULES_INSTALL_DIR ${READER_UDEV_RULES_DIR})
else()
  pkg_get_variable(udev_dir udev udevdir)
  if(udev_dir)
    set(READER_UDEV_RULES_INSTALL_DIR ${udev_dir}/rules.d)
  else()
    set(READER_UDEV_RULES_INSTALL_DIR lib/udev/rules.d)
  endif()
endif()
