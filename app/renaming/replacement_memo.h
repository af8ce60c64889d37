#pragma once

// Local
#include "renaming/pending_texts.h"
#include "renaming/replacement_table.h"

// Qt
#include <QString>

// STL
#include <cstdint>
#include <unordered_map>
#include <vector>

// The replacement pass through the pieces of names' sources, each piece's
// work kept for when the piece comes again. The pass goes left to right and
// looks only forward, so what it does with a piece depends only on the piece
// and on the text before it that it could not decide yet, which always spells
// a node of the replacement table (the pass's state): that work is done once
// per piece and state. And once the pass has entered a piece, the rest of it
// depends only on the piece and the place it entered at, which is worked out
// once per piece for every place at the same time.
//
// One instance per recipe keeps the constant texts; one per name its values.
// What it keeps is bounded (see `budget` in the .cpp). GUI thread only.
class replacement_memo
{
public:
    // The pass through one piece from one state, over the scanned text: the
    // undecided text before the piece, then the piece.
    struct step
    {
        int output_size = 0;
        int next = replacement_table::root; // the state after it
        // The scanned text's last ".": the first position the pass reaches at
        // or after it, counted from the scanned text's start, and the output
        // size before that position; -1 without a "." or while it is undecided.
        int dot_position = -1;
        int dot_output = 0;
    };

    // states: of the same table. kept: how many units of an output's text
    // are kept; the rest is counted.
    replacement_memo(const replacement_table& replacements, pending_texts& states, int kept);

    // Forgets every piece and all that was worked out.
    void clear();
    int add_piece(const QString& text);
    const QString& piece_text(int piece) const { return pieces[size_t(piece)].text; }

    // output, when given, gets the first `kept` units of the step's output.
    step through(int state, int piece, QString* output = nullptr);

    // The pass through the source's last piece, after which every position
    // is decided; output gets the first `kept` units of its output.
    static step through_last(const replacement_table& replacements, int state, const QString& text, int kept,
                             QString& output);

private:
    // A piece scanned on its own, for every place the pass may enter it at.
    struct piece_scan
    {
        QString text;
        int last_dot = -1;
        bool scanned = false;
        std::vector<int> winners; // by position
        std::vector<int> ends; // by length: the node of the piece's end of that length, or -1
        // By the position the pass enters at (up to the piece's size): the
        // output size from there, where it stops (the piece's size, or the
        // start of an undecided end), and the "." facts of `step`.
        std::vector<int> total;
        std::vector<int> stop;
        std::vector<int> dot_position;
        std::vector<int> dot_output;
        std::unordered_map<int, QString> outputs; // by the position entered at
    };
    struct known_step
    {
        step facts;
        QString head_output; // up to where the pass entered the piece or handed over
        int entered = -1; // where the pass entered the piece, or -1
        // The shorter state whose step through the piece is the rest of this one, or -1.
        int handed_to = -1;
        QString output;
        bool output_made = false;
        bool used = false; // since it was made or last kept
    };

    void forget_unused();
    void scan(piece_scan& piece) const;
    step tail(const piece_scan& piece, int entered) const;
    const QString& tail_output(piece_scan& piece, int entered);
    known_step work_out(int state, int piece);

    const replacement_table& replacements;
    pending_texts& states;
    const int kept;
    std::vector<piece_scan> pieces;
    std::unordered_map<uint64_t, known_step> steps; // by state << 32 | piece
    int64_t kept_units = 0;
};

namespace detail
{
// Test seam, so that forgetting runs at a test's sizes: sets the units of
// text every replacement_memo keeps (0: the usual budget) and gives the
// budget it replaces.
int64_t set_replacement_memo_budget(int64_t units);
} // namespace detail
