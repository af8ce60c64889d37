#pragma once

// Local
#include "renaming/presets_model.h"

// Qt
#include <QString>

// STL
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// A recipe's replacements, built once per recipe, as two automata over their
// search texts. Read forwards, the nodes are the beginnings of search texts:
// the replacement pass keeps, as its state, the node whose text it has seen
// but cannot decide yet. Read backwards, they give for every position of a
// text the first replacement in recipe order whose search text starts there.
// Both take a time that does not grow with the number or length of the texts.
class replacement_table
{
public:
    replacement_table();
    explicit replacement_table(const QList<presets_model::replacement_block_type>& replacements);

    // Output sizes stop growing here: recipes beyond a preset's limits (the
    // editors take texts of any length) could make them overflow, and any
    // such size is far too long for a name.
    static constexpr int size_cap = 1 << 28;
    static int grown(int size, int more) { return std::min(size + more, size_cap); }
    // Appends text to output as far as output may hold `kept` units.
    static void append_kept(QString& output, const QStringRef& text, int kept)
    {
        if (output.size() < kept)
            output += text.left(kept - output.size());
    }
    static void append_kept(QString& output, const QString& text, int kept)
    {
        append_kept(output, QStringRef(&text), kept);
    }

    // One step of the pass at position `at` of text, where `winner` (or -1)
    // is the replacement that wins there: appends what it gives to output (as
    // far as `kept` allows), adds its size to output_size, and gives the
    // position after it.
    int pass_step(const QString& text, int at, int winner, QString& output, int& output_size, int kept) const;

    bool empty() const { return longest == 0; }
    int longest_search() const { return longest; }
    const presets_model::replacement_block_type& at(int index) const { return replacements.at(index); }

    // Forward. The root is the empty beginning.
    static constexpr int root = 0;
    // The node of the longest end of (node's text + unit) that begins a search text.
    int step(int node, ushort unit) const;
    // The node of (node's text + unit), or -1 when no search text begins so.
    int child(int node, ushort unit) const { return forward.child(node, unit); }
    // From the node on along text from `from`, as far as search texts go:
    // the node reached; `taken` gets how many units it took.
    int descend(int node, const QString& text, int from, int& taken) const;
    int depth(int node) const { return forward_depth[size_t(node)]; }
    // The longest proper end of the node's text that is a node too; the root's is the root.
    int shorter(int node) const { return forward.fail[size_t(node)]; }
    QString text(int node) const;
    // The first replacement in recipe order whose search text the node's
    // text begins with, or -1.
    int match(int node) const { return forward_match[size_t(node)]; }
    // Whether that replacement is known whatever follows the node's text: it
    // comes before every longer search text that begins with the text.
    bool decided(int node) const;

    // Backward. For each position from `from` up to `to` (excluded), the index
    // of the replacement that wins there, or -1. Reads text up to to + the
    // longest search text - 1, or its end.
    void winners(const QString& text, int from, int to, std::vector<int>& indices) const;

private:
    // A trie with fail links, its edges in one array by node.
    struct automaton
    {
        std::vector<int> edges_from; // by node, and one more: where its edges begin
        std::vector<ushort> units; // by edge, ascending within a node
        std::vector<int> targets;
        std::vector<int> fail;
        std::vector<int> first; // by node: the first replacement whose search text ends there, or -1
        std::vector<int> best; // the first among the node's and its fail chain's
        // The root's children by unit, for the units below 256: most steps
        // begin or end at the root.
        std::vector<int> from_root;

        void build(const std::vector<std::vector<std::pair<ushort, int>>>& children, std::vector<int> ends);
        int child(int node, ushort unit) const
        {
            if (node == 0 && unit < from_root.size())
                return from_root[unit];
            const auto begin = units.begin() + edges_from[size_t(node)];
            const auto end = units.begin() + edges_from[size_t(node) + 1];
            const auto found = std::lower_bound(begin, end, unit);
            return found != end && *found == unit ? targets[size_t(found - units.begin())] : -1;
        }
        int step(int node, ushort unit) const;
    };

    QList<presets_model::replacement_block_type> replacements;
    automaton forward;
    automaton backward;
    std::vector<int> forward_depth;
    std::vector<int> forward_search; // a replacement whose search text begins with the node's text
    std::vector<int> forward_match;
    std::vector<int> forward_longer; // the first of the longer search texts that begin with it, or -1
    // How many of the nodes after it are each the child of the one before
    // along forward_search: nodes made for one search text follow each other.
    std::vector<int> forward_run;
    int longest = 0;
};
