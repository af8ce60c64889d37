/*
 * Gathers console output and named logs into one Qt window with a tab per log name. install tees
 * std::cout and std::cerr into a capture buffer guarded by the tees' mutex. A 100 ms timer moves
 * captured bytes into pending, and append_slice feeds them into the application's own tab a slice
 * at a time, cut at whole UTF-8 characters, while the window is visible. The filter field narrows
 * the shown lines and runs a command on Return. create makes the single instance and the
 * destructor clears it; fork handlers keep the message output lock usable across fork.
 */
#include "ost/frame/application_log.h"

// Local
#include "ost/frame/message_handler.h"
#include "ost/frame/stdio_capture.h"
#include "ost/widgets/message_box.h"

// Qt
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QIcon>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>

// STL
#include <algorithm>
#include <cstring>
#include <iostream>
#include <mutex>

// POSIX
#include <pthread.h>

namespace ost
{
namespace
{
// The one log made by create; a later create returns without making another.
application_log* the_log = nullptr;
// Set once a log has teed the standard streams: at most once per process.
bool streams_teed = false;

// Eighty dashes that separate the sections of the saved text.
const QString rule = QString(80, QLatin1Char('-'));

// The tees and the capture of C stdio, made once and never freed: a thread
// may be inside them whenever the log goes, and then finds them detached.
struct console_tees
{
    std::mutex lock; // guards the tees and the capture of the attached log
    copy_streambuf<char> out{std::cout, lock};
    copy_streambuf<char> err{std::cerr, lock};
    stdio_capture stdio;
};

// Made by install on first use and never deleted, so the tees outlive any log.
console_tees* tees = nullptr;

// A fork takes only the message handler's lock: Qt formats a message under a
// lock of its own, within ours, that a child must not inherit held. Whoever
// holds ours waits for nothing but the tees and the console, never for a
// FILE or stdio's list, so fork's wait for the list cannot close a circle.
// The tees' locks stay untaken: in the child they are passed by.
void lock_before_fork()
{
    // An optional fork_hook runs before the message output lock is taken.
    if (void (*hook)() = application_log::fork_hook.load())
        hook();
    lock_message_output();
}

void unlock_in_parent()
{
    unlock_message_output();
}

void unlock_in_child()
{
    // The child runs copy_streambuf's after-fork step before it releases the message output lock.
    copy_streambuf<char>::after_fork_in_child();
    unlock_message_output();
}

void scroll_to_end(QTextEdit* view)
{
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}
}

const char* const application_log::dropped_marker = "[... older console output dropped ...]\n";

// Hands back the text, with the dropped marker in front if a cut happened, then empties and frees
// the storage and clears dropped, so each marker is reported once.
std::string application_log::capture_buffer::take()
{
    std::string taken;
    if (dropped)
        taken = dropped_marker;
    taken += text;
    text.clear();
    text.shrink_to_fit();
    dropped = false;
    return taken;
}

std::streamsize application_log::capture_buffer::xsputn(const char* bytes, std::streamsize count)
{
    if (count <= 0)
        return 0;
    text.append(bytes, static_cast<std::size_t>(count));
    // A quarter of slack, so the front is cut once per megabyte, not per write.
    if (text.size() > capture_limit + capture_limit / 4) {
        // With limit L, trimming starts once the text exceeds L + L / 4. Then cut = size - L,
        // moved past the next newline so the kept text starts a line, or else past UTF-8
        // continuation bytes (10xxxxxx) so it starts on a character; at most L bytes remain.
        std::size_t cut = text.size() - capture_limit;
        const std::size_t line_start = text.find('\n', cut);
        if (line_start != std::string::npos)
            cut = line_start + 1;
        else
            while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                ++cut;
        text.erase(0, cut);
        dropped = true;
    }
    return count;
}

application_log::capture_buffer::int_type application_log::capture_buffer::overflow(int_type c)
{
    // EOF gets a non-EOF answer, as a success that writes nothing; any other character goes
    // through xsputn as one byte.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return c;
}

void application_log::create(QObject* parent)
{
    if (the_log)
        return;
    the_log = new application_log(parent);
    the_log->install();
}

application_log* application_log::instance()
{
    return the_log;
}

void application_log::destroy()
{
    // The destructor clears the_log; with no log this deletes null, which does nothing.
    delete the_log;
}

application_log::application_log(QObject* parent) : QObject(parent)
{
    // Polls every 100 ms. The window has no parent, so it is its own top-level window, and closing
    // it does not quit the application.
    timer.setInterval(100);
    connect(&timer, &QTimer::timeout, this, &application_log::tick);
    timer.start();

    window = new QWidget;
    auto* layout = new QGridLayout(window);
    window->resize(800, 300);
    window->setWindowTitle(tr("Application Log"));
    window->setAttribute(Qt::WA_QuitOnClose, false);

    filter_edit = new QLineEdit(window);
    filter_edit->setPlaceholderText(QStringLiteral("Filter..."));
    filter_edit->setClearButtonEnabled(true);
    layout->addWidget(filter_edit, 0, 0);

    save_button = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save")), tr("Save to disk"), window);
    layout->addWidget(save_button, 0, 2);
    clear_button = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-delete")), tr("Clear log"), window);
    layout->addWidget(clear_button, 0, 3);
    network_button = new QPushButton(tr("Network report"), window);
    layout->addWidget(network_button, 0, 4);

    tabs = new QTabWidget(window);
    tabs->setTabBarAutoHide(true);
    layout->addWidget(tabs, 1, 0, 1, 5);

    connect(filter_edit, &QLineEdit::textChanged, this, &application_log::refresh_filter);
    connect(filter_edit, &QLineEdit::returnPressed, this, &application_log::run_command_line);
    connect(save_button, &QPushButton::clicked, this, &application_log::save_clicked);
    connect(clear_button, &QPushButton::clicked, this, &application_log::clear_clicked);
    connect(network_button, &QPushButton::clicked, this, &application_log::network_clicked);
    connect(tabs, &QTabWidget::currentChanged, this, &application_log::refresh_tab);

    // Making the application's own entry here gives it the first tab.
    entry(QCoreApplication::applicationName());
}

application_log::~application_log()
{
    if (installed) {
        // The tees are never freed, so they are detached before the capture goes; later writes
        // then find no log attached.
        cout_tee->attach(nullptr);
        cerr_tee->attach(nullptr);
    }
    timer.stop();
    // Deleted now, not later: after the event loop a deferred delete never runs.
    for (const QPointer<QWidget>& report : report_windows)
        delete report.data();
    delete window;
    window = nullptr;
    if (the_log == this)
        the_log = nullptr;
}

void application_log::install()
{
    // streams_teed is process-wide, so a log made after an earlier one was destroyed never tees
    // the streams again.
    if (installed || streams_teed)
        return;
    installed = true;
    streams_teed = true;
    tees = new console_tees;
    cout_tee = &tees->out;
    cerr_tee = &tees->err;
    cout_tee->attach(&capture);
    cerr_tee->attach(&capture);
    // A failure is only reported, on std::cerr, which at this point is already teed into the log.
    if (const int error = pthread_atfork(lock_before_fork, unlock_in_parent, unlock_in_child))
        std::cerr << "The log cannot prepare for fork (" << std::strerror(error)
                  << "): a forked child may hang when it prints." << std::endl;

    commands.emplace(QStringLiteral("help"),
                     command{[this](const QString&) {
                                 // Printed through std::cout, so the list reaches the log through
                                 // the tee; commands marked hidden are left out.
                                 std::cout << "List of commands:\n" << std::flush;
                                 for (const auto& [name, cmd] : commands) {
                                     if (!cmd.hidden)
                                         std::cout << "    " << name.toStdString() << "\n" << std::flush;
                                 }
                             },
                             false});
}

application_log::log_entry& application_log::entry(const QString& name)
{
    // A name seen for the first time gets a read-only plain-text view and a tab of its own, with
    // the tab's index kept in the entry.
    auto found = entries.find(name);
    if (found == entries.end()) {
        found = entries.insert(name, log_entry());
        found->name = name;
        found->view = new QTextEdit(window);
        found->view->setReadOnly(true);
        found->view->setAcceptRichText(false);
        found->tab_index = tabs->addTab(found->view, name);
    }
    return *found;
}

void application_log::open_log_window()
{
    if (window->isVisible())
        window->activateWindow();
    else
        window->show();
}

// Gives the length of the longest prefix that ends on a whole UTF-8 character. For "ab" followed
// by E2 82 (two bytes of a three-byte character), back = 1 skips 0x82 and back = 2 finds lead 0xE2
// needing 3, so 4 - 2 = 2 is returned. If the last four bytes are all continuation bytes, the
// whole size is returned.
std::size_t application_log::complete_utf8_length(const std::string& bytes)
{
    const std::size_t size = bytes.size();
    // Look back over at most three continuation bytes for the last lead byte.
    for (std::size_t back = 1; back <= std::min<std::size_t>(4, size); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        std::size_t needed = 1;
        if ((byte & 0xE0) == 0xC0)
            needed = 2;
        else if ((byte & 0xF0) == 0xE0)
            needed = 3;
        else if ((byte & 0xF8) == 0xF0)
            needed = 4;
        return back < needed ? size - back : size;
    }
    return size;
}

std::string application_log::take_capture()
{
    if (!installed)
        return std::string();
    // Writers on other threads append under this mutex, so the capture is taken under it too.
    std::lock_guard<std::mutex> guard(tees->lock);
    return captured.take();
}

void application_log::tick()
{
    // While the window is hidden nothing is moved, and the capture buffer keeps its own size
    // limit.
    if (!window->isVisible())
        return;
    pending += take_capture();
    append_slice();
}

void application_log::append_slice()
{
    if (!window->isVisible())
        return;
    // At most slice_bytes are taken from pending_start, then shortened to end on a whole
    // character.
    const std::size_t available = std::min(pending.size() - pending_start, slice_bytes);
    const std::size_t complete = complete_utf8_length(pending.substr(pending_start, available));
    if (complete > 0) {
        const QString data = QString::fromUtf8(pending.data() + pending_start, static_cast<int>(complete));
        pending_start += complete;
        append_to(entry(QCoreApplication::applicationName()), data);
    }
    // An unfinished character at the end waits for the next tick.
    const std::size_t rest = pending.size() - pending_start;
    // Four or more bytes, or a shorter rest that holds a whole character, mean there is more to
    // show. Another slice is then queued through a zero-delay single shot, so the event loop runs
    // between slices, and slice_scheduled keeps only one queued. Otherwise the shown bytes are
    // erased, and at most an unfinished character stays at the front.
    if (rest >= 4 || (rest > 0 && complete_utf8_length(pending.substr(pending_start)) > 0)) {
        if (!slice_scheduled) {
            slice_scheduled = true;
            QTimer::singleShot(0, this, [this] {
                slice_scheduled = false;
                append_slice();
            });
        }
    } else {
        pending.erase(0, pending_start);
        pending_start = 0;
    }
}

void application_log::add_data(QString name, QString data)
{
    append_to(entry(name), data);
}

void application_log::append_to(log_entry& e, const QString& data)
{
    e.text += data;
    // With no filter the text is appended at the end; with one the whole view is rebuilt from the
    // filtered text.
    if (filter_edit->text().isEmpty()) {
        // Plain text only: file names and tag values are never read as HTML.
        QTextCursor cursor(e.view->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(data);
    } else {
        e.view->setPlainText(filtered_text(e.text));
    }
    // A view with focus is not scrolled, so a reader's position is kept.
    if (!e.view->hasFocus())
        scroll_to_end(e.view);
}

QString application_log::filtered_text(const QString& text) const
{
    const QString filter = filter_edit->text();
    QString result;
    // Empty lines are dropped; each kept line matches the filter case-insensitively and gets its
    // newline back.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.contains(filter, Qt::CaseInsensitive)) {
            result += line;
            result += QLatin1Char('\n');
        }
    }
    return result;
}

