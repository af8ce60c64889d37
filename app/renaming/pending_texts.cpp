#include "renaming/pending_texts.h"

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
    kept_positions = 0;
    for (auto text = texts.begin(); text != texts.end();) {
        if (!text->second.used) {
            text = texts.erase(text);
            continue;
        }
        text->second.used = false;
        kept_positions += text->second.text.size() + 16;
        ++text;
    }
    for (auto walk = walks.begin(); walk != walks.end();) {
        if (!walk->second.used) {
            walk = walks.erase(walk);
            continue;
        }
        walk->second.used = false;
        kept_positions += walk->second.output.size() + 16;
        ++walk;
    }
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
    made.nodes.assign(size_t(size), -1);
    // The text's ends that begin a search text are the node and its shorter ones.
    for (int node = state; node != replacement_table::root; node = replacements.shorter(node))
        made.nodes[size_t(size - replacements.depth(node))] = node;
    made.last_dot = made.text.lastIndexOf(QLatin1Char('.'));
    kept_positions += size + 16;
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
        if (pending_text.last_dot >= 0 && made.dot_position < 0 && at >= pending_text.last_dot) {
            made.dot_position = at;
            made.dot_output = made.output_size;
        }
        if (at >= size)
            break;
        const int node = pending_text.nodes[size_t(at)];
        if (node >= 0 && replacements.child(node, unit) >= 0)
            break;
        const int winner = pending_text.winners[size_t(at)];
        if (winner >= 0) {
            const presets_model::replacement_block_type& replacement = replacements.at(winner);
            if (made.output.size() < kept)
                made.output += replacement.second.leftRef(kept - made.output.size());
            made.output_size = replacement_table::grown(made.output_size, replacement.second.size());
            at += replacement.first.size();
        } else {
            if (made.output.size() < kept)
                made.output += pending_text.text.at(at);
            made.output_size = replacement_table::grown(made.output_size, 1);
            ++at;
        }
    }
    made.stop = at;
    kept_positions += 16 + made.output.size();
    walks.emplace(key, made);
    return made;
}
