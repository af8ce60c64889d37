/*
 * Shows each source file's current name next to the name the selected preset would give it.
 * set_preset splits the preset's blocks into pieces. Neighbouring text and filler blocks are
 * merged into constant pieces stored once in `constants`. Every other block, except extension
 * blocks, becomes a value piece, and blocks that yield the same text share one value number.
 * new_filename walks those pieces for each file and computes each value at most once through
 * file_values, which reads the cache entry and the settings only when first needed. It feeds the
 * text to a replacement_pass, which applies the preset's replacements and ends the name with the
 * transformed extension.
 */
#include "renaming/filenames_list_model.h"

// Local
#include "metadata/exif_cache.h"
#include "renaming/replacement_pass.h"

// Qt
#include <QDir>
#include <QFileInfo>

// STL
#include <map>
#include <optional>

namespace
{
QString cache_value(const std::map<QString, QString>& entry, const char* key)
{
    // An absent key gives an empty string.
    const auto it = entry.find(QLatin1String(key));
    return it == entry.end() ? QString() : it->second;
}

QString base_name_of(const QString& file_name)
{
    // The last dot splits the name: "a.b.jpg" gives "a.b" and "jpg", a name without a dot is all
    // base name, and ".hidden" gives an empty base.
    const int dot = file_name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? file_name : file_name.left(dot);
}

QString suffix_of(const QString& file_name)
{
    const int dot = file_name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : file_name.mid(dot + 1);
}

QString counter_text(const QVariant& value, int counter_position)
{
    presets_model::number_block_type counter;
    // Any other value type leaves the default pair: an empty start text and an interval of 0.
    if (value.userType() == qMetaTypeId<presets_model::number_block_type>())
        counter = value.value<presets_model::number_block_type>();
    bool is_number = false;
    // Example: start "007", interval 5, position 3 give n = 7 + 15 = 22, padded to the start's
    // width 3 as "022". A non-numeric start such as "abc" counts as 0, but its length still sets
    // the width.
    const qint64 start = counter.first.toInt(&is_number, 10); // out of 32-bit range: not a number
    // 64 bits: no start, position or interval can overflow.
    const qint64 n = (is_number ? start : 0) + qint64(counter_position) * qint64(counter.second);
    QString text = QString::number(n);
    if (text.size() < counter.first.size())
        text.prepend(QString(counter.first.size() - text.size(), QLatin1Char('0')));
    return text;
}

// Blocks of the same kind with the same key give a name the same text.
QString value_key(const presets_model::filename_block_type& block)
{
    // The kind comes first so that, for example, a date block and a time block with the same
    // variant get different keys. Counters are keyed by interval and start text.
    QString key = QString::number(block.first) + QLatin1Char('\n');
    if (block.second.userType() == qMetaTypeId<presets_model::number_block_type>()) {
        const auto counter = block.second.value<presets_model::number_block_type>();
        return key + QString::number(counter.second) + QLatin1Char('\n') + counter.first;
    }
    return key + QString::number(block.second.toInt());
}

QString transformed_extension(QString extension, int variant)
{
    // Variants 0, 1 and any unknown value leave the extension as it is. The case-insensitive
    // search means the replacement is always lower case, so "JPEG" under 4 becomes "jpg".
    switch (variant) {
    case 2:
        return extension.toUpper();
    case 3:
        return extension.toLower();
    case 4:
        return extension.replace(QLatin1String("jpeg"), QLatin1String("jpg"), Qt::CaseInsensitive);
    case 5:
        return extension.replace(QLatin1String("jpg"), QLatin1String("jpeg"), Qt::CaseInsensitive);
    case 6:
        return extension.replace(QLatin1String("tiff"), QLatin1String("tif"), Qt::CaseInsensitive);
    case 7:
        // Without this check, "tiff" would match "tif" and become "tifff". "TIF" becomes "tiff".
        if (extension.compare(QLatin1String("tiff"), Qt::CaseInsensitive) == 0)
            return extension;
        return extension.replace(QLatin1String("tif"), QLatin1String("tiff"), Qt::CaseInsensitive);
    default:
        return extension;
    }
}

// Each of the nine characters no file name may hold becomes `with`, in one
// pass, so the replacement text is never scanned again.
QString replaced_invalid(const QString& value, const QString& with)
{
    QString result;
    result.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'/':
        case u':':
        case u'\\':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            result += with;
            break;
        default:
            result += c;
        }
    }
    return result;
}