void application_log::show_text(log_entry& e)
{
    e.view->setPlainText(filter_edit->text().isEmpty() ? e.text : filtered_text(e.text));
    scroll_to_end(e.view);
}

void application_log::refresh_filter()
{
    const int index = tabs->currentIndex();
    if (index < 0)
        return;
    // The tab's text is the key into entries, so the entry shown is the one that made the tab.
    show_text(entry(tabs->tabText(index)));
}

void application_log::refresh_tab(int index)
{
    if (index < 0)
        return;
    show_text(entry(tabs->tabText(index)));
}

void application_log::run_command_line()
{
    if (tabs->currentIndex() < 0)
        return;
    const QString input = filter_edit->text();
    const QString lowered = input.toLower();
    const command* best = nullptr;
    int best_length = -1;
    for (const auto& [name, cmd] : commands) {
        // The longest command name that prefixes the lowered input wins, and the rest of the input
        // in its own case is the argument: "Help me" matches "help" and passes " me". Names are
        // compared with the lowered input, so only lowercase names can match; with no match the
        // text stays as a filter.
        if (lowered.startsWith(name) && name.size() > best_length) {
            best = &cmd;
            best_length = name.size();
        }
    }
    if (!best)
        return;
    best->run(input.mid(best_length));
    filter_edit->clear();
}

