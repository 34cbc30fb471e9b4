// The static evaluation taken apart into its main terms, for a person who
// wants to see why the engine likes a position ("eval"). The terms add up
// to the evaluation: a test holds them to it.
#pragma once

#include "board/board.h"

namespace morvane {

struct EvalTerm {
    const char* name;
    int white = 0;  // each colour's own share; for a term of both at once, white holds it
    int black = 0;
    bool perColour = true;
    int net() const { return white - black; }
};

struct EvalTerms {
    enum Kind {
        Main,       // both colours can mate, or neither: the terms below
        Imbalance,  // one colour cannot mate: the ending's own rules, one figure
        Finished,   // a mate or a draw by the rules
    };
    Kind kind = Main;
    static constexpr int MaxTerms = 10;
    EvalTerm terms[MaxTerms];
    int count = 0;
    int whiteView = 0;    // the sum, in centipawns for White
    bool halved = false;  // a repeated position: the side to move's score is halved
    int sideToMove = 0;   // what evaluate gives: for the side to move
};

EvalTerms explainEvaluation(const Board& board);

}  // namespace morvane
