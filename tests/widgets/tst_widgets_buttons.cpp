// The dark push button and the other button kinds: sheets, icons, mouse rules.

// Local
#include "ost/widgets/button.h"
#include "ost/widgets/button_combobox.h"
#include "ost/widgets/button_custom.h"
#include "ost/widgets/button_dark.h"
#include "ost/widgets/button_dark_flat.h"
#include "ost/widgets/button_dark_round.h"
#include "ost/widgets/button_html.h"
#include "ost/widgets/button_toggle.h"
#include "ost/widgets/button_toggle_switch.h"
#include "tst_widgets_helpers.h"

// Qt
#include <QButtonGroup>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

// STL
#include <cstdlib>
#include <memory>

namespace
{
// normal_colour is rgb(129,136,133), the same colour the sheets use for disabled text.
const ost::pixel_argb highlight_colour{0xfff0f0f0};
const ost::pixel_argb normal_colour{0xff818885};

// The exact sheet of a default dark button; the variant rows insert their text between the two
// semicolons after text-align.
const QString default_sheet = QStringLiteral(
    "QPushButton{color:rgb(198,213,210);border-style:none;border-width:3px;border-image:url(:/gui/button/dark_normal.png) 3 stretch;"
    "text-align:center;;background:transparent;padding: 0.25em 1em;}QPushButton::hover{color:#f0f0f0;}"
    "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"
    "QPushButton::checked{border-style:none;border-width:3px;border-image:url(:/gui/button/dark_pressed.png) 3 stretch;}"
    "QPushButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/dark_pressed.png) 3 stretch;}"
    "QPushButton::disabled{color:rgba(129,136,133,50%);}");

// Each of the four channels may differ by up to tolerance; the disabled check needs it because
// half of 255 can land on 127 or 128.
bool close_to(const QColor& actual, const QColor& expected, int tolerance = 1)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance &&
        std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}
}

class tst_widgets_buttons : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

    // Writes a PNG filled with colour into the folder and returns its path; a valid right_half
    // fills columns from width / 2 on, e.g. columns 10..19 for width 20.
    QString icon(const QString& name, QSize size, QColor colour, QColor right_half = QColor())
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        if (right_half.isValid()) {
            QPainter painter(&image);
            painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), right_half);
        }
        const QString path = folder.filePath(name);
        image.save(path, "PNG");
        return path;
    }

