#include "renaming/replacement_memo.h"

// Local
#include "renaming/used_entries.h"

// STL
#include <algorithm>

namespace
{
const QLatin1Char dot('.');
constexpr int entry_units = 32; // what one kept entry counts for, besides its text

// Units of text kept (and entries, at entry_units each) before the steps not
// used again since they were made, and all outputs of the pieces' scans, are
// forgotten, to be worked out again when needed.
constexpr int64_t usual_budget = 4 << 20;
int64_t budget = usual_budget;
} // namespace

int64_t detail::set_replacement_memo_budget(int64_t units)
{
    const int64_t before = budget;
    budget = units > 0 ? units : usual_budget;
    return before;
}

replacement_memo::replacement_memo(const replacement_table& replacements, pending_texts& states, int kept)
    : replacements(replacements), states(states), kept(kept)
{}

void replacement_memo::clear()
{
    pieces.clear();
    steps.clear();
    kept_units = 0;
}

int replacement_memo::add_piece(const QString& text)
{
    pieces.emplace_back();
    pieces.back().text = text;
    pieces.back().last_dot = text.lastIndexOf(dot);
    return int(pieces.size()) - 1;
}

// The pass from every position of the piece at once, last position first:
// from a position it goes where the winner there leads, and stops at the end
// or at an end of the piece that begins a search text and is undecided.
void replacement_memo::scan(piece_scan& piece) const
{
    const QString& text = piece.text;
    const int size = text.size();
    replacements.winners(text, 0, size, piece.winners);
    int node = replacement_table::root;
    for (const QChar unit : text)
        node = replacements.step(node, unit.unicode());
    piece.ends.assign(size_t(std::min(size, replacements.longest_search()) + 1), -1);
    for (; node != replacement_table::root; node = replacements.shorter(node))
        piece.ends[size_t(replacements.depth(node))] = node;

    const int last_dot = piece.last_dot;
    piece.total.assign(size_t(size) + 1, 0);
    piece.stop.assign(size_t(size) + 1, size);
    piece.dot_position.assign(size_t(size) + 1, -1);
    piece.dot_output.assign(size_t(size) + 1, 0);
    for (int at = size; at >= 0; --at) {
        const size_t here = size_t(at);
        if (last_dot >= 0 && at >= last_dot)
            piece.dot_position[here] = at;
        const size_t rest = size_t(size - at);
        const bool stops = at == size ||
            (rest < piece.ends.size() && piece.ends[rest] >= 0 && !replacements.decided(piece.ends[rest]));
        if (stops) {
            piece.stop[here] = at;
            continue;
        }
        const int winner = piece.winners[here];
        const size_t next = here + size_t(winner >= 0 ? replacements.at(winner).first.size() : 1);
        const int produced = winner >= 0 ? replacements.at(winner).second.size() : 1;
        piece.total[here] = replacement_table::grown(produced, piece.total[next]);
        piece.stop[here] = piece.stop[next];
        if (piece.dot_position[here] < 0 && piece.dot_position[next] >= 0) {
            piece.dot_position[here] = piece.dot_position[next];
            piece.dot_output[here] = replacement_table::grown(produced, piece.dot_output[next]);
        }
    }
    piece.scanned = true;
}

// Steps that came again are likely to come again: what a recipe's constant
// texts meet in every file. The others are forgotten first.
void replacement_memo::forget_unused()
{
    kept_units = keep_used_entries(
        steps, [](const known_step& known) { return entry_units + known.head_output.size() + known.output.size(); });
    for (piece_scan& each : pieces)
        each.outputs.clear();
    if (kept_units > budget / 2) {
        steps.clear();
        kept_units = 0;
    }
}

replacement_memo::step replacement_memo::through(int state, int piece, QString* output)
{
    states.trim();
    if (kept_units > budget)
        forget_unused();
    piece_scan& scanned = pieces[size_t(piece)];
    if (!scanned.scanned)
        scan(scanned);
    if (output)
        output->clear();
    if (state == replacement_table::root) {
        if (output)
            *output = tail_output(scanned, 0);
        return tail(scanned, 0);
    }
    if (scanned.text.isEmpty()) {
        step unchanged;
        unchanged.next = state;
        return unchanged;
    }

    const uint64_t key = uint64_t(uint32_t(state)) << 32 | uint32_t(piece);
    auto found = steps.find(key);
    if (found == steps.end()) {
        // Most often the state's text decides itself whatever the piece
        // holds beyond its first unit: then the piece is entered at its
        // start, and nothing needs keeping.
        const pending_texts::walk inside = states.through(state, scanned.text.at(0).unicode(), 0);
        const int depth = replacements.depth(state);
        if (inside.stop >= depth) {
            const step rest = tail(scanned, 0);
            step facts;
            facts.output_size = replacement_table::grown(inside.output_size, rest.output_size);
            facts.next = rest.next;
            if (scanned.last_dot >= 0) {
                if (rest.dot_position >= 0) {
                    facts.dot_position = depth + rest.dot_position;
                    facts.dot_output = replacement_table::grown(inside.output_size, rest.dot_output);
                }
            } else {
                facts.dot_position = inside.dot_position;
                facts.dot_output = inside.dot_output;
            }
            if (output) {
                *output = inside.output;
                replacement_table::append_kept(*output, tail_output(scanned, 0), kept);
            }
            return facts;
        }
        known_step known = work_out(state, piece);
        kept_units += entry_units + known.head_output.size();
        found = steps.emplace(key, std::move(known)).first;
    } else {
        found->second.used = true;
    }
    const step facts = found->second.facts;
    if (!output)
        return facts;
    if (found->second.output_made) {
        *output = found->second.output;
        return facts;
    }
    QString made = found->second.head_output;
    const int entered = found->second.entered;
    const int handed_to = found->second.handed_to;
    // Either may forget what is kept, this step included.
    if (handed_to >= 0) {
        QString rest;
        through(handed_to, piece, &rest);
        replacement_table::append_kept(made, rest, kept);
    } else if (entered >= 0) {
        replacement_table::append_kept(made, tail_output(pieces[size_t(piece)], entered), kept);
    }
    found = steps.find(key);
    if (found != steps.end()) {
        found->second.output = made;
        found->second.output_made = true;
        kept_units += made.size();
    }
    *output = made;
    return facts;
}