QString application_log::all_logs_text() const
{
    const QString app_name = QCoreApplication::applicationName();
    QString text;
    text += QStringLiteral("Application: ") + app_name + QStringLiteral(" (") + QCoreApplication::applicationVersion() +
        QStringLiteral(")\n");
    text += QStringLiteral("Installed at: ") + QCoreApplication::applicationDirPath() + QLatin1Char('\n');
    text += QStringLiteral("Date: ") + QDateTime::currentDateTime().toString(Qt::TextDate) + QLatin1Char('\n');
    text += rule + QLatin1Char('\n');
    text += network_report();
    text += rule + QStringLiteral("\n\n");
    // The application's own log comes first, and the others follow in the map's key order under
    // their own headers.
    text += entries.value(app_name).text;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.key() == app_name)
            continue;
        text += QStringLiteral("\n\n") + rule + QStringLiteral("\nApplication: ") + it->name + QLatin1Char('\n');
        text += it->text;
    }
    return text;
}

QString application_log::network_report() const
{
    static const std::pair<QNetworkInterface::InterfaceFlag, const char*> flag_names[] = {
        {QNetworkInterface::IsUp, "IsUp"},
        {QNetworkInterface::IsRunning, "IsRunning"},
        {QNetworkInterface::CanBroadcast, "CanBroadcast"},
        {QNetworkInterface::IsLoopBack, "IsLoopBack"},
        {QNetworkInterface::IsPointToPoint, "IsPointToPoint"},
        {QNetworkInterface::CanMulticast, "CanMulticast"},
    };
    QString report;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& net : interfaces) {
        report += QStringLiteral("Interface: ") + net.name() + QStringLiteral(" (") + net.humanReadableName() +
            QStringLiteral(") HW: ") + net.hardwareAddress() + QLatin1Char('\n');
        QStringList flags;
        for (const auto& [flag, name] : flag_names) {
            if (net.flags().testFlag(flag))
                flags << QLatin1String(name);
        }
        report += QLatin1Char('\t') + flags.join(QLatin1Char('|')) + QLatin1Char('\n');
        const QList<QNetworkAddressEntry> addresses = net.addressEntries();
        for (const QNetworkAddressEntry& address : addresses) {
            report += QStringLiteral("\tAddress: ") + address.ip().toString() + QLatin1Char('/') +
                QString::number(address.prefixLength()) + QLatin1Char('\n');
        }
    }
    return report;
}

