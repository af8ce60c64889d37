/*
 * Draws a fixed 193 by 144 tile for one image: its index at the top, a 145 by 96 image area at
 * (24, 24), the shortened file name below, and a remove icon whose click emits x_clicked. With a
 * thumbnail, the constructor pushes a job record that points back at the tile. The result comes
 * through thumbnail_generated, which stores the image and its offsets and repaints if shown.
 * cancel and cancelled share the record's atomic flag with the job.
 */
#include "thumbnails/image_preview.h"

// Local
#include "thumbnails/thumbnail_pool.h"

// Qt
#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

// STL
#include <cmath>

namespace
{
constexpr int area_left = 24;
constexpr int area_top = 24;

// QPixmap::load keeps these in Qt's pixmap cache.
QPixmap stock_pixmap(const QString& path)
{
    // The stock images are loaded again at each paint and hit test.
    return QPixmap(path);
}

QString no_preview_path()
{
    return QStringLiteral(":/images/no_preview.png");
}
QString waiting_path()
{
    return QStringLiteral(":/images/preview_waiting.png");
}
QString remove_icon_path()
{
    return QStringLiteral(":/images/x.png");
}
}

image_preview::image_preview(const QString& file_name, const QString& file_path, bool has_thumbnail, int index,
                             QWidget* parent)
    : QWidget(parent), name(file_name), path(file_path), number(index), with_thumbnail(has_thumbnail)
{
    setFixedSize(193, 144);
    // The paint event covers the whole tile with the style's background, so
    // the widgets behind a tile are not painted under it first: the strip's
    // border image alone costs milliseconds per repaint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (with_thumbnail) {
        // record->preview lets the job find this tile.
        record = std::make_shared<thumbnail_job_record>(path);
        record->preview = this;
        thumbnail_job::push(record);
    }
}

image_preview::~image_preview() = default;

bool image_preview::cancelled() const
{
    return record && record->cancelled.load();
}

void image_preview::cancel()
{
    if (record)
        record->cancelled.store(true);
}

QRect image_preview::thumbnail_rect() const
{
    return QRect(area_left + thumb_offset_x, area_top + thumb_offset_y, thumb_width, thumb_height);
}

QRect image_preview::remove_area() const
{
    const QPixmap icon = stock_pixmap(remove_icon_path());
    // The icon centres on x = 169 - offset_x, the right edge of a thumbnail centred by its offset.
    // Example: offset 20 gives a 105-wide thumbnail from 44 to 149, and the icon centres on 149.
    // The hit area is 15 by 15.
    const int left = 169 - thumb_offset_x - icon.width() / 2;
    const int top = area_top + thumb_offset_y - icon.height() / 2;
    return QRect(QPoint(left, top), QPoint(left + 14, top + 14));
}

void image_preview::clear_pending_thumbnail_jobs()
{
    drop_queued_thumbnail_jobs();
}

void image_preview::generate_thumbnail(const std::shared_ptr<thumbnail_job_record>& record)
{
    thumbnail_job::run(record);
}

QString image_preview::shortened_name(const QString& name, const QFontMetrics& metrics)
{
    const float average = static_cast<float>(metrics.averageCharWidth());
    // Example: an average width of 7 gives 20 units. A zero width gives the name's own size, so
    // nothing is cut.
    const int capacity = average > 0.0f ? static_cast<int>(std::floor(145.0f / average)) : name.size();
    return shortened_name(name, capacity);
}

QString image_preview::shortened_name(const QString& name, int capacity)
{
    const int excess = name.size() - capacity;
    // Three dots replacing three or fewer units would not make the name shorter.
    if (excess <= 3)
        return name;
    const int base_length = QFileInfo(name).baseName().size();
    // The cut must fit inside the base name, before its first dot, so the extension stays.
    if (excess >= base_length)
        return name;
    QString shortened = name;
    // Example: "abcdefghijklmnop.jpg" with capacity 12 has excess 8 and base 16, so "efghijkl"
    // from index 4 becomes "...", giving "abcd...mnop.jpg".
    shortened.replace((base_length - excess) / 2, excess, QStringLiteral("..."));
    return shortened;
}

