#include "renaming/replacement_pass.h"

// STL
#include <algorithm>

replacement_pass::replacement_pass(const replacement_table& replacements, bool in_extension, bool extension_follows,
                                   int longest, int kept)
    : replacements(replacements), in_extension(in_extension), extension_follows(extension_follows), longest(longest),
      kept(std::max(kept, longest + 1))
{}

bool replacement_pass::append(replacement_memo& memo, int piece)
{
    if (stopped)
        return false;
    QString step_output;
    const replacement_memo::step step = memo.through(state, piece, output.size() < kept ? &step_output : nullptr);
    take(step, step_output, memo.piece_text(piece), false);
    stopped = !fits();
    return !stopped;
}

QString replacement_pass::finish(const QString& last_piece)
{
    QString last_output;
    const replacement_memo::step step =
        replacement_memo::through_last(replacements, state, last_piece, kept, last_output);
    take(step, last_output, last_piece, true);
    return result();
}

void replacement_pass::take(const replacement_memo::step& step, const QString& step_output, const QString& piece,
                            bool last)
{
    // The step's scanned text starts where the state's undecided text does.
    const int start = source_size - replacements.depth(state);
    if (step.dot_position >= 0) {
        dot_position = start + step.dot_position;
        dot_output = replacement_table::grown(output_size, step.dot_output);
    }
    replacement_table::append_kept(output, step_output, kept);
    output_size = replacement_table::grown(output_size, step.output_size);
    // The source from the last "." on is copied: that "." is in the
    // extension when one follows.
    if (!in_extension && (last || !extension_follows))
        sources.emplace_back(source_size, piece);
    source_size += piece.size();
    state = step.next;
}

// Whatever comes later, the result holds the output so far, unless a "."
// reached already stays the last: then it holds the output before that "."
// and the source from there.
bool replacement_pass::fits() const
{
    int at_least = output_size;
    if (!in_extension && !extension_follows && dot_position >= 0)
        at_least = std::min(at_least, dot_output + source_size - dot_position);
    return at_least <= longest;
}

QString replacement_pass::result() const
{
    if (in_extension || dot_position < 0)
        return output;
    QString name = output.left(dot_output);
    for (const auto& [start, text] : sources) {
        if (name.size() >= kept)
            break;
        if (start + text.size() > dot_position)
            name += text.midRef(std::max(0, dot_position - start), kept - name.size());
    }
    return name;
}
