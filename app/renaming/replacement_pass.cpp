#include "renaming/replacement_pass.h"

// STL
#include <algorithm>

replacement_pass::table::table(const QList<presets_model::replacement_block_type>& replacements)
    : replacements(replacements)
{
    for (int index = 0; index < replacements.size(); ++index) {
        const QString& search = replacements.at(index).first;
        if (search.isEmpty())
            continue;
        by_first_unit[search.at(0).unicode()].append(index);
        longest = std::max(longest, search.size());
    }
}

const presets_model::replacement_block_type* replacement_pass::table::match(const QString& source, int position) const
{
    const auto candidates = by_first_unit.constFind(source.at(position).unicode());
    if (candidates == by_first_unit.constEnd())
        return nullptr;
    for (const int index : candidates.value()) {
        const auto& replacement = replacements.at(index);
        if (source.midRef(position, replacement.first.size()) == replacement.first)
            return &replacement;
    }
    return nullptr;
}

replacement_pass::replacement_pass(const table& replacements, bool in_extension, bool extension_follows, int longest)
    : replacements(replacements), in_extension(in_extension), extension_follows(extension_follows), longest(longest)
{}

bool replacement_pass::append(const QString& piece)
{
    const int dot = piece.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        last_dot_seen = source.size() + dot;
    source += piece;
    advance(false);
    return result.size() <= longest;
}

QString replacement_pass::finish(const QString& last_piece)
{
    source += last_piece;
    advance(true);
    return result;
}

// Replaces the positions the source so far decides: those before the source's
// last "." (where that "." is known to stay the last, or a later one is known
// to come) whose every possible match lies in the source so far.
void replacement_pass::advance(bool whole)
{
    const int size = source.size();
    int replaced_end = size;
    if (!in_extension) {
        if (whole)
            replaced_end = source.lastIndexOf(QLatin1Char('.'));
        else if (!extension_follows)
            replaced_end = last_dot_seen; // a position after it waits for the next "."
        if (replaced_end < 0)
            replaced_end = size;
    }
    const int decided_end = whole ? size : size - replacements.longest_search() + 1;
    const int end = std::min(replaced_end, decided_end);
    if (replacements.empty()) {
        if (position < end) {
            result += source.midRef(position, end - position);
            position = end;
        }
    }
    while (position < end) {
        if (const auto* replacement = replacements.match(source, position)) {
            result += replacement->second;
            position += replacement->first.size();
        } else {
            result += source.at(position++);
        }
    }
    if (whole && position < size) {
        // From the last "." on, the extension is copied as it is.
        result += source.midRef(position);
        position = size;
    }
}
