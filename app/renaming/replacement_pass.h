#pragma once

// Local
#include "renaming/presets_model.h"

// Qt
#include <QHash>
#include <QString>
#include <QVector>

// The replacement pass of the new-name builder, fed the name (its source) piece
// by piece as the blocks give it. Matching looks at the source only, tries the
// replacements in recipe order at each position and, unless the extension is
// replaced too, copies from the source's last "." on. Each position is replaced
// as soon as the source so far decides it, so the pass knows early when the
// result is longer than a file name can be: pieces appended later could only
// make it longer, and the caller may leave them out. Used for one name at a
// time, on the caller's thread.
class replacement_pass
{
public:
    // A recipe's replacements, looked up by the first character of their search
    // texts; built once per recipe.
    class table
    {
    public:
        table() = default;
        explicit table(const QList<presets_model::replacement_block_type>& replacements);

        // The first replacement whose search text stands in source at position, or nullptr.
        const presets_model::replacement_block_type* match(const QString& source, int position) const;
        bool empty() const { return longest == 0; }
        int longest_search() const { return longest; }

    private:
        QList<presets_model::replacement_block_type> replacements;
        QHash<ushort, QVector<int>> by_first_unit; // indices in recipe order
        int longest = 0;
    };

    // extension_follows: the last piece will be "." and an extension, so that
    // everything before it is replaced. longest: the longest result, in UTF-16
    // units, that can still be a file name.
    replacement_pass(const table& replacements, bool in_extension, bool extension_follows, int longest);

    // Appends a piece of the source. False once the result is longer than
    // `longest`, whatever is appended later.
    bool append(const QString& piece);
    // The result, once the last piece is given (empty when no extension follows).
    QString finish(const QString& last_piece);

private:
    void advance(bool whole);

    const table& replacements;
    const bool in_extension;
    const bool extension_follows;
    const int longest;
    QString source;
    QString result;
    int position = 0; // in source: the next one to replace or copy
    int last_dot_seen = -1; // in source
};
