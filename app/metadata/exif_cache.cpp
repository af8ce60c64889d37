/*
 * Keeps metadata for each file as a string map keyed by path, in one process-wide instance guarded
 * by one mutex. set_tags turns a tag map into a fixed set of keys. set_recording_date splits a
 * date-time text into year-to-second fields, using the file's modification time as fallback.
 * set_value stores single keys. Values are cut to max_value_length and interned through texts, so
 * equal strings share one copy. value and entry read them back under the same lock, and the
 * _locked helper expects its caller to hold that lock.
 */
#include "metadata/exif_cache.h"

// Qt
#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

// STL
#include <cstdio>

namespace
{
// Each token is removed at most once from the start and once from the end, in list order. For
// example, "50.0 mm" with ("mm", " ") becomes "50.0 ", then "50.0".
void strip_tokens(QString& text, const QStringList& tokens)
{
    for (const QString& token : tokens) {
        if (text.startsWith(token))
            text.remove(0, token.size());
        if (text.endsWith(token))
            text.chop(token.size());
    }
}

QString two_digits(int number)
{
    // Zero-padded to at least two digits: 7 gives "07", while 123 stays "123".
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}
}

std::shared_ptr<exif_cache> exif_cache::instance()
{
    // Never destroyed: thumbnail jobs on pool threads may still read the cache
    // while static objects are torn down at exit.
    static const auto* const holder = new std::shared_ptr<exif_cache>(new exif_cache());
    // Every caller gets a copy of the shared_ptr to the same instance.
    return *holder;
}

void exif_cache::set_tags(const QString& path, const ost::exif_tag_map& tags)
{
    std::lock_guard<std::mutex> guard(lock);
    std::map<QString, QString>& values = entries[path];
    // All twelve keys are reset to empty first, so a tag missing from this read leaves no old
    // value behind.
    for (const char* key : {"fstop", "iso", "focal_length", "lens", "camera", "image_w", "image_h", "rating",
                            "shutter_speed_decimal", "shutter_speed_fractional", "orientation", "user_comment"})
        values[shared(QString::fromLatin1(key))] = QString();

    auto find = [&tags](const char* name) { return tags.find(QString::fromLatin1(name)); };

    if (auto it = find("FNumber"); it != tags.end()) {
        QString fstop = it->second;
        strip_tokens(fstop, {QStringLiteral("f"), QStringLiteral("F"), QStringLiteral(" ")});
        values[QStringLiteral("fstop")] = fstop;
    }
    if (auto it = find("ISO"); it != tags.end())
        values[QStringLiteral("iso")] = it->second;
    if (auto it = find("FocalLength"); it != tags.end()) {
        QString focal_length = it->second;
        strip_tokens(focal_length, {QStringLiteral("mm"), QStringLiteral(" ")});
        values[QStringLiteral("focal_length")] = focal_length;
    }
    if (auto it = find("Model"); it != tags.end())
        values[QStringLiteral("camera")] = it->second;
    // LensModel wins; Lens is used only when LensModel is absent.
    if (auto it = find("LensModel"); it != tags.end())
        values[QStringLiteral("lens")] = it->second;
    else if (auto lens = find("Lens"); lens != tags.end())
        values[QStringLiteral("lens")] = lens->second;

    bool exif_width_set = false;
    bool exif_height_set = false;
    if (auto it = find("ExifImageWidth"); it != tags.end() && !it->second.isEmpty()) {
        values[QStringLiteral("image_w")] = it->second;
        exif_width_set = true;
    }
    if (auto it = find("ExifImageHeight"); it != tags.end() && !it->second.isEmpty()) {
        values[QStringLiteral("image_h")] = it->second;
        exif_height_set = true;
    }
    // Plain ImageWidth/ImageHeight are used only when neither Exif size is non-empty; if just one
    // Exif size is present, the other stays empty.
    if (!exif_height_set && !exif_width_set) {
        if (auto it = find("ImageWidth"); it != tags.end())
            values[QStringLiteral("image_w")] = it->second;
        if (auto it = find("ImageHeight"); it != tags.end())
            values[QStringLiteral("image_h")] = it->second;
    }

    if (auto it = find("Rating"); it != tags.end())
        values[QStringLiteral("rating")] = it->second;
    if (auto it = find("ShutterSpeed"); it != tags.end()) {
        // Only an "a/b" text gets a decimal form. A text such as "2" sets just the fractional key,
        // and non-numeric pieces read as 0.
        const QStringList pieces = it->second.split(QLatin1Char('/'), Qt::KeepEmptyParts);
        if (pieces.size() == 2)
            values[QStringLiteral("shutter_speed_decimal")] =
                shutter_speed_decimal_text(pieces[0].toInt(nullptr, 10), pieces[1].toInt(nullptr, 10));
        values[QStringLiteral("shutter_speed_fractional")] = it->second;
    }
    if (auto it = find("Orientation"); it != tags.end())
        values[QStringLiteral("orientation")] = it->second;
    if (auto it = find("UserComment"); it != tags.end())
        values[QStringLiteral("user_comment")] = it->second;
    share_values(values);
}

