// The pending-input test on anonymous Windows pipes.
#include <gtest/gtest.h>
#include <windows.h>

#include "driver/console.h"

using namespace morvane;

TEST(WindowsConsole, PipeWaitingInputAndItsEnd) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    InputHandle input{reinterpret_cast<std::intptr_t>(readEnd), true};

    EXPECT_FALSE(isInputWaiting(input, true));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(writeEnd, "ping 1\n", 7, &written, nullptr));
    EXPECT_TRUE(isInputWaiting(input, true));
    char buffer[16];
    EXPECT_EQ(readInput(input, buffer, sizeof buffer), 7u);
    EXPECT_FALSE(isInputWaiting(input, true));

    // A closed pipe is waiting input: the read then sees its end.
    CloseHandle(writeEnd);
    EXPECT_TRUE(isInputWaiting(input, true));
    EXPECT_EQ(readInput(input, buffer, sizeof buffer), 0u);
    CloseHandle(readEnd);
}
