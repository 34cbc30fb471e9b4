// Lets commands reach a running search: the search calls the poll, which
// reads and dispatches one waiting line from inside it.
#include "driver/xboard_driver.h"

namespace morvane {

bool XboardDriver::inputPending() const {
    return !ponder.deferredLine.empty() || reader.hasInput(inputIsPipe);
}

void XboardDriver::pollInput() {
    if (!inputHandle.present) return;
    // After "quit" the outer loop ends once the search has returned.
    if (inputPending()) readAndHandleLine();
}

}  // namespace morvane
