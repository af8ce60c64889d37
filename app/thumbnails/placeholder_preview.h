#pragma once

// Local
#include "thumbnails/image_preview.h"

// Stands at a dragged tile's old place in the strip: its number, its name and
// a dashed frame where its thumbnail was. GUI thread.
class placeholder_preview : public image_preview
{
    Q_OBJECT

public:
    explicit placeholder_preview(QWidget* parent = nullptr);

    void imitate(const QString& file_name, int index, const QRect& frame);
    QRect frame() const { return frame_rect; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect frame_rect;
};
