#include <iostream>

#include "driver/xboard_driver.h"

int main() {
    try {
        morvane::XboardDriver driver;
        std::cout.setf(std::ios::unitbuf);
        driver.run();
    } catch (...) {
        // The driver's destructor has already shut the engine down.
        return 1;
    }
    return 0;
}