int decimal_digits(const QSettings& settings)
{
    bool is_number = false;
    const int digits =
        settings.value(QStringLiteral("exif_decimal_digits"), QStringLiteral("8")).toString().toInt(&is_number);
    // A non-numeric or negative setting gives 0 digits, and an absent setting gives 8.
    return !is_number || digits < 0 ? 0 : digits;
}

QString limited_decimals(QString value, int digits, bool remove_trailing_zeros)
{
    const int dot = value.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return value;
    // Example: "2.83333" with 2 digits becomes "2.83", and with 0 digits becomes "2". Values with
    // no more digits than the limit are left alone.
    if (value.size() - dot - 1 > digits)
        value.truncate(digits == 0 ? dot : dot + 1 + digits);
    // The dot is checked again because truncating to 0 digits removes it, and then "50" must keep
    // its zeros. "4.50" becomes "4.5", and "4.00" becomes "4".
    if (remove_trailing_zeros && value.contains(QLatin1Char('.'))) {
        int end = value.size();
        while (end > 0 && value.at(end - 1) == QLatin1Char('0'))
            --end;
        value.truncate(end);
        if (value.endsWith(QLatin1Char('.')))
            value.chop(1);
    }
    return value;
}

QString with_separator(QString value, bool comma)
{
    // Both directions are converted, so whichever separator the cache value holds, the configured
    // one comes out.
    if (comma)
        return value.replace(QLatin1Char('.'), QLatin1Char(','));
    return value.replace(QLatin1Char(','), QLatin1Char('.'));
}

// The settings the EXIF values are formatted with.
struct exif_settings
{
    // By default invalid characters are removed (empty replacement), and shutter speeds are shown
    // as fractions with "_".
    explicit exif_settings(const QSettings& settings)
        : invalid_with(settings.value(QStringLiteral("exif_replace_invalid_with"), QString()).toString()),
          digits(decimal_digits(settings)),
          fstop_without_zeros(settings.value(QStringLiteral("exif_fstop_remove_trailing_zeros"), false).toBool()),
          fstop_comma(settings.value(QStringLiteral("exif_fstop_use_comma"), false).toBool()),
          focal_length_without_zeros(
              settings.value(QStringLiteral("exif_focal_length_remove_trailing_zeros"), false).toBool()),
          focal_length_comma(settings.value(QStringLiteral("exif_focal_length_use_comma"), false).toBool()),
          fractional_shutter_speed(settings.value(QStringLiteral("exif_fractional_shutter_speed"), true).toBool()),
          fraction_char(
              settings.value(QStringLiteral("exif_fractional_shutter_speed_char"), QStringLiteral("_")).toString()),
          shutter_speed_comma(settings.value(QStringLiteral("exif_shutter_speed_use_comma"), false).toBool())
    {}

    QString invalid_with;
    int digits;
    bool fstop_without_zeros;
    bool fstop_comma;
    bool focal_length_without_zeros;
    bool focal_length_comma;
    bool fractional_shutter_speed;
    QString fraction_char;
    bool shutter_speed_comma;
};

// What one name reads of its file's cache values and of the settings, each
// read once for the name and only when a block needs it.
class file_values
{
public:
    file_values(const QString& full_path, const QSettings& settings) : full_path(full_path), settings(settings) {}

    QString value(const char* key)
    {
        // The first call copies the whole entry under the cache's lock. Later calls read that
        // copy, so one name sees one consistent set of values.
        if (!entry)
            entry = exif_cache::instance()->entry(full_path);
        return cache_value(*entry, key);
    }

