// The keyboard layout of the desktop session, from the X server at
// $DISPLAY: what a program in that session receives a card's keys under.
// Asked here rather than in the provisioning library, which then needs no
// X client libraries: the library takes the session's keymap as XKB text.
#pragma once

#include <optional>

#include "provision/card_text.h"

namespace corvanectl {

// The keymap of the session's keyboard, typing in its active layout;
// nullopt when there is no X server to reach.
std::optional<provision::Keymap> desktopKeymap();

}  // namespace corvanectl
