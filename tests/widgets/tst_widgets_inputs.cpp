// Styled input widgets, labels, panel, scroll bars and the style-sheet helpers.

// Local
#include "ost/widgets/checkbox.h"
#include "ost/widgets/checkbox_flat.h"
#include "ost/widgets/clickable_label.h"
#include "ost/widgets/combobox.h"
#include "ost/widgets/combobox_lineedit.h"
#include "ost/widgets/dark_scroll_bars.h"
#include "ost/widgets/label.h"
#include "ost/widgets/lineedit.h"
#include "ost/widgets/panel.h"
#include "ost/widgets/radio.h"
#include "ost/widgets/stylesheet.h"
#include "ost/widgets/textedit.h"
#include "tst_widgets_helpers.h"

// Qt
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QStyleFactory>
#include <QtTest>

// Registers QMargins with the meta-type system so that panel_structure_data can use it as a QTest
// data column and panel_structure can read it back with QFETCH.
Q_DECLARE_METATYPE(QMargins)

namespace
{
// Tooltip rule that the checkbox, radio, line edit and combobox sheets are expected to carry. Some
// tests compare it as an exact suffix or part of a whole string, so a colour change in those
// widgets must be made here as well.
const QString tooltip_rule =
    QStringLiteral("QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}");
// The four indicator rules a checkbox sheet ends with when set_style gets no checked image and a
// fully transparent colour. There is one image per pair of enabled state and checked state.
const QString default_indicators =
    QStringLiteral("QCheckBox::indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}"
                   "QCheckBox::indicator:enabled:checked{image:url(:/gui/checkbox/checked.png);}"
                   "QCheckBox::indicator:!enabled:unchecked{image:url(:/gui/checkbox/disabled_unchecked.png);}"
                   "QCheckBox::indicator:!enabled:checked{image:url(:/gui/checkbox/disabled_checked.png);}");
}

// Each slot builds one widget or helper, then checks its style sheet text, its painted pixels or
// its reaction to a synthetic event.
class tst_widgets_inputs : public QObject
{
    Q_OBJECT

private slots:
    // The whole sheet is compared as one string, so the order is fixed: the QCheckBox rule with 4
    // px spacing and the default text colour, then the tooltip rule, then the default indicators.
    void new_checkbox_sheet()
    {
        ost::checkbox box(QStringLiteral("Check"));
        QCOMPARE(box.styleSheet(),
                 QStringLiteral("QCheckBox{spacing:4px;color:rgb(198,213,210);}") + tooltip_rule + default_indicators);
        // The class name must be the namespaced one, so the widget carries its own meta object
        // rather than reporting QCheckBox.
        QCOMPARE(QString(box.metaObject()->className()), QStringLiteral("ost::checkbox"));
    }

