#pragma once

// Local
#include "renaming/presets_model.h"

// Qt
#include <QtGlobal>

class QDataStream;

// Reads one preset in the preset file's encoding from a data stream. Every
// count and every text length is checked against the bounds before anything
// is allocated for it; the first one beyond them ends the read at once. Lists
// follow the data stream's list reading: a list whose elements cannot all be
// read comes out empty and leaves the stream's status set.
class preset_stream_reader
{
public:
    enum class outcome
    {
        whole,      // everything read
        damaged,    // the data ran out or is corrupt; see the stream's status
        over_limits // a count or a length beyond the bounds; nothing read after it
    };

    struct bounds
    {
        quint32 items;       // blocks, and replacements
        quint32 text_length; // characters of any text
    };
    static constexpr bounds unbounded{0xFFFFFFFFu, 0xFFFFFFFFu};

    preset_stream_reader(QDataStream& stream, bounds limits);

    // Starts from the empty preset. Over the limits it yields the empty preset.
    outcome read(presets_model::preset_type& preset);

private:
    bool read_count(quint32& count);
    bool read_text(QString& text);
    bool read_block_value(int kind, QVariant& value);
    void mark_corrupt(const char* what);

    QDataStream& stream;
    bounds limits;
    bool over = false;
};
