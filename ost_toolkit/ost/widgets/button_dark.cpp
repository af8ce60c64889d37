/*
 * A dark push button whose style sheet is rebuilt from a template by each setter, and whose icons
 * are drawn by closures. Each img_highlighter record loads one image into normal, highlight and
 * disabled copies, recoloured from its colours. set_icon and its checked and pressed variants load
 * a record and install a custom_paint_ex closure that picks the copy by state. The mouse handlers
 * add check-on-press and unchecking within an exclusive group.
 */
#include "ost/widgets/button_dark.h"

// Local
#include "ost/core/assertion.h"
#include "ost/widgets/gui_resources.h"

// Qt
#include <QButtonGroup>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>

// STL
#include <algorithm>
#include <cmath>

// Read only by the constructor, so a change affects only buttons built afterwards.
bool ost::button_dark::default_padding = true;

namespace
{
// Replaces %1 and %2 in one pass, so a value that itself holds "%2" stays as it is.
QString fill_skin_and_alignment(const QString& text, const QString& skin, const QString& alignment)
{
    QString result;
    result.reserve(text.size() + 32);
    // Example: "%1_normal %2" with skin "dark" and alignment "left" gives "dark_normal left". "%3"
    // and a lone trailing "%" are copied unchanged, and update_style fills %3 later.
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%') && i + 1 < text.size() &&
            (text[i + 1] == QLatin1Char('1') || text[i + 1] == QLatin1Char('2'))) {
            result += text[i + 1] == QLatin1Char('1') ? skin : alignment;
            ++i;
        } else
            result += text[i];
    }
    return result;
}

// Keeps each pixel's alpha and takes red, green and blue from colour: 0x80123456 with colour
// 0xffaabbcc becomes 0x80aabbcc.
void set_rgb(QImage& image, ost::pixel_argb colour)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = (row[x] & 0xff000000u) | (colour.argb & 0x00ffffffu);
    }
}

// Halves each alpha by a right shift, rounding down, so 255 becomes 127 and 1 becomes 0; the
// colour bits stay.
void halve_alpha(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = (((row[x] >> 24) >> 1) << 24) | (row[x] & 0x00ffffffu);
    }
}

int clamp_channel(int value)
{
    return std::clamp(value, 0, 255);
}
}

void ost::button_dark::img_highlighter::load()
{
    // Straight-alpha 32-bit ARGB is the layout the recolouring works on.
    auto read = [this] { return std::make_unique<QImage>(QImage(path).convertToFormat(QImage::Format_ARGB32)); };
    // Each copy is read from path separately, so recolouring one leaves the others alone. An
    // unreadable path gives null images, which the loops skip, and width 0.
    normal = read();
    highlight = read();
    disabled = read();
    recolour();
    width = normal->width();
}

void ost::button_dark::img_highlighter::reload()
{
    // With no path set, the images stay as they are, which may be none at all.
    if (!path.isEmpty())
        load();
}

void ost::button_dark::img_highlighter::recolour()
{
    // Plain mode: normal and disabled take normal_colour and highlight takes highlight_colour,
    // each pixel keeping its alpha; disabled then has its alpha halved.
    if (!keep_colours) {
        set_rgb(*normal, normal_colour);
        set_rgb(*highlight, highlight_colour);
        set_rgb(*disabled, normal_colour);
        halve_alpha(*disabled);
        return;
    }

    // The icon pixel closest to the normal colour is the reference; the
    // highlight image shifts every pixel by highlight minus reference.
    QRgb reference = 0xff000000u;
    // 765 is the largest possible sum of three channel differences. The search ends at the first
    // exact match, through the inner break together with the outer condition.
    int best = 765;
    for (int y = 0; y < normal->height() && best > 0; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(normal->constScanLine(y));
        for (int x = 0; x < normal->width(); ++x) {
            const int distance = std::abs(qBlue(row[x]) - normal_colour.blue()) +
                std::abs(qGreen(row[x]) - normal_colour.green()) + std::abs(qRed(row[x]) - normal_colour.red());
            if (distance < best) {
                best = distance;
                reference = row[x];
                if (best == 0)
                    break;
            }
        }
    }
    // Example: normal_colour (100,100,100) finds the reference (90,110,100), and highlight_colour
    // (200,50,100) shifts every pixel by (+110,-60,0). So (250,20,0) becomes (255,0,0) after
    // clamping. Alpha is ignored when choosing the reference and kept when shifting.
    for (int y = 0; y < highlight->height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(highlight->scanLine(y));
        for (int x = 0; x < highlight->width(); ++x)
            row[x] = qRgba(clamp_channel(qRed(row[x]) + highlight_colour.red() - qRed(reference)),
                           clamp_channel(qGreen(row[x]) + highlight_colour.green() - qGreen(reference)),
                           clamp_channel(qBlue(row[x]) + highlight_colour.blue() - qBlue(reference)), qAlpha(row[x]));
    }
    // In this mode normal keeps the file's colours, and disabled is the same image at half alpha.
    halve_alpha(*disabled);
}

