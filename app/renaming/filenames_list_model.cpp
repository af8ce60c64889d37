#include "renaming/filenames_list_model.h"

// Local
#include "metadata/exif_cache.h"

// Qt
#include <QDir>
#include <QFileInfo>

namespace
{
QString cache_value(const std::map<QString, QString>& entry, const char* key)
{
    const auto it = entry.find(QLatin1String(key));
    return it == entry.end() ? QString() : it->second;
}

QString base_name_of(const QString& file_name)
{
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
    if (value.userType() == qMetaTypeId<presets_model::number_block_type>())
        counter = value.value<presets_model::number_block_type>();
    bool is_number = false;
    const qint64 start = counter.first.toInt(&is_number, 10); // out of 32-bit range: not a number
    // 64 bits: no start, position or interval can overflow.
    const qint64 n = (is_number ? start : 0) + qint64(counter_position) * qint64(counter.second);
    QString text = QString::number(n);
    if (text.size() < counter.first.size())
        text.prepend(QString(counter.first.size() - text.size(), QLatin1Char('0')));
    return text;
}

QString transformed_extension(QString extension, int variant)
{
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
        if (extension.compare(QLatin1String("tiff"), Qt::CaseInsensitive) == 0)
            return extension;
        return extension.replace(QLatin1String("tif"), QLatin1String("tiff"), Qt::CaseInsensitive);
    default:
        return extension;
    }
}
} // namespace

filenames_list_model::filenames_list_model(QAbstractItemModel* source, QObject* parent)
    : QAbstractTableModel(parent), source(source)
{
    if (!source)
        return;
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

    const QString full_path = source->data(source->index(index.row(), 0), Qt::DisplayRole).toString();
    const QFileInfo info(full_path);
    const QString file_name = info.fileName();
    const QString folder = info.absolutePath();

    const QString shown = index.column() == 0 ? file_name : new_filename(file_name, full_path, index.row());
    if (role == Qt::DisplayRole)
        return shown;
    return folder + QDir::separator() + shown;
}

void filenames_list_model::set_preset(const presets_model::preset_type& preset)
{
    beginResetModel();
    name = preset.name;
    blocks = preset.blocks;
    replacements = preset.replacements;
    endResetModel();
}

QString filenames_list_model::new_filename(const QString& file_name, const QString& full_path,
                                           int counter_position) const
{
    QString new_name;
    QString extension;
    const QString suffix = suffix_of(file_name);
    for (const auto& block : blocks) {
        if (block.first == presets_model::file_extension) {
            if (extension.isEmpty())
                extension = suffix;
            extension = transformed_extension(extension, block.second.toInt());
            continue;
        }
        new_name += block_text(block, file_name, full_path, counter_position);
    }
    if (!extension.isEmpty())
        new_name += QLatin1Char('.') + extension;
    return replace(new_name);
}

QString filenames_list_model::block_text(const presets_model::filename_block_type& block, const QString& file_name,
                                         const QString& full_path, int counter_position) const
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
        const auto entry = exif_cache::instance()->entry(full_path);
        const QString year = cache_value(entry, "rec_year");
        const QString month = cache_value(entry, "rec_month");
        const QString day = cache_value(entry, "rec_day");
        switch (variant) {
        case 1:
            return day;
        case 2:
            return month;
        case 3:
            return year;
        case 4:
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
            return year.mid(2);
        }
    }
    case presets_model::recording_time: {
        if (variant < 1 || variant > 6)
            return QString();
        const auto entry = exif_cache::instance()->entry(full_path);
        const QString hour = cache_value(entry, "rec_hour");
        const QString minute = cache_value(entry, "rec_minute");
        switch (variant) {
        case 1:
            return hour;
        case 2:
            return minute;
        case 3:
            return cache_value(entry, "rec_second");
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
        return exif_text(variant, full_path);
    default:
        return QString();
    }
}