    const exif_settings& formats()
    {
        if (!formatting)
            formatting.emplace(settings);
        return *formatting;
    }

private:
    // These are references, so a file_values must not outlive the path and settings it was built
    // from. Both uses in this file keep them on the stack for the object's lifetime.
    const QString& full_path;
    const QSettings& settings;
    std::optional<std::map<QString, QString>> entry;
    std::optional<exif_settings> formatting;
};

QString exif_text(int variant, file_values& values)
{
    // A variant outside 1 to 9 yields no text.
    if (variant < 1 || variant > 9)
        return QString();
    const auto invalid_replaced = [&values](const char* key) {
        return replaced_invalid(values.value(key), values.formats().invalid_with);
    };
    const exif_settings& formats = values.formats();
    switch (variant) {
    case 1:
        return with_separator(limited_decimals(invalid_replaced("fstop"), formats.digits, formats.fstop_without_zeros),
                              formats.fstop_comma);
    case 2: {
        const QString iso = invalid_replaced("iso");
        // "FFFF" and "65535" are treated as no ISO value.
        return iso == QLatin1String("FFFF") || iso == QLatin1String("65535") ? QString() : iso;
    }
    case 3:
        return with_separator(
            limited_decimals(invalid_replaced("focal_length"), formats.digits, formats.focal_length_without_zeros),
            formats.focal_length_comma);
    case 4:
        return invalid_replaced("lens");
    case 5:
        return invalid_replaced("camera");
    case 6:
    case 7: {
        const QString width = values.value("image_w");
        const QString height = values.value("image_h");
        if (width.isEmpty() || height.isEmpty())
            return QString();
        const int w = width.toInt();
        const int h = height.toInt();
        if (variant == 6)
            return QString::number(w) + QLatin1Char('x') + QString::number(h);
        // Example: 6000 × 4000 gives 24000000 pixels, shown as "24.00".
        const float pixels = float(w) * float(h);
        return QString::number(double(pixels) / 1000000.0, 'f', 2);
    }
    case 8:
        if (formats.fractional_shutter_speed) {
            QString fraction = values.value("shutter_speed_fractional");
            // A "/" in the fraction must become the fraction character before replaced_invalid
            // runs, because "/" is one of the invalid characters. "1/250" becomes "1_250".
            fraction.replace(QLatin1Char('/'), formats.fraction_char);
            return replaced_invalid(fraction, formats.invalid_with);
        }
        // The decimal shutter speed never drops trailing zeros.
        return with_separator(limited_decimals(invalid_replaced("shutter_speed_decimal"), formats.digits, false),
                              formats.shutter_speed_comma);
    default:
        return invalid_replaced("user_comment");
    }
}

