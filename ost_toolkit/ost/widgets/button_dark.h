#pragma once

// Local
#include "ost/image/pixel.h"

// Qt
#include <QImage>
#include <QPushButton>

// STL
#include <functional>
#include <memory>

class QPainter;

namespace ost
{
// The toolkit's standard push button: a nine-slice skin laid in by its style
// sheet, an icon it recolours itself (normal, highlight, disabled), hooks for
// extra painting, drops and releases, and mouse rules for checkable buttons.
class button_dark : public QPushButton
{
    Q_OBJECT

public:
    // One icon in three colourings, computed when it is loaded.
    class img_highlighter
    {
    public:
        img_highlighter() = default;
        img_highlighter(const img_highlighter&) = delete;
        img_highlighter& operator=(const img_highlighter&) = delete;

        // Reads the three images from path and recolours them.
        void load();
        void reload();
        // Draws this record's icon at (x, y); -1 centres on that axis.
        std::function<void(QPainter&, QPushButton*)> get_custom_paint_ex(int x, int y);

        ost::pixel_argb normal_colour{0xff000000};
        ost::pixel_argb highlight_colour{0xff000000};
        QString path;
        std::unique_ptr<QImage> normal;
        std::unique_ptr<QImage> highlight;
        std::unique_ptr<QImage> disabled;
        int width = 0;
        bool keep_colours = false;

    private:
        void recolour();
    };

    // Whether new buttons carry the default padding "0.25em 1em".
    static bool default_padding;

    explicit button_dark(QWidget* parent = nullptr);
    button_dark(const QString& text, QWidget* parent = nullptr);
    ~button_dark() override;

    void set_skin(const QString& skin);
    void set_text_alignment(const QString& alignment);
    void set_check_look(bool frame_when_checked, bool checked_border, bool highlight_icon_when_checked,
                        bool pressed_border);
    void set_padding(int pixels);
    void set_text_colour(const ost::pixel_argb& colour);
    void reset_text_colour();
    void update_style();

    void set_icon(const QString& path, int x, int y, const ost::pixel_argb& highlight_colour,
                  const ost::pixel_argb& normal_colour);
    void set_icon_keep_colours(const QString& path, int x, int y, const ost::pixel_argb& highlight_colour,
                               const ost::pixel_argb& normal_colour);
    void set_checked_icon(const QString& path, int x, int y, const ost::pixel_argb& highlight_colour,
                          const ost::pixel_argb& normal_colour);
    void set_pressed_icon(const QString& path, int x, int y, const ost::pixel_argb& highlight_colour,
                          const ost::pixel_argb& normal_colour);
    void set_checked_icon_keep_colours(const QString& path, int x, int y, const ost::pixel_argb& highlight_colour,
                                       const ost::pixel_argb& normal_colour);
    void set_pressed_icon_keep_colours(const QString& path, int x, int y, const ost::pixel_argb& highlight_colour,
                                       const ost::pixel_argb& normal_colour);

    void set_fixed_width_around_icon(int left, int right);
    Qt::KeyboardModifiers pressed_modifiers() const;

    bool frame_when_checked = false;
    bool highlight_icon_when_checked = true;
    bool checked_border = true;
    bool pressed_border = true;
    // A click on the checked button of an exclusive QButtonGroup unchecks it.
    bool uncheck_in_exclusive_group = false;
    // Left button checks while held, right button latches.
    bool check_on_press = false;

    std::function<void(QPainter&)> custom_paint;
    std::function<void(QPainter&, QPushButton*)> custom_paint_ex; // the icon painter
    std::function<void(QDropEvent*)> on_drop;
    std::function<void(QMouseEvent*)> on_release;
    bool fit_icon = false;
    int fit_icon_width = 0;
    bool paint_base = true;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Sheet templates; the flat and round kinds replace them.
    QString base_sheet;
    QString default_disabled_part = QStringLiteral("QPushButton::disabled{color:rgba(129,136,133,50%);}");
    QString coloured_disabled_part = QStringLiteral("QPushButton::disabled{color:rgba(%1,%2,%3,50%);}");
    QString checked_part = QStringLiteral(
        "QPushButton::checked{border-style:none;border-width:3px;border-image:url(:/gui/button/%1_pressed.png) 3 stretch;}");
    QString pressed_part = QStringLiteral(
        "QPushButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/%1_pressed.png) 3 stretch;}");
    QString padding_template = QStringLiteral("padding-left: %1px; padding-right: %1px;");
    QString default_skin = QStringLiteral("dark");
    QString default_text_alignment = QStringLiteral("center");

private:
    void load_icon(img_highlighter& record, const QString& path, const ost::pixel_argb& highlight_colour,
                   const ost::pixel_argb& normal_colour);

    QString skin = default_skin;
    QString text_alignment = default_text_alignment;
    img_highlighter icon_normal;
    img_highlighter icon_checked;
    img_highlighter icon_pressed;
    int padding = 0;
    ost::pixel_argb text_colour{0xff000000};
    bool text_colour_set = false;
    Qt::KeyboardModifiers modifiers_at_press = Qt::NoModifier;
};
}
