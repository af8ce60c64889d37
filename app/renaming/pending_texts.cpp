/*
 * Caches, per replacement-table state, the pending text with its winners and node positions, and
 * per state, start position and next unit the walk of the replacement pass through that text.
 * through() calls text() on a miss, and both add their sizes to kept_positions. Once that count
 * passes the shared budget, trim() keeps only entries used again since they were made, or drops
 * everything.
 */
#include "renaming/pending_texts.h"

// Local
#include "renaming/used_entries.h"

namespace
{
// Positions kept (an entry counts for 16) before trim() forgets.
constexpr int64_t usual_budget = 1 << 20;
// Shared by every pending_texts and changed only through detail::set_pending_texts_budget.
int64_t budget = usual_budget;
} // namespace

int64_t detail::set_pending_texts_budget(int64_t positions)
{
    const int64_t before = budget;
    // Zero or a negative count brings back usual_budget.
    budget = positions > 0 ? positions : usual_budget;
    return before;
}

pending_texts::pending_texts(const replacement_table& replacements, int kept) : replacements(replacements), kept(kept)
{}

void pending_texts::clear()
{
    walks.clear();
    texts.clear();
    kept_positions = 0;
}

void pending_texts::trim()
{
    if (kept_positions <= budget)
        return;
    // kept_positions is recounted from what keep_used_entries returns for both maps, each entry
    // sized by its text or output length plus 16.
    kept_positions = keep_used_entries(texts, [](const pending& text) { return text.text.size() + 16; }) +
        keep_used_entries(walks, [](const walk& made) { return made.output.size() + 16; });
    // If more than half the budget is still held after forgetting unused entries, everything goes,
    // so a trim leaves at least half a budget free.
    if (kept_positions > budget / 2)
        clear();
}

const pending_texts::pending& pending_texts::text(int state)
{
    const auto found = texts.find(state);
    if (found != texts.end()) {
        found->second.used = true;
        return found->second;
    }
    pending made;
    made.text = replacements.text(state);
    const int size = made.text.size();
    replacements.winners(made.text, 0, size, made.winners);
    // Positions that begin no search text keep -1.
    made.nodes.assign(size_t(size), -1);
    // The text's ends that begin a search text are the node and its shorter ones.
    for (int node = state; node != replacement_table::root; node = replacements.shorter(node))
        made.nodes[size_t(size - replacements.depth(node))] = node;
    made.last_dot = made.text.lastIndexOf(QLatin1Char('.'));
    kept_positions += size + 16;
    // The reference stays valid while other states are added, but not across trim() or clear().
    return texts.emplace(state, std::move(made)).first->second;
}

pending_texts::walk pending_texts::through(int state, ushort unit, int from)
{
    const walk_key key{state, from, unit};
    const auto found = walks.find(key);
    if (found != walks.end()) {
        found->second.used = true;
        return found->second;
    }
    const pending& pending_text = text(state);
    const int size = pending_text.text.size();
    walk made;
    int at = from;
    for (;;) {
        // Recorded once, at the first position reached at or after the last dot, before checking
        // for the end, so a walk that stops short of the last dot leaves -1.
        if (pending_text.last_dot >= 0 && made.dot_position < 0 && at >= pending_text.last_dot) {
            made.dot_position = at;
            made.dot_output = made.output_size;
        }
        if (at >= size)
            break;
        const int node = pending_text.nodes[size_t(at)];
        // The unit could go on with a search text that starts here, so only the piece can decide:
        // the walk stops.
        if (node >= 0 && replacements.child(node, unit) >= 0)
            break;
        // pass_step advances `at` and grows output_size by everything emitted, while `output`
        // keeps at most `kept` units.
        at = replacements.pass_step(pending_text.text, at, pending_text.winners[size_t(at)], made.output,
                                    made.output_size, kept);
    }
    made.stop = at;
    kept_positions += 16 + made.output.size();
    walks.emplace(key, made);
    return made;
}
