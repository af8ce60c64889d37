// Renders a panel of the dark widgets into a PNG under the build folder, so a
// person can look at the style. Only its existence and size are checked.

// Local
#include "ost/widgets/button_dark.h"
#include "ost/widgets/button_dark_flat.h"
#include "ost/widgets/button_dark_round.h"
#include "ost/widgets/checkbox.h"
#include "ost/widgets/clickable_label.h"
#include "ost/widgets/combobox.h"
#include "ost/widgets/dark_scroll_bars.h"
#include "ost/widgets/label.h"
#include "ost/widgets/lineedit.h"
#include "ost/widgets/panel.h"
#include "ost/widgets/radio.h"
#include "ost/widgets/widget_fold.h"

// Qt
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

// Builds one window holding the dark widgets, grabs it and writes the PNG for a person to look at.
class tst_widgets_screenshot : public QObject
{
    Q_OBJECT

private slots:
    void screenshot_of_the_dark_widgets()
    {
        // A fixed font keeps text widths, and with them the layout, the same from run to run.
        QApplication::setFont(QFont(QStringLiteral("FreeSans"), 9));
        // The folder and the icon drawn into it are removed when the test returns.
        QTemporaryDir folder;
        // A 14x14 right-pointing black triangle on a transparent ground gives the icon buttons an
        // image without any file of their own.
        QImage arrow(14, 14, QImage::Format_ARGB32);
        arrow.fill(Qt::transparent);
        {
            QPainter painter(&arrow);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Qt::black);
            painter.setPen(Qt::NoPen);
            painter.drawPolygon(QPolygonF({QPointF(2, 3), QPointF(12, 7), QPointF(2, 11)}));
        }
        const QString icon_path = folder.filePath(QStringLiteral("arrow.png"));
        QVERIFY(arrow.save(icon_path));

        QWidget window;
        window.setObjectName(QStringLiteral("screenshot"));
        // The object-name selector limits the grey ground to the window itself, while the QLabel
        // rule colours every label inside it.
        window.setStyleSheet(
            QStringLiteral("#screenshot{background-color:rgb(47,47,47);} QLabel{color:rgb(198,213,210);}"));
        // A plain QWidget paints no style-sheet background without this attribute, and the corner
        // colour checked at the end would then not be the window ground.
        window.setAttribute(Qt::WA_StyledBackground);
        auto* outer = new QVBoxLayout(&window);

        auto* header_row = new QHBoxLayout;
        auto* rename = new ost::button_dark(&window);
        rename->set_skin(QStringLiteral("header"));
        rename->set_icon(icon_path, -1, -1, ost::pixel_argb{0xfff0f0f0}, ost::pixel_argb{0xff818885});
        rename->setFixedHeight(46);
        rename->set_fixed_width_around_icon(16, 16);
        header_row->addWidget(new ost::panel(new QVBoxLayout, true, &window), 0);
        header_row->addWidget(rename);
        auto* small = new ost::button_dark(&window);
        small->setFixedSize(27, 27);
        small->set_icon(icon_path, -1, -1, ost::pixel_argb{0xfff0f0f0}, ost::pixel_argb{0xff818885});
        header_row->addWidget(small);
        auto* disabled = new ost::button_dark(&window);
        disabled->setFixedSize(27, 27);
        disabled->set_icon(icon_path, -1, -1, ost::pixel_argb{0xfff0f0f0}, ost::pixel_argb{0xff818885});
        disabled->setEnabled(false);
        header_row->addWidget(disabled);
        header_row->addWidget(new ost::button_dark(QStringLiteral("Ok"), &window));
        header_row->addWidget(new ost::button_dark_flat(QStringLiteral("Flat"), &window));
        header_row->addWidget(new ost::button_dark_round(QStringLiteral("Round"), &window));
        // Stretch pushes the header buttons to the left at their own widths.
        header_row->addStretch(1);
        outer->addLayout(header_row);