    // Each row gives the indicator colour, the two image paths and the indicator rules expected
    // after the common prefix. A fully transparent colour lets the images decide the rules; any
    // other colour replaces them with background-color rules.
    void checkbox_set_style_data()
    {
        QTest::addColumn<QColor>("indicator");
        QTest::addColumn<QString>("checked_image");
        QTest::addColumn<QString>("unchecked_image");
        QTest::addColumn<QString>("indicator_rules");
        // Both images are given, so all four states use them with a border. Unchecked states get a
        // 1 px grey border at 14 px and checked states a 3 px white border at 10 px. Both come to
        // 16 px overall: 14 + 2·1 = 10 + 2·3.
        QTest::newRow("both images")
            << QColor(0, 0, 0, 0) << "c.png"
            << "u.png"
            << "QCheckBox::indicator:enabled:unchecked{image:url(u.png);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
               "QCheckBox::indicator:enabled:checked{image:url(c.png);border:3px solid rgb(255,255,255);width:10px;height:10px;}"
               "QCheckBox::indicator:!enabled:unchecked{image:url(u.png);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
               "QCheckBox::indicator:!enabled:checked{image:url(c.png);border:3px solid rgb(255,255,255);width:10px;height:10px;}";
        // With only a checked image, the unchecked states fall back to the default resource images
        // with no border or size. The checked states take the given image.
        QTest::newRow("checked image only")
            << QColor(0, 0, 0, 0) << "c.png"
            << ""
            << "QCheckBox::indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}"
               "QCheckBox::indicator:enabled:checked{image:url(c.png);border:3px solid rgb(255,255,255);width:10px;height:10px;}"
               "QCheckBox::indicator:!enabled:unchecked{image:url(:/gui/checkbox/disabled_unchecked.png);}"
               "QCheckBox::indicator:!enabled:checked{image:url(c.png);border:3px solid rgb(255,255,255);width:10px;height:10px;}";
        // An unchecked image given without a checked one is not used: the defaults come out
        // unchanged.
        QTest::newRow("unchecked image alone is ignored") << QColor(0, 0, 0, 0) << ""
                                                          << "u.png" << default_indicators;
        // A visible colour drops the enabled and !enabled split. Only two rules remain, with the
        // colour written as rgba and alpha 255, and no image at all.
        QTest::newRow("opaque red")
            << QColor(255, 0, 0) << ""
            << ""
            << "QCheckBox::indicator:unchecked{background-color:rgba(255,0,0,255);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
               "QCheckBox::indicator:checked{background-color:rgba(255,0,0,255);border:3px solid rgb(255,255,255);width:10px;height:10px;}";
    }

    void checkbox_set_style()
    {
        QFETCH(QColor, indicator);
        QFETCH(QString, checked_image);
        QFETCH(QString, unchecked_image);
        QFETCH(QString, indicator_rules);
        ost::checkbox box(QStringLiteral("x"));
        // The expected prefix shows the roles of the arguments: the first argument (7) becomes the
        // spacing and the last colour becomes the text colour.
        box.set_style(7, indicator, checked_image, unchecked_image, QColor(1, 2, 3));
        QCOMPARE(box.styleSheet(),
                 QStringLiteral("QCheckBox{spacing:7px;color:rgb(1,2,3);}") + tooltip_rule + indicator_rules);
    }

    // Unlike the checkbox, the radio sheet has no text colour and puts the tooltip rule after its
    // indicator rules.
    void radio_sheet()
    {
        ost::radio radio(QStringLiteral("r"));
        QCOMPARE(
            radio.styleSheet(),
            QStringLiteral("QRadioButton{spacing:4px;}"
                           "QRadioButton::indicator:enabled:unchecked{image:url(:/gui/radio/unchecked.png);}"
                           "QRadioButton::indicator:enabled:checked{image:url(:/gui/radio/checked.png);}"
                           "QRadioButton::indicator:!enabled:unchecked{image:url(:/gui/radio/disabled_unchecked.png);}"
                           "QRadioButton::indicator:!enabled:checked{image:url(:/gui/radio/disabled_checked.png);}") +
                tooltip_rule);
    }

    void lineedit_sheet_and_text()
    {
        ost::lineedit empty;
        ost::lineedit with_text(QStringLiteral("initial"), nullptr);
        QCOMPARE(with_text.text(), QStringLiteral("initial"));
        QVERIFY(empty.text().isEmpty());
        for (ost::lineedit* edit : {&empty, &with_text}) {
            // The selector is the class name with "::" written as "--", which lets a type selector
            // in a style sheet match a namespaced class. The pixel check below only passes if this
            // selector really applies.
            QVERIFY(edit->styleSheet().startsWith(QLatin1String(
                "ost--lineedit{    background:rgb(38,38,38);    color:rgb(198,213,210);    border: 1px solid rgb(99,99,99);")));
            QVERIFY(edit->styleSheet().endsWith(tooltip_rule));
            // The macOS focus rectangle must be switched off on every line edit, whether or not it
            // has text.
            QVERIFY(!edit->testAttribute(Qt::WA_MacShowFocusRect));
        }
        // The namespaced selector matches: the border comes from the sheet.
        QWidget window;
        auto* edit = new ost::lineedit(QStringLiteral("abc"), &window);
        edit->resize(100, 22);
        window.resize(120, 40);
        QImage image = window.grab().toImage();
        // Pixel (0,0) lies on the 1 px border, rgb(99,99,99). Pixel (50,11) is the middle of the
        // 100 x 22 edit and shows the rgb(38,38,38) background.
        QCOMPARE(image.pixelColor(0, 0), QColor(99, 99, 99));
        QCOMPARE(image.pixelColor(50, 11), QColor(38, 38, 38));
    }

