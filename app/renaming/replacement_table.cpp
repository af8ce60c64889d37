/*
 * Compiles a recipe's replacement pairs into two tries over their non-empty search texts: one
 * forwards and one over the texts reversed. automaton::build turns each trie into flat sorted edge
 * arrays with fail links and two per-node indices: first (the replacement ending at the node) and
 * best (the first along its fail chain). The constructor then derives per-forward-node tables from
 * the forward build: depth, the replacement that made the node, match, longer and run. Forward
 * callers walk nodes with step, child or descend and ask match and decided. winners reads a text
 * backwards for each position's winning index, and pass_step applies one winner or copies one
 * unit.
 */
#include "renaming/replacement_table.h"

// STL
#include <cstring>

namespace
{
using children_type = std::vector<std::vector<std::pair<ushort, int>>>;

// The first of two replacement indices in recipe order; -1 is none.
int first_of(int a, int b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
}

// Edges stay sorted by unit, so a binary search finds the child. Targets are never negative, so
// (unit, 0) sorts at or before the edge for that unit. The result is -1 when there is none.
int child_of(const children_type& children, int state, ushort unit)
{
    const auto& edges = children[size_t(state)];
    const auto found = std::lower_bound(edges.begin(), edges.end(), std::make_pair(unit, 0));
    return found != edges.end() && found->first == unit ? found->second : -1;
}

// Returns the existing child, or appends a node numbered with the old node count, so every child
// has a higher index than its parent.
int add(children_type& children, int state, ushort unit)
{
    const int existing = child_of(children, state, unit);
    if (existing >= 0)
        return existing;
    const int next = int(children.size());
    children.emplace_back();
    // Taken only after emplace_back: growing children can move the inner vectors, which would
    // leave an earlier reference dangling.
    auto& edges = children[size_t(state)];
    edges.insert(std::lower_bound(edges.begin(), edges.end(), std::make_pair(unit, 0)), {unit, next});
    return next;
}
} // namespace

replacement_table::replacement_table() : replacement_table(QList<presets_model::replacement_block_type>()) {}

replacement_table::replacement_table(const QList<presets_model::replacement_block_type>& replacements)
    : replacements(replacements)
{
    children_type forward_children(1);
    children_type backward_children(1);
    std::vector<int> forward_ends;
    std::vector<int> backward_ends;
    forward_search.assign(1, -1);
    for (int index = 0; index < replacements.size(); ++index) {
        const QString& search = replacements.at(index).first;
        // An empty search text adds no node and no end, so it never wins.
        if (search.isEmpty())
            continue;
        int state = root;
        for (const QChar unit : search) {
            state = add(forward_children, state, unit.unicode());
            // A node is new exactly when its index equals the size, so forward_search keeps the
            // first replacement whose search text passed through it.
            if (size_t(state) == forward_search.size())
                forward_search.push_back(index);
        }
        forward_ends.resize(forward_children.size(), -1);
        // Duplicate search texts end at one node; first_of keeps the earlier index.
        forward_ends[size_t(state)] = first_of(forward_ends[size_t(state)], index);
        state = root;
        // Reversed, so reading a text from its end meets each search text last unit first.
        for (int at = search.size() - 1; at >= 0; --at)
            state = add(backward_children, state, search.at(at).unicode());
        backward_ends.resize(backward_children.size(), -1);
        backward_ends[size_t(state)] = first_of(backward_ends[size_t(state)], index);
        longest = std::max(longest, search.size());
    }
    // Needed when no search text was added: build reads one entry per node, root included.
    forward_ends.resize(forward_children.size(), -1);
    backward_ends.resize(backward_children.size(), -1);
    forward.build(forward_children, forward_ends);
    backward.build(backward_children, backward_ends);

    // A node comes after the one it hangs from: it was made after it.
    const size_t count = forward_children.size();
    forward_depth.assign(count, 0);
    forward_match.assign(count, -1);
    forward_longer.assign(count, -1);
    forward_run.assign(count + 1, 0);
    for (size_t node = 0; node < count; ++node) {
        for (const auto& [unit, next] : forward_children[node]) {
            forward_depth[size_t(next)] = forward_depth[node] + 1;
            // Inherited from the parent, so match is the first replacement whose whole search text
            // is a prefix of the node's text.
            forward_match[size_t(next)] = first_of(forward_match[node], forward.first[size_t(next)]);
        }
    }
    // Descending, so forward_run[node + 1] is final when read; the extra last entry is 0.
    for (size_t node = count; node-- > 0;) {
        const auto& edges = forward_children[node];
        // any_of is tested first, so forward_search[node + 1] is read only when that node exists.
        // Example: one search "abc" makes nodes 1, 2, 3 with runs 2, 1, 0; the root's run is 0
        // because its index -1 differs from 0.
        const bool chained = std::any_of(edges.begin(), edges.end(),
                                         [node](const auto& edge) { return size_t(edge.second) == node + 1; }) &&
            forward_search[node + 1] == forward_search[node];
        forward_run[node] = chained ? 1 + forward_run[node + 1] : 0;
    }
    // Children have higher indices, so each child's longer is ready; the root is skipped and keeps
    // -1.
    for (size_t node = count; node-- > 1;)
        for (const auto& [unit, next] : forward_children[node])
            forward_longer[node] =
                first_of(forward_longer[node], first_of(forward.first[size_t(next)], forward_longer[size_t(next)]));
}

