#pragma once

// Local
#include "renaming/replacement_memo.h"
#include "renaming/replacement_table.h"

// Qt
#include <QString>

// STL
#include <utility>
#include <vector>

// The replacement pass of the new-name builder, fed the name (its source) piece
// by piece as the blocks give it. Matching looks at the source only, tries the
// replacements in recipe order at each position and, unless the extension is
// replaced too, copies from the source's last "." on. That is: the greedy scan
// over the whole source, up to the first position it reaches at or after the
// last ".", then the source from there. The scan is done by the memos the
// pieces come from; the pass keeps its state, the sizes, where the last "."
// was reached and the first units of the result. So it knows early when those
// first units are settled: pieces appended later cannot change them, and the
// caller may leave them out. Used for one name at a time, on the caller's
// thread.
class replacement_pass
{
public:
    // extension_follows: the last piece will be "." and an extension, so that
    // everything before it is replaced. kept: how many units of their outputs
    // the memos keep; a result of kept units or more is given cut to its
    // first characters up to kept - 1 units (the unit after the cut tells
    // whether it would split a surrogate pair).
    replacement_pass(const replacement_table& replacements, bool in_extension, bool extension_follows, int kept);

    // Appends a piece of the source, held by memo. False once the units the
    // result gives are settled, whatever is appended later.
    bool append(replacement_memo& memo, int piece);
    // The result, once the last piece is given (empty when no extension
    // follows): whole, or cut as above.
    QString finish(const QString& last_piece);

private:
    void take(const replacement_memo::step& step, const QString& output, const QString& piece, bool last);
    bool settled() const;
    QString result() const;
    QString cut(const QString& text) const;

    const replacement_table& replacements;
    const bool in_extension;
    const bool extension_follows;
    const int kept;
    int state = replacement_table::root;
    int source_size = 0;
    QString output; // its first `kept` units
    int output_size = 0;
    // Once the scan has reached the last "." so far: where, and the output size before it.
    int dot_position = -1;
    int dot_output = 0;
    std::vector<std::pair<int, QString>> sources; // the pieces that may be copied, and where they start
};
