/*
 * Keeps the named renaming presets in a name-sorted map, each one stored as its own .kzr file in a
 * presets folder under the app data location. Files are written with QDataStream version Qt_5_6
 * and read back through preset_stream_reader with block and text limits. The constructor first
 * migrates presets out of QSettings, then loads every file in the folder, and `files` maps each
 * name to the path it came from. Adding and renaming refuse to write over a file that holds
 * another preset, and removal reloads a file before deleting it. Refusals leave their message for
 * last_error.
 */
#include "renaming/presets_model.h"

// Local
#include "renaming/preset_stream_reader.h"

// Toolkit
#include <ost/core/open_regular_file.h>

// Qt
#include <QCollator>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

// STL
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iostream>

namespace
{
// Set once preset_directory fails; from then on it returns an empty folder without reporting
// again.
std::atomic<bool> storage_unusable{false};

void print_line(const QString& text)
{
    std::cout << text.toUtf8().constData() << std::endl;
}

// A name as a message box shows it: texts may be up to 255 characters.
QString shown_name(const QString& name)
{
    // A 200-character name is shown as its first 80 characters plus an ellipsis, 81 in all.
    return name.size() > 80 ? name.left(80) + QChar(0x2026) : name;
}
} // namespace

// When unset, preset_directory logs through qCritical; when storage_location is unset, the
// AppDataLocation is used.
std::function<void(const QString&, const QString&)> presets_model::fatal_error_reporter;
std::function<QString()> presets_model::storage_location;

QDataStream& operator<<(QDataStream& stream, const presets_model::preset_type& preset)
{
    // The order must match preset_stream_reader::read: name, block count and kind/value pairs,
    // then replacement count and text pairs.
    stream << preset.name;
    stream << qint32(preset.blocks.size());
    for (const auto& block : preset.blocks)
        stream << qint32(block.first) << block.second;
    stream << qint32(preset.replacements.size());
    for (const auto& replacement : preset.replacements)
        stream << replacement.first << replacement.second;
    return stream;
}

QDataStream& operator>>(QDataStream& stream, presets_model::preset_type& preset)
{
    // No limits here: QVariant streaming, as in reading presets from QSettings, comes through this
    // operator. The outcome is dropped, and failures show only in the stream's status.
    preset_stream_reader(stream, preset_stream_reader::unbounded).read(preset);
    return stream;
}

presets_model::presets_model(QObject* parent) : QAbstractTableModel(parent)
{
    // Checked before the folder, so the message prints even when storage is unusable.
    const bool needed = migration_needed();
    if (needed)
        print_line(QStringLiteral("Preset migration needed."));
    else
        print_line(QStringLiteral("Presets already migrated or none present"));

    const QString folder = preset_directory();
    // Without a folder the model stays empty and migration is skipped.
    if (folder.isEmpty())
        return;
    if (needed)
        migrate_presets();

    // The order of listing does not matter, since presets is keyed by name. When two files hold
    // one name, the later one is the one kept and tracked.
    for (const QFileInfo& file : list_preset_files(folder, false)) {
        // The same form as preset_file_path gives, so paths compare as texts.
        const QString path = folder + QLatin1Char('/') + file.fileName();
        file_read result = file_read::whole;
        // Damaged and unopenable files are still added: a damaged one with whatever was read, an
        // unopenable one as the nameless empty preset.
        const preset_type preset = load_preset_file(path, &result);
        if (result == file_read::over_limits) {
            print_line(QStringLiteral("Warning: %1 holds more than %2 blocks or a text longer than %3 characters. "
                                      "Skipping.")
                           .arg(path)
                           .arg(max_blocks)
                           .arg(max_text_length));
            continue;
        }
        if (result == file_read::not_regular) {
            print_line(QStringLiteral("Warning: %1 is not a regular file. Skipping.").arg(path));
            continue;
        }
        presets[preset.name] = preset;
        files[preset.name] = path;
    }
}

int presets_model::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : presets.size();
}

int presets_model::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant presets_model::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= presets.size())
        return QVariant();
    // Rows follow the map's key order, so row n is the nth name.
    const auto it = std::next(presets.cbegin(), index.row());
    if (role == Qt::DisplayRole && index.column() == 0) {
        // A nameless file (a stray or empty one) shows under its file name.
        if (it.key().isEmpty())
            return QFileInfo(files.value(it.key())).completeBaseName();
        return it.key();
    }
    // The whole preset, for editors, only in column 1 under UserRole.
    if (role == Qt::UserRole && index.column() == 1)
        return QVariant::fromValue(it.value());
    return QVariant();
}

