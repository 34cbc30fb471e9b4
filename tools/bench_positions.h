// The bench's fixed positions: openings, middlegames, tactics, positions in
// check, endings and promotions.
#pragma once

namespace morvane {

// The bench walks this array in order and numbers its output from 1, so the first middlegame is
// position 6 and inserting an entry renumbers those after it. Each entry is a full six-field FEN,
// and one that setPosition refuses stops the bench with exit code 1. Adding, removing or editing
// an entry changes the node total, so totals compare only between runs over the same list. The
// loop takes its length from the array, so no count or end marker needs updating. Being inline,
// the array is one shared object however many sources include it.
inline constexpr const char* BenchPositions[] = {
    // openings
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/ppp1pppp/5n2/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 1 3",
    "rnbqk2r/pppp1ppp/4pn2/8/1bPP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    // middlegames
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9",
    "2rq1rk1/pb1nbppp/1p2pn2/3p4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 11",
    "3r1rk1/p4ppp/1qp1bn2/4p3/4P3/1BN2Q2/PPP2PPP/3R1RK1 w - - 0 16",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPP3PP/R2Q1R1K w - - 0 13",
    "1r2r1k1/pp3pbp/2p1bnp1/q3p3/4P3/2N1BP2/PPPQ2PP/1K1R1B1R w - - 0 15",
    "r1bqr1k1/pp1nbppp/2p2n2/3p2B1/3P4/2NBP3/PPQ1NPPP/R3K2R w KQ - 5 10",
    "r2q1rk1/1b2bppp/p1n1pn2/1pp5/3P4/P1N1PN2/1PQ1BPPP/R1B2RK1 w - - 0 12",
    "4rrk1/pp1q1ppp/2nb1n2/3p4/3P4/2NBBN2/PPQ2PPP/4RRK1 w - - 0 15",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    // tactics
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "2kr3r/ppp2ppp/2n5/2b1q3/4P1b1/2N2N2/PPP1BPPP/R1BQK2R w KQ - 0 10",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    // in check
    "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
    "4k3/8/8/8/8/8/4r3/R3K3 w Q - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K1qR w KQkq - 0 1",
    // endings
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4k3/8/2p5/8/B2K4/8 w - - 0 1",
    "8/5k2/8/8/8/8/3PK3/8 w - - 0 1",
    "8/8/8/4k3/8/8/8/4KQ2 w - - 0 1",
    "8/8/8/8/4k3/8/8/4K2R w K - 0 1",
    "8/pp3k2/2p5/3p4/3P4/2P5/PP3K2/8 w - - 0 1",
    "2r3k1/5ppp/8/8/8/8/5PPP/2R3K1 w - - 0 1",
    "8/3k4/8/2n5/8/3B4/4K3/8 w - - 0 1",
    "5k2/8/8/8/8/8/8/3BBK2 w - - 0 1",
    "8/8/1p1k4/p1p1p3/P1P1P3/1P1K4/8/8 w - - 0 40",
    // promotions
    "8/P7/8/8/8/8/6k1/4K3 w - - 0 1",
    "3r4/2P5/8/8/8/8/5k2/K7 w - - 0 1",
    "8/8/8/8/8/8/p5k1/4K3 b - - 0 1",
    "1n6/P1P5/8/8/8/8/6k1/K7 w - - 0 1",
    "8/1P6/8/8/8/6k1/5p2/7K b - - 0 1",
};

}  // namespace morvane