QString exif_cache::shutter_speed_decimal_text(int numerator, int denominator)
{
    // Single precision on purpose: the stored text shows its rounding.
    const float quotient = static_cast<float>(numerator) / static_cast<float>(denominator);
    char buffer[1000];
    // Fixed notation with 350 places prints the float's exact binary value. Trailing zeros and a
    // bare point are then cut, so 1/2 gives "0.5" and 2/1 gives "2".
    std::snprintf(buffer, sizeof buffer, "%.350f", static_cast<double>(quotient));
    QString text = QString::fromLatin1(buffer);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char(',')) || text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // If the locale prints a comma as the decimal sign, it becomes a point.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

void exif_cache::set_recording_date(const QString& path, const QString& date_time)
{
    std::lock_guard<std::mutex> guard(lock);
    std::map<QString, QString>& values = entries[path];
    // The text is read as "Y:M:D h:m:s": split at the space, then each part is split by colons.
    if (!date_time.isEmpty()) {
        const QStringList pieces = date_time.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        const QString& date = pieces.first();
        values[QStringLiteral("rec_year")] = date.section(QLatin1Char(':'), 0, 0);
        values[QStringLiteral("rec_month")] = date.section(QLatin1Char(':'), 1, 1);
        values[QStringLiteral("rec_day")] = date.section(QLatin1Char(':'), 2, 2);
        // A date without a time part takes its time from the file's modification time.
        if (pieces.size() < 2) {
            set_time_from_file_locked(path);
        } else {
            const QString& time = pieces.at(1);
            values[QStringLiteral("rec_hour")] = time.section(QLatin1Char(':'), 0, 0);
            values[QStringLiteral("rec_minute")] = time.section(QLatin1Char(':'), 1, 1);
            values[QStringLiteral("rec_second")] = time.section(QLatin1Char(':'), 2, 2);
        }
        share_values(values);
        return;
    }
    // With no date text at all, all six fields come from the modification time; the year is not
    // padded, but month and day are.
    const QDateTime modified = QFileInfo(path).lastModified();
    // A file that is gone has no time: its date stays empty.
    values[QStringLiteral("rec_year")] = modified.isValid() ? QString::number(modified.date().year()) : QString();
    values[QStringLiteral("rec_month")] = modified.isValid() ? two_digits(modified.date().month()) : QString();
    values[QStringLiteral("rec_day")] = modified.isValid() ? two_digits(modified.date().day()) : QString();
    set_time_from_file_locked(path);
    share_values(values);
}

void exif_cache::set_recording_time_from_file(const QString& path)
{
    std::lock_guard<std::mutex> guard(lock);
    set_time_from_file_locked(path);
    // The whole entry is capped and interned again, not only the time fields.
    share_values(entries[path]);
}

// The caller must already hold lock.
void exif_cache::set_time_from_file_locked(const QString& path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    std::map<QString, QString>& values = entries[path];
    const QTime time = modified.time();
    values[QStringLiteral("rec_hour")] = modified.isValid() ? two_digits(time.hour()) : QString();
    values[QStringLiteral("rec_minute")] = modified.isValid() ? two_digits(time.minute()) : QString();
    values[QStringLiteral("rec_second")] = modified.isValid() ? two_digits(time.second()) : QString();
}

void exif_cache::set_value(const QString& path, const QString& key, const QString& value)
{
    std::lock_guard<std::mutex> guard(lock);
    // The value is capped and then interned; the key is interned too.
    entries[path][shared(key)] = shared(capped(value));
}

QString exif_cache::shared(const QString& text)
{
    // Returns the stored copy equal to text, inserting it the first time it is seen.
    auto found = texts.constFind(text);
    if (found == texts.constEnd())
        found = texts.insert(text);
    return *found;
}

QString exif_cache::capped(const QString& text)
{
    if (text.size() <= max_value_length)
        return text;
    // A character of two UTF-16 units is kept whole or not at all.
    const int length = text.at(max_value_length - 1).isHighSurrogate() ? max_value_length - 1 : max_value_length;
    return text.left(length);
}

void exif_cache::share_values(std::map<QString, QString>& values)
{
    // Caps and interns each value of the entry in place.
    for (auto& value : values)
        value.second = shared(capped(value.second));
}

QString exif_cache::value(const QString& path, const QString& key) const
{
    std::lock_guard<std::mutex> guard(lock);
    const auto entry_it = entries.find(path);
    if (entry_it == entries.end())
        return QString();
    const auto value_it = entry_it->second.find(key);
    // A missing path and a missing key both give a null QString.
    return value_it == entry_it->second.end() ? QString() : value_it->second;
}

std::map<QString, QString> exif_cache::entry(const QString& path) const
{
    std::lock_guard<std::mutex> guard(lock);
    const auto entry_it = entries.find(path);
    // Returns a copy, so the caller can read it without holding the lock.
    return entry_it == entries.end() ? std::map<QString, QString>() : entry_it->second;
}
