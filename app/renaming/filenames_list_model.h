#pragma once

// Local
#include "renaming/presets_model.h"

// Qt
#include <QAbstractTableModel>
#include <QSettings>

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

    QString new_filename(const QString& file_name, const QString& full_path, int counter_position) const;

    QString replace_invalid_characters(QString value) const;
    QString limit_decimals(QString value, bool remove_trailing_zeros) const;
    QString apply_decimal_separator(QString value, const QString& settings_key) const;

private:
    QString block_text(const presets_model::filename_block_type& block, const QString& file_name,
                       const QString& full_path, int counter_position) const;
    QString exif_text(int variant, const QString& full_path) const;
    QString replace(const QString& source) const;

    QAbstractItemModel* source;
    QString name;
    QList<presets_model::filename_block_type> blocks;
    QList<presets_model::replacement_block_type> replacements;
    QSettings settings;
};
