#pragma once

// Qt
#include <QHBoxLayout>

// The strip's tile layout: a QHBoxLayout for tiles of fixed size and the
// stretch behind them, placed left to right from their size hints.
//
// A box layout's pass asks every item for its sizes and sets every item's
// geometry again, which costs tens of milliseconds at 10,000 tiles, and a
// drag asks for a pass at each lift, marker move and drop. This one sets the
// geometry only of items whose place changed and keeps the sizes until the
// layout is invalidated, so a drag moves the few tiles it shifts.
//
// Only what the strip needs: no height for width, no alignment, items laid
// out at their size hint's width and the rect's height (bounded by their
// maximum), the extra width shared equally by the items that expand
// horizontally or have a stretch factor.
//
// Threads: GUI thread.
class tile_row_layout : public QHBoxLayout
{
public:
    explicit tile_row_layout(QWidget* parent = nullptr);

    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    void invalidate() override;

private:
    struct sizes
    {
        QSize hint;
        QSize minimum;
        QSize maximum;
        int fixed_width = 0; // the items that do not expand, with spacing
        int expanding = 0; // items that expand horizontally
    };
    const sizes& measured() const;
    bool expands(int index) const;

    mutable sizes cached;
    mutable bool cached_valid = false;
};
