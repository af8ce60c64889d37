// The about dialog without the application's logo: an empty image gives a
// logo of width 0 and nothing divides by zero.

// Local
#include "ost/widgets/dialog_about.h"
#include "ost/widgets/label.h"

// Qt
#include <QtTest>

class tst_widgets_about_empty_logo : public QObject
{
    Q_OBJECT

private slots:
    void empty_logo_has_width_0()
    {
        QVERIFY(QImage(QStringLiteral(":/images/logo.png")).isNull());
        ost::dialog_about about(nullptr, true, QString(), 97, 10);
        ost::label* logo = nullptr;
        for (QLabel* label : about.findChildren<QLabel*>())
            if (auto* found = dynamic_cast<ost::label*>(label))
                logo = found;
        QVERIFY(logo);
        QCOMPARE(logo->size(), QSize(0, 87));
        QVERIFY(about.width() > 0);
        QCOMPARE(about.minimumSize(), about.maximumSize());
        about.grab(); // paints the empty logo
    }

    void margin_larger_than_the_strip()
    {
        ost::dialog_about about(nullptr, true, QString(), 10, 20);
        about.grab();
    }
};

QTEST_MAIN(tst_widgets_about_empty_logo)
#include "tst_widgets_about_empty_logo.moc"
