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

    // A preset file holds at most this many blocks (and as many replacements),
    // and no text in it is longer than max_text_length characters: a file name
    // holds at most 255 bytes, and within these the new names of the largest
    // preset are built quickly for thousands of files.
    static constexpr int max_blocks = 255;
    static constexpr int max_text_length = 255;
    static bool within_limits(const preset_type& preset);
    // True when the reader takes back every block as written: each of kinds 0
    // to 7 holds its own value type, any other kind a text, an int or a counter.
    static bool readable_blocks(const preset_type& preset);

    // add_preset and rename_preset return false when they refuse, with the
    // reason in last_error(): the file name is taken by another preset's
    // file, the preset cannot be written, or its file cannot be written. An
    // empty preset is ignored without a reason.
    bool add_preset(const preset_type& preset);
    void delete_preset(const QString& name);
    bool rename_preset(const QString& old_name, const QString& new_name);
    bool has_preset(const QString& name) const;
    QString default_preset_name() const;
    int next_free_preset_number() const;
    bool export_preset(const QString& name, const QString& path) const;
    bool save_preset(const QString& name) const;
    enum class file_read
    {
        whole,
        damaged,      // its lists could not be read whole (or not even its name)
        over_limits,  // read as the empty preset; reading stopped at the first excess
        not_regular,  // a FIFO, a device or a folder: read as the empty preset, never opened blocking
        not_openable  // read as the empty preset
    };
    // Opens only a regular file, without blocking, and reads no further than
    // the limits allow.
    static preset_type load_preset_file(const QString& path, file_read* result = nullptr);
    void migrate_presets();
    QString last_error() const;

private:
    QString collision_with(const QString& name, const QString& also_allowed = QString()) const;
    bool refuse(const QString& name, const QString& holder);
    bool refuse_invalid(const QString& name);
    bool refuse_unwritable(const QString& name, const QString& path);
    static bool write_preset_file(const preset_type& preset, const QString& path);
    static void remove_file_holding(const QString& path, const QString& name);

    QMap<QString, preset_type> presets;
    // The file each preset was loaded from or last written to.
    QMap<QString, QString> files;
    QString error_text;
};

Q_DECLARE_METATYPE(presets_model::filename_block_type)
Q_DECLARE_METATYPE(presets_model::replacement_block_type)
Q_DECLARE_METATYPE(presets_model::number_block_type)
Q_DECLARE_METATYPE(presets_model::preset_type)

QDataStream& operator<<(QDataStream& stream, const presets_model::preset_type& preset);
QDataStream& operator>>(QDataStream& stream, presets_model::preset_type& preset);
