#pragma once

// Qt
#include <QImage>
#include <QPointer>
#include <QString>

// STL
#include <atomic>
#include <functional>
#include <memory>

class image_preview;

// What one thumbnail job shares with its tile. The job (a thumbnail_pool
// worker) reads only `path` and `cancelled`; `preview` and `on_end` belong to
// the GUI thread, where the job's queued hand-backs read them. So a tile may
// go at any moment while its job runs.
struct thumbnail_job_record
{
    explicit thumbnail_job_record(const QString& file_path) : path(file_path) {}

    const QString path;
    std::atomic<bool> cancelled{false};

    QPointer<image_preview> preview;
    // Run on the GUI thread after every job end; `last` is true when this end
    // brought the count of running jobs to 0.
    std::function<void(bool last)> on_end;
};

// The thumbnail job and its pieces, kept apart so they can be tested alone.
namespace thumbnail_job
{
constexpr int image_width = 145;
constexpr int image_height = 96;
constexpr int metadata_rounds = 200;
constexpr int metadata_interval_ms = 100;

// Queues the job for record on thumbnail_pool. GUI thread.
void push(const std::shared_ptr<thumbnail_job_record>& record);

// The job itself (image_preview::generate_thumbnail); a thumbnail_pool worker.
// Its end is announced after the full-size image has been freed.
void run(const std::shared_ptr<thumbnail_job_record>& record);

// Scales for the 145 x 96 image area: landscape to width 145, portrait and
// square to height 96; the offsets centre it (offset_y may be negative).
QImage scale_for_tile(const QImage& image, int& offset_x, int& offset_y);
}
