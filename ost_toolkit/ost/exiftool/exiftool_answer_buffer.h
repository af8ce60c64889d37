#pragma once

// Qt
#include <QByteArray>

namespace ost
{
// Collects ExifTool's standard output and cuts it into answers at ready lines.
//
// An answer ends with "{ready<id>}" and a line end ("\n", or "\r\n" where the
// platform writes one). The marker counts only at the start of the buffer or
// right after a line feed, so a file name or a value that contains the marker
// text cannot end an answer early. Bytes after the ready line stay for the
// next answer.
//
// Threads: used by the ExifTool worker thread only.
class exiftool_answer_buffer
{
public:
    void append(const QByteArray& bytes);

    // When the buffer holds the whole ready line of `id`, moves the bytes before
    // it into `answer`, drops the ready line and returns true.
    bool take_answer(int id, QByteArray& answer);

    const QByteArray& pending() const { return buffer; }
    void clear();

private:
    QByteArray buffer;
    // Bytes before this offset cannot start a ready line of `scanned_id`.
    int scan_from = 0;
    int scanned_id = -1;
};
}
