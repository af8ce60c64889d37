/*
 * Holds the worker's ExifTool output and cuts one answer at a time off its front. take_answer
 * looks for the id's ready marker from a remembered offset, accepts it only at a line start and
 * before a complete line end, and returns the bytes before it.
 */
#include "ost/exiftool/exiftool_answer_buffer.h"

// STL
#include <algorithm>

namespace ost
{
void exiftool_answer_buffer::append(const QByteArray& bytes)
{
    buffer.append(bytes);
}

bool exiftool_answer_buffer::take_answer(int id, QByteArray& answer)
{
    if (id != scanned_id) {
        scanned_id = id;
        scan_from = 0;
    }
    const QByteArray marker = "{ready" + QByteArray::number(id) + "}";
    int from = scan_from;
    for (;;) {
        const int pos = buffer.indexOf(marker, from);
        if (pos < 0) {
            // A marker may still be arriving at the end.
            scan_from = std::max(from, buffer.size() - marker.size() + 1);
            return false;
        }
        from = pos + 1;
        if (pos > 0 && buffer.at(pos - 1) != '\n')
            continue;
        const int after = pos + marker.size();
        if (after == buffer.size()) {
            // The line end has not arrived yet, so the next call rescans from this marker.
            scan_from = pos;
            return false;
        }
        int line_end = -1;
        if (buffer.at(after) == '\n') {
            line_end = after + 1;
        } else if (buffer.at(after) == '\r') {
            if (after + 1 == buffer.size()) {
                scan_from = pos;
                return false;
            }
            if (buffer.at(after + 1) == '\n')
                line_end = after + 2;
        }
        if (line_end < 0)
            continue;
        answer = buffer.left(pos);
        buffer.remove(0, line_end);
        // A large answer must not keep its room for the rest of the run.
        if (buffer.isEmpty())
            buffer = QByteArray();
        else if (buffer.capacity() > 4 * buffer.size() + 65536)
            buffer.squeeze();
        scan_from = 0;
        return true;
    }
}

void exiftool_answer_buffer::clear()
{
    buffer = QByteArray();
    scan_from = 0;
    scanned_id = -1;
}
}