void image_preview::index_changed(int new_index)
{
    if (new_index == number)
        return;
    number = new_index;
    repaint_if_shown();
}

void image_preview::repaint_if_shown()
{
    // A tile scrolled out of sight is painted when it comes back; marking it
    // dirty would cost every repaint of the strip a pass over all tiles.
    // (visibleRegion would cost such a pass itself.)
    if (!isVisible())
        return;
    QRect area = rect();
    // Each step moves the area into the parent's coordinates and clips it to the parent; a tile
    // clipped away by any ancestor is not marked dirty.
    for (const QWidget* widget = this; !widget->isWindow() && widget->parentWidget(); widget = widget->parentWidget()) {
        area.translate(widget->pos());
        area &= widget->parentWidget()->rect();
        if (area.isEmpty())
            return;
    }
    update();
}

void image_preview::thumbnail_generated(QImage new_thumb, int offset_x, int offset_y)
{
    // A file that could not be decoded shows the stock no-preview image,
    // which sits at the image area's corner like every stock image.
    const bool decoded = !new_thumb.isNull();
    thumb_offset_x = decoded ? offset_x : 0;
    thumb_offset_y = decoded ? offset_y : 0;
    thumb = new_thumb;
    is_waiting = false;
    // For an undecoded file these are 0.
    thumb_width = thumb.width();
    thumb_height = thumb.height();
    repaint_if_shown();
}

void image_preview::mousePressEvent(QMouseEvent* event)
{
    // A press outside the remove icon is ignored, so Qt passes it on to the parent.
    if (remove_area().contains(event->localPos().toPoint()))
        event->accept();
    else
        event->ignore();
}

void image_preview::mouseReleaseEvent(QMouseEvent* event)
{
    if (remove_area().contains(event->localPos().toPoint())) {
        event->accept();
        emit x_clicked(this);
    } else
        event->ignore();
}

void image_preview::paint_base()
{
    QStyleOption option;
    option.initFrom(this);
    // This painter ends when paint_base returns, before paintEvent opens its own; the style
    // background covers the whole tile, as WA_OpaquePaintEvent requires.
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void image_preview::paint_index(QPainter& painter) const
{
    painter.drawText(QRect(area_left, 0, 145, 24), Qt::AlignCenter, QString::number(number));
}

void image_preview::paint_name(QPainter& painter) const
{
    painter.drawText(QRect(area_left, 120, 145, 24), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip,
                     shortened_name(name, painter.fontMetrics()));
}

void image_preview::paintEvent(QPaintEvent*)
{
    paint_base();
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::NoBrush);
    paint_index(painter);

    const QRect area(area_left, area_top, 145, 96);
    // No thumbnail was asked for, or decoding finished with a null image.
    if (!with_thumbnail || (!is_waiting && thumb.isNull()))
        painter.drawPixmap(area.topLeft(), stock_pixmap(no_preview_path()));
    else if (is_waiting)
        painter.drawPixmap(area.topLeft(), stock_pixmap(waiting_path()));
    else {
        // Only the top 145 x 96 pixels: a 4:3 landscape thumbnail is taller.
        const QPoint corner(area_left + thumb_offset_x, area_top + thumb_offset_y);
        const QRect source(0, 0, qMin(145, thumb.width()), qMin(96, thumb.height()));
        painter.drawImage(corner, thumb, source);
    }

    const QPixmap icon = stock_pixmap(remove_icon_path());
    // Drawn at the centre that remove_area hit-tests, so what is seen is what is clicked.
    painter.drawPixmap(169 - thumb_offset_x - icon.width() / 2, area_top + thumb_offset_y - icon.height() / 2, icon);

    paint_name(painter);
}
