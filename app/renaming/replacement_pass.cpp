#include "renaming/replacement_pass.h"

// STL
#include <algorithm>
#include <climits>
#include <deque>

namespace
{
// The first of two replacement indices in recipe order; -1 is none.
int first_of(int a, int b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
}
} // namespace

replacement_pass::table::table() : nodes(1) {}

replacement_pass::table::table(const QList<presets_model::replacement_block_type>& replacements)
    : replacements(replacements), nodes(1)
{
    for (int index = 0; index < replacements.size(); ++index) {
        const QString& search = replacements.at(index).first;
        if (search.isEmpty())
            continue;
        int state = 0;
        for (int at = search.size() - 1; at >= 0; --at) {
            const ushort unit = search.at(at).unicode();
            int next = child(state, unit);
            if (next < 0) {
                next = int(nodes.size());
                nodes.emplace_back();
                auto& children = nodes[size_t(state)].children;
                const auto place = std::lower_bound(children.begin(), children.end(), std::make_pair(unit, 0));
                children.insert(place, {unit, next});
            }
            state = next;
        }
        nodes[size_t(state)].first = first_of(nodes[size_t(state)].first, index);
        longest = std::max(longest, search.size());
    }

    // Breadth first, so that every fail link leads to a node already done.
    std::deque<int> queue;
    for (const auto& [unit, next] : nodes[0].children) {
        nodes[size_t(next)].best = nodes[size_t(next)].first;
        queue.push_back(next);
    }
    while (!queue.empty()) {
        const int state = queue.front();
        queue.pop_front();
        for (const auto& [unit, next] : nodes[size_t(state)].children) {
            int fail = nodes[size_t(state)].fail;
            while (fail != 0 && child(fail, unit) < 0)
                fail = nodes[size_t(fail)].fail;
            const int target = child(fail, unit);
            nodes[size_t(next)].fail = target >= 0 && target != next ? target : 0;
            nodes[size_t(next)].best =
                first_of(nodes[size_t(next)].first, nodes[size_t(nodes[size_t(next)].fail)].best);
            queue.push_back(next);
        }
    }
}

int replacement_pass::table::child(int state, ushort unit) const
{
    const auto& children = nodes[size_t(state)].children;
    const auto found = std::lower_bound(children.begin(), children.end(), std::make_pair(unit, 0));
    return found != children.end() && found->first == unit ? found->second : -1;
}

int replacement_pass::table::step(int state, ushort unit) const
{
    for (;;) {
        const int next = child(state, unit);
        if (next >= 0)
            return next;
        if (state == 0)
            return 0;
        state = nodes[size_t(state)].fail;
    }
}

// Read backwards, the automaton's state at a position is the longest end of a
// search text that the source spells from there; its best is the first
// replacement whose whole search text starts there.
void replacement_pass::table::winners(const QString& source, int from, int to, std::vector<int>& indices) const
{
    indices.assign(size_t(std::max(0, to - from)), -1);
    const int read_end = std::min(source.size(), to + longest - 1);
    int state = 0;
    for (int at = read_end - 1; at >= from; --at) {
        state = step(state, source.at(at).unicode());
        if (at < to)
            indices[size_t(at - from)] = nodes[size_t(state)].best;
    }
}

replacement_pass::shortcut replacement_pass::shortcut_for(const table& replacements, const QString& piece, int longest)
{
    replacement_pass pass(replacements, true, true, longest);
    pass.source = piece;
    // Beyond `longest` a pass that meets the shortcut only takes what it needs.
    pass.stop_at = longest;
    pass.advance(false);
    const int covered = std::clamp(piece.size() - replacements.longest_search() + 1, 0, piece.size());
    return {pass.result, covered, pass.position, piece.lastIndexOf(QLatin1Char('.'))};
}

replacement_pass::replacement_pass(const table& replacements, bool in_extension, bool extension_follows, int longest)
    : replacements(replacements), in_extension(in_extension), extension_follows(extension_follows), longest(longest)
{}

bool replacement_pass::append(const QString& piece, const shortcut* known)
{
    if (cut)
        return false;
    const int start = base + source.size();
    const int dot = known ? known->last_dot : piece.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        last_dot_seen = start + dot;
    if (known && known->covered > 0) {
        // Only what the positions before the piece see of it, which decides them.
        const int head = std::max(0, replacements.longest_search() - 1);
        source += piece.leftRef(head);
        advance(false);
        if (result.size() > longest) {
            cut = true;
            return false;
        }
        if (position == start && start + known->covered <= replaced_end(false)) {
            if (result.size() + known->output.size() > longest) {
                // Too long already: the rest is left out rather than copied.
                result += known->output.leftRef(longest + 1 - result.size());
                cut = true;
                return false;
            }
            result += known->output;
            position = start + known->end;
            // Nothing before the position is read again.
            source = piece.mid(known->end);
            base = position;
            advanced_at = base + source.size();
            return result.size() <= longest;
        }
        source += piece.midRef(head);
    } else {
        source += piece;
    }
    // Each advance reads up to a longest search text beyond what it decides.
    if (base + source.size() - advanced_at >= std::max(1, replacements.longest_search()))
        advance(false);
    return result.size() <= longest;
}

QString replacement_pass::finish(const QString& last_piece)
{
    if (cut)
        return result;
    const int dot = last_piece.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        last_dot_seen = base + source.size() + dot;
    source += last_piece;
    advance(true);
    return result;
}

// The end of the positions that are replaced rather than copied, as far as
// the source so far tells.
int replacement_pass::replaced_end(bool whole) const
{
    if (in_extension || (!whole && extension_follows) || last_dot_seen < 0)
        return INT_MAX;
    return last_dot_seen; // before the whole source, a position after it waits for the next "."
}

// Replaces the positions the source so far decides: those before the source's
// last "." (where that "." is known to stay the last, or a later one is known
// to come) whose every possible match lies in the source so far. Positions
// count from the first piece; the source holds them from base on.
void replacement_pass::advance(bool whole)
{
    const int size = base + source.size();
    advanced_at = size;
    const int decided_end = whole ? size : std::min(size, size - replacements.longest_search() + 1);
    const int end = std::min(replaced_end(whole), decided_end);
    const int window_span = 4 * replacements.longest_search() + 64;

    if (replacements.empty() && position < end) {
        const qint64 room = qint64(stop_at) + 1 - result.size();
        const int copied = int(std::min<qint64>(end - position, std::max<qint64>(0, room)));
        result += source.midRef(position - base, copied);
        position += copied;
    }
    while (position < end && result.size() <= stop_at) {
        if (position < window_start || position >= window_start + int(window.size())) {
            window_start = position;
            replacements.winners(source, position - base, std::min(end, position + window_span) - base, window);
        }
        const int index = window[size_t(position - window_start)];
        if (index >= 0) {
            const auto& replacement = replacements.at(index);
            result += replacement.second;
            position += replacement.first.size();
        } else {
            result += source.at(position - base);
            ++position;
        }
    }
    if (whole && position < size && result.size() <= stop_at) {
        // From the last "." on, the extension is copied as it is.
        result += source.midRef(position - base);
        position = size;
    }
}