    void combobox_ignores_the_wheel()
    {
        QWidget parent;
        auto* combo = new ost::combobox(&parent);
        combo->addItems({"a", "b", "c"});
        combo->setCurrentIndex(1);
        parent.resize(200, 50);
        combo->setGeometry(0, 0, 150, 22);
        // Delta (0,-120) is one wheel notch downward, which would move a plain combobox from index
        // 1 to index 2.
        QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
        // With ignore_wheel at its default value, the notch leaves the selection at index 1.
        QCOMPARE(combo->currentIndex(), 1);
        // Left unaccepted, so Qt offers a wheel event of the window system to the parent.
        QVERIFY(!wheel.isAccepted());

        // ignore_wheel is a public flag. With it cleared, the same notch advances the index as a
        // plain QComboBox would.
        combo->ignore_wheel = false;
        QWheelEvent second(QPointF(5, 5), combo->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &second);
        QCOMPARE(combo->currentIndex(), 2);
    }

    void combobox_click_signal_and_sheet()
    {
        QWidget window;
        auto* combo = new ost::combobox(&window);
        combo->setModel(new QStringListModel({"one", "two"}, combo));
        combo->setGeometry(0, 0, 220, 22);
        window.show();
        // The window must be exposed before the click, or the synthetic mouse event has no visible
        // target.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(combo, &ost::combobox::clicked);
        QTest::mouseClick(combo, Qt::LeftButton);
        // One left click must emit clicked exactly once; the click also opens the popup.
        QCOMPARE(clicked.count(), 1);
        // Closes the popup opened by the click so that it does not outlive the window.
        combo->hidePopup();
        QVERIFY(combo->styleSheet().contains(
            QLatin1String("QComboBox::down-arrow{image:url(:/gui/combobox/arrow.png);width:20;}")));
        QVERIFY(combo->styleSheet().contains(tooltip_rule));
    }

    void flat_checkbox_draws_its_image_scaled_to_14()
    {
        // The three images are each 28 x 14 and already 14 high, so scaling to height 14 keeps
        // them at 28 x 14. The checks below therefore know the drawn rectangle exactly.
        ost::checkbox_flat box{QString()};
        box.resize(60, 30);
        QImage checked(28, 14, QImage::Format_ARGB32);
        checked.fill(Qt::red);
        QImage unchecked(28, 14, QImage::Format_ARGB32);
        unchecked.fill(Qt::blue);
        QImage disabled(28, 14, QImage::Format_ARGB32);
        disabled.fill(Qt::green);
        box.checked_image = checked;
        box.unchecked_image = unchecked;
        box.disabled_image = disabled;

        // Top = 30 / 2 - 14 / 2 = 8; 28 x 14 at the left edge.
        QImage image = render_transparent(box);
        // (0,8) is the top-left corner of the image and (27,21) is its bottom-right corner, since
        // 8 + 14 - 1 = 21. The next two checks test the pixels just right of it and just below it.
        QCOMPARE(image.pixelColor(0, 8), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(27, 21), QColor(Qt::blue));
        QVERIFY(image.pixelColor(28, 15) != QColor(Qt::blue));
        QVERIFY(image.pixelColor(10, 22) != QColor(Qt::blue));
        box.setChecked(true);
        QCOMPARE(render_transparent(box).pixelColor(5, 12), QColor(Qt::red));
        // When disabled, the disabled image is drawn even though the box is still checked.
        box.setEnabled(false);
        QCOMPARE(render_transparent(box).pixelColor(5, 12), QColor(Qt::green));

        ost::checkbox_flat empty{QString()}; // no images: nothing to scale, no crash
        empty.resize(20, 20);
        render_transparent(empty);
    }