QString block_text(const presets_model::filename_block_type& block, const QString& file_name, file_values& values,
                   int counter_position)
{
    const int variant = block.second.toInt();
    switch (block.first) {
    case presets_model::text:
        return block.second.toString();
    case presets_model::number:
        return counter_text(block.second, counter_position);
    case presets_model::original_name: {
        QString base = base_name_of(file_name);
        if (variant == 1)
            return base;
        if (variant == 2 || variant == 3) {
            QString kept;
            for (const QChar c : qAsConst(base))
                if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) == (variant == 3))
                    kept += c;
            return kept;
        }
        return QString();
    }
    case presets_model::recording_date: {
        if (variant < 1 || variant > 10)
            return QString();
        const QString year = values.value("rec_year");
        const QString month = values.value("rec_month");
        const QString day = values.value("rec_day");
        switch (variant) {
        case 1:
            return day;
        case 2:
            return month;
        case 3:
            return year;
        case 4:
            // arg() with several strings fills all the placeholders in one pass, so a value that
            // itself contains "%2" is not expanded again.
            return QStringLiteral("%1-%2-%3").arg(year, month, day);
        case 5:
            return QStringLiteral("%1-%2-%3").arg(day, month, year);
        case 6:
            return QStringLiteral("%1_%2_%3").arg(year, month, day);
        case 7:
            return QStringLiteral("%1_%2_%3").arg(day, month, year);
        case 8:
            return QStringLiteral("%1.%2.%3").arg(year, month, day);
        case 9:
            return QStringLiteral("%1.%2.%3").arg(day, month, year);
        default:
            // Variant 10 drops the first two characters of the year, so a four-digit year gives
            // its last two digits.
            return year.mid(2);
        }
    }
    case presets_model::recording_time: {
        if (variant < 1 || variant > 6)
            return QString();
        const QString hour = values.value("rec_hour");
        const QString minute = values.value("rec_minute");
        switch (variant) {
        case 1:
            return hour;
        case 2:
            return minute;
        case 3:
            return values.value("rec_second");
        case 4:
            return QStringLiteral("%1-%2").arg(hour, minute);
        case 5:
            return QStringLiteral("%1_%2").arg(hour, minute);
        default:
            return QStringLiteral("%1.%2").arg(hour, minute);
        }
    }
    case presets_model::filler:
        switch (variant) {
        case 1:
            return QStringLiteral("_");
        case 2:
            return QStringLiteral("-");
        case 3:
            return QStringLiteral(".");
        case 4:
            return QStringLiteral(",");
        case 5:
            return QStringLiteral(" ");
        default:
            return QString();
        }
    case presets_model::exif:
        return exif_text(variant, values);
    default:
        return QString();
    }
}
} // namespace

filenames_list_model::filenames_list_model(QAbstractItemModel* source, QObject* parent)
    : QAbstractTableModel(parent), source(source), states(table, units_kept),
      constants(table, states, units_kept), values(table, states, units_kept)
{
    if (!source)
        return;
    // Only top-level changes are forwarded, since both models are flat. Each begin is matched by
    // the source's finishing signal, so the row count this model reports always follows the
    // source.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    beginInsertRows(QModelIndex(), first, last);
            });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
            endInsertRows();
    });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    beginRemoveRows(QModelIndex(), first, last);
            });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
            endRemoveRows();
    });
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
            [this](const QList<QPersistentModelIndex>& parents, QAbstractItemModel::LayoutChangeHint hint) {
                emit layoutAboutToBeChanged(parents, hint);
            });
    connect(source, &QAbstractItemModel::layoutChanged, this,
            [this](const QList<QPersistentModelIndex>& parents, QAbstractItemModel::LayoutChangeHint hint) {
                emit layoutChanged(parents, hint);
            });
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
}

int filenames_list_model::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !source)
        return 0;
    return source->rowCount(QModelIndex());
}

int filenames_list_model::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant filenames_list_model::data(const QModelIndex& index, int role) const
{
    if (!source || !index.isValid() || index.row() >= rowCount() || index.column() > 1)
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::UserRole)
        return QVariant();

    // The new name is worked out on every call. The counter position is the row number, so
    // counters follow the source's current row order.
    const QString full_path = source->data(source->index(index.row(), 0), Qt::DisplayRole).toString();
    const QFileInfo info(full_path);
    const QString file_name = info.fileName();
    const QString folder = info.absolutePath();

    const QString shown = index.column() == 0 ? file_name : new_filename(file_name, full_path, index.row());
    if (role == Qt::DisplayRole)
        return shown;
    // Under Qt::UserRole the shown name is joined to the file's folder, giving a full path in the
    // same folder.
    return folder + QDir::separator() + shown;
}

