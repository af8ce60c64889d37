#pragma once

// Qt
#include <QImage>
#include <QSize>

// STL
#include <functional>
#include <memory>

namespace ost
{
// How a QImage that could not be created is reported. The default reporter logs
// the size; on the GUI thread of a QApplication it also shows the modal
// out-of-memory box, and from any other thread it hands the box to the GUI
// thread by a queued call (no widget is ever created off the GUI thread).
// Without an application object it only logs.
using out_of_memory_reporter = std::function<void(QSize)>;

// Reports through the current reporter. Safe from any thread.
void report_image_out_of_memory(QSize size);

// Replaces the reporter (tests record instead of showing a box) and returns the
// previous one; an empty function restores the default.
out_of_memory_reporter set_out_of_memory_reporter(out_of_memory_reporter reporter);

// Creates every QImage of a wanted size that the image code allocates, so a
// test can make an allocation fail. Safe from any thread.
QImage allocate_qimage(const QSize& size, QImage::Format format);

using qimage_allocator = std::function<QImage(const QSize&, QImage::Format)>;
// Test seam: replaces the allocator and returns the previous one; an empty
// function restores plain QImage construction.
qimage_allocator set_qimage_allocator(qimage_allocator allocator);

// A new QImage of that size and format owned by the pointer; when it comes out
// null for a size that is not 0 x 0, the out-of-memory report is given and the
// null image returned. Pixel values are not initialised.
std::shared_ptr<QImage> make_qimage(const QSize& size, QImage::Format format);
}