    void combobox_lineedit_selects_all_on_focus()
    {
        QWidget window;
        auto* other = new QLineEdit(&window);
        auto* edit = new ost::combobox_lineedit(QStringLiteral("select me"), &window);
        edit->move(0, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Focus first goes to the other edit, so that the following setFocus is a real change of
        // focus with a mouse reason.
        other->setFocus();
        edit->setFocus(Qt::MouseFocusReason);
        // QTRY_COMPARE keeps processing events until it passes, so a selection made after the
        // focus event has been handled still counts.
        QTRY_COMPARE(edit->selectedText(), QStringLiteral("select me"));
        // textedit is only checked for carrying its own namespaced meta object.
        ost::textedit text;
        QCOMPARE(QString(text.metaObject()->className()), QStringLiteral("ost::textedit"));
    }

    void label_custom_paint_replaces_the_text()
    {
        ost::label label(QStringLiteral("TEXT"));
        label.resize(40, 20);
        QImage plain = render_transparent(label);
        bool has_text = false;
        // Any pixel with alpha above zero counts as drawn text.
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                has_text = has_text || plain.pixelColor(x, y).alpha() > 0;
        QVERIFY(has_text);

        // custom_paint receives the label's painter. Here it fills only the 5 x 5 square at the
        // origin.
        label.custom_paint = [](QPainter& painter) { painter.fillRect(0, 0, 5, 5, Qt::red); };
        QImage painted = render_transparent(label);
        QCOMPARE(painted.pixelColor(2, 2), QColor(Qt::red));
        // Everything from (6,6) onward must stay fully transparent, which shows the text is no
        // longer drawn once custom_paint is set.
        for (int y = 6; y < painted.height(); ++y)
            for (int x = 6; x < painted.width(); ++x)
                QCOMPARE(painted.pixelColor(x, y).alpha(), 0);
    }

    void clickable_label_press_and_hover()
    {
        ost::clickable_label label(QStringLiteral("link"));
        label.resize(60, 20);
        // A fresh clickable label shows a pointing hand and tracks the mouse, and its sheet starts
        // with no underline.
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(label.hasMouseTracking());
        QCOMPARE(
            label.styleSheet(),
            QStringLiteral(
                "QLabel { text-decoration: none; }QToolTip { border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47); }"));
        QSignalSpy clicked(&label, &ost::clickable_label::clicked);
        // A right press must not emit clicked.
        QTest::mousePress(&label, Qt::RightButton);
        QCOMPARE(clicked.count(), 0);
        QTest::mouseRelease(&label, Qt::RightButton);
        QTest::mousePress(&label, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1); // at the press, before the release
        QTest::mouseRelease(&label, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);

        // Enter and Leave are sent directly. They switch the leading QLabel rule between underline
        // and none, and the tooltip rule stays after it.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&label, &enter);
        QVERIFY(label.styleSheet().startsWith(QLatin1String("QLabel { text-decoration: underline; }")));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&label, &leave);
        QVERIFY(label.styleSheet().startsWith(QLatin1String("QLabel { text-decoration: none; }")));
    }

    void panel_structure_data()
    {
        // Each row gives the topless flag, the object name the inner frame must have, its layout
        // margins and the panel's exact sheet. The topless panel drops the top margin (3 to 0) and
        // uses its own border image.
        QTest::addColumn<bool>("topless");
        QTest::addColumn<QString>("frame_name");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("framed")
            << false << "ost--panel" << QMargins(3, 3, 3, 3)
            << "#ost--panel {border-style:solid; border-width:3px; border-image:url(:/gui/panel/border.png) 3 stretch;}";
        QTest::newRow("topless")
            << true << "ost--panel_topless" << QMargins(3, 0, 3, 3)
            << "#ost--panel_topless {border-style:solid; border-width:3px; border-image:url(:/gui/panel/border_topless.png) 3 stretch;}";
    }

