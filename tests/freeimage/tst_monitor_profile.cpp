// The monitor profile helper: its state machine over an injected lookup, and
// the X11 lookup under a private Xvfb with two X screens.

// Local
#include "ost/freeimage/icc_profiles.h"
#include "ost/freeimage/monitor_profile_helper.h"
#include "ost/freeimage/screen_profile_lookup.h"

// Qt
#include <QApplication>
#include <QDesktopWidget>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QWidget>
#include <QWindow>
#include <QtTest>

// xcb
#include <xcb/xcb.h>

// POSIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Holds the child's pid once start_xvfb forks; stop_xvfb acts only on a positive value, so 0 or a
// failed fork's -1 is skipped.
pid_t xvfb_pid = 0;

// Starts Xvfb with two X screens; -noreset keeps root properties when the
// last client leaves. Returns the display name, empty on failure.
QByteArray start_xvfb()
{
    // Xvfb's -displayfd writes the display number it chose, followed by a newline, to this pipe's
    // write end.
    int fds[2];
    if (pipe(fds) != 0)
        return QByteArray();
    xvfb_pid = fork();
    // In the child, the read end is closed and the process becomes Xvfb.
    if (xvfb_pid == 0) {
        close(fds[0]);
        const QByteArray fd = QByteArray::number(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "640x480x24", "-screen", "1", "640x480x24",
               "-noreset", "-nolisten", "tcp", static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit ends the child without running the parent's exit
        // handlers or flushing stdio buffers it copied.
        _exit(127);
    }
    // The parent must close its copy of the write end. Otherwise, if Xvfb dies without writing,
    // the read below would never see end of file.
    close(fds[1]);
    QByteArray number;
    char c;
    // Reads up to the newline, e.g. "99\n" gives ":99". Failure of any step gives an empty name.
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number.isEmpty() ? QByteArray() : ":" + number;
}

void stop_xvfb()
{
    if (xvfb_pid > 0) {
        kill(xvfb_pid, SIGTERM);
        // Waits for the server to exit so no zombie is left behind.
        waitpid(xvfb_pid, nullptr, 0);
    }
}

// Sets (or with empty bytes deletes) _ICC_PROFILE on the root of X screen n.
bool set_root_profile(int screen_number, const QByteArray& bytes)
{
    // A null display name uses DISPLAY, which main has pointed at the private Xvfb.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the wanted screen, stopping early if there are fewer screens.
    for (int i = 0; i < screen_number && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    // 12 is the length of "_ICC_PROFILE".
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 12, "_ICC_PROFILE"), nullptr);
    if (bytes.isEmpty())
        xcb_delete_property(c, root, atom->atom);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 8, uint32_t(bytes.size()),
                            bytes.constData());
    free(atom);
    // A round trip, so the server has the property before we go on.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return true;
}

// Takes ownership of the profile: it serialises the profile, then closes it.
QByteArray profile_bytes(cmsHPROFILE profile)
{
    const QByteArray bytes = ost::icc_profile_bytes(profile);
    cmsCloseProfile(profile);
    return bytes;
}
} // namespace

class tst_monitor_profile : public QObject
{
    Q_OBJECT

    QByteArray srgb;
    QByteArray adobe;

    // Moves the window to another screen through its QWindow, then polls until the desktop reports
    // the new screen number, since that report can lag behind the move.
    void move_to(QWidget& window, int screen)
    {
        window.windowHandle()->setScreen(QGuiApplication::screens().at(screen));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(QApplication::desktop()->screenNumber(&window), screen);
    }

private slots:
    void initTestCase()
    {
        // Both byte arrays are made once and compared against in several tests.
        srgb = profile_bytes(ost::srgb_profile());
        adobe = profile_bytes(ost::load_adobe_rgb_profile());
        QVERIFY(!srgb.isEmpty() && !adobe.isEmpty());
    }

    // Clears the injected lookup after each test. The lambdas capture locals by reference, so none
    // must outlive its test.
    void cleanup() { ost::set_screen_profile_lookup(nullptr); }