void filenames_list_model::set_preset(const presets_model::preset_type& preset)
{
    beginResetModel();
    name = preset.name;
    blocks = preset.blocks;
    replacements = preset.replacements;
    table = replacement_table(replacements);
    states.clear();
    constants.clear();
    values.clear();
    pieces.clear();
    // Everything is rebuilt between beginResetModel and endResetModel, so views never read a
    // half-built set of pieces.
    value_count = 0;

    QHash<QString, int> constant_pieces;
    std::map<QString, int> value_numbers;
    QString run;
    // Writes the collected constant text as one piece. Equal runs reuse the constant piece already
    // stored for them.
    const auto end_run = [&] {
        if (run.isEmpty())
            return;
        auto found = constant_pieces.find(run);
        if (found == constant_pieces.end())
            found = constant_pieces.insert(run, constants.add_piece(run));
        pieces.push_back({found.value(), -1, -1});
        run.clear();
    };
    const QString no_path;
    // Text and filler blocks never read file values, so a file_values without a path is enough
    // here.
    file_values none(no_path, settings);
    for (int index = 0; index < blocks.size(); ++index) {
        const auto& block = blocks.at(index);
        // Extension blocks are left out of the pieces; new_filename applies them at the end.
        if (block.first == presets_model::file_extension)
            continue;
        // Example: the blocks text "A", filler "_", a date, text "_x" give the constant "A_",
        // value 0, and the constant "_x".
        if (block.first == presets_model::text || block.first == presets_model::filler) {
            run += block_text(block, QString(), none, 0);
            continue;
        }
        end_run();
        // emplace keeps the first number given for a key, so a later equal block reuses it.
        // value_count grows only when the key is new.
        const auto number = value_numbers.emplace(value_key(block), value_count);
        if (number.second)
            ++value_count;
        // The block index records the first block with this key, and new_filename computes the
        // shared value from it.
        pieces.push_back({-1, number.first->second, index});
    }
    end_run();
    endResetModel();
}

QString filenames_list_model::new_filename(const QString& file_name, const QString& full_path,
                                           int counter_position) const
{
    // The extension first: whether one follows decides where the replacements end.
    QString extension;
    const QString suffix = suffix_of(file_name);
    // Extension blocks apply one after another, starting from the file's suffix. For example,
    // "JPEG" under variants 3 then 4 becomes "jpeg", then "jpg".
    for (const auto& block : blocks) {
        if (block.first != presets_model::file_extension)
            continue;
        if (extension.isEmpty())
            extension = suffix;
        extension = transformed_extension(extension, block.second.toInt());
    }
    const bool in_extension = settings.value(QStringLiteral("replace_in_file_extension"), false).toBool();
    replacement_pass pass(table, in_extension, !extension.isEmpty(), units_kept);
    // Each value's text once, when first needed: -1 not yet, -2 empty.
    values.clear();
    std::vector<int> value_pieces(size_t(value_count), -1);
    file_values file(full_path, settings);
    for (const piece& next : pieces) {
        if (next.constant >= 0) {
            // When append returns false, no more pieces are added and the name built so far is
            // finished.
            if (!pass.append(constants, next.constant))
                break;
            continue;
        }
        int& value = value_pieces[size_t(next.value)];
        if (value == -1) {
            const QString text = block_text(blocks.at(next.block), file_name, file, counter_position);
            // An empty value is marked -2 and is never appended.
            value = text.isEmpty() ? -2 : values.add_piece(text);
        }
        if (value >= 0 && !pass.append(values, value))
            break;
    }
    // The extension is passed with its dot, or as nothing when there is no extension block or the
    // file has no suffix.
    return pass.finish(extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
}

QString filenames_list_model::replace_invalid_characters(QString value) const
{
    // These helpers apply the same formatting as the EXIF blocks but read the settings on each
    // call.
    return replaced_invalid(value, settings.value(QStringLiteral("exif_replace_invalid_with"), QString()).toString());
}

QString filenames_list_model::limit_decimals(QString value, bool remove_trailing_zeros) const
{
    return limited_decimals(value, decimal_digits(settings), remove_trailing_zeros);
}

QString filenames_list_model::apply_decimal_separator(QString value, const QString& settings_key) const
{
    return with_separator(value, settings.value(settings_key, false).toBool());
}
