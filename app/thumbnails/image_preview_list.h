#pragma once

// Qt
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLayoutItem;
class QScrollArea;
class image_preview;
class placeholder_preview;

// The horizontal strip of thumbnail tiles along the bottom of the main window.
// Tiles can be dragged to a new place; the strip then reports the new order.
// It also tells when the last running thumbnail job has ended.
//
// Threads: GUI thread; job ends reach it as queued calls.
class image_preview_list : public QWidget
{
    Q_OBJECT

public:
    explicit image_preview_list(QWidget* parent = nullptr);
    ~image_preview_list() override;

    void add_preview(const QString& path, int position);
    void add_previews(const QStringList& paths);
    void remove_preview(const QString& path);
    void remove_preview_at(int position);
    void clear();
    void set_order(const QStringList& paths);
    void renumber();

    // Marks the job of every tile cancelled (closing the window).
    void cancel_all();

    // The tiles in display order.
    QList<image_preview*> previews() const;
    QStringList paths() const { return tile_paths; }

    static bool is_thumbnail_suffix(const QString& path);

signals:
    void preview_order_changed(QList<QString> sorting_order);
    void image_deleted(QString file_name);
    void thumbnail_generation_done();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void job_ended(bool last);
    // Drops the lifted tile where its centre is and reports a new order.
    void finish_drag();
    // Forgets a drag without dropping (its tile is being removed).
    void abandon_drag();
    int tile_count() const; // items before the stretch
    QStringList current_order() const;
    // True when the tiles stand in exactly this order.
    bool shows_order(const QStringList& paths) const;
    // The tile an item holds; null for the placeholder, the marker and the
    // stretch.
    image_preview* tile_of(QLayoutItem* item) const;
    void release_tile(image_preview* tile);
    void show_in_layout(QWidget* widget);

    QHBoxLayout* tile_layout = nullptr;
    image_preview* dragged = nullptr;
    bool not_lifted = true;
    int last_x = 0;
    int last_y = 0;
    QLabel* drop_marker = nullptr;
    QScrollArea* scroll_area = nullptr;
    int scroll_value = -1;
    placeholder_preview* placeholder = nullptr;
    QStringList tile_paths;
    QSet<QString> known_paths; // the same as tile_paths, for look-ups

    QWidget* content = nullptr;
    Qt::MouseButton drag_button = Qt::NoButton;
    QStringList order_before_drag;
};
