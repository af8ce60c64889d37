#pragma once

// Local
#include "ost/frame/copy_streambuf.h"

// Qt
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

// STL
#include <atomic>
#include <functional>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QWidget;

namespace ost
{
// The process-wide log: tees std::cout and std::cerr, into which C stdio is
// led as well, and shows what they carry, and any further named logs, in the
// "Application Log" window.
// Owned by the GUI thread; any thread may write to the two streams, also
// while and after the log goes: the tees stay, detached from it. Any thread
// may fork: the child may write and exit; there the tees pass everything
// straight to the console, and fork takes no lock of the log's (only the
// message handler's).
class application_log : public QObject
{
    Q_OBJECT

public:
    struct log_entry
    {
        QString name;
        QTextEdit* view = nullptr;
        QString text;
        int tab_index = -1;
    };

    struct command
    {
        std::function<void(const QString&)> run;
        bool hidden = false;
    };

    // Creates the log once (as a child of parent) and installs its tees.
    static void create(QObject* parent);
    // The log, or null before create and after destroy.
    static application_log* instance();
    // Detaches the tees and deletes the log and its window now; main calls it
    // before the application object goes.
    static void destroy();

    ~application_log() override;

    void install();
    log_entry& entry(const QString& name);

    QString all_logs_text() const;
    QString network_report() const;

    // Empties the capture and gives what it held: the console text since the
    // last tick. The tick's first step; any thread may call it.
    std::string take_capture();

    // Bytes from the start of `bytes` that form whole UTF-8 characters; an
    // unfinished character at the end waits for the next tick.
    static std::size_t complete_utf8_length(const std::string& bytes);

    QWidget* window = nullptr;
    QLineEdit* filter_edit = nullptr;
    QPushButton* save_button = nullptr;
    QPushButton* clear_button = nullptr;
    QPushButton* network_button = nullptr;
    QTabWidget* tabs = nullptr;

    QMap<QString, log_entry> entries;
    std::map<QString, command> commands;

public slots:
    void open_log_window();
    QString save_log();
    void add_data(QString name, QString data);
    // Moves captured console text into the main entry, a slice at a time;
    // runs every 100 ms, and the rest follows through the event loop.
    void tick();

public:
    // Console text the window has not shown yet: the newest capture_limit
    // bytes, with a marker line where older text was dropped.
    static constexpr std::size_t capture_limit = 4 << 20;
    // Bytes appended to a view at once, so the GUI stays responsive.
    static constexpr std::size_t slice_bytes = 64 << 10;
    static const char* const dropped_marker;

    // Tests only: runs as a fork begins, before the message handler's lock is taken.
    static inline std::atomic<void (*)()> fork_hook{nullptr};

private slots:
    void refresh_filter();
    void refresh_tab(int index);
    void run_command_line();
    void save_clicked();
    void clear_clicked();
    void network_clicked();

private:
    explicit application_log(QObject* parent);

    void append_slice();
    void append_to(log_entry& e, const QString& data);
    QString filtered_text(const QString& text) const;
    void show_text(log_entry& e);

    // Keeps the newest bytes written to it; guarded by the tees' lock.
    class capture_buffer : public std::streambuf
    {
    public:
        // The text, after the marker line when older text was dropped; empties the buffer.
        std::string take();

    protected:
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int_type overflow(int_type c) override;

    private:
        std::string text;
        bool dropped = false;
    };

    // Guarded by the tees' lock, which outlives the log.
    capture_buffer captured;
    std::ostream capture{&captured};
    // Taken from the capture, not yet in the view; GUI thread only.
    std::string pending;
    std::size_t pending_start = 0;
    bool slice_scheduled = false;
    QTimer timer;
    bool installed = false;
    // The process's tees while this log is attached to them; never freed.
    copy_streambuf<char>* cout_tee = nullptr;
    copy_streambuf<char>* cerr_tee = nullptr;
    std::vector<QPointer<QWidget>> report_windows;
};
}
