#pragma once

// Qt
#include <QAbstractTableModel>
#include <QDataStream>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariant>

// STL
#include <functional>

// The user's named recipes, mirrored as one preset file per preset in the
// preset folder. GUI thread only.
class presets_model : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum filename_block_kind
    {
        text = 0,
        number = 1,
        original_name = 2,
        recording_date = 3,
        recording_time = 4,
        filler = 5,
        exif = 6,
        file_extension = 7
    };

    // first: block kind, second: its value (QString, number_block_type or int).
    using filename_block_type = QPair<int, QVariant>;
    // first: start text (its length is the minimum width), second: interval.
    using number_block_type = QPair<QString, int>;
    // first: search text, second: replacement text.
    using replacement_block_type = QPair<QString, QString>;

    struct preset_type
    {
        QString name;
        QList<filename_block_type> blocks;
        QList<replacement_block_type> replacements;
    };

    explicit presets_model(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Registers the four recipe types and their stream operators; main calls
    // it once before any window exists.
    static void register_metatypes();

    static QString preset_directory();
    static QFileInfoList list_preset_files(const QString& folder, bool sorted);
    static bool migration_needed();
    static bool lacks_extension_block(const preset_type& preset);
    static QString preset_file_path(const QString& name);

    // Set once the preset folder turned out unusable (the fatal box has been
    // shown); main then ends the program instead of showing the window.
    static bool preset_storage_unusable();
    // Shows a fatal error box (title, text). Without it the text goes to the log.
    static std::function<void(const QString& title, const QString& text)> fatal_error_reporter;
    // Where the preset folder lives; empty means the writable AppDataLocation.
    // Tests point it elsewhere.
    static std::function<QString()> storage_location;

    // add_preset and rename_preset return false when they refuse: the file name
    // is taken by another preset's file (last_error() says which).
    bool add_preset(const preset_type& preset);
    void delete_preset(const QString& name);
    bool rename_preset(const QString& old_name, const QString& new_name);
    bool has_preset(const QString& name) const;
    QString default_preset_name() const;
    int next_free_preset_number() const;
    bool export_preset(const QString& name, const QString& path) const;
    bool save_preset(const QString& name) const;
    static preset_type load_preset_file(const QString& path);
    void migrate_presets();
    QString last_error() const;

private:
    QString collision_with(const QString& name, const QString& also_allowed = QString()) const;
    bool refuse(const QString& name, const QString& holder);

    QMap<QString, preset_type> presets;
    QString error_text;
};

Q_DECLARE_METATYPE(presets_model::filename_block_type)
Q_DECLARE_METATYPE(presets_model::replacement_block_type)
Q_DECLARE_METATYPE(presets_model::number_block_type)
Q_DECLARE_METATYPE(presets_model::preset_type)

QDataStream& operator<<(QDataStream& stream, const presets_model::preset_type& preset);
QDataStream& operator>>(QDataStream& stream, presets_model::preset_type& preset);
