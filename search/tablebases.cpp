#include "search/tablebases.h"

#include <algorithm>
#include <bit>

#include "movegen/moves_generator.h"

#ifdef MORVANE_SYZYGY
#include <tbprobe.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#endif

namespace morvane {

bool tablebasesBuilt() {
#ifdef MORVANE_SYZYGY
    return true;
#else
    return false;
#endif
}

std::string TablebaseReport::summary() const {
    std::string text = "Syzygy tablebases: ";
    if (wdlTables + dtzTables == 0) return text + "none found";
    text += std::to_string(wdlTables + dtzTables) + " tables (" + std::to_string(wdlTables) + " WDL, " +
            std::to_string(dtzTables) + " DTZ), up to " + std::to_string(largest) + " pieces";
    return text;
}

int pieceCount(const Board& board) { return std::popcount(board.allOccupancy()); }

bool anyCastlingRight(const Board& board) {
    for (int colour = Black; colour <= White; ++colour)
        for (int side = 0; side < 2; ++side)
            if (board.castlingRightAvailable(colour, side)) return true;
    return false;
}

int tableScore(TableResult result, int ply, bool rule50) {
    switch (result) {
        case TableResult::Win:
            return TableWinScore - ply;
        case TableResult::CursedWin:
            return rule50 ? TableCursedScore : TableWinScore - ply;
        case TableResult::BlessedLoss:
            return rule50 ? -TableCursedScore : -TableWinScore + ply;
        case TableResult::Loss:
            return -TableWinScore + ply;
        default:
            return 0;
    }
}

#ifdef MORVANE_SYZYGY

namespace {

// The position in the library's terms.
struct LibraryPosition {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool whiteToMove;
};

LibraryPosition libraryPosition(const Board& board) {
    LibraryPosition p{};
    p.white = board.occupancy[White];
    p.black = board.occupancy[Black];
    const SideInfo& w = board.sides[White];
    const SideInfo& b = board.sides[Black];
    p.kings = squareBit(board.kingSquare(White)) | squareBit(board.kingSquare(Black));
    p.queens = w.byType[Queen] | b.byType[Queen];
    p.rooks = w.byType[Rook] | b.byType[Rook];
    p.bishops = w.byType[Bishop] | b.byType[Bishop];
    p.knights = w.byType[Knight] | b.byType[Knight];
    p.pawns = w.byType[Pawn] | b.byType[Pawn];
    // The square a pawn just passed over, when the side to move may take it there.
    p.ep = 0;
    if (board.enPassantIndex >= 0) {
        const int pawn = board.pieces[opposite(board.sideToMove)][board.enPassantIndex].square;
        p.ep = unsigned(board.sideToMove == White ? pawn + 8 : pawn - 8);
    }
    p.whiteToMove = board.sideToMove == White;
    return p;
}

TableResult fromLibrary(unsigned wdl) {
    switch (wdl) {
        case TB_LOSS:
            return TableResult::Loss;
        case TB_BLESSED_LOSS:
            return TableResult::BlessedLoss;
        case TB_DRAW:
            return TableResult::Draw;
        case TB_CURSED_WIN:
            return TableResult::CursedWin;
        case TB_WIN:
            return TableResult::Win;
        default:
            return TableResult::Failed;
    }
}

int promotionType(unsigned promotes) {
    switch (promotes) {
        case TB_PROMOTES_QUEEN:
            return Queen;
        case TB_PROMOTES_ROOK:
            return Rook;
        case TB_PROMOTES_BISHOP:
            return Bishop;
        case TB_PROMOTES_KNIGHT:
            return Knight;
        default:
            return 0;
    }
}

// With the fifty-move rule the cursed and blessed results are draws;
// without it they are the wins and losses they would be.
int resultClass(TableResult result, bool rule50) {
    switch (result) {
        case TableResult::Win:
            return 2;
        case TableResult::CursedWin:
            return rule50 ? 1 : 2;
        case TableResult::Draw:
            return 1;
        case TableResult::BlessedLoss:
            return rule50 ? 1 : 0;
        default:
            return 0;
    }
}

// A table file's name: the white pieces, "v", the black pieces, each side
// led by its king. Returns the pieces, or 0 for any other name.
int tablePieces(const std::string& stem) {
    const std::size_t v = stem.find('v');
    if (v == std::string::npos || stem.size() < 4 || stem.size() > 8) return 0;
    if (stem[0] != 'K' || v + 1 >= stem.size() || stem[v + 1] != 'K') return 0;
    for (std::size_t i = 0; i < stem.size(); ++i) {
        if (i == v) continue;
        if (std::string_view("KQRBNP").find(stem[i]) == std::string_view::npos) return 0;
        if (stem[i] == 'K' && i != 0 && i != v + 1) return 0;
    }
    return int(stem.size()) - 1;
}

constexpr unsigned char WdlMagic[4] = {0x71, 0xE8, 0x23, 0x5D};
constexpr unsigned char DtzMagic[4] = {0xD7, 0x66, 0x0C, 0xA5};

// Checks one folder's table files and counts the good ones.
void scanFolder(const std::string& folder, TablebaseReport& report) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        report.problems.push_back("no folder " + folder);
        return;
    }
    fs::directory_iterator entries(folder, error);
    if (error) {
        report.problems.push_back("cannot read the folder " + folder);
        return;
    }
    for (const fs::directory_entry& entry : entries) {
        const fs::path& file = entry.path();
        const std::string extension = file.extension().string();
        const bool wdl = extension == ".rtbw";
        if (!wdl && extension != ".rtbz") continue;
        const int pieces = tablePieces(file.stem().string());
        if (pieces == 0) continue;
        std::ifstream in(file, std::ios::binary);
        unsigned char head[4] = {};
        if (!in || !in.read(reinterpret_cast<char*>(head), 4)) {
            report.problems.push_back("cannot read " + file.string());
            continue;
        }
        const std::uintmax_t size = fs::file_size(file, error);
        const unsigned char* magic = wdl ? WdlMagic : DtzMagic;
        if (error || size % 64 != 16 || !std::equal(head, head + 4, magic)) {
            report.problems.push_back(file.string() + " is not a whole Syzygy table");
            continue;
        }
        ++(wdl ? report.wdlTables : report.dtzTables);
    }
}

