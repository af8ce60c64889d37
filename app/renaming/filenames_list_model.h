#pragma once

// Local
#include "renaming/pending_texts.h"
#include "renaming/presets_model.h"
#include "renaming/replacement_memo.h"
#include "renaming/replacement_table.h"

// Qt
#include <QAbstractTableModel>
#include <QSettings>

// STL
#include <vector>

// Two columns over the sorted image list: each file's current name and the
// new name the current recipe gives it. New names are computed on request and
// never stored. GUI thread only.
class filenames_list_model : public QAbstractTableModel
{
    Q_OBJECT

public:
    // source: the sort proxy (not owned); column 0, display role, is a file's full path.
    explicit filenames_list_model(QAbstractItemModel* source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void set_preset(const presets_model::preset_type& preset);

    // A name of more than kept_of_too_long UTF-16 units is given as its first
    // characters up to that many units: still longer than a file name can be
    // (name_max bytes; each unit is a byte at least in any encoding). The
    // blocks past those units are left out.
    QString new_filename(const QString& file_name, const QString& full_path, int counter_position) const;
    static constexpr int name_max = 255;
    static constexpr int kept_of_too_long = 4 * name_max;

    QString replace_invalid_characters(QString value) const;
    QString limit_decimals(QString value, bool remove_trailing_zeros) const;
    QString apply_decimal_separator(QString value, const QString& settings_key) const;

private:
    // A cut name keeps kept_of_too_long - 1 units at least: it may end before a surrogate pair.
    static_assert(kept_of_too_long - 1 > name_max, "a name cut short must stay too long for a file");
    // Of the replacement pass's outputs: one unit past the cut tells whether it splits a pair.
    static constexpr int units_kept = kept_of_too_long + 1;

    QAbstractItemModel* source;
    QString name;
    QList<presets_model::filename_block_type> blocks;
    QList<presets_model::replacement_block_type> replacements;
    replacement_table table;
    // The recipe's blocks as the builder walks them: runs of blocks that give
    // every file the same text (texts and fillers) joined into a constant,
    // every other block a value, one for all blocks of the same kind and
    // value (they give one name the same text); extension blocks left out.
    struct piece
    {
        int constant = -1; // in `constants`, or a value:
        int value = -1; // the value's number
        int block = -1; // the first block that gives it
    };
    std::vector<piece> pieces;
    int value_count = 0;
    // The replacement pass through its states, and through the constants,
    // for the recipe; through the values, for the name being built.
    mutable pending_texts states;
    mutable replacement_memo constants;
    mutable replacement_memo values;
    QSettings settings;
};
