// The game layer both front-ends stand on: the one engine (the Player), the
// clock settings and the limits of the game's next search, the lag meter,
// the book, the options and the level, the expected reply and the ponder
// state, and the steps of a game's move, offered once. A front-end turns
// its protocol's lines into calls here and prints what comes back. Set up
// before the front-end's own fields and torn down after them.
#pragma once

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/opening_book.h"
#include "driver/clock_settings.h"
#include "driver/engine_options.h"
#include "driver/lag_meter.h"
#include "driver/levelled_search.h"
#include "search/player.h"
#include "search/strength.h"

namespace morvane {

class GameControl;

// The one front-end; the engine's argument-less callbacks reach it through
// this. Null before the game layer is set up and after shutdown.
extern GameControl* driverInstance;

// Thinking on the opponent's time. xboard plays the expected reply on the
// game and searches until the opponent's move comes; UCI searches the
// position the GUI sends with "go ponder" until "ponderhit". Either way the
// engine's clock starts at the hit.
struct Ponder {
    enum Phase { Off, Pondering, Hit };
    bool enabled = false;  // xboard's "hard"; "easy" turns it off
    Phase phase = Off;
    int64_t hitAt = -1;     // when the expected move came; -1 before
    int32_t timeLimit = 0;  // the clock's share for the move, kept for the hit
    // xboard's: the reply played, and the positions around it.
    char replyText[8] = {};
    Move reply;                  // the expected reply, and the position it is played in:
    std::string fenBeforeReply;  // the opponent's move is read there, in any form
    int movesPlayed = 0;         // the engine's count for the clock once the reply is played
    uint64_t engineMoveKey = 0;  // the position the engine's last move was made in
    uint64_t replyKey = 0;       // the position after the reply, which a hit searches
    int32_t clockAtHit = 0;
    // A line the ponder search could not serve waits here until the reply
    // is taken back.
    std::string deferredLine;
    bool restart = false;  // the ponder search is to start again ("cores")
};

// The reply a finished search expects from the opponent, and the position
// (its key) it answers.
struct Prediction {
    Move reply;
    uint64_t positionKey = 0;
};

// A book move for the game's position, with its share of the weights the
// book may play there (a whole percentage).
struct BookPick {
    Move move;
    int percent = 0;
};

// A weight as a whole percentage of the weights the book may play.
int bookWeightPercent(uint32_t weight, uint32_t total);

// What a front-end asks the game layer to search for the game's move.
struct MoveRequest {
    SearchLimits limits;             // from the clock settings
    SearchOutput* output = nullptr;  // null: no thinking output
    bool fromBook = true;            // a book move may answer
    bool levelled = true;            // at the level the options ask for; false at full strength
    // Searches until the front-end says stop ("go infinite", a ponder
    // search): no extra time, no answer without a search, and the search
    // waits for the word once it has gone as deep as it can.
    bool untilStopped = false;
    // The GUI's reading of the engine's clock when the move was asked for,
    // and the increment, for the lag: empty when the clock is not running.
    std::optional<int64_t> clockBefore;
    int64_t increment = 0;
};

// What it found: the search's result, or a book move.
struct MoveAnswer {
    bool found = false;
    bool fromBook = false;
    BookPick book;
    SearchResult result;  // bestMove is the level's choice
    int64_t startedAt = 0;
    uint64_t positionKey = 0;  // the position the move answers
};

class GameControl {
  public:
    // The engine's callbacks.
    static void pollInputCallback();
    static int extraTimeCallback();

    // Handles the first line, if there is one, then every other until the
    // front-end says the loop is to end.
    void run(char* firstLine);

  protected:
    explicit GameControl(uint8_t frontEnd);
    GameControl(const GameControl&) = delete;
    GameControl& operator=(const GameControl&) = delete;
    virtual ~GameControl();

    // The front-end's side: a line, the next line, the input a search
    // polls, a message for the user in the protocol's form ("telluser ...",
    // "info string ..."), and the wait of a search that ends only when told
    // to (true: search again, with the limits it may have changed).
    virtual bool handleLine(char* line) = 0;
    virtual bool readAndHandleLine() = 0;
    virtual void pollInput() = 0;
    virtual void tellUser(const std::string& text) = 0;
    // Sets an option and answers as the protocol does; text is the
    // setting as the GUI wrote it.
    virtual void setOptionAndAnswer(const std::string& name, const std::string& value,
                                    const std::string& text) = 0;
    virtual bool waitAfterSearch(SearchLimits& limits) = 0;

    // The limits of the clock settings with the lines the options ask for.
    SearchLimits requestLimits() const;
    void takeLines(SearchLimits& asked) const;

    // One write per line, so a line never arrives in pieces.
    void writeLine(std::string_view text);

    // The moves the side to move has made in the time control, as the
    // front-end's clock counts them.
    int movesPlayed() const;
    // The time limit of the game's next search, with the lag reserved.
    void computeTimeLimit();
    // The GUI's reading of the engine's clock after the engine's move made
    // in the position of key: the lag's text ("lag N ms, reserving M ms a
    // move") when it gave a sample, else empty.
    std::string clockReported(int64_t clockNow, uint64_t key);

    // Sets an option; the refusal (empty when set) and the user's notice.
    std::string setOption(std::string_view name, std::string_view value, std::string& notice);

    // An option set during an analysis: the analysis stops, and starts
    // again with it.
    void keepForAnalysis(const std::string& name, const std::string& value, const std::string& text);
    // Sets the options kept and gives the analysis their lines; false when
    // none was kept.
    bool takeOptionsForAnalysis(SearchLimits& analysis);

    // The book with the options' settings; its one report of a problem.
    void configureBook();
    void reportBookProblem();
    bool chooseBookMove(BookPick& pick);
    // Whether the book holds a move it would play in the game's position.
    bool bookAnswers();

    // The steps of a game's move: the book, the level, the search or the
    // answer at once, the level's choice.
    MoveAnswer searchGameMove(const MoveRequest& request);
    // The move of answer has been sent: the lag is measured from it.
    void moveSent(const MoveRequest& request, const MoveAnswer& answer);
    // The reply the search's line expects after the move played; empty
    // when the move is not the line's.
    static Move expectedReply(const Move& played, const SearchResult& result);
    // The expected move came: the engine's clock starts now. The search
    // gets the share on top of the time it has had, and answers at once
    // when it has had more. Returns the time limit set.
    int32_t startClockAtHit(int32_t share);

    int editSideToMove = 1;  // 1 White, 0 Black
    int editColor = 1;
    Player player;
    ClockSettings clock;
    // The limits of the game's next search as the clock commands leave
    // them; each search is handed a copy.
    SearchLimits limits;
    LagMeter lag;
    OpeningBook book{seedFromClock()};
    EngineOptions options;
    Strength strength;
    Prediction prediction;
    Ponder ponder;
    bool post = false;
    bool thinking = false;
    // UCI counts a period's moves from now ("movestogo") and a sudden death
    // game's from its start; xboard from the set-up.
    bool periodFromNow = false;
    struct OptionSetting {
        std::string name, value, text;
    };
    std::vector<OptionSetting> optionsForAnalysis;
    std::ostream& out = std::cout;

  private:
    uint8_t frontEnd;  // OfferedToUci or OfferedToXboard
};

}  // namespace morvane