// Returns the saved file's path, or an empty string after a warning box when the folder, the open
// or the write fails.
QString application_log::save_log()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString name = folder + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral(" Log ") +
        QString::number(QDateTime::currentSecsSinceEpoch()) + QStringLiteral(".log");
    const QByteArray bytes = all_logs_text().toUtf8();

    // Many Linux homes have no Desktop folder; the desktop's own tools make it when they need it.
    if (!QDir().mkpath(folder)) {
        message_box::warning(
            window, tr("Failed to save application logs"),
            tr("Can't save the application logs: the folder\n%1\ndoes not exist and could not be made.").arg(folder),
            QMessageBox::Ok, QMessageBox::NoButton);
        return QString();
    }

    // Unbuffered, so a full disk shows in the write's count and not only at close.
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered)) {
        message_box::warning(window, tr("Failed to save application logs"),
                             tr("Can't save the application logs to\n%1\n\nYou might not have write permission or "
                                "the disk might be full.")
                                 .arg(name),
                             QMessageBox::Ok, QMessageBox::NoButton);
        return QString();
    }
    const qint64 written = file.write(bytes);
    // A failed write returns -1, which the message shows as 0 bytes.
    if (written != bytes.size()) {
        message_box::warning(window, tr("Failed to save application logs"),
                             tr("Failed to write the complete application logs to\n%1\n\nCould only write %2/%3 "
                                "bytes. The disk might be full.")
                                 .arg(name)
                                 .arg(std::max<qint64>(written, 0))
                                 .arg(bytes.size()),
                             QMessageBox::Ok, QMessageBox::NoButton);
        file.close();
        return QString();
    }
    if (!file.flush())
        qDebug("Failed to flush logfile QFile instance.");
    file.close();
    return name;
}

void application_log::save_clicked()
{
    const QString name = save_log();
    if (name.isEmpty())
        return;
    message_box::information(window, tr("Application logs saved"),
                             tr("The application logs were saved to\n%1").arg(name), QMessageBox::Ok,
                             QMessageBox::NoButton);
}

void application_log::clear_clicked()
{
    const QMessageBox::StandardButton answer = message_box::question(
        window, tr("Clear application logs"), tr("Do you really want to clear the application logs?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer != QMessageBox::Yes)
        return;
    // Clears the text and the view of every entry; the tabs stay.
    for (log_entry& e : entries) {
        e.text.clear();
        e.view->clear();
    }
}

void application_log::network_clicked()
{
    auto* report = new QTextEdit;
    // Null pointers left by reports closed and deleted through WA_DeleteOnClose are pruned first,
    // so the list holds only open reports, which the destructor deletes.
    report_windows.erase(std::remove(report_windows.begin(), report_windows.end(), nullptr), report_windows.end());
    report_windows.emplace_back(report);
    report->setReadOnly(true);
    report->setWindowTitle(tr("Network report"));
    report->setWindowModality(Qt::ApplicationModal);
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->setLineWrapMode(QTextEdit::NoWrap);
    QFont font = report->font();
    font.setFamily(QStringLiteral("monospace"));
    report->setFont(font);
    report->setPlainText(network_report());
    report->setMinimumSize(report->sizeHint());
    report->show();
}
}
