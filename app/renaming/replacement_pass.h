#pragma once

// Local
#include "renaming/presets_model.h"

// Qt
#include <QString>

// STL
#include <climits>
#include <utility>
#include <vector>

// The replacement pass of the new-name builder, fed the name (its source) piece
// by piece as the blocks give it. Matching looks at the source only, tries the
// replacements in recipe order at each position and, unless the extension is
// replaced too, copies from the source's last "." on. Positions are replaced
// as soon as the source so far decides them, so the pass knows early when the
// result is longer than a file name can be: pieces appended later could only
// make it longer, and the caller may leave them out. Used for one name at a
// time, on the caller's thread.
class replacement_pass
{
public:
    // A recipe's replacements, built once per recipe: the search texts, read
    // backwards, in one automaton that gives for every position of a source
    // the first replacement in recipe order whose search text starts there,
    // in a time that does not grow with the number or length of the texts.
    class table
    {
    public:
        table();
        explicit table(const QList<presets_model::replacement_block_type>& replacements);

        bool empty() const { return longest == 0; }
        int longest_search() const { return longest; }
        const presets_model::replacement_block_type& at(int index) const { return replacements.at(index); }

        // For each position from `from` up to `to` (excluded), the index of the
        // replacement that wins there, or -1. Reads source up to to + the
        // longest search text - 1, or its end.
        void winners(const QString& source, int from, int to, std::vector<int>& indices) const;

    private:
        struct node
        {
            std::vector<std::pair<ushort, int>> children; // by unit, ascending
            int fail = 0;
            int first = -1; // the first replacement whose search text ends here, or -1
            int best = -1; // the first one among this node's and its fail chain's
        };
        int child(int state, ushort unit) const;
        int step(int state, ushort unit) const;

        QList<presets_model::replacement_block_type> replacements;
        std::vector<node> nodes;
        int longest = 0;
    };

    // The pass over a piece alone, from its start, as far as the piece alone
    // decides when every position of it is replaced: what it gives, and where
    // it ends; or, once what it gives is longer than `longest`, that beginning
    // of it. A recipe's constant texts are passed once this way, and their
    // names then skip what it covers.
    struct shortcut
    {
        QString output;
        int covered = 0; // the positions it decides, from the piece's start
        int end = 0; // where the pass goes on, from the piece's start
        int last_dot = -1; // in the piece
    };
    static shortcut shortcut_for(const table& replacements, const QString& piece, int longest);

    // extension_follows: the last piece will be "." and an extension, so that
    // everything before it is replaced. longest: the longest result, in UTF-16
    // units, that can still be a file name.
    replacement_pass(const table& replacements, bool in_extension, bool extension_follows, int longest);

    // Appends a piece of the source, with its shortcut when it has one (it must
    // outlive the pass). False once the result is longer than `longest`,
    // whatever is appended later.
    bool append(const QString& piece, const shortcut* known = nullptr);
    // The result, once the last piece is given (empty when no extension follows).
    // A result longer than `longest` may have been cut short: a piece with a
    // shortcut that meets it too long ends it instead.
    QString finish(const QString& last_piece);

private:
    int replaced_end(bool whole) const;
    void advance(bool whole);

    const table& replacements;
    const bool in_extension;
    const bool extension_follows;
    const int longest;
    QString source; // the positions from base on
    int base = 0;
    QString result;
    int position = 0; // the next one to replace or copy
    int last_dot_seen = -1;
    int advanced_at = 0; // the source's end at the last advance
    std::vector<int> window; // winners from window_start on
    int window_start = 0;
    bool cut = false;
    int stop_at = INT_MAX; // a shortcut's pass ends once its result is longer
};