// Breadth first, so that every fail link leads to a node already done.
void replacement_table::automaton::build(const children_type& children, std::vector<int> ends)
{
    const size_t count = children.size();
    // A prefix sum: node n's edges run from units[edges_from[n]] to units[edges_from[n + 1]], each
    // slice ascending as the children were.
    edges_from.assign(count + 1, 0);
    for (size_t node = 0; node < count; ++node)
        edges_from[node + 1] = edges_from[node] + int(children[node].size());
    units.clear();
    targets.clear();
    for (const auto& edges : children) {
        for (const auto& [unit, next] : edges) {
            units.push_back(unit);
            targets.push_back(next);
        }
    }
    first = std::move(ends);
    std::vector<int> root_children(256, -1);
    for (const auto& [unit, next] : children[0])
        if (unit < root_children.size())
            root_children[unit] = next;
    from_root = std::move(root_children);
    fail.assign(count, 0);
    best.assign(count, -1);
    std::vector<int> queue;
    queue.reserve(count);
    for (const auto& [unit, next] : children[0]) {
        best[size_t(next)] = first[size_t(next)];
        queue.push_back(next);
    }
    for (size_t head = 0; head < queue.size(); ++head) {
        const int state = queue[head];
        for (const auto& [unit, next] : children[size_t(state)]) {
            int link = fail[size_t(state)];
            // Walks the parent's fail chain to the deepest node that takes the unit, stopping at
            // the root.
            while (link != 0 && child(link, unit) < 0)
                link = fail[size_t(link)];
            const int target = child(link, unit);
            fail[size_t(next)] = target >= 0 && target != next ? target : 0;
            // fail[next] is shallower and was dequeued earlier, so its best already covers its
            // chain.
            best[size_t(next)] = first_of(first[size_t(next)], best[size_t(fail[size_t(next)])]);
            queue.push_back(next);
        }
    }
}

// Follows fail links to the longest end of (node's text + unit) that is a node; at the root with
// no child it stays at the root.
int replacement_table::automaton::step(int node, ushort unit) const
{
    for (;;) {
        const int next = child(node, unit);
        if (next >= 0)
            return next;
        if (node == 0)
            return 0;
        node = fail[size_t(node)];
    }
}

int replacement_table::step(int node, ushort unit) const
{
    return forward.step(node, unit);
}

// Example: searches "abc", "abd" give nodes a=1, ab=2, abc=3, abd=4 with runs 2, 1, 0, 0. On
// "abd", the root goes to 1, the run matches "b" of "bc" into node 2, that run fails at once, and
// child(2, 'd') gives 4, so taken is 3.
int replacement_table::descend(int node, const QString& text, int from, int& taken) const
{
    const QChar* units = text.constData();
    int at = from;
    const int end = text.size();
    while (at < end) {
        // Along the text the node was made for, without looking its children up.
        if (const int run = forward_run[size_t(node)]) {
            const QChar* search =
                replacements.at(forward_search[size_t(node)]).first.constData() + forward_depth[size_t(node)];
            const int length = std::min(run, end - at);
            int same = 0;
            // Four units at a time: runs can be as long as a search text.
            for (uint64_t a, b; same + 4 <= length; same += 4) {
                std::memcpy(&a, search + same, sizeof a);
                std::memcpy(&b, units + at + same, sizeof b);
                if (a != b)
                    break;
            }
            while (same < length && search[same] == units[at + same])
                ++same;
            if (same > 0) {
                // A run's nodes have consecutive indices, so adding the units matched gives the
                // node reached.
                node += same;
                at += same;
                continue;
            }
        }
        // A run that matched nothing falls through: another child may still take the unit.
        const int next = forward.child(node, units[at].unicode());
        if (next < 0)
            break;
        node = next;
        ++at;
    }
    taken = at - from;
    return node;
}

int replacement_table::pass_step(const QString& text, int at, int winner, QString& output, int& output_size,
                                 int kept) const
{
    // No winner: one unit is copied if kept allows, and one is counted.
    if (winner < 0) {
        if (output.size() < kept)
            output += text.at(at);
        output_size = grown(output_size, 1);
        return at + 1;
    }
    const presets_model::replacement_block_type& replacement = replacements.at(winner);
    append_kept(output, replacement.second, kept);
    // Counted in full even when output stops at kept; grown caps it at size_cap.
    output_size = grown(output_size, replacement.second.size());
    return at + replacement.first.size();
}

QString replacement_table::text(int node) const
{
    const int search = forward_search[size_t(node)];
    // The root gives an empty string; any other node's text is the first depth units of the search
    // text that made it.
    return search < 0 ? QString() : replacements.at(search).first.left(forward_depth[size_t(node)]);
}

bool replacement_table::decided(int node) const
{
    const int match = forward_match[size_t(node)];
    const int longer = forward_longer[size_t(node)];
    // Example: with "ab" then "abc", node "ab" has match 0 and longer 1, so it is decided. With
    // "abc" first, longer 0 precedes match 1, and the node waits for more text.
    return match >= 0 && (longer < 0 || match < longer);
}

// Read backwards, the automaton's state at a position is the longest end of a
// search text that the text spells from there; its best is the first
// replacement whose whole search text starts there.
void replacement_table::winners(const QString& text, int from, int to, std::vector<int>& indices) const
{
    indices.assign(size_t(std::max(0, to - from)), -1);
    // With longest 3 and to 10, units up to index 11 are read, so a search text starting at 9 is
    // seen whole.
    const int read_end = std::min(text.size(), to + longest - 1);
    int state = 0;
    for (int at = read_end - 1; at >= from; --at) {
        state = backward.step(state, text.at(at).unicode());
        if (at < to)
            indices[size_t(at - from)] = backward.best[size_t(state)];
    }
}
