// Local
#include "ost/frame/application.h"
#include "ost/frame/proxy_style.h"

// Qt
#include <QFileOpenEvent>
#include <QSlider>
#include <QtTest>

// A main window that records what reaches it, the way the application's
// window handles file-open events and leaves the application's own events.
class recording_window : public QWidget
{
public:
    // Paths of every FileOpen event that reached this window, in arrival order; the tests compare
    // the whole list.
    QStringList opened;
    // Counts forwarded application events, which the window declines, as the main window is
    // expected to.
    int application_events = 0;

    bool event(QEvent* e) override
    {
        // A FileOpen is taken here and reported as handled, and the test reads that back as the
        // result of sending the event to the application.
        if (e->type() == QEvent::FileOpen) {
            opened << static_cast<QFileOpenEvent*>(e)->file();
            return true;
        }
        // Forwarded application events are counted but answered with false, so the window never
        // claims them as handled.
        if (ost::is_forwarded_application_event(e)) {
            ++application_events;
            return false;
        }
        return QWidget::event(e);
    }
};

using test_application = ost::application<recording_window>;

class tst_frame : public QObject
{
    Q_OBJECT

    test_application* app() { return static_cast<test_application*>(qApp); }

private slots:
    // Three rows: the path reaches the window only when a main window is set and shown; no window
    // and a hidden window both leave the event unhandled.
    void file_open_reaches_visible_window_only_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("no window") << false << false << false;
        QTest::newRow("hidden window") << true << false << false;
        QTest::newRow("visible window") << true << true << true;
    }

    void file_open_reaches_visible_window_only()
    {
        QFETCH(bool, exists);
        QFETCH(bool, visible);
        QFETCH(bool, reaches);
        recording_window window;
        // For the "no window" row main_window stays unset, so the application has nothing to pass
        // the event to.
        if (exists)
            app()->main_window = &window;
        if (visible)
            window.show();
        QFileOpenEvent open(QStringLiteral("/photos/IMG_0001.jpg"));
        // The return value of sendEvent is the application's answer, which must be true exactly
        // when the window took the path.
        const bool handled = QCoreApplication::sendEvent(app(), &open);
        QCOMPARE(window.opened, reaches ? QStringList{QStringLiteral("/photos/IMG_0001.jpg")} : QStringList());
        QCOMPARE(handled, reaches);
        // Cleared so later tests do not start with this stack window as the main window.
        app()->main_window = nullptr;
    }

    // main_window must follow the window's lifetime: after delete it reads null, and a FileOpen
    // sent afterwards must not touch the freed window.
    void deleted_window_reads_null()
    {
        auto* window = new recording_window;
        app()->main_window = window;
        window->show();
        delete window;
        QVERIFY(app()->main_window.isNull());
        QFileOpenEvent open(QStringLiteral("/photos/a.jpg"));
        // Nothing is asserted after the send; reaching the end of the test is the check.
        QCoreApplication::sendEvent(app(), &open);
    }

    // A call queued on the application must run exactly once while a shown main window is set.
    void application_call_runs_once()
    {
        recording_window window;
        app()->main_window = &window;
        window.show();
        int calls = 0;
        QMetaObject::invokeMethod(
            app(), [&] { ++calls; }, Qt::QueuedConnection);
        // QTRY_COMPARE keeps the event loop running until the queued call has run or its timeout
        // expires.
        QTRY_COMPARE(calls, 1);
        // Delivering the queued call also produced at least one forwarded application event at the
        // window.
        QVERIFY(window.application_events >= 1);
        // A further 20 ms gives a second delivery time to show; calls still being 1 proves it ran
        // only once.
        QTest::qWait(20);
        QCOMPARE(calls, 1);
        app()->main_window = nullptr;
    }

    // Each row pairs a hint with what proxy_style returns after the delay is set to 2000 and the
    // cooldown to 1234; a left click sets the slider's position absolutely.
    void style_hints_data()
    {
        QTest::addColumn<int>("hint");
        QTest::addColumn<int>("expected");
        QTest::newRow("slider click") << int(QStyle::SH_Slider_AbsoluteSetButtons) << int(Qt::LeftButton);
        QTest::newRow("tooltip delay") << int(QStyle::SH_ToolTip_WakeUpDelay) << 2000;
        QTest::newRow("tooltip cooldown") << int(QStyle::SH_ToolTip_FallAsleepDelay) << 1234;
    }

    void style_hints()
    {
        QFETCH(int, hint);
        QFETCH(int, expected);
        ost::proxy_style style;
        style.set_tooltip_delay(2000);
        style.set_tooltip_cooldown(1234);
        // Hints travel through the data table as int and are cast back to QStyle::StyleHint here.
        QCOMPARE(style.styleHint(QStyle::StyleHint(hint)), expected);
    }

    // With no setters called, a new proxy_style copies both tooltip delays from the current
    // application style, and a hint it does not override, the submenu delay, passes through
    // unchanged.
    void style_takes_current_tooltip_delays()
    {
        ost::proxy_style style;
        QCOMPARE(style.tooltip_delay, QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
        QCOMPARE(style.tooltip_cooldown, QApplication::style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay));
        QCOMPARE(style.styleHint(QStyle::SH_Menu_SubMenuPopupDelay),
                 QApplication::style()->styleHint(QStyle::SH_Menu_SubMenuPopupDelay));
    }

    // QApplication::setStyle takes ownership of the style, so it is not deleted here.
    void slider_jumps_to_click()
    {
        auto* style = new ost::proxy_style;
        QApplication::setStyle(style);
        QSlider slider(Qt::Horizontal);
        slider.setRange(0, 100);
        slider.setPageStep(10);
        slider.resize(200, 30);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        // x=150 on a 200-pixel slider over 0..100 lies near 75, while a paging click would only
        // reach 10; a value above 60 shows the slider jumped to the click.
        QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(150, 15));
        QVERIFY2(slider.value() > 60, qPrintable(QString::number(slider.value())));
    }
};

// The suite's app() casts qApp to test_application, so this object must exist before any test
// runs.
int main(int argc, char** argv)
{
    test_application app(argc, argv);
    tst_frame suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_frame.moc"