std::function<void(QPainter&, QPushButton*)> ost::button_dark::img_highlighter::get_custom_paint_ex(int x, int y)
{
    // The closure keeps a pointer to this record rather than its images, so it paints whatever the
    // record loaded last.
    return [this, x, y](QPainter& painter, QPushButton* button) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        auto* dark = qobject_cast<ost::button_dark*>(button);
        ost::assertion(dark != nullptr, __FILE__, __LINE__, Q_FUNC_INFO, "dark != nullptr");
        if (!normal || !highlight || !disabled)
            return;

        // Disabled wins over hover; hover, or a checked state with highlight_icon_when_checked,
        // picks the highlight copy.
        const QImage* image = normal.get();
        if (!button->isEnabled())
            image = disabled.get();
        else if (button->underMouse() ||
                 (dark->highlight_icon_when_checked && button->isCheckable() && button->isChecked()))
            image = highlight.get();

        // Three placements: unscaled at (x, y); scaled to fit_icon_width when that and the button
        // width are positive; otherwise stretched over the whole button.
        if (!dark->fit_icon) {
            // An x or y of -1 centres along that axis using normal's size: a 40-pixel-wide button
            // with a 24-pixel icon gives left 8.
            const int left = x == -1 ? (button->width() - normal->width()) / 2 : x;
            const int top = y == -1 ? (button->height() - normal->height()) / 2 : y;
            painter.drawImage(QPoint(left, top), *image);
        } else if (dark->fit_icon_width > 0 && button->width() > 0) {
            const int target_width = dark->fit_icon_width;
            // The icon takes fit_icon_width and the button's aspect ratio: an 80x40 button with
            // width 20 gives height 10, drawn at (30,15).
            const int target_height =
                int(std::lround(float(target_width) / float(button->width()) * float(button->height())));
            painter.drawImage(QRect(button->width() / 2 - target_width / 2, button->height() / 2 - target_height / 2,
                                    target_width, target_height),
                              *image);
        } else
            painter.drawImage(QRect(0, 0, button->width(), button->height()), *image);

        if (dark->frame_when_checked && button->isCheckable() && button->isChecked()) {
            // A 2-pixel grey frame on the button's outermost pixels marks the checked state.
            painter.setPen(QPen(QBrush(QColor(129, 136, 133)), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter.drawRect(QRect(QPoint(0, 0), QPoint(button->width() - 1, button->height() - 1)));
        }
    };
}

ost::button_dark::button_dark(QWidget* parent) : button_dark(QString(), parent) {}

ost::button_dark::button_dark(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    ost::init_gui_resources();
    // The template holds %1 for the skin, %2 for the text alignment and %3 for the extra
    // properties that update_style puts into the QPushButton rule. set_skin then builds and
    // applies the first sheet.
    base_sheet = QStringLiteral(
        "QPushButton{color:rgb(198,213,210);border-style:none;border-width:3px;"
        "border-image:url(:/gui/button/%1_normal.png) 3 stretch;text-align:%2;%3;background:transparent;");
    if (default_padding)
        base_sheet += QStringLiteral("padding: 0.25em 1em;");
    base_sheet += QStringLiteral(
        "}QPushButton::hover{color:#f0f0f0;}"
        "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}");
    set_skin(default_skin);
    setFocusPolicy(Qt::NoFocus);
}

ost::button_dark::~button_dark() = default;

void ost::button_dark::set_skin(const QString& new_skin)
{
    skin = new_skin;
    update_style();
}

void ost::button_dark::set_text_alignment(const QString& alignment)
{
    text_alignment = alignment;
    update_style();
}

// Each flag takes effect through the sheet rebuilt at the end; the icon closures read
// frame_when_checked and highlight_icon_when_checked.
void ost::button_dark::set_check_look(bool frame_when_checked_, bool checked_border_, bool highlight_icon_when_checked_,
                                      bool pressed_border_)
{
    frame_when_checked = frame_when_checked_;
    checked_border = checked_border_;
    highlight_icon_when_checked = highlight_icon_when_checked_;
    pressed_border = pressed_border_;
    update_style();
}

void ost::button_dark::set_padding(int pixels)
{
    padding = pixels;
    update_style();
}

void ost::button_dark::set_text_colour(const ost::pixel_argb& colour)
{
    text_colour = colour;
    text_colour_set = true;
    update_style();
}

void ost::button_dark::reset_text_colour()
{
    text_colour_set = false;
    update_style();
}

void ost::button_dark::update_style()
{
    // The order fills each placeholder once. %1 and %2 take the skin and alignment before the
    // disabled part is appended, so that part's %1 to %3 become the text colour's red, green and
    // blue. Only then is the remaining %3 replaced by extra.
    QString sheet = base_sheet;
    if (checked_border)
        sheet += checked_part;
    if (pressed_border)
        sheet += pressed_part;
    sheet = fill_skin_and_alignment(sheet, skin, text_alignment);

    QString extra;
    // Example: padding 4 with text colour (255,0,0,128) makes extra the padding rule for 4
    // followed by color:rgba(255,0,0,128);. With neither set, %3 becomes empty.
    if (padding != 0)
        extra += QString(padding_template).replace(QLatin1String("%1"), QString::number(padding));
    if (text_colour_set) {
        extra += QStringLiteral("color:rgba(%1,%2,%3,%4);")
                     .arg(text_colour.red())
                     .arg(text_colour.green())
                     .arg(text_colour.blue())
                     .arg(text_colour.alpha());
        sheet += QString(coloured_disabled_part)
                     .replace(QLatin1String("%1"), QString::number(text_colour.red()))
                     .replace(QLatin1String("%2"), QString::number(text_colour.green()))
                     .replace(QLatin1String("%3"), QString::number(text_colour.blue()));
    } else
        sheet += default_disabled_part;
    sheet.replace(QLatin1String("%3"), extra);
    setStyleSheet(sheet);
}

void ost::button_dark::load_icon(img_highlighter& record, const QString& path, const ost::pixel_argb& highlight_colour,
                                 const ost::pixel_argb& normal_colour)
{
    record.normal_colour = normal_colour;
    record.highlight_colour = highlight_colour;
    // The record is recoloured from its old path first, then loaded from the new one. A missing
    // file is only logged: its path is still kept, and the record ends up with null images of
    // width 0.
    record.reload();
    if (!QFile::exists(path))
        qDebug() << "Can't open icon" << path;
    record.path = path;
    record.reload();
}

void ost::button_dark::set_icon(const QString& path, int x, int y, const ost::pixel_argb& highlight_colour,
                                const ost::pixel_argb& normal_colour)
{
    // Replaces custom_paint_ex, so a checked or pressed icon set earlier no longer paints until
    // its setter runs again.
    load_icon(icon_normal, path, highlight_colour, normal_colour);
    custom_paint_ex = icon_normal.get_custom_paint_ex(x, y);
    update();
}

void ost::button_dark::set_icon_keep_colours(const QString& path, int x, int y, const ost::pixel_argb& highlight_colour,
                                             const ost::pixel_argb& normal_colour)
{
    // keep_colours stays set on the record, and nothing here clears it, so later set_icon calls
    // also keep colours.
    icon_normal.keep_colours = true;
    icon_normal.reload();
    set_icon(path, x, y, highlight_colour, normal_colour);
}

void ost::button_dark::set_checked_icon(const QString& path, int x, int y, const ost::pixel_argb& highlight_colour,
                                        const ost::pixel_argb& normal_colour)
{
    load_icon(icon_checked, path, highlight_colour, normal_colour);
    checked_border = false;
    auto checked_paint = icon_checked.get_custom_paint_ex(x, y);
    auto normal_paint = icon_normal.get_custom_paint_ex(x, y);
    // When unchecked it paints through icon_normal's record, so the plain icon must be set first.
    custom_paint_ex = [checked_paint, normal_paint](QPainter& painter, QPushButton* button) {
        (button->isChecked() ? checked_paint : normal_paint)(painter, button);
    };
    update();
}

void ost::button_dark::set_pressed_icon(const QString& path, int x, int y, const ost::pixel_argb& highlight_colour,
                                        const ost::pixel_argb& normal_colour)
{
    load_icon(icon_pressed, path, highlight_colour, normal_colour);
    auto pressed_paint = icon_pressed.get_custom_paint_ex(x, y);
    auto normal_paint = icon_normal.get_custom_paint_ex(x, y);
    // Follows the down state, which presses under check_on_press never set; when not down it uses
    // icon_normal.
    custom_paint_ex = [pressed_paint, normal_paint](QPainter& painter, QPushButton* button) {
        (button->isDown() ? pressed_paint : normal_paint)(painter, button);
    };
    update();
}

void ost::button_dark::set_checked_icon_keep_colours(const QString& path, int x, int y,
                                                     const ost::pixel_argb& highlight_colour,
                                                     const ost::pixel_argb& normal_colour)
{
    icon_checked.keep_colours = true;
    icon_checked.reload();
    set_checked_icon(path, x, y, highlight_colour, normal_colour);
}

void ost::button_dark::set_pressed_icon_keep_colours(const QString& path, int x, int y,
                                                     const ost::pixel_argb& highlight_colour,
                                                     const ost::pixel_argb& normal_colour)
{
    icon_pressed.keep_colours = true;
    icon_pressed.reload();
    set_pressed_icon(path, x, y, highlight_colour, normal_colour);
}

void ost::button_dark::set_fixed_width_around_icon(int left, int right)
{
    // Uses icon_normal's width from its last load, so an icon must be set first.
    setFixedWidth(left + icon_normal.width + right);
}

Qt::KeyboardModifiers ost::button_dark::pressed_modifiers() const
{
    return modifiers_at_press;
}

void ost::button_dark::mousePressEvent(QMouseEvent* event)
{
    // Kept for pressed_modifiers until the release has been handled.
    modifiers_at_press = event->modifiers();
    // The left button checks and the right toggles. Since a left release unchecks again, the left
    // button holds the check only while it is down.
    if (isCheckable() && check_on_press) {
        // No pressed state: the standard release later finds no press and emits no click.
        if (event->button() == Qt::LeftButton)
            setChecked(true);
        else if (event->button() == Qt::RightButton)
            setChecked(!isChecked());
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void ost::button_dark::mouseReleaseEvent(QMouseEvent* event)
{
    QButtonGroup* button_group = group();
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while the
    // base release and setChecked(false) run, then restored.
    if (button_group && button_group->exclusive() && uncheck_in_exclusive_group &&
        button_group->checkedButton() == this && isChecked()) {
        button_group->setExclusive(false);
        QAbstractButton::mouseReleaseEvent(event);
        setChecked(false);
        button_group->setExclusive(true);
        if (on_release)
            on_release(event);
        return;
    }

    if (isCheckable() && isChecked() && check_on_press && event->button() == Qt::LeftButton)
        setChecked(false);
    // on_release runs before the base release emits the click signals, and the modifiers are
    // cleared only after both, so each still sees pressed_modifiers.
    if (on_release)
        on_release(event);
    QAbstractButton::mouseReleaseEvent(event);
    modifiers_at_press = Qt::NoModifier;
}

void ost::button_dark::paintEvent(QPaintEvent* event)
{
    // Layers: the style-sheet base when paint_base is set, then the icon closure, then
    // custom_paint on top.
    if (paint_base)
        QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (custom_paint_ex)
        custom_paint_ex(painter, this);
    if (custom_paint)
        custom_paint(painter);
}

void ost::button_dark::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepts every proposed drag, so that drops reach dropEvent.
    event->acceptProposedAction();
}

void ost::button_dark::dropEvent(QDropEvent* event)
{
    if (on_drop)
        on_drop(event);
    else
        QWidget::dropEvent(event);
}