replacement_memo::step replacement_memo::tail(const piece_scan& piece, int entered) const
{
    step rest;
    rest.output_size = piece.total[size_t(entered)];
    const int stop = piece.stop[size_t(entered)];
    const int size = piece.text.size();
    rest.next = stop == size ? replacement_table::root : piece.ends[size_t(size - stop)];
    rest.dot_position = piece.dot_position[size_t(entered)];
    rest.dot_output = piece.dot_output[size_t(entered)];
    return rest;
}

const QString& replacement_memo::tail_output(piece_scan& piece, int entered)
{
    const auto found = piece.outputs.find(entered);
    if (found != piece.outputs.end())
        return found->second;
    QString output;
    const int stop = piece.stop[size_t(entered)];
    const int size = piece.total[size_t(entered)];
    int output_size = 0;
    for (int at = entered; at < stop && output.size() < std::min(kept, size);)
        at = replacements.pass_step(piece.text, at, piece.winners[size_t(at)], output, output_size, kept);
    kept_units += entry_units + output.size();
    return piece.outputs.emplace(entered, std::move(output)).first->second;
}

// The pass through the undecided text before the piece (the state's text),
// on into the piece as far as the piece's own scan takes over, or until it
// hands over to the step of a shorter state.
replacement_memo::known_step replacement_memo::work_out(int state, int piece)
{
    const piece_scan& scanned = pieces[size_t(piece)];
    const QString& text = scanned.text;
    const int size = text.size();
    known_step known;
    step& facts = known.facts;
    // Valid until a step handed over to forgets it.
    const pending_texts::pending& before = states.text(state);
    const ushort first_unit = text.at(0).unicode();
    const int depth = before.text.size();

    int at = 0;
    int produced = 0;
    for (;;) {
        // As far as the state's text decides alone.
        const pending_texts::walk inside = states.through(state, first_unit, at);
        if (scanned.last_dot < 0 && facts.dot_position < 0 && inside.dot_position >= 0) {
            facts.dot_position = inside.dot_position;
            facts.dot_output = replacement_table::grown(produced, inside.dot_output);
        }
        replacement_table::append_kept(known.head_output, inside.output, kept);
        produced = replacement_table::grown(produced, inside.output_size);
        at = inside.stop;
        if (at >= depth)
            break;

        // The text from here on begins a search text that the piece may go on with.
        const int from = before.nodes[size_t(at)];
        if (at > 0) {
            // From here on the pass is the one from that shorter state.
            const step rest = through(from, piece);
            known.handed_to = from;
            facts.output_size = replacement_table::grown(produced, rest.output_size);
            facts.next = rest.next;
            if (facts.dot_position < 0 && rest.dot_position >= 0) {
                facts.dot_position = at + rest.dot_position;
                facts.dot_output = replacement_table::grown(produced, rest.dot_output);
            }
            return known;
        }
        // The longest search text beginning the state's text and the piece
        // decides, unless the piece ends before it can tell.
        int taken = 0;
        const int node = replacements.descend(from, text, 0, taken);
        if (taken == size && !replacements.decided(node)) {
            facts.output_size = produced;
            facts.next = node;
            return known;
        }
        at = replacements.pass_step(before.text, at, replacements.match(node), known.head_output, produced, kept);
        if (at >= depth)
            break;
    }

    known.entered = at - depth;
    const step rest = tail(scanned, known.entered);
    facts.output_size = replacement_table::grown(produced, rest.output_size);
    facts.next = rest.next;
    if (scanned.last_dot >= 0) {
        if (rest.dot_position >= 0) {
            facts.dot_position = depth + rest.dot_position;
            facts.dot_output = replacement_table::grown(produced, rest.dot_output);
        }
    } else if (before.last_dot >= 0 && facts.dot_position < 0) {
        facts.dot_position = at;
        facts.dot_output = produced;
    }
    return known;
}

replacement_memo::step replacement_memo::through_last(const replacement_table& replacements, int state,
                                                      const QString& text, int kept, QString& output)
{
    const QString source = replacements.text(state) + text;
    const int size = source.size();
    std::vector<int> winners;
    replacements.winners(source, 0, size, winners);
    const int last_dot = source.lastIndexOf(dot);
    step facts;
    output.clear();
    int at = 0;
    for (;;) {
        if (last_dot >= 0 && facts.dot_position < 0 && at >= last_dot) {
            facts.dot_position = at;
            facts.dot_output = facts.output_size;
        }
        if (at >= size)
            break;
        at = replacements.pass_step(source, at, winners[size_t(at)], output, facts.output_size, kept);
    }
    return facts;
}