void presets_model::register_metatypes()
{
    // These names must match what a stream holds for user types; the reader compares the number
    // block's name byte for byte.
    qRegisterMetaType<filename_block_type>("presets_model::filename_block_type");
    qRegisterMetaTypeStreamOperators<filename_block_type>("presets_model::filename_block_type");
    qRegisterMetaType<replacement_block_type>("presets_model::replacement_block_type");
    qRegisterMetaTypeStreamOperators<replacement_block_type>("presets_model::replacement_block_type");
    qRegisterMetaType<number_block_type>("presets_model::number_block_type");
    qRegisterMetaTypeStreamOperators<number_block_type>("presets_model::number_block_type");
    qRegisterMetaType<preset_type>("presets_model::preset_type");
    qRegisterMetaTypeStreamOperators<preset_type>("presets_model::preset_type");
}

QString presets_model::preset_directory()
{
    if (storage_unusable)
        return QString();
    // The storage_location hook takes precedence over the standard location.
    const QString location =
        storage_location ? storage_location() : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const auto unusable = [](const QString& text) {
        const QString title = tr("Fatal Error!");
        if (fatal_error_reporter)
            fatal_error_reporter(title, text);
        else
            qCritical("%s", qUtf8Printable(text));
        storage_unusable = true;
        return QString();
    };
    if (location.isEmpty())
        return unusable(
            tr("Could not find preset storage location.\n"
               "QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) returned an empty value!\n"
               "The application will be shutdown."));
    const QString folder = location + QStringLiteral("/presets");
    // mkpath's result is not checked: the isDir test below decides.
    QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir())
        return unusable(tr("Could not create the preset folder \"%1\".\nThe application will be shutdown.")
                            .arg(QDir::toNativeSeparators(folder)));
    return folder;
}

bool presets_model::preset_storage_unusable()
{
    return storage_unusable;
}

QFileInfoList presets_model::list_preset_files(const QString& folder, bool sorted)
{
    // With sorted set, numeric collation puts "Preset 2" before "Preset 10".
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    if (sorted) {
        QCollator collator;
        collator.setNumericMode(true);
        std::sort(files.begin(), files.end(), [&collator](const QFileInfo& a, const QFileInfo& b) {
            return collator.compare(a.fileName(), b.fileName()) < 0;
        });
    }
    return files;
}

bool presets_model::migration_needed()
{
    QSettings settings;
    // The flag is set after any migration run, so later runs never migrate again, even presets
    // kept back in the settings.
    if (settings.contains(QStringLiteral("presets_migrated")))
        return false;
    settings.beginGroup(QStringLiteral("presets"));
    return !settings.allKeys().isEmpty();
}

bool presets_model::lacks_extension_block(const preset_type& preset)
{
    // A preset with no blocks at all is not counted as lacking one.
    if (preset.blocks.isEmpty())
        return false;
    return std::none_of(preset.blocks.cbegin(), preset.blocks.cend(),
                        [](const filename_block_type& block) { return block.first == file_extension; });
}

QString presets_model::preset_file_path(const QString& name)
{
    const QString folder = preset_directory();
    if (folder.isEmpty())
        return QString();
    QString file_name = name;
    // For example, "a/b:c" becomes "a_b_c.kzr". Different names can thus share one file, which
    // collision_with detects.
    for (const QChar c : {u'/', u':', u'\\', u'*', u'?', u'"', u'<', u'>', u'|'})
        file_name.replace(c, QLatin1Char('_'));
    // A hidden file would never be listed again.
    if (file_name.startsWith(QLatin1Char('.')))
        file_name[0] = QLatin1Char('_');
    return folder + QLatin1Char('/') + file_name + QStringLiteral(".kzr");
}

// The name of another preset whose file sits where `name` would be stored,
// or a null string when the place is free (or holds `name` or `also_allowed`).
QString presets_model::collision_with(const QString& name, const QString& also_allowed) const
{
    // Same path form as the constructor builds, so it matches `files` entries.
    const QString path = preset_file_path(name);
    // Anything but a file there (a folder, say) is no preset: writing reports it.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    // An unreadable or nameless file yields a null or empty name here.
    const QString holder = load_preset_file(path).name;
    if (holder == name || (!also_allowed.isNull() && holder == also_allowed))
        return QString();
    // A nameless holder comes back as an empty but not null string, so callers tell a free place
    // (null) from a nameless file (empty).
    return holder.isNull() ? QStringLiteral("") : holder;
}