// The library reports some damaged files on standard output, where only
// protocol lines may go: while it loads they go to standard error instead.
bool initialiseLibrary(const std::string& path) {
    std::fflush(stdout);
    const int saved = dup(1);
    if (saved >= 0) dup2(2, 1);
    const bool ok = tb_init(path.c_str());
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, 1);
        close(saved);
    }
    return ok;
}

}  // namespace

// The library is never told to free its tables, nor to load an empty path
// once it has tables: its version 1.0 crashes on the next load after either.
// Loading another path replaces the tables; unloaded ones stay mapped until
// then, unused.
Tablebases::~Tablebases() = default;

TablebaseReport Tablebases::load(const std::string& path) {
    TablebaseReport report;
    loadedPath.clear();
    loadedLargest = 0;
    if (path.empty()) return report;
    // The library reads past its buffer on an empty folder at the end of the
    // list (as in "DIR:" or ":"): it is given the folders without the empty ones.
    std::string folders;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(':', start);
        const std::string folder =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty()) {
            scanFolder(folder, report);
            folders += (folders.empty() ? "" : ":") + folder;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (folders.empty()) return report;
    if (!initialiseLibrary(folders)) {
        report.problems.push_back("the tables of " + path + " could not be loaded");
        return report;
    }
    loadedPath = folders;
    loadedLargest = int(TB_LARGEST);
    report.largest = loadedLargest;
    return report;
}

TableProbe Tablebases::probe() const {
    TableProbe probe;
    probe.pieces = std::min(settings.probeLimit, loadedLargest);
    // Fewer than three pieces is two kings: nothing to probe.
    if (probe.pieces < 3) probe.pieces = 0;
    probe.depth = settings.probeDepth;
    probe.rule50 = settings.rule50;
    return probe;
}

TableResult probeWdl(const Board& board) {
    const LibraryPosition p = libraryPosition(board);
    return fromLibrary(tb_probe_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights,
                                    p.pawns, 0, 0, p.ep, p.whiteToMove));
}

