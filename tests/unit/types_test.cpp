/*
 * Checks that a square code holds the slot in its high four bits, so that 0x3B gives slot 3, with
 * type and colour below, and that opposite swaps the colours.
 */
#include "board/types.h"

#include <gtest/gtest.h>

using namespace morvane;

TEST(Types, SquareCodesPackTypeColourAndIndex) {
    // a promoted White queen in slot 3
    EXPECT_EQ(squareCode(3, Queen, White), 0x3B);
    EXPECT_EQ(codeIndex(0x3B), 3);
    EXPECT_EQ(codeType(0x3B), Queen);
    EXPECT_EQ(opposite(White), Black);
    EXPECT_EQ(opposite(Black), White);
}