bool presets_model::refuse(const QString& name, const QString& holder)
{
    const QFileInfo file(preset_file_path(name));
    if (holder.isEmpty())
        error_text = tr("The preset \"%1\" cannot be stored: its file name \"%2\" is taken by a file without a "
                        "preset name. Please choose another name.")
                         .arg(shown_name(name), file.fileName());
    else
        error_text = tr("The preset \"%1\" cannot be stored: its file \"%2\" already holds the preset \"%3\". "
                        "Please choose another name.")
                         .arg(shown_name(name), file.fileName(), shown_name(holder));
    print_line(QStringLiteral("Warning: ") + error_text);
    return false;
}

bool presets_model::refuse_invalid(const QString& name)
{
    error_text = tr("The preset \"%1\" cannot be stored: a preset holds at most %2 blocks and %2 replacements, "
                    "no text longer than %3 characters, and in every block a value of its kind.")
                     .arg(shown_name(name), QString::number(max_blocks), QString::number(max_text_length));
    print_line(QStringLiteral("Warning: ") + error_text);
    return false;
}

bool presets_model::refuse_unwritable(const QString& name, const QString& path)
{
    const int name_max = 255; // bytes in a file name
    // The file name's length in local 8-bit bytes decides which reason is given; nothing is
    // printed here, since write_preset_file already printed.
    if (QFile::encodeName(QFileInfo(path).fileName()).size() > name_max)
        error_text =
            tr("The preset \"%1\" could not be saved: its name is too long for a file name.").arg(shown_name(name));
    else
        error_text = tr("The preset \"%1\" could not be saved: the file \"%2\" is not writable.")
                         .arg(shown_name(name), QDir::toNativeSeparators(path));
    return false;
}

bool presets_model::within_limits(const preset_type& preset)
{
    const auto too_long = [](const QString& text) { return text.size() > max_text_length; };
    // max_blocks bounds the replacement count too.
    if (preset.blocks.size() > max_blocks || preset.replacements.size() > max_blocks || too_long(preset.name))
        return false;
    const int counter_id = qMetaTypeId<number_block_type>();
    for (const auto& block : preset.blocks) {
        const int type = block.second.userType();
        // Only text values and counter prefixes hold text to check.
        if (type == QMetaType::QString && too_long(block.second.toString()))
            return false;
        if (type == counter_id && too_long(block.second.value<number_block_type>().first))
            return false;
    }
    for (const auto& replacement : preset.replacements)
        if (too_long(replacement.first) || too_long(replacement.second))
            return false;
    return true;
}

bool presets_model::readable_blocks(const preset_type& preset)
{
    const int counter_id = qMetaTypeId<number_block_type>();
    for (const auto& block : preset.blocks) {
        const int type = block.second.userType();
        bool fits = false;
        // Kinds text through file_extension need exactly their own type, as the reader demands;
        // any other kind takes any of the three accepted types.
        switch (block.first) {
        case text:
            fits = type == QMetaType::QString;
            break;
        case number:
            fits = type == counter_id;
            break;
        case original_name:
        case recording_date:
        case recording_time:
        case filler:
        case exif:
        case file_extension:
            fits = type == QMetaType::Int;
            break;
        default:
            fits = type == QMetaType::QString || type == QMetaType::Int || type == counter_id;
            break;
        }
        if (!fits)
            return false;
    }
    return true;
}

void presets_model::remove_file_holding(const QString& path, const QString& name)
{
    // The file is read again, so a file that by now holds another preset's name is left in place.
    const QString holder = load_preset_file(path).name;
    if (holder == name)
        QFile::remove(path);
    else
        print_line(QStringLiteral("Warning: %1 holds the preset \"%2\". Not deleted.").arg(path, holder));
}

QString presets_model::last_error() const
{
    return error_text;
}

