/*
 * Pins single entries of the placement tables, in sets 0 and 1, through placementValue. Several
 * cases pair a White square with the Black one mirrored across the ranks, such as d4 and d5 for
 * the knight, both 8.
 */
#include "board/placement_tables.h"

#include <gtest/gtest.h>

#include "board/types.h"

using namespace morvane;

namespace {

// "d4" becomes file 3, rank 3, both counted from zero.
int sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

}  // namespace

// Each table is printed from its owner's side; both colours must see it so.
TEST(PlacementTables, ReadFromTheOwnersSide) {
    // The queen's 0 on a4 against -2 on h4 would show up swapped files.
    struct Case {
        int set, type, colour;
        const char* square;
        int value;
    } cases[] = {
        {0, Knight, White, "d4", 8},  {0, Knight, Black, "d5", 8},  {0, King, White, "g1", 16},
        {0, King, Black, "g8", 16},   {0, Pawn, White, "d2", -8},   {0, Pawn, Black, "d7", -8},
        {0, Pawn, White, "a7", 10},   {0, Pawn, Black, "h2", 10},   {0, Rook, White, "c1", 3},
        {0, Rook, Black, "a2", 7},    {0, Queen, White, "a4", 0},   {0, Queen, White, "h4", -2},
        {0, Queen, Black, "a5", 0},   {0, Bishop, White, "c1", -8}, {0, Bishop, Black, "c8", -8},
        {0, Bishop, Black, "c1", -4}, {1, Pawn, White, "b7", 16},   {1, Pawn, Black, "d2", 18},
        {1, King, White, "e4", 10},   {1, King, Black, "a8", -14},  {1, Knight, White, "d4", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placementValue(c.set, c.type, c.colour, sq(c.square)), c.value)
            << "set " << c.set << " type " << c.type << " colour " << c.colour << " on " << c.square;
}