    void panel_structure()
    {
        QFETCH(bool, topless);
        QFETCH(QString, frame_name);
        QFETCH(QMargins, margins);
        QFETCH(QString, sheet);
        auto* content_layout = new QVBoxLayout;
        auto* child = new QLabel(QStringLiteral("inside"));
        content_layout->addWidget(child);
        // The panel adopts content_layout. The checks below trace the nesting: panel, then the
        // named frame, then a content widget that holds the layout, then the child.
        ost::panel panel(content_layout, topless);
        QCOMPARE(panel.styleSheet(), sheet);
        // The panel's own layout has zero margins. All the inset comes from the frame layout's
        // margins with spacing 0, so the border image has room to show.
        QCOMPARE(panel.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
        auto* frame = panel.findChild<QWidget*>(frame_name);
        QVERIFY(frame);
        QCOMPARE(frame->parentWidget(), &panel);
        QCOMPARE(frame->layout()->contentsMargins(), margins);
        QCOMPARE(frame->layout()->spacing(), 0);
        QWidget* content = child->parentWidget();
        QCOMPARE(content->parentWidget(), frame);
        QCOMPARE(content->layout(), content_layout);

        // The border image lies around the frame: its corner is the panel's bevel.
        panel.resize(60, 40);
        QImage image = panel.grab().toImage();
        // Bottom-left must be black in both panels. Top-left is grey 80 only on the framed one,
        // because the topless border image has no top edge.
        QCOMPARE(image.pixelColor(0, image.height() - 1), QColor(0, 0, 0));
        if (!topless)
            QCOMPARE(image.pixelColor(0, 0), QColor(80, 80, 80));
    }

    void dark_scroll_bars_are_11_pixels_in_fusion()
    {
        // Under another application style, so Fusion shows only where it is set.
        const QString application_style = QApplication::style()->objectName();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
        QScrollArea plain;
        QScrollArea area;
        ost::set_dark_scroll_bars(&area);
        // Fusion moves the slider to a middle click; the Windows style does not.
        const auto middle_click_jumps = [](QScrollBar* bar) {
            return bar->style()->styleHint(QStyle::SH_ScrollBar_MiddleClickAbsolutePosition, nullptr, bar) != 0;
        };
        QVERIFY(!middle_click_jumps(plain.verticalScrollBar()));
        QVERIFY(middle_click_jumps(area.verticalScrollBar()));
        QVERIFY(middle_click_jumps(area.horizontalScrollBar()));
        // set_dark_scroll_bars leaves exactly one style object as a direct child of the scroll
        // area, and it is the Fusion style.
        const auto styles = area.findChildren<QStyle*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(styles.size(), 1);
        QCOMPARE(styles.first()->objectName().toLower(), QStringLiteral("fusion"));
        // The bar sheet sets width 11px, which is where the size hints of 11 below come from. The
        // horizontal bar's sheet has its own positions, such as "subcontrol-position: left;".
        QVERIFY(area.verticalScrollBar()->styleSheet().startsWith(QLatin1String(
            "QScrollBar:vertical {    border: none;    background-color:rgb(47,47,47);    width:11px;        margin: 0px 0px 0px 0px;}")));
        QVERIFY(area.horizontalScrollBar()->styleSheet().contains(QLatin1String("subcontrol-position: left;")));
        QCOMPARE(area.verticalScrollBar()->sizeHint().width(), 11);
        QCOMPARE(area.horizontalScrollBar()->sizeHint().height(), 11);

        QListWidget list; // any scroll area type
        ost::set_dark_scroll_bars(&list);
        QCOMPARE(list.verticalScrollBar()->sizeHint().width(), 11);
        QVERIFY(middle_click_jumps(list.verticalScrollBar()));
        QApplication::setStyle(QStyleFactory::create(application_style));
    }

    void stylesheet_set_and_apply_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QStringList>("declarations");
        QTest::addColumn<QString>("written");
        // set splits on ';' and skips empty pieces. A later value for the same name replaces the
        // earlier one, so red becomes blue while margin stays.
        QTest::newRow("empty piece dropped, later value wins")
            << "" << QStringList{"color:red;;margin:0", "color:blue"} << "color:blue;margin:0;";
        QTest::newRow("blanks are kept") << "" << QStringList{"color: red"} << "color: red;";
        // The output is ordered by property name, not by the order of input: color comes before
        // margin.
        QTest::newRow("name order") << "" << QStringList{"margin:0;color:red"} << "color:red;margin:0;";
        // A selector wraps the declarations in braces and adds a trailing newline.
        QTest::newRow("selector") << "QLabel" << QStringList{"color:red"} << "QLabel{color:red;}\n";
        // Only the first colon separates name from value, so "url(:/a.png)" stays whole.
        QTest::newRow("value with colon") << "" << QStringList{"image:url(:/a.png)"} << "image:url(:/a.png);";
        // Pieces with an empty name, an empty value or no colon are dropped. When nothing is left,
        // apply writes an empty sheet even though a selector is given.
        QTest::newRow("nothing") << "QLabel" << QStringList{";;:x;y:"} << "";
    }

