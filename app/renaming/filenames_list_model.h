#pragma once

// Local
#include "renaming/presets_model.h"
#include "renaming/replacement_pass.h"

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

    // Once the blocks so far make the name longer than a file name can be
    // (name_max bytes; more UTF-16 units are more bytes in any encoding), the
    // rest is left out: the name comes out longer than name_max all the same,
    // though not always whole.
    QString new_filename(const QString& file_name, const QString& full_path, int counter_position) const;
    static constexpr int name_max = 255;

    QString replace_invalid_characters(QString value) const;
    QString limit_decimals(QString value, bool remove_trailing_zeros) const;
    QString apply_decimal_separator(QString value, const QString& settings_key) const;

private:
    QAbstractItemModel* source;
    QString name;
    QList<presets_model::filename_block_type> blocks;
    QList<presets_model::replacement_block_type> replacements;
    replacement_pass::table replacement_table;
    // The recipe's blocks as the builder walks them: runs of blocks that give
    // every file the same text (texts and fillers) joined, with their shortcut
    // through the replacements; extension blocks left out.
    struct piece
    {
        int block = -1; // or a constant text
        QString text;
        replacement_pass::shortcut known;
    };
    std::vector<piece> pieces;
    QSettings settings;
};