TableResult rankRootMoves(Board& board, bool rule50, const RootMoveSet& excluded, RootMoveSet& leftOut) {
    if (pieceCount(board) > int(TB_LARGEST) || anyCastlingRight(board)) return TableResult::Failed;
    const LibraryPosition p = libraryPosition(board);
    const unsigned clock = unsigned(std::max(0, board.halfmoveClock));

    // Each legal move's result and distance to zeroing, from the distance
    // tables; from the win-draw-loss tables alone when those are missing.
    struct Ranked {
        Move move;
        TableResult result;
        int distance;
    };
    Ranked ranked[RootMoveSet::Capacity];
    int count = 0;
    unsigned results[TB_MAX_MOVES];
    results[0] = TB_RESULT_FAILED;
    const unsigned root = tb_probe_root(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights,
                                        p.pawns, clock, 0, p.ep, p.whiteToMove, results);
    TbRootMoves byWdl;
    const bool fromDistance = root != TB_RESULT_FAILED;
    if (!fromDistance) {
        byWdl.size = 0;
        if (!tb_probe_root_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                               clock, 0, p.ep, p.whiteToMove, rule50, &byWdl))
            return TableResult::Failed;
    }

    MovesGenerator generator(board);
    for (;;) {
        Move& move = generator.nextMove();
        if (move.to < 0) break;
        const bool legal = board.makeMove(move);
        board.unmakeMove();
        if (!legal || count >= RootMoveSet::Capacity || excluded.holds(move)) continue;
        TableResult result = TableResult::Failed;
        int distance = 0;
        if (fromDistance) {
            for (int i = 0; i < TB_MAX_MOVES && results[i] != TB_RESULT_FAILED; ++i) {
                const unsigned r = results[i];
                if (int(TB_GET_FROM(r)) == move.from && int(TB_GET_TO(r)) == move.to &&
                    promotionType(TB_GET_PROMOTES(r)) == move.promotion) {
                    result = fromLibrary(TB_GET_WDL(r));
                    distance = int(TB_GET_DTZ(r));
                    break;
                }
            }
        } else {
            for (unsigned i = 0; i < byWdl.size; ++i) {
                const TbMove m = byWdl.moves[i].move;
                if (int(TB_MOVE_FROM(m)) == move.from && int(TB_MOVE_TO(m)) == move.to &&
                    promotionType(TB_MOVE_PROMOTES(m)) == move.promotion) {
                    // The library ranks wins 1000, cursed wins 899, draws 0
                    // and the losses as their negatives.
                    const int rank = byWdl.moves[i].tbRank;
                    result = rank >= 1000   ? TableResult::Win
                             : rank > 0     ? TableResult::CursedWin
                             : rank == 0    ? TableResult::Draw
                             : rank > -1000 ? TableResult::BlessedLoss
                                            : TableResult::Loss;
                    break;
                }
            }
        }
        // A move the library did not rank: the tables do not cover the position.
        if (result == TableResult::Failed) return TableResult::Failed;
        ranked[count++] = Ranked{move, result, distance};
    }
    if (count == 0) return TableResult::Failed;

    int best = 0;
    for (int i = 0; i < count; ++i) best = std::max(best, resultClass(ranked[i].result, rule50));
    // Round in circles no more: after a repetition the quickest wins only.
    // A win is certain within the fifty-move rule when its distance and the
    // counter make at most 99 plies: the distance tables may be a ply short,
    // and a mate on the hundredth still wins. A win at exactly 100 is kept
    // only when there is no certain one.
    const bool wins = best == 2 && fromDistance;
    const bool repeated = wins && board.repetitionPeak >= 2;
    bool certainOnly = false;
    int quickest = 1 << 30;
    for (int i = 0; i < count; ++i) {
        if (!wins || resultClass(ranked[i].result, rule50) != best) continue;
        quickest = std::min(quickest, ranked[i].distance);
        if (rule50 && ranked[i].distance + int(clock) <= 99) certainOnly = true;
    }
    auto keeps = [&](const Ranked& r) {
        if (resultClass(r.result, rule50) != best) return false;
        if (repeated) return r.distance == quickest;
        return !certainOnly || r.distance + int(clock) <= 99;
    };
    TableResult bestResult = TableResult::Loss;
    for (int i = 0; i < count; ++i) {
        if (!keeps(ranked[i]))
            leftOut.add(ranked[i].move);
        else if (ranked[i].result > bestResult)
            bestResult = ranked[i].result;
    }
    // The position's own result as the library counts it, when the GUI
    // left every move: at the fifty-move limit it may call lost what its
    // best move only loses past the limit.
    if (fromDistance && excluded.count == 0 && fromLibrary(TB_GET_WDL(root)) != TableResult::Failed)
        return fromLibrary(TB_GET_WDL(root));
    return bestResult;
}

#else

Tablebases::~Tablebases() = default;

TablebaseReport Tablebases::load(const std::string& path) {
    TablebaseReport report;
    loadedPath.clear();
    loadedLargest = 0;
    // Assigned, not built in place: MinGW's GCC 12 warns of a string built
    // from a literal inside push_back once it is inlined.
    if (!path.empty()) {
        report.problems.emplace_back();
        report.problems.back() = "this build reads no tablebases";
    }
    return report;
}

TableProbe Tablebases::probe() const { return TableProbe{}; }

TableResult probeWdl(const Board&) { return TableResult::Failed; }

TableResult rankRootMoves(Board&, bool, const RootMoveSet&, RootMoveSet&) { return TableResult::Failed; }

#endif

}  // namespace morvane