    void stylesheet_set_and_apply()
    {
        QFETCH(QString, selector);
        QFETCH(QStringList, declarations);
        QFETCH(QString, written);
        ost::qt::stylesheet sheet(selector.toStdString());
        for (const QString& text : declarations)
            sheet.set(text.toStdString());
        QWidget widget;
        // The old sheet must vanish: apply replaces the widget's sheet and does not merge into it.
        widget.setStyleSheet(QStringLiteral("old:1;"));
        sheet.apply(&widget);
        QCOMPARE(widget.styleSheet(), written);
    }

    void merge_style_properties_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("declarations");
        QTest::addColumn<QString>("merged");
        // Names already in the sheet keep their position and take the new value, so margin stays
        // first even though it comes second in the input.
        QTest::newRow("replaced in place") << "margin:0px 0px 0px 0px;border:2px solid rgb(222,222,222);"
                                           << "border:none;margin:2px 2px 2px 2px;"
                                           << "margin:2px 2px 2px 2px;border:none;";
        // An unchanged property stays put, and a new one is appended at the end.
        QTest::newRow("first unchanged, second appended") << "border:none;"
                                                          << "border:none;margin:1px;"
                                                          << "border:none;margin:1px;";
        QTest::newRow("first unchanged, second replaced") << "border:none;margin:0px;"
                                                          << "border:none;margin:1px;"
                                                          << "border:none;margin:1px;";
        // A declaration without a trailing semicolon still gets one.
        QTest::newRow("semicolon added") << ""
                                         << "color:red"
                                         << "color:red;";
        // Names must match whole: color must not match the end of background-color, so color is
        // appended instead of replacing it.
        QTest::newRow("whole property names") << "background-color:black;"
                                              << "color:red;"
                                              << "background-color:black;color:red;";
        QTest::newRow("whole names, later match") << "background-color:black;color:blue;"
                                                  << "color:red;"
                                                  << "background-color:black;color:red;";
        // Empty declarations leave the sheet exactly as it was.
        QTest::newRow("empty") << "a:b;"
                               << ""
                               << "a:b;";
    }

    void merge_style_properties()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, declarations);
        QFETCH(QString, merged);
        QWidget widget;
        widget.setStyleSheet(sheet);
        ost::qt::merge_style_properties(&widget, declarations);
        QCOMPARE(widget.styleSheet(), merged);
    }
};

// QTEST_MAIN creates the application object and runs every private slot. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_widgets_inputs)
#include "tst_widgets_inputs.moc"
