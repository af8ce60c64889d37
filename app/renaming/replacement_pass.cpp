#include "renaming/replacement_pass.h"

// STL
#include <algorithm>

replacement_pass::replacement_pass(const replacement_table& replacements, bool in_extension, bool extension_follows,
                                   int kept)
    : replacements(replacements), in_extension(in_extension), extension_follows(extension_follows),
      kept(std::max(kept, 2))
{}

bool replacement_pass::append(replacement_memo& memo, int piece)
{
    if (settled())
        return false;
    QString step_output;
    const replacement_memo::step step = memo.through(state, piece, output.size() < kept ? &step_output : nullptr);
    take(step, step_output, memo.piece_text(piece), false);
    return !settled();
}

QString replacement_pass::finish(const QString& last_piece)
{
    if (settled())
        return cut(output);
    QString last_output;
    const replacement_memo::step step =
        replacement_memo::through_last(replacements, state, last_piece, kept, last_output);
    take(step, last_output, last_piece, true);
    return cut(result());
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

// The output so far is decided: the result holds it, unless a "." reached
// already stays the last, so that the source from there is copied in place of
// the output after it. Once kept units of it are there and no such "." is
// before them, whatever comes later is past them.
bool replacement_pass::settled() const
{
    if (output.size() < kept)
        return false;
    return in_extension || extension_follows || dot_position < 0 || dot_output >= kept;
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

QString replacement_pass::cut(const QString& text) const
{
    const int shown = kept - 1;
    if (text.size() <= shown)
        return text;
    const bool splits_pair = text.at(shown - 1).isHighSurrogate() && text.at(shown).isLowSurrogate();
    return text.left(splits_pair ? shown - 1 : shown);
}
