// The long run of hostile protocol sessions: many more seeds than the
// quick run among the unit tests.
#include "support/hostile_sessions.h"

TEST(HostileSessionsLong, EveryAnswerIsAProtocolLine) { morvane::testing::replayHostileSessions(1000, 400); }
