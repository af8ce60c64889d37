// Local
#include "ost/image/image_allocation.h"

// Qt
#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QtGlobal>

// STL
#include <mutex>

namespace ost
{
namespace
{
// Both hooks outlive every pool thread that may use them.
std::mutex& hooks_mutex()
{
    // Created with new and never deleted, so no static destructor runs on these objects at exit.
    static auto* mutex = new std::mutex;
    return *mutex;
}
out_of_memory_reporter& current_reporter()
{
    static auto* reporter = new out_of_memory_reporter;
    return *reporter;
}
qimage_allocator& current_allocator()
{
    static auto* allocator = new qimage_allocator;
    return *allocator;
}

void show_out_of_memory_box(QSize size)
{
    QMessageBox::critical(
        nullptr, QObject::tr("Out Of Memory while creating an image."),
        QObject::tr("There seems to be not enough usable memory.\nYou can work with smaller images or "
                    "use a 64-bit version of this program to avoid this problem. %1 %2")
            .arg(size.width())
            .arg(size.height()),
        QMessageBox::Ok, QMessageBox::Ok);
}

void default_reporter(QSize size)
{
    qWarning("Out Of Memory while creating an image of %d x %d pixels.", size.width(), size.height());
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application)
        return;
    // A QMessageBox may only be created on the GUI thread. Other threads queue the call on the
    // application object, whose event loop runs it later with the captured size.
    if (QThread::currentThread() == application->thread())
        show_out_of_memory_box(size);
    else
        QMetaObject::invokeMethod(
            application, [size] { show_out_of_memory_box(size); }, Qt::QueuedConnection);
}
}

void report_image_out_of_memory(QSize size)
{
    // The hook is copied under the lock and called outside it. A reporter that replaces itself or
    // blocks cannot deadlock, and a concurrent replacement does not stop the copy already taken
    // from running.
    out_of_memory_reporter reporter;
    {
        std::lock_guard<std::mutex> lock(hooks_mutex());
        reporter = current_reporter();
    }
    if (reporter)
        reporter(size);
    else
        default_reporter(size);
}

out_of_memory_reporter set_out_of_memory_reporter(out_of_memory_reporter reporter)
{
    std::lock_guard<std::mutex> lock(hooks_mutex());
    // After the swap the parameter holds the previous hook, which is what is returned.
    std::swap(current_reporter(), reporter);
    return reporter;
}

QImage allocate_qimage(const QSize& size, QImage::Format format)
{
    qimage_allocator allocator;
    {
        std::lock_guard<std::mutex> lock(hooks_mutex());
        // The allocator is copied under the lock and called outside it, for the same reason as in
        // report_image_out_of_memory.
        allocator = current_allocator();
    }
    if (allocator)
        return allocator(size, format);
    return QImage(size, format);
}

qimage_allocator set_qimage_allocator(qimage_allocator allocator)
{
    std::lock_guard<std::mutex> lock(hooks_mutex());
    std::swap(current_allocator(), allocator);
    return allocator;
}

std::shared_ptr<QImage> make_qimage(const QSize& size, QImage::Format format)
{
    auto image = std::make_shared<QImage>(allocate_qimage(size, format));
    // Only a 0 x 0 request is expected to come out null without a report; a size such as 0 x 5 is
    // still reported.
    if (image->isNull() && (size.width() != 0 || size.height() != 0))
        report_image_out_of_memory(size);
    return image;
}
}
