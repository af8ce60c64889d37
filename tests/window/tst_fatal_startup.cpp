// The program's own start-up with a preset folder that cannot be made (the
// name is taken by a file): the user sees the fatal box, the program ends with
// a non-zero code and never shows its window.

// The program's main, under another name, so this test can run it.
#define main talvane_main
#include "main.cpp"
#undef main

// Qt
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

// STL
#include <iostream>

namespace
{
struct observed
{
    int boxes = 0;
    QString title;
    QString text;
    bool window_shown = false;
};
observed seen;

// Notes every box that comes up and answers it, and any main window shown.
class startup_watch : public QObject
{
public:
    explicit startup_watch(QObject* parent) : QObject(parent)
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &startup_watch::poll);
        timer->start(10);
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->inherits("MainWindow"))
            seen.window_shown = true;
        return false;
    }

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == last_box)
            return;
        last_box = box;
        ++seen.boxes;
        seen.title = box->windowTitle();
        seen.text = box->text();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }

    QPointer<QMessageBox> last_box;
};

// Runs as the application object is built, before main makes its window.
void watch_startup()
{
    new startup_watch(QCoreApplication::instance());
}
Q_COREAPP_STARTUP_FUNCTION(watch_startup)

int failures = 0;

void check(bool ok, const char* what)
{
    std::cout << (ok ? "PASS   : " : "FAIL!  : ") << what << std::endl;
    if (!ok)
        ++failures;
}
} // namespace

int main(int argc, char** argv)
{
    // The test runs with a temporary XDG_DATA_HOME of its own.
    const QString data_home = qEnvironmentVariable("XDG_DATA_HOME");
    if (data_home.isEmpty()) {
        std::cout << "FAIL!  : XDG_DATA_HOME is not set" << std::endl;
        return 1;
    }
    const QString storage = data_home + QStringLiteral("/Ostrova/Talvane");
    QDir().mkpath(storage);
    QFile blocker(storage + QStringLiteral("/presets"));
    if (!blocker.open(QIODevice::WriteOnly)) {
        std::cout << "FAIL!  : cannot create " << qPrintable(blocker.fileName()) << std::endl;
        return 1;
    }
    blocker.close();

    const int exit_code = talvane_main(argc, argv);

    check(exit_code != 0, "the program ends with a non-zero code");
    check(seen.boxes == 1, "one box is shown");
    check(seen.title == QStringLiteral("Fatal Error!"), "the box is titled \"Fatal Error!\"");
    check(seen.text.startsWith(QStringLiteral("Could not create the preset folder \"")) &&
              seen.text.contains(storage + QStringLiteral("/presets")) &&
              seen.text.endsWith(QStringLiteral("The application will be shutdown.")),
          "the box names the preset folder and says the program ends");
    check(!seen.window_shown, "the main window is never shown");
    check(QFileInfo(storage + QStringLiteral("/presets")).isFile(), "the file in the folder's place is untouched");
    std::cout << "box: " << qPrintable(seen.title) << " / " << qPrintable(seen.text) << std::endl;
    std::cout << "Totals: " << (6 - failures) << " passed, " << failures << " failed" << std::endl;
    return failures == 0 ? 0 : 1;
}
