#pragma once

// Qt
#include <QLayout>
#include <QList>
#include <QStyle>

// Places its items left to right in rows, wrapping at the right edge; a row is
// as high as its tallest item and the height follows the width. Items are
// never reordered, only positioned. The layout owns its items, not their
// widgets. GUI thread only.
class FlowLayout : public QLayout
{
public:
    // A negative margin means the style's margins, a negative spacing the
    // style's spacing.
    explicit FlowLayout(QWidget* parent, int margin = -1, int hSpacing = -1, int vSpacing = -1);
    explicit FlowLayout(int margin = -1, int hSpacing = -1, int vSpacing = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Puts the widget into the layout at index (clamped to the item range).
    void insertWidget(int index, QWidget* widget);

    int horizontalGap() const;
    int verticalGap() const;

private:
    void show_added_widget(QWidget* widget);
    int do_layout(const QRect& rect, bool test_only) const;
    int smart_spacing(QStyle::PixelMetric pm) const;
    int item_gap(QLayoutItem* item, int stored_gap, Qt::Orientation orientation) const;
    // The common value of the four contents margins, or -1 when they differ.
    int common_margin() const;

    QList<QLayoutItem*> items;
    int horizontal_spacing;
    int vertical_spacing;
};