bool presets_model::add_preset(const preset_type& preset)
{
    error_text.clear();
    // Nothing to store or no name: refused without an error text.
    if ((preset.blocks.isEmpty() && preset.replacements.isEmpty()) || preset.name.isEmpty())
        return false;
    if (!readable_blocks(preset) || !within_limits(preset))
        return refuse_invalid(preset.name);
    // With no also_allowed, a file that already holds this very name counts as free, so an
    // existing preset is overwritten.
    const QString holder = collision_with(preset.name);
    if (!holder.isNull())
        return refuse(preset.name, holder);
    // The file first: a preset that cannot be kept is not shown either.
    const QString path = preset_file_path(preset.name);
    // With no path (storage unusable), nothing is written, but the preset is still shown.
    if (!path.isEmpty() && !write_preset_file(preset, path))
        return refuse_unwritable(preset.name, path);

    // Views see every row go and the full new list come back.
    QMap<QString, preset_type> all;
    if (!presets.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, presets.size() - 1);
        // Between the two signals, views see an empty map.
        all.swap(presets);
        endRemoveRows();
    }
    all[preset.name] = preset;
    beginInsertRows(QModelIndex(), 0, all.size() - 1);
    presets.swap(all);
    endInsertRows();

    // A replaced preset that came from another file must not come back.
    const QString old_path = files.value(preset.name);
    files[preset.name] = path;
    // Only when the name mapped to another file earlier, as after two files held one name.
    if (!old_path.isEmpty() && old_path != path)
        remove_file_holding(old_path, preset.name);
    return true;
}

void presets_model::delete_preset(const QString& name)
{
    const auto it = presets.find(name);
    if (it == presets.end()) {
        qWarning() << "Trying to remove preset with unknown key" << name;
        return;
    }
    // Map order gives the row.
    const int row = int(std::distance(presets.begin(), it));
    beginRemoveRows(QModelIndex(), row, row);
    presets.erase(it);
    // The row's own file, and never one that holds another preset's name.
    const QString path = files.take(name);
    if (!path.isEmpty())
        remove_file_holding(path, name);
    // The row goes only after its file was dealt with.
    endRemoveRows();
}

bool presets_model::rename_preset(const QString& old_name, const QString& new_name)
{
    error_text.clear();
    const auto old_it = presets.find(old_name);
    if (old_it == presets.end()) {
        qWarning() << "Trying to rename preset with unknown key" << old_name;
        return false;
    }
    // The same name: nothing written, reported as done.
    if (old_name == new_name)
        return true;
    preset_type copy = old_it.value();
    copy.name = new_name;
    if (new_name.isEmpty() || !readable_blocks(copy) || !within_limits(copy))
        return refuse_invalid(new_name);
    // The old name is allowed, so a rename whose new name maps to the same file, as "a/b" to
    // "a:b", is not blocked by its own file.
    const QString holder = collision_with(new_name, old_name);
    if (!holder.isNull())
        return refuse(new_name, holder);
    // The old file goes only once the new one is safely written.
    const QString new_path = preset_file_path(new_name);
    if (!new_path.isEmpty() && !write_preset_file(copy, new_path))
        return refuse_unwritable(new_name, new_path);

    // Each removal and the insertion get their own signals, with rows computed after the previous
    // change.
    const int old_row = int(std::distance(presets.begin(), old_it));
    beginRemoveRows(QModelIndex(), old_row, old_row);
    presets.erase(old_it);
    endRemoveRows();
    const QString old_path = files.take(old_name);

    // A preset already under the new name is replaced by the renamed one.
    const auto replaced = presets.find(new_name);
    QString replaced_path;
    if (replaced != presets.end()) {
        const int row = int(std::distance(presets.begin(), replaced));
        beginRemoveRows(QModelIndex(), row, row);
        presets.erase(replaced);
        endRemoveRows();
        replaced_path = files.take(new_name);
    }

    // lowerBound gives the row the new key will take once inserted.
    const int new_row = int(std::distance(presets.begin(), presets.lowerBound(new_name)));
    beginInsertRows(QModelIndex(), new_row, new_row);
    presets.insert(new_name, copy);
    files.insert(new_name, new_path);
    endInsertRows();

    // Never when both names share one file.
    if (!old_path.isEmpty() && old_path != new_path)
        remove_file_holding(old_path, old_name);
    // The replaced preset's own file, unless it is where the renamed one was just written.
    if (!replaced_path.isEmpty() && replaced_path != new_path)
        remove_file_holding(replaced_path, new_name);
    return true;
}

bool presets_model::has_preset(const QString& name) const
{
    return presets.contains(name);
}

QString presets_model::default_preset_name() const
{
    return tr("Preset %01").arg(next_free_preset_number());
}

int presets_model::next_free_preset_number() const
{
    // Starts past the count: with 3 presets, "Preset 4" unless taken, then 5 and so on.
    int number = presets.size() + 1;
    while (presets.contains(tr("Preset %01").arg(number)))
        ++number;
    return number;
}

