#pragma once

// Local
#include <ost/exiftool/exif_tag_map.h>

// Qt
#include <QSet>
#include <QString>

// STL
#include <map>
#include <memory>
#include <mutex>

// Process-wide store of the metadata the application uses, normalised from
// ExifTool's tag maps into a fixed set of keys per file ("fstop", "iso",
// "focal_length", "lens", "camera", "image_w", "image_h", "rating",
// "shutter_speed_fractional", "shutter_speed_decimal", "orientation",
// "user_comment", "rec_year" ... "rec_second", "has_data").
//
// Every value is kept cut to `max_value_length` characters: no file name can
// use more, and a hostile file may carry millions in one tag.
//
// Threads: written on the GUI thread, read there and by thumbnail jobs on pool
// threads. Every operation takes `lock` once; readers get copies. The instance
// is never destroyed, so pool threads may still read it during exit.
class exif_cache
{
public:
    static constexpr int max_value_length = 1000;

    static std::shared_ptr<exif_cache> instance();

    void set_tags(const QString& path, const ost::exif_tag_map& tags);
    void set_recording_date(const QString& path, const QString& date_time);
    void set_recording_time_from_file(const QString& path);
    void set_value(const QString& path, const QString& key, const QString& value);

    QString value(const QString& path, const QString& key) const;
    std::map<QString, QString> entry(const QString& path) const;

    // Decimal text of numerator / denominator, divided in single precision.
    static QString shutter_speed_decimal_text(int numerator, int denominator);

private:
    exif_cache() = default;

    void set_time_from_file_locked(const QString& path);
    // Keys and values repeat from file to file: equal texts share one copy.
    QString shared(const QString& text);
    static QString capped(const QString& text);
    void share_values(std::map<QString, QString>& values);

    std::map<QString, std::map<QString, QString>> entries;
    QSet<QString> texts;
    mutable std::mutex lock;
};