QString filenames_list_model::exif_text(int variant, const QString& full_path) const
{
    if (variant < 1 || variant > 9)
        return QString();
    const auto entry = exif_cache::instance()->entry(full_path);
    switch (variant) {
    case 1:
        return apply_decimal_separator(
            limit_decimals(replace_invalid_characters(cache_value(entry, "fstop")),
                           settings.value(QStringLiteral("exif_fstop_remove_trailing_zeros"), false).toBool()),
            QStringLiteral("exif_fstop_use_comma"));
    case 2: {
        const QString iso = replace_invalid_characters(cache_value(entry, "iso"));
        return iso == QLatin1String("FFFF") || iso == QLatin1String("65535") ? QString() : iso;
    }
    case 3:
        return apply_decimal_separator(
            limit_decimals(replace_invalid_characters(cache_value(entry, "focal_length")),
                           settings.value(QStringLiteral("exif_focal_length_remove_trailing_zeros"), false).toBool()),
            QStringLiteral("exif_focal_length_use_comma"));
    case 4:
        return replace_invalid_characters(cache_value(entry, "lens"));
    case 5:
        return replace_invalid_characters(cache_value(entry, "camera"));
    case 6:
    case 7: {
        const QString width = cache_value(entry, "image_w");
        const QString height = cache_value(entry, "image_h");
        if (width.isEmpty() || height.isEmpty())
            return QString();
        const int w = width.toInt();
        const int h = height.toInt();
        if (variant == 6)
            return QString::number(w) + QLatin1Char('x') + QString::number(h);
        const float pixels = float(w) * float(h);
        return QString::number(double(pixels) / 1000000.0, 'f', 2);
    }
    case 8:
        if (settings.value(QStringLiteral("exif_fractional_shutter_speed"), true).toBool()) {
            QString fraction = cache_value(entry, "shutter_speed_fractional");
            fraction.replace(
                QLatin1Char('/'),
                settings.value(QStringLiteral("exif_fractional_shutter_speed_char"), QStringLiteral("_")).toString());
            return replace_invalid_characters(fraction);
        }
        return apply_decimal_separator(
            limit_decimals(replace_invalid_characters(cache_value(entry, "shutter_speed_decimal")), false),
            QStringLiteral("exif_shutter_speed_use_comma"));
    default:
        return replace_invalid_characters(cache_value(entry, "user_comment"));
    }
}

QString filenames_list_model::replace_invalid_characters(QString value) const
{
    const QString with = settings.value(QStringLiteral("exif_replace_invalid_with"), QString()).toString();
    // Built in one pass, so the replacement text is never scanned again.
    QString result;
    result.reserve(value.size());
    for (const QChar c : qAsConst(value)) {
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

QString filenames_list_model::limit_decimals(QString value, bool remove_trailing_zeros) const
{
    bool is_number = false;
    int digits =
        settings.value(QStringLiteral("exif_decimal_digits"), QStringLiteral("8")).toString().toInt(&is_number);
    if (!is_number || digits < 0)
        digits = 0;
    const int dot = value.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return value;
    if (value.size() - dot - 1 > digits)
        value.truncate(digits == 0 ? dot : dot + 1 + digits);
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

QString filenames_list_model::apply_decimal_separator(QString value, const QString& settings_key) const
{
    if (settings.value(settings_key, false).toBool())
        return value.replace(QLatin1Char('.'), QLatin1Char(','));
    return value.replace(QLatin1Char(','), QLatin1Char('.'));
}

QString filenames_list_model::replace(const QString& source_text) const
{
    const bool in_extension = settings.value(QStringLiteral("replace_in_file_extension"), false).toBool();
    const int last_dot = source_text.lastIndexOf(QLatin1Char('.'));
    QString result;
    int position = 0;
    while (position < source_text.size()) {
        if (!in_extension && last_dot >= 0 && position >= last_dot) {
            result += source_text.at(position++);
            continue;
        }
        bool matched = false;
        for (const auto& replacement : replacements) {
            if (!replacement.first.isEmpty() &&
                source_text.midRef(position, replacement.first.size()) == replacement.first) {
                result += replacement.second;
                position += replacement.first.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            result += source_text.at(position++);
    }
    return result;
}
