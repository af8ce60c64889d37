#pragma once

// Local
#include "renaming/replacement_table.h"

// Qt
#include <QString>

// STL
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

// What the replacement pass needs of the text it has seen but not decided
// yet (its state, a node of the replacement table) to go on through a piece
// that follows: worked out once per recipe and state, and per place in the
// text and the piece's first unit. GUI thread only.
class pending_texts
{
public:
    struct pending
    {
        QString text;
        // By position: the first replacement whose search text starts there
        // and ends within the text, or -1; and the node of the text from
        // there on when that begins a search text, or -1.
        std::vector<int> winners;
        std::vector<int> nodes;
        int last_dot = -1;
        bool used = false; // since it was made or last kept
    };
    // The pass from a position of the text, followed by a piece that begins
    // with a given unit, as far as the text alone decides: where it first
    // needs more of the piece (the text's end, or a position whose text on
    // begins a search text that the unit goes on with), the output size up
    // to there, and the first position it reaches at or after the text's
    // last "." up to there (and the output size before it), or -1; and the
    // first `kept` units of the output.
    struct walk
    {
        int stop = 0;
        int output_size = 0;
        int dot_position = -1;
        int dot_output = 0;
        QString output;
        bool used = false;
    };

    pending_texts(const replacement_table& replacements, int kept);

    void clear();
    // Once it keeps too much, forgets what was not used again since it was
    // made (or all); what text() gave may then be gone.
    void trim();
    const pending& text(int state);
    walk through(int state, ushort unit, int from);

private:
    struct walk_key
    {
        int state;
        int from;
        ushort unit;
        bool operator==(const walk_key& other) const
        {
            return state == other.state && from == other.from && unit == other.unit;
        }
    };
    struct walk_key_hash
    {
        size_t operator()(const walk_key& key) const
        {
            return std::hash<uint64_t>()(uint64_t(uint32_t(key.state)) << 32 ^ uint64_t(uint32_t(key.from)) << 16 ^
                                         key.unit);
        }
    };

    const replacement_table& replacements;
    const int kept;
    std::unordered_map<int, pending> texts;
    std::unordered_map<walk_key, walk, walk_key_hash> walks;
    int64_t kept_positions = 0;
};

namespace detail
{
// Test seam, so that forgetting runs at a test's sizes: sets the positions
// every pending_texts keeps (0: the usual budget) and gives the budget it
// replaces.
int64_t set_pending_texts_budget(int64_t positions);
} // namespace detail
