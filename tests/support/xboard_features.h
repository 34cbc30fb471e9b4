// The feature lines the engine answers "protover 2" with.
#pragma once

#include <string>

#include "book/opening_book.h"

namespace morvane::testing {

// The book file's default is the Debian book when this machine has it.
inline const std::string XboardFeatures =
    "feature done=0\n"
    "feature ping=1 setboard=1 analyze=1 sigint=0 colors=0 reuse=1 memory=1 nps=0 exclude=1 smp=1\n"
    "feature variants=\"normal,fischerandom\" myname=\"morvane " MORVANE_VERSION
    "\"\n"
    "feature egt=\"syzygy\"\n"
    "feature option=\"Clear Hash -button\"\n"
    "feature option=\"Move Overhead -spin 10 0 5000\"\n"
    "feature option=\"MultiPV -spin 1 1 64\"\n"
    "feature option=\"Skill Level -spin 20 0 20\"\n"
    "feature option=\"UCI_LimitStrength -check 0\"\n"
    "feature option=\"UCI_Elo -spin 2600 1370 2600\"\n"
    "feature option=\"Variety -check 0\"\n"
    "feature option=\"Use Book -check 0\"\n"
    "feature option=\"Book File -file " +
    defaultBookFile() +
    "\"\n"
    "feature option=\"Book Variety -spin 100 0 100\"\n"
    "feature option=\"Debug Log File -file \"\n"
    "feature option=\"SyzygyPath -path \"\n"
    "feature option=\"SyzygyProbeDepth -spin 1 1 100\"\n"
    "feature option=\"Syzygy50MoveRule -check 1\"\n"
    "feature option=\"SyzygyProbeLimit -spin 7 0 7\"\n"
    "feature done=1\n";

}  // namespace morvane::testing