private slots:
    void default_sheet_and_focus()
    {
        ost::button_dark button(QStringLiteral("Ok"));
        QCOMPARE(button.styleSheet(), default_sheet);
        QCOMPARE(button.focusPolicy(), Qt::NoFocus);
        QCOMPARE(button.text(), QStringLiteral("Ok"));
        // The class name reported by the meta-object must carry the namespace.
        QCOMPARE(QString(button.metaObject()->className()), QStringLiteral("ost::button_dark"));
    }

    void sheet_variants_data()
    {
        // change picks a case in sheet_variants; every present string must occur in the sheet and
        // no absent string may.
        QTest::addColumn<int>("change");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("header skin")
            << 0
            << QStringList{"url(:/gui/button/header_normal.png)",
                           "QPushButton::checked{border-style:none;border-width:3px;border-image:url(:/gui/button/header_pressed.png)",
                           "QPushButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/header_pressed.png)"}
            << QStringList{"dark_"};
        QTest::newRow("padding 5")
            << 1
            << QStringList{"text-align:center;padding-left: 5px; padding-right: 5px;;background:transparent;padding: 0.25em 1em;}"}
            << QStringList{};
        // The text colour replaces both the normal text colour and the disabled one, which keeps
        // 50% alpha.
        QTest::newRow("text colour")
            << 2
            << QStringList{"text-align:center;color:rgba(10,20,30,255);;background:transparent;",
                           "QPushButton::disabled{color:rgba(10,20,30,50%);}"}
            << QStringList{"rgba(129,136,133,50%)"};
        // Resetting brings back the default disabled colour and drops every trace of the set one.
        QTest::newRow("text colour reset")
            << 3 << QStringList{"QPushButton::disabled{color:rgba(129,136,133,50%);}"} << QStringList{"rgba(10,20,30"};
        QTest::newRow("no borders") << 4 << QStringList{}
                                    << QStringList{"QPushButton::checked", "QPushButton::pressed"};
        QTest::newRow("alignment") << 5 << QStringList{"text-align:left;;"} << QStringList{"text-align:center"};
    }

    void sheet_variants()
    {
        QFETCH(int, change);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        ost::button_dark button;
        switch (change) {
        case 0:
            button.set_skin(QStringLiteral("header"));
            break;
        case 1:
            button.set_padding(5);
            break;
        case 2:
            button.set_text_colour(ost::pixel_argb{0xff0a141e});
            break;
        case 3:
            button.set_text_colour(ost::pixel_argb{0xff0a141e});
            button.reset_text_colour();
            break;
        case 4:
            button.set_check_look(false, false, true, false);
            break;
        case 5:
            button.set_text_alignment(QStringLiteral("left"));
            break;
        }
        for (const QString& text : present)
            QVERIFY2(button.styleSheet().contains(text), qPrintable(button.styleSheet()));
        for (const QString& text : absent)
            QVERIFY2(!button.styleSheet().contains(text), qPrintable(button.styleSheet()));
    }

    void flat_and_round_sheets()
    {
        ost::button_dark_flat flat(QStringLiteral("flat"));
        QCOMPARE(
            flat.styleSheet(),
            QStringLiteral(
                "QPushButton{color:rgb(146,152,148);border-style:none;border-width:3px;border-image:url(:/gui/button/blank_normal.png) 3 stretch;font-size:12px;}"
                "QPushButton::hover{color:#d0d0d0;}"
                "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);color:rgb(228,228,228);font-size:10px;}"
                "QPushButton::checked      {color:rgb(228,228,228);}QPushButton::checked:hover{color:rgb(255,255,255);}"
                "QPushButton::checked      {color:rgb(228,228,228);}"
                "QPushButton::disabled{color:rgba(129,136,133,50%);}"));
        // The flat sheet has no skin markers, so the header skin changes nothing.
        flat.set_skin(QStringLiteral("header")); // no markers: no effect
        QVERIFY(!flat.styleSheet().contains(QLatin1String("header")));
        QCOMPARE(flat.contentsMargins(), QMargins(0, 0, 0, 0));

        ost::button_dark_round round(QStringLiteral("round"));
        QVERIFY(round.styleSheet().startsWith(QLatin1String(
            "QPushButton{color:rgb(146,152,148);border:1px solid rgb(75,75,75);background-color:rgb(68,68,68);border-radius:5px;font-size:12px;}")));
        QVERIFY(round.styleSheet().endsWith(QLatin1String("QPushButton::disabled{color:rgba(129,136,133,50%);}")));
        QCOMPARE(QString(round.metaObject()->className()), QStringLiteral("ost::button_dark_round"));
    }

    void centred_icon_in_normal_highlight_and_disabled_colours()
    {
        ost::button_dark button;
        button.setFixedSize(23, 22);
        // The red icon is drawn in the normal colour, not in red.
        button.set_icon(icon("red.png", {14, 10}, Qt::red), -1, -1, highlight_colour, normal_colour);

        QImage image = render_transparent(button);
        // Left edge (23 - 14) / 2 = 4, top (22 - 10) / 2 = 6.
        QCOMPARE(image.pixelColor(4, 6), QColor(129, 136, 133));
        // The icon's bottom-right pixel is at (4 + 14 - 1, 6 + 10 - 1).
        QCOMPARE(image.pixelColor(17, 15), QColor(129, 136, 133));
        // The columns just left and right of the icon must not be in the icon colour.
        QVERIFY(image.pixelColor(3, 6) != QColor(129, 136, 133));
        QVERIFY(image.pixelColor(18, 6) != QColor(129, 136, 133));

        // Under the mouse the icon takes the highlight colour.
        button.setAttribute(Qt::WA_UnderMouse, true);
        image = render_transparent(button);
        QCOMPARE(image.pixelColor(4, 6), QColor(240, 240, 240));
        button.setAttribute(Qt::WA_UnderMouse, false);

        button.paint_base = false;
        button.setEnabled(false);
        image = render_transparent(button);
        // With the base not painted and the button disabled, the icon keeps its colour at about
        // half alpha.
        QVERIFY2(close_to(image.pixelColor(4, 6), QColor(129, 136, 133, 127)),
                 qPrintable(image.pixelColor(4, 6).name(QColor::HexArgb)));
    }

    void kept_colours_stay_for_later_icons()
    {
        ost::button_dark button;
        button.setFixedSize(20, 10);
        // Left half in the normal colour rgb(129,136,133), right half rgb(100,0,0).
        const QString path = icon("two.png", {20, 10}, QColor(129, 136, 133), QColor(100, 0, 0));
        button.set_icon_keep_colours(path, 0, 0, highlight_colour, normal_colour);
        // In the normal state the kept colours appear unchanged.
        QCOMPARE(render_transparent(button).pixelColor(15, 5), QColor(100, 0, 0));

        button.setAttribute(Qt::WA_UnderMouse, true);
        // Shifted by highlight minus the reference pixel rgb(129,136,133).
        QCOMPARE(render_transparent(button).pixelColor(15, 5), QColor(211, 104, 107));
        // The same shift turns rgb(129,136,133) into the highlight rgb(240,240,240).
        QCOMPARE(render_transparent(button).pixelColor(2, 5), QColor(240, 240, 240));
        button.setAttribute(Qt::WA_UnderMouse, false);

        // Loading the same path with set_icon still shows the right half unchanged in the normal
        // state.
        button.set_icon(path, 0, 0, highlight_colour, normal_colour);
        QCOMPARE(render_transparent(button).pixelColor(15, 5), QColor(100, 0, 0));
    }

    void fixed_width_around_icon()
    {
        ost::button_dark button;
        button.set_fixed_width_around_icon(3, 3);
        // Without an icon the width is only the two margins, 3 + 3.
        QCOMPARE(button.width(), 6);
        button.set_icon(icon("wide.png", {169, 46}, Qt::white), -1, -1, highlight_colour, normal_colour);
        button.set_fixed_width_around_icon(3, 3);
        // A 169-pixel icon plus 3 + 3 gives 175, fixed as both minimum and maximum.
        QCOMPARE(button.width(), 175);
        QCOMPARE(button.minimumWidth(), 175);
        QCOMPARE(button.maximumWidth(), 175);
    }

    void missing_icon_is_reported_and_drawn_as_nothing()
    {
        ost::button_dark button;
        button.setFixedSize(23, 22);
        button.paint_base = false;
        // The exact debug message is expected, or the test fails.
        QTest::ignoreMessage(QtDebugMsg, "Can't open icon \"/nonexistent/icon.png\"");
        button.set_icon(QStringLiteral("/nonexistent/icon.png"), -1, -1, highlight_colour, normal_colour);
        const QImage image = render_transparent(button);
        QCOMPARE(image.pixelColor(11, 11).alpha(), 0);
        button.set_fixed_width_around_icon(2, 2);
        // A missing icon counts as width 0, leaving the margins 2 + 2.
        QCOMPARE(button.width(), 4);
    }

    void fit_icon_fills_the_button()
    {
        ost::button_dark button;
        button.setFixedSize(20, 10);
        button.paint_base = false;
        button.fit_icon = true;
        // A 4 by 4 icon must be stretched over the whole 20 by 10 button: its centre and both far
        // corners are painted.
        button.set_icon(icon("small.png", {4, 4}, Qt::red), 0, 0, highlight_colour, normal_colour);
        const QImage image = render_transparent(button);
        QCOMPARE(image.pixelColor(10, 5), QColor(129, 136, 133));
        QVERIFY(image.pixelColor(0, 0).alpha() > 0);
        QVERIFY(image.pixelColor(19, 9).alpha() > 0);
    }

    void check_on_press_rules()
    {
        ost::button_dark button;
        button.resize(40, 20);
        button.setCheckable(true);
        button.check_on_press = true;
        QSignalSpy clicked(&button, &QAbstractButton::clicked);

        // Left press checks and left release unchecks again.
        QTest::mousePress(&button, Qt::LeftButton);
        QVERIFY(button.isChecked());
        QTest::mouseRelease(&button, Qt::LeftButton);
        QVERIFY(!button.isChecked());

        // A right press checks and its release keeps the state; the next right press unchecks. No
        // press or release here emits clicked.
        QTest::mousePress(&button, Qt::RightButton);
        QVERIFY(button.isChecked());
        QTest::mouseRelease(&button, Qt::RightButton);
        QVERIFY(button.isChecked());
        QTest::mousePress(&button, Qt::RightButton);
        QVERIFY(!button.isChecked());
        QTest::mouseRelease(&button, Qt::RightButton);
        QCOMPARE(clicked.count(), 0);
    }

    void release_hook_sees_the_press_modifiers()
    {
        ost::button_dark button;
        button.resize(40, 20);
        Qt::KeyboardModifiers seen = Qt::NoModifier;
        int releases = 0;
        button.on_release = [&](QMouseEvent*) {
            // The modifiers of the press are still readable during the release hook.
            seen = button.pressed_modifiers();
            ++releases;
        };
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(releases, 1);
        QCOMPARE(seen, Qt::KeyboardModifiers(Qt::ShiftModifier));
        // After the release they are back to none, and clicked is still emitted once.
        QCOMPARE(button.pressed_modifiers(), Qt::KeyboardModifiers(Qt::NoModifier));
        QCOMPARE(clicked.count(), 1);
    }

    void click_on_checked_button_of_exclusive_group_unchecks_it()
    {
        QWidget window;
        auto* first = new ost::button_dark(QStringLiteral("1"), &window);
        auto* second = new ost::button_dark(QStringLiteral("2"), &window);
        first->setGeometry(0, 0, 40, 20);
        second->setGeometry(50, 0, 40, 20);
        QButtonGroup group;
        for (auto* button : {first, second}) {
            button->setCheckable(true);
            button->uncheck_in_exclusive_group = true;
            group.addButton(button);
        }
        int releases = 0;
        first->on_release = [&](QMouseEvent*) { ++releases; };
        // first is checked before the click, so the click meets a checked button.
        first->setChecked(true);

        QTest::mouseClick(first, Qt::LeftButton);
        QVERIFY(!first->isChecked());
        QVERIFY(!second->isChecked());
        // With the flag the click leaves no button checked, yet the group stays exclusive and the
        // release hook runs once.
        QCOMPARE(group.checkedButton(), nullptr);
        QVERIFY(group.exclusive());
        QCOMPARE(releases, 1);

        // Without the flag the checked button stays checked.
        second->uncheck_in_exclusive_group = false;
        QTest::mouseClick(second, Qt::LeftButton);
        QVERIFY(second->isChecked());
        QTest::mouseClick(second, Qt::LeftButton);
        QVERIFY(second->isChecked());
    }

    void drops_reach_the_hook()
    {
        ost::button_dark button;
        int drops = 0;
        button.on_drop = [&](QDropEvent*) { ++drops; };
        button.setAcceptDrops(true);
        QMimeData mime;
        mime.setText(QStringLiteral("x"));
        // The drop goes to the widget that accepted the drag.
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &enter);
        // The drop event is only delivered after the enter event was accepted.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &drop);
        QCOMPARE(drops, 1);
    }

    void click_highlight_at_rectangle()
    {
        ost::button button(nullptr, QRect(QPoint(0, 0), QPoint(19, 19)));
        button.resize(24, 24);
        // The highlight rectangle comes from the given rectangle and the 24 by 24 size.
        QCOMPARE(button.highlight_rect, QRect(QPoint(4, 4), QPoint(20, 20)));
        QCOMPARE(button.styleSheet(), QStringLiteral("border:none;margin:2px 2px 2px 2px;"));
        QCOMPARE(button.focusPolicy(), Qt::NoFocus);
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QSignalSpy released(&button, &QAbstractButton::released);

        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(released.count(), 1);
        // Right after the click the highlight is on and the button is no longer down.
        QVERIFY(button.highlight_active);
        QVERIFY(!button.isDown());
        // A valid rectangle: the sheet does not change.
        QCOMPARE(button.styleSheet(), QStringLiteral("border:none;margin:2px 2px 2px 2px;"));
        // Waits, within QTRY's default timeout, until the highlight ends.
        QTRY_VERIFY(!button.highlight_active);
    }

    void click_highlight_through_the_sheet()
    {
        ost::button button(QStringLiteral("b"));
        button.resize(40, 24);
        QTest::mouseClick(&button, Qt::LeftButton);
        QVERIFY(!button.isDown());
        // Without a rectangle the highlight is drawn by swapping the sheet for a border, then
        // restoring the default sheet.
        QCOMPARE(button.styleSheet(), QStringLiteral("border:2px solid rgb(222,222,222);margin:0px 0px 0px 0px;"));
        QTRY_COMPARE(button.styleSheet(), QStringLiteral("border:none;margin:2px 2px 2px 2px;"));
        QVERIFY(!button.highlight_active);
    }

    void button_deleted_during_its_highlight_is_not_touched()
    {
        auto* button = new ost::button(QStringLiteral("b"));
        button->resize(40, 24);
        QTest::mouseClick(button, Qt::LeftButton);
        delete button;
        // Gives the pending highlight end time to run; the test passes if it does not touch the
        // deleted button.
        QTest::qWait(300);
    }

    void html_face()
    {
        ost::button_html button(QStringLiteral("<b>Hello</b>"));
        QVERIFY(!button.icon().isNull());
        QVERIFY(button.iconSize().width() > 0 && button.iconSize().height() > 0);
        // This rectangle is invalid in Qt, as its right edge lies left of its left edge.
        QCOMPARE(button.highlight_rect, QRect(QPoint(4, 4), QPoint(0, 0)));
    }

    void custom_button_paints_only_its_function()
    {
        ost::button_custom button(QStringLiteral("text"));
        button.resize(10, 10);
        // Without a paint function nothing is drawn, not even the text.
        QCOMPARE(render_transparent(button).pixelColor(5, 5).alpha(), 0);
        button.custom_paint = [](QPainter& painter) { painter.fillRect(0, 0, 10, 10, Qt::red); };
        QCOMPARE(render_transparent(button).pixelColor(5, 5), QColor(Qt::red));
    }

    void toggle_group_stays_consistent()
    {
        // The group is a shared list of raw pointers; each button also holds it.
        auto group = std::make_shared<std::vector<ost::button_toggle*>>();
        std::vector<std::unique_ptr<ost::button_toggle>> buttons;
        for (int i = 0; i < 3; ++i) {
            buttons.push_back(std::make_unique<ost::button_toggle>());
            buttons.back()->setCheckable(true);
            buttons.back()->exclusive = true;
            buttons.back()->group = group;
            group->push_back(buttons.back().get());
        }
        buttons[0]->set_checked(true);
        QVERIFY(buttons[0]->isChecked());
        buttons[1]->set_checked(true);
        QVERIFY(!buttons[0]->isChecked());
        QVERIFY(buttons[1]->isChecked());
        QVERIFY(!buttons[2]->isChecked());
        // Unchecking the only checked button of an exclusive group is refused.
        buttons[1]->set_checked(false); // the only checked one stays
        QVERIFY(buttons[1]->isChecked());

        // setChecked bypasses the group rules and leaves no button checked; the integrity check on
        // button 2 then checks it.
        buttons[1]->setChecked(false);
        buttons[2]->group_integrity_check();
        QVERIFY(buttons[2]->isChecked());
        buttons[0]->setChecked(true);
        // With button 0 checked directly, the integrity check unchecks button 2, leaving one
        // checked.
        buttons[0]->group_integrity_check();
        QVERIFY(!buttons[2]->isChecked());

        buttons[2].reset();
        // Destroying button 2 removed it from the shared list.
        QCOMPARE(group->size(), size_t(2));
        buttons[1]->set_checked(true); // must not reach the deleted button
        QVERIFY(!buttons[0]->isChecked());
    }

    void toggle_that_cannot_be_checked_leaves_the_group()
    {
        auto group = std::make_shared<std::vector<ost::button_toggle*>>();
        ost::button_toggle checked;
        ost::button_toggle plain; // not checkable
        checked.setCheckable(true);
        for (ost::button_toggle* button : {&checked, &plain}) {
            button->group = group;
            group->push_back(button);
        }
        checked.set_checked(true);
        // A button that is not checkable stays unchecked and leaves the other checked.
        plain.set_checked(true);
        QVERIFY(!plain.isChecked());
        QVERIFY(checked.isChecked());
    }

    void toggle_switch_at_the_press_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("mouse_button");
        QTest::addColumn<bool>("after_press");
        QTest::newRow("checked, left") << true << int(Qt::LeftButton) << true;
        // Only a right press on a checked switch unchecks it; every other case ends checked.
        QTest::newRow("checked, right") << true << int(Qt::RightButton) << false;
        QTest::newRow("unchecked, left") << false << int(Qt::LeftButton) << true;
        QTest::newRow("unchecked, right") << false << int(Qt::RightButton) << true;
    }

    void toggle_switch_at_the_press()
    {
        QFETCH(bool, checked);
        QFETCH(int, mouse_button);
        QFETCH(bool, after_press);
        ost::button_toggle_switch button;
        button.resize(30, 20);
        button.setCheckable(true);
        button.toggle_on_press = true;
        button.checked_image = QStringLiteral(":/gui/button/dark_pressed.png");
        button.unchecked_image = QStringLiteral(":/gui/button/dark_normal.png");
        button.setChecked(checked);
        QTest::mousePress(&button, Qt::MouseButton(mouse_button));
        QCOMPARE(button.isChecked(), after_press);
        // The sheet still names the image for the state set before the press, not the state after
        // it.
        QVERIFY(button.styleSheet().startsWith(QStringLiteral("QPushButton{background-image:url(") +
                                               (checked ? QStringLiteral(":/gui/button/dark_pressed.png")
                                                        : QStringLiteral(":/gui/button/dark_normal.png"))));
        QTest::mouseRelease(&button, Qt::MouseButton(mouse_button));
    }

    void combobox_button_popup_toggles()
    {
        QWidget window;
        window.resize(200, 200);
        auto* combo = new ost::button_combobox(&window);
        combo->setGeometry(10, 10, 80, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(combo, &ost::button_combobox::clicked);

        QTest::mousePress(combo, Qt::LeftButton);
        // A press emits clicked once and opens the popup.
        QCOMPARE(clicked.count(), 1);
        QVERIFY(combo->popup.isVisible());
        // At the box's bottom-left corner, as a window of its own.
        QVERIFY(combo->popup.isWindow());
        // Row 19 is the last row of the 20-pixel box, so the popup starts just below it.
        QCOMPARE(combo->popup.pos(), combo->mapToGlobal(QPoint(0, 19)));
        combo->showPopup();
        // Showing an open popup closes it again.
        QVERIFY(!combo->popup.isVisible());

        combo->skip_next_popup = true;
        // With skip_next_popup set, showPopup opens nothing and clears the flag.
        combo->showPopup();
        QVERIFY(!combo->popup.isVisible());
        QVERIFY(!combo->skip_next_popup);
        combo->hidePopup();
    }

    void combobox_button_moves_between_windows()
    {
        auto first = std::make_unique<QWidget>();
        QWidget second;
        auto* combo = new ost::button_combobox(first.get());
        combo->setGeometry(10, 10, 80, 20);
        first->show();
        QVERIFY(QTest::qWaitForWindowExposed(first.get()));
        combo->showPopup();
        QVERIFY(combo->popup.isVisible());
        combo->showPopup();
        QVERIFY(!combo->popup.isVisible());
        // The combo moves to the second window before the first is destroyed.
        combo->setParent(&second);
        // The first window must not take the popup with it.
        first.reset();
        // The popup is still a child of the combo, so deleting the first window did not delete it.
        QCOMPARE(combo->popup.parentWidget(), combo);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        combo->showPopup();
        // After the move the popup opens again from the new window.
        QVERIFY(combo->popup.isVisible());
        QCOMPARE(combo->popup.parentWidget(), combo);
        combo->hidePopup();
    }
};

QTEST_MAIN(tst_widgets_buttons)
#include "tst_widgets_buttons.moc"