        auto* form = new QGridLayout;
        auto* checked = new ost::checkbox(QStringLiteral("Checked"));
        checked->setChecked(true);
        form->addWidget(checked, 0, 0);
        form->addWidget(new ost::checkbox(QStringLiteral("Unchecked")), 0, 1);
        auto* checkbox_off = new ost::checkbox(QStringLiteral("Disabled"));
        checkbox_off->setChecked(true);
        checkbox_off->setEnabled(false);
        form->addWidget(checkbox_off, 0, 2);
        auto* radio_on = new ost::radio(QStringLiteral("Radio on"));
        radio_on->setChecked(true);
        form->addWidget(radio_on, 1, 0);
        form->addWidget(new ost::radio(QStringLiteral("Radio off")), 1, 1);
        auto* radio_off = new ost::radio(QStringLiteral("Disabled"));
        radio_off->setEnabled(false);
        form->addWidget(radio_off, 1, 2);
        auto* combo = new ost::combobox;
        combo->addItems({QStringLiteral("Recording date"), QStringLiteral("File name")});
        combo->setFixedSize(220, 22);
        // The combobox spans two columns of row 2.
        form->addWidget(combo, 2, 0, 1, 2);
        auto* edit = new ost::lineedit(QStringLiteral("IMG_"), nullptr);
        edit->setFixedSize(190, 22);
        form->addWidget(edit, 3, 0, 1, 2);
        // The label spans all three columns.
        form->addWidget(new ost::clickable_label(QStringLiteral("Click here for 3rd party library information")), 4, 0,
                        1, 3);
        auto* list = new QListWidget;
        list->setStyleSheet(QStringLiteral("QListWidget{background-color:rgb(38,38,38);color:rgb(198,213,210);}"));
        // Thirty items in a 90-pixel list overflow it, so the dark vertical scroll bar shows in
        // the shot.
        for (int i = 0; i < 30; ++i)
            list->addItem(QStringLiteral("IMG_%1.jpg").arg(1000 + i));
        list->setFixedHeight(90);
        ost::set_dark_scroll_bars(list);
        form->addWidget(list, 5, 0, 1, 3);
        outer->addWidget(new ost::panel(form, false, &window));

        auto* fold = new ost::widget_fold(QStringLiteral("Foldable"), nullptr, 10, true, &window);
        auto* fold_content = new QVBoxLayout;
        fold_content->addWidget(new ost::label(QStringLiteral("Folded content")));
        fold->set_content_layout(fold_content);
        outer->addWidget(fold);

        // Window size sets the image size: 640x420 logical pixels.
        window.resize(640, 420);
        window.show();
        // Waiting for exposure makes sure the layout has run and the widgets are shown before
        // grabbing.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QImage shot = window.grab().toImage();
        // Falls back to the current directory when the build folder is not given.
        const QString build_dir = qEnvironmentVariable("OST_BINARY_DIR", QDir::currentPath());
        const QString path = build_dir + QStringLiteral("/screenshots/tst_widgets_screenshot.png");
        // Creates the screenshots folder if it does not exist yet.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // Removing the old file means the checks below read only what this run wrote.
        QFile::remove(path);
        QVERIFY(shot.save(path, "PNG"));
        qInfo("screenshot: %s", qPrintable(path));

        QVERIFY(QFileInfo(path).size() > 0);
        const QImage written(path);
        // The grab is in device pixels, so on a 2x screen a 640x420 window gives a 1280x840 image.
        QCOMPARE(written.size(), window.size() * window.devicePixelRatioF());
        // Not compared pixel by pixel; the dark ground shows.
        QCOMPARE(written.pixelColor(written.width() - 2, written.height() - 2), QColor(47, 47, 47));
    }
};

// A full QApplication is needed here because widgets are created and shown.
QTEST_MAIN(tst_widgets_screenshot)
#include "tst_widgets_screenshot.moc"