bool presets_model::export_preset(const QString& name, const QString& path) const
{
    const preset_type preset = presets.value(name);
    // Same checks as add_preset, so no file is written that loading would refuse.
    if (!readable_blocks(preset) || !within_limits(preset)) {
        std::cout << "Warning: the preset " << name.toUtf8().constData()
                  << " holds what no preset file may hold. Skipping." << std::endl;
        return false;
    }
    return write_preset_file(preset, path);
}

bool presets_model::write_preset_file(const preset_type& preset, const QString& path)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        QDataStream stream(&file);
        stream.setVersion(QDataStream::Qt_5_6); // format 17, as every preset file
        stream << preset;
        // QSaveFile replaces the target only on commit, so a failed write leaves the old file in
        // place.
        if (stream.status() == QDataStream::Ok && file.commit())
            return true;
    }
    std::cout << "Warning: " << path.toUtf8().constData() << " is not writable. Skipping." << std::endl;
    return false;
}

bool presets_model::save_preset(const QString& name) const
{
    const QString path = preset_file_path(name);
    return !path.isEmpty() && export_preset(name, path);
}

presets_model::preset_type presets_model::load_preset_file(const QString& path, file_read* result)
{
    file_read dummy = file_read::whole;
    // The outcome is optional: callers that only need the name pass none.
    file_read& read = result ? *result : dummy;
    QFile file;
    int error = 0;
    if (!ost::open_regular_file(file, path, &error)) {
        // EINVAL is taken as not a regular file; any other failure as not openable.
        read = error == EINVAL ? file_read::not_regular : file_read::not_openable;
        return preset_type();
    }
    QDataStream stream(&file);
    preset_type preset;
    // Beyond the limits the editors would stall on every layout and repaint.
    const preset_stream_reader::bounds limits{quint32(max_blocks), quint32(max_text_length)};
    switch (preset_stream_reader(stream, limits).read(preset)) {
    case preset_stream_reader::outcome::whole:
        read = file_read::whole;
        break;
    case preset_stream_reader::outcome::damaged:
        read = file_read::damaged;
        break;
    case preset_stream_reader::outcome::over_limits:
        read = file_read::over_limits;
        break;
    }
    // Damaged: what was read before the fault. Over the limits: the empty preset, as the reader
    // gives.
    return preset;
}

void presets_model::migrate_presets()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("presets"));
    const QStringList keys = settings.allKeys();
    QStringList done;
    for (const QString& key : keys) {
        std::cout << "Migrating preset " << key.toUtf8().constData() << " ";
        // Reading the value goes through the registered, unbounded operator>>.
        const QVariant value = settings.value(key);
        if (!value.isValid()) {
            std::cout << "Invalid. Skipping..." << std::endl;
            // Invalid values count as done and are removed from the settings.
            done << key;
            continue;
        }
        const preset_type preset = value.value<preset_type>();
        std::cout << "(" << preset.blocks.size() << " filename blocks, " << preset.replacements.size()
                  << " replacement blocks) ";
        if (!readable_blocks(preset) || !within_limits(preset)) {
            std::cout << "Not migrated: it holds what no preset file may hold. Kept in the settings." << std::endl;
            continue;
        }
        const QString holder = collision_with(preset.name);
        // An empty but not null holder is a nameless file.
        if (holder.isEmpty() && !holder.isNull()) {
            std::cout << "Not migrated: its file name is taken by a file without a preset name. Kept in the settings."
                      << std::endl;
            continue;
        }
        if (!holder.isNull()) {
            std::cout << "Not migrated: its file already holds the preset \"" << holder.toUtf8().constData()
                      << "\". Kept in the settings." << std::endl;
            continue;
        }
        const QString path = preset_file_path(preset.name);
        const bool written = !path.isEmpty() && write_preset_file(preset, path);
        // An empty preset counts as migrated even when nothing was written, so it too leaves the
        // settings.
        const bool empty = preset.blocks.isEmpty() && preset.replacements.isEmpty();
        if (written || empty) {
            std::cout << "Ok" << std::endl;
            done << key;
        } else {
            std::cout << "Failed. Kept in the settings." << std::endl;
        }
    }
    // Keys are removed only after the loop, leaving the list from allKeys unchanged while it runs.
    for (const QString& key : done)
        settings.remove(key);
    settings.endGroup();
    // Set even if some presets stayed in the settings; migration_needed then never asks again.
    settings.setValue(QStringLiteral("presets_migrated"), true);
}
