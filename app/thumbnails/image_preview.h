#pragma once

// Local
#include "thumbnails/thumbnail_job.h"

// Qt
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

// STL
#include <memory>

class QFontMetrics;

// One tile of the thumbnail strip: the file's number, its thumbnail in a
// 145 x 96 image area and its shortened name. A JPEG, TIFF or PNG tile queues
// a thumbnail job at construction; the job shares only a record with the tile
// (thumbnail_job_record), so the tile may be deleted while its job runs.
//
// Threads: GUI thread.
class image_preview : public QWidget
{
    Q_OBJECT

public:
    image_preview(const QString& file_name, const QString& file_path, bool has_thumbnail, int index,
                  QWidget* parent = nullptr);
    ~image_preview() override;

    QString file_path() const { return path; }
    QString file_name() const { return name; }
    int index() const { return number; }
    bool has_thumbnail() const { return with_thumbnail; }
    bool waiting() const { return is_waiting; }
    bool cancelled() const;
    void cancel();
    QImage thumbnail() const { return thumb; }
    int offset_x() const { return thumb_offset_x; }
    int offset_y() const { return thumb_offset_y; }
    QRect thumbnail_rect() const;
    QRect remove_area() const;
    // The job's shared record; null for a tile without a job.
    std::shared_ptr<thumbnail_job_record> job_record() const { return record; }

    // Drops the queued, not yet started thumbnail jobs of every tile.
    static void clear_pending_thumbnail_jobs();
    // The thumbnail job for one tile's record; runs on a thumbnail_pool worker.
    static void generate_thumbnail(const std::shared_ptr<thumbnail_job_record>& record);

    // The name as drawn in a tile 145 pixels wide with these metrics.
    static QString shortened_name(const QString& name, const QFontMetrics& metrics);
    // The same for a capacity in characters.
    static QString shortened_name(const QString& name, int capacity);

signals:
    void x_clicked(image_preview* preview);
    void thumbnail_generation_done();

public slots:
    void index_changed(int new_index);
    void thumbnail_generated(QImage new_thumb, int offset_x, int offset_y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    void repaint_if_shown();
    void paint_base();
    void paint_index(QPainter& painter) const;
    void paint_name(QPainter& painter) const;

    QString name;
    QString path;
    int number;
    QImage thumb;
    int thumb_offset_x = 0;
    int thumb_offset_y = 0;
    int thumb_width = 0;
    int thumb_height = 0;
    bool with_thumbnail;
    bool is_waiting = true;
    std::shared_ptr<thumbnail_job_record> record;
};
