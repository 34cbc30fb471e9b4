/*
 * Turns a hash size report into one sentence for the user, or an empty string when the size was
 * granted as asked.
 */
#include "driver/hash_notice.h"

namespace morvane {

std::string hashSizeNotice(const HashSizeReport& report) {
    if (report.asGranted) return {};
    const std::string inUse =
        report.megabytes > 0 ? std::to_string(report.megabytes) + " MB" : std::string("less than 1 MB");
    if (report.asked < 1 || report.asked > MaximumHashMegabytes)
        return "hash size " + std::to_string(report.asked) + " MB is outside 1 to " +
               std::to_string(MaximumHashMegabytes) + "; the hash tables use " + inUse;
    if (report.memoryShort)
        return "not enough memory for " + std::to_string(report.asked) + " MB of hash; the hash tables use " +
               inUse;
    // Reached only for a size in range with memory enough, which leaves rounding as the cause: 100
    // asked, 64 in use.
    return "hash size " + std::to_string(report.asked) +
           " MB rounds down to a power of two; the hash tables use " + inUse;
}

}  // namespace morvane
