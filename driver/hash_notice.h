// What both front-ends tell the user when a hash size request does not get
// the size it asked for.
#pragma once

#include <string>

#include "search/player.h"

namespace morvane {

// Empty when the request got its size; otherwise the sentence to show,
// naming the size in use.
std::string hashSizeNotice(const HashSizeReport& report);

}  // namespace morvane
