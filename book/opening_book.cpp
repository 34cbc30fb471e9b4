/*
 * Answers book queries from a file that is opened only when first needed. configure stores the
 * settings and resets the file state, isUsable turns Closed into Open or Failed, and listMoves,
 * which chooseMove builds on, passes through isUsable on each call. Failed lasts until configure
 * sees another path or on/off setting, so a bad file is not tried again at every move.
 */
#include "book/opening_book.h"

#include <algorithm>
#include <fstream>

#include "book/polyglot_key.h"

namespace morvane {

std::string defaultBookFile() {
    std::ifstream probe(DebianBookPath, std::ios::in | std::ios::binary);
    return probe.is_open() ? std::string(DebianBookPath) : std::string();
}

OpeningBook::OpeningBook(uint64_t seed) : random(seed) {}

void OpeningBook::configure(bool on, const std::string& bookPath, int bookVariety) {
    variety = std::clamp(bookVariety, 0, MaxBookVariety);
    // The variety is stored before this return, so changing it alone keeps the open file, or the
    // failure already found.
    if (on == enabled && bookPath == path) return;
    // Switching on again, or a new file, tries the file again.
    enabled = on;
    path = bookPath;
    file.close();
    fileState = FileState::Closed;
    problem.clear();
    problemReported = true;
}

bool OpeningBook::isUsable() {
    if (!enabled) return false;
    if (fileState == FileState::Closed) {
        std::string reason;
        if (file.open(path, reason)) {
            fileState = FileState::Open;
        } else {
            fileState = FileState::Failed;
            problem = reason;
            problemReported = false;
        }
    }
    return fileState == FileState::Open;
}

bool OpeningBook::listMoves(Board& board, BookMoves& list) {
    list.count = 0;
    list.playableWeight = 0;
    if (!isUsable()) return false;
    const int found = file.find(polyglotKey(board), entries, BookMoveLimit);
    if (found < 0) {
        // A file that was read once and now fails is given up for this setting.
        file.close();
        fileState = FileState::Failed;
        problem = path + " cannot be read any more";
        problemReported = false;
        return false;
    }
    list.count = legalBookMoves(board, entries, found, list.moves);
    for (int i = 0; i < list.count; ++i)
        if (!list.moves[i].repeats) list.playableWeight += list.moves[i].weight;
    return true;
}

bool OpeningBook::chooseMove(Board& board, BookMoves& list, int& chosen) {
    chosen = -1;
    // Leaving here draws no random number, so positions without book moves do not advance the
    // generator.
    if (!listMoves(board, list) || list.count == 0) return false;
    uint32_t weights[BookMoveLimit];
    // A repeating move gets weight 0 instead of being removed, so the chosen index still fits
    // list.moves: weights 30, 10 (repeats) and 5 become 30, 0, 5.
    for (int i = 0; i < list.count; ++i) weights[i] = list.moves[i].repeats ? 0 : list.moves[i].weight;
    chosen = chooseByWeight(weights, list.count, variety, random.next());
    return chosen >= 0;
}

bool OpeningBook::takeProblem(std::string& text) {
    if (problemReported || problem.empty()) return false;
    problemReported = true;
    text = problem;
    return true;
}

}  // namespace morvane
