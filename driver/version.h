// The engine's name and version as the GUIs show them.
#pragma once

namespace morvane {

#ifndef MORVANE_VERSION
#define MORVANE_VERSION "0.0.0"
#endif

inline constexpr const char* EngineName = "morvane " MORVANE_VERSION;

}  // namespace morvane