    void state_machine_reports_a_profile_again_after_a_screen_without()
    {
        QString current;
        // The lookup returns whatever path current holds, which lets the test drive the helper
        // without real screens.
        ost::set_screen_profile_lookup([&current](QWidget*) { return current; });
        // Writes the sRGB bytes into the cache and returns the file's path.
        const QString path_p = ost::cache_screen_profile(srgb);
        QVERIFY(QFile::exists(path_p));
        ost::monitor_profile_helper helper;
        QWidget window;

        bool changed = false;
        current = path_p; // A(P)
        // On the first call with a path, the helper reports a change and returns a profile, which
        // the caller must close.
        cmsHPROFILE profile = helper.current_profile(&window, &changed);
        QVERIFY(changed && profile);
        cmsCloseProfile(profile);

        changed = false; // A(P) again: nothing new
        profile = helper.current_profile(&window, &changed);
        QVERIFY(!changed);
        cmsCloseProfile(profile);

        current.clear(); // B(none)
        // A screen without a profile after one with a profile is a change, and the helper returns
        // null.
        QCOMPARE(helper.current_profile(&window, &changed), nullptr);
        QVERIFY(changed);

        changed = false; // A(P)
        current = path_p;
        profile = helper.current_profile(&window, &changed);
        QVERIFY(changed);
        QCOMPARE(ost::monitor_profile_helper::profile_description(profile), QString("sRGB built-in"));
        cmsCloseProfile(profile);
        // last_profile_path records the path of the profile it opened last.
        QCOMPARE(helper.last_profile_path, path_p);

        // A new path that cannot be opened still counts as a change, with a null profile.
        current = "/no/such/profile.icc"; // a changed path that cannot be opened
        changed = false;
        QCOMPARE(helper.current_profile(&window, &changed), nullptr);
        QVERIFY(changed);
    }

    void cache_files_are_named_after_their_bytes()
    {
        const QString first = ost::cache_screen_profile(srgb);
        // Equal bytes map to the same file path, and different bytes to different files holding
        // exactly those bytes.
        QCOMPARE(ost::cache_screen_profile(srgb), first);
        const QString second = ost::cache_screen_profile(adobe);
        QVERIFY(second != first);
        QFile file(second);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), adobe);
        // Empty bytes give an empty path.
        QVERIFY(ost::cache_screen_profile(QByteArray()).isEmpty());
    }

    void x11_lookup_follows_the_window_between_screens()
    {
        // Runs only under xcb with at least two screens, such as the Xvfb that main starts.
        if (QGuiApplication::platformName() != "xcb" || QGuiApplication::screens().size() < 2)
            QSKIP("needs the two-screen X server");
        // Screen 0 gets the sRGB profile and screen 1 gets none.
        QVERIFY(set_root_profile(0, srgb));
        QVERIFY(set_root_profile(1, QByteArray()));

        QWidget window;
        window.resize(100, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        move_to(window, 0);
        QCOMPARE(ost::x11_screen_profile_bytes(&window), srgb);

        ost::monitor_profile_helper helper;
        QSignalSpy spy(&helper, &ost::monitor_profile_helper::profile_changed);
        helper.check_screen(&window); // the first check only records
        QCOMPARE(helper.last_screen, 0);

        // Moving first to a screen without a profile, when none was seen before, emits nothing.
        move_to(window, 1); // B(none), nothing seen before
        QVERIFY(ost::x11_screen_profile_bytes(&window).isEmpty());
        helper.check_screen(&window);
        QCOMPARE(spy.count(), 0);

        move_to(window, 0); // A(P)
        helper.check_screen(&window);
        QCOMPARE(spy.count(), 1);
        // The signal carries the profile handle and its description; the test closes each handle
        // it receives.
        QVERIFY(spy.at(0).at(0).value<cmsHPROFILE>() != nullptr);
        QCOMPARE(spy.at(0).at(1).toString(), QString("sRGB built-in"));
        cmsCloseProfile(spy.at(0).at(0).value<cmsHPROFILE>());

        // Leaving a profiled screen for one without a profile emits a null handle and an empty
        // description.
        move_to(window, 1); // B(none): a null profile and an empty description
        helper.check_screen(&window);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).value<cmsHPROFILE>(), nullptr);
        QVERIFY(spy.at(1).at(1).toString().isEmpty());

        move_to(window, 0); // A(P) again
        helper.check_screen(&window);
        QCOMPARE(spy.count(), 3);
        QVERIFY(spy.at(2).at(0).value<cmsHPROFILE>() != nullptr);
        cmsCloseProfile(spy.at(2).at(0).value<cmsHPROFILE>());

        // The same profile on both screens: no signal.
        QVERIFY(set_root_profile(1, srgb));
        move_to(window, 1);
        helper.check_screen(&window);
        QCOMPARE(spy.count(), 3);

        // Another profile there, but nobody listens: nothing is emitted.
        QVERIFY(set_root_profile(0, adobe));
        // No slot is connected to this helper, yet it still records the screen and that a profile
        // was present.
        ost::monitor_profile_helper unheard;
        unheard.check_screen(&window);
        move_to(window, 0);
        unheard.check_screen(&window);
        QCOMPARE(unheard.last_screen, 0);
        QVERIFY(unheard.had_profile);
    }
};

int main(int argc, char** argv)
{
    // Xvfb is started and the environment set before QApplication exists, because the platform
    // plugin reads DISPLAY and QT_QPA_PLATFORM when the application is constructed.
    const QByteArray display = start_xvfb();
    if (!display.isEmpty()) {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        tst_monitor_profile test;
        result = QTest::qExec(&test, argc, argv);
    }
    stop_xvfb();
    return result;
}

#include "tst_monitor_profile.moc"
