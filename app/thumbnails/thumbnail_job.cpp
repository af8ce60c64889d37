#include "thumbnails/thumbnail_job.h"

// Local
#include "metadata/exif_cache.h"
#include "thumbnails/image_preview.h"
#include "renaming/thumbnail_files.h"
#include "thumbnails/thumbnail_pool.h"
#include "ost/image/image_upright.h"

// Qt
#include <QMetaObject>

// STL
#include <chrono>
#include <cstdio>
#include <thread>

namespace thumbnail_job
{
namespace
{
// Every end of a job, delivered or not, travels to the GUI thread through the
// record, so the strip hears of it even when the tile is gone.
void end_job(const std::shared_ptr<thumbnail_job_record>& record)
{
    const bool last = --running_thumbnail_jobs == 0;
    QMetaObject::invokeMethod(
        thumbnail_relay(),
        [record, last] {
            if (record->preview)
                emit record->preview->thumbnail_generation_done();
            if (record->on_end)
                record->on_end(last);
        },
        Qt::QueuedConnection);
}

void set_in_use(const QString& path, bool in_use)
{
    thumbnail_files_guard guard;
    if (in_use)
        thumbnail_files_in_use.insert(path);
    else
        thumbnail_files_in_use.remove(path);
}
}

void push(const std::shared_ptr<thumbnail_job_record>& record)
{
    thumbnail_relay(); // made here, on the GUI thread, before any job can use it
    thumbnail_pool.push([record](ost::thread&) { image_preview::generate_thumbnail(record); });
}

namespace
{
// Everything of a job but its end. The full-size image lives only in here, so
// it is freed before the end is announced; false when nothing is delivered.
bool make_thumbnail(const std::shared_ptr<thumbnail_job_record>& record, QImage& thumbnail, int& offset_x,
                    int& offset_y)
{
    if (record->cancelled.load())
        return false;

    set_in_use(record->path, true);
    // Decoded as stored, then turned upright exactly once below, for every
    // format alike.
    QImage image = ost::read_image_as_stored(record->path);
    set_in_use(record->path, false);

    if (record->cancelled.load())
        return false;

    QString orientation;
    const std::shared_ptr<exif_cache> cache = exif_cache::instance();
    for (int round = 1; round <= metadata_rounds; ++round) {
        const std::map<QString, QString> entry = cache->entry(record->path);
        const auto has_data = entry.find(QStringLiteral("has_data"));
        if (has_data != entry.end() && has_data->second == QLatin1String("true")) {
            const auto found = entry.find(QStringLiteral("orientation"));
            if (found != entry.end())
                orientation = found->second;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(metadata_interval_ms));
        if (record->cancelled.load())
            return false;
        if (round == metadata_rounds) {
            std::fputs("Could not get exif data. Maybe needs more tries/timeout?\n", stdout);
            std::fflush(stdout);
        }
    }

    if (!image.isNull())
        ost::turn_upright(image, orientation);

    if (record->cancelled.load())
        return false;

    thumbnail = scale_for_tile(image, offset_x, offset_y);
    return !record->cancelled.load();
}
}

void run(const std::shared_ptr<thumbnail_job_record>& record)
{
    ++running_thumbnail_jobs;
    QImage thumbnail;
    int offset_x = 0;
    int offset_y = 0;
    if (make_thumbnail(record, thumbnail, offset_x, offset_y))
        QMetaObject::invokeMethod(
            thumbnail_relay(),
            [record, thumbnail, offset_x, offset_y] {
                if (record->preview)
                    record->preview->thumbnail_generated(thumbnail, offset_x, offset_y);
            },
            Qt::QueuedConnection);
    end_job(record);
}

QImage scale_for_tile(const QImage& image, int& offset_x, int& offset_y)
{
    if (image.isNull()) {
        offset_x = image_width / 2;
        offset_y = 0;
        return QImage();
    }
    const bool landscape = image.width() > image.height();
    const QImage scaled = landscape ? image.scaledToWidth(image_width, Qt::FastTransformation)
                                    : image.scaledToHeight(image_height, Qt::FastTransformation);
    offset_x = landscape ? 0 : (image_width - scaled.width()) / 2;
    offset_y = landscape ? (image_height - scaled.height()) / 2 : 0;
    // The tile keeps its image as long as it lives, so it gets the pixels
    // alone: scaled() and copy() carry every text chunk the decoder found
    // (an XMP comment may be megabytes), and Qt scales 32-bit images by
    // painting into the result, whose painter engine then stays with it
    // (about 2.6 KB). A copy of a bare view of the pixels has neither.
    const QImage pixels(scaled.constBits(), scaled.width(), scaled.height(), scaled.bytesPerLine(), scaled.format());
    QImage tile = pixels.copy();
    tile.setColorTable(scaled.colorTable());
    return tile;
}
}
