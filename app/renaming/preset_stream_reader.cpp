#include "renaming/preset_stream_reader.h"

// Qt
#include <QDataStream>
#include <QSysInfo>
#include <QtEndian>

// STL
#include <algorithm>
#include <cstring>

namespace
{
// The number block's registered name as a stream holds it, with its zero byte.
const char number_block_type_name[] = "presets_model::number_block_type";

// Beyond this a QString cannot grow, whatever the data holds.
constexpr quint32 longest_text = (1u << 30) - 64;
} // namespace

preset_stream_reader::preset_stream_reader(QDataStream& stream, bounds limits) : stream(stream), limits(limits) {}

preset_stream_reader::outcome preset_stream_reader::read(presets_model::preset_type& preset)
{
    preset = presets_model::preset_type();
    over = false;
    const auto result = [this, &preset] {
        if (over) {
            preset = presets_model::preset_type();
            return outcome::over_limits;
        }
        return stream.status() == QDataStream::Ok ? outcome::whole : outcome::damaged;
    };

    if (!read_text(preset.name))
        return result();

    quint32 count = 0;
    if (!read_count(count))
        return result();
    for (quint32 i = 0; i < count; ++i) {
        qint32 kind = 0;
        stream >> kind;
        QVariant value;
        if (stream.status() != QDataStream::Ok || !read_block_value(kind, value)) {
            // What follows a broken block list is not aligned: read nothing more.
            preset.blocks.clear();
            return result();
        }
        preset.blocks.append(presets_model::filename_block_type(kind, value));
    }

    if (!read_count(count))
        return result();
    for (quint32 i = 0; i < count; ++i) {
        presets_model::replacement_block_type replacement;
        if (!read_text(replacement.first) || !read_text(replacement.second)) {
            preset.replacements.clear();
            return result();
        }
        preset.replacements.append(replacement);
    }
    return result();
}

bool preset_stream_reader::read_count(quint32& count)
{
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (count > limits.items) {
        over = true;
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    return true;
}

// The data stream's QString encoding: a byte count (0xFFFFFFFF for a null
// text), then UTF-16 in the stream's byte order. The text grows only with data
// that has really arrived, never by the count alone.
bool preset_stream_reader::read_text(QString& text)
{
    text.clear();
    quint32 bytes = 0;
    stream >> bytes;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (bytes == 0xFFFFFFFFu)
        return true;
    if (bytes & 1u) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    const quint32 length = bytes / 2;
    if (length > limits.text_length) {
        over = true;
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    if (length > longest_text) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }

    QString result(QLatin1String(""));
    constexpr quint32 step = 1u << 20;
    quint32 done = 0;
    while (done < length) {
        const quint32 piece = std::min(step, length - done);
        result.resize(int(done + piece));
        char* at = reinterpret_cast<char*>(result.data() + done);
        if (stream.readRawData(at, int(piece * 2)) != int(piece * 2)) {
            stream.setStatus(QDataStream::ReadPastEnd);
            return false;
        }
        done += piece;
    }
    const bool stream_big_endian = stream.byteOrder() == QDataStream::BigEndian;
    if (stream_big_endian != (QSysInfo::ByteOrder == QSysInfo::BigEndian)) {
        auto* units = reinterpret_cast<ushort*>(result.data());
        for (quint32 i = 0; i < length; ++i)
            units[i] = qbswap(units[i]);
    }
    text = result;
    return true;
}

void preset_stream_reader::mark_corrupt(const char* what)
{
    stream.setStatus(QDataStream::ReadCorruptData);
    qWarning("presets_model: preset block holds %s; blocks ignored.", what);
}

// One block value, a QVariant in the stream's own encoding, read without
// QVariant's loader, which would build any registered type: only text, int
// and the number block type are accepted, and for kinds 0 to 7 only the type
// that kind holds.
bool preset_stream_reader::read_block_value(int kind, QVariant& value)
{
    enum class held
    {
        text,
        integer,
        number
    };

    quint32 type_id = 0;
    stream >> type_id;
    if (stream.version() >= QDataStream::Qt_4_2) {
        qint8 null_flag = 0;
        stream >> null_flag;
    }
    if (stream.status() != QDataStream::Ok)
        return false;

    const quint32 user_type_id = stream.version() < QDataStream::Qt_5_0 ? 127u : 1024u;
    held type;
    if (type_id == QMetaType::QString) {
        type = held::text;
    } else if (type_id == QMetaType::Int) {
        type = held::integer;
    } else if (type_id == user_type_id) {
        // The type name is compared by its length first, so a damaged length
        // never allocates.
        quint32 name_length = 0;
        stream >> name_length;
        if (stream.status() != QDataStream::Ok)
            return false;
        if (name_length != sizeof number_block_type_name) {
            mark_corrupt("a value of an unsupported type");
            return false;
        }
        char name[sizeof number_block_type_name];
        if (stream.readRawData(name, int(sizeof name)) != int(sizeof name)) {
            stream.setStatus(QDataStream::ReadPastEnd);
            return false;
        }
        if (std::memcmp(name, number_block_type_name, sizeof name) != 0) {
            mark_corrupt("a value of an unsupported type");
            return false;
        }
        type = held::number;
    } else {
        mark_corrupt("a value of an unsupported type");
        return false;
    }

    if (kind >= presets_model::text && kind <= presets_model::file_extension) {
        const held expected = kind == presets_model::text ? held::text
            : kind == presets_model::number               ? held::number
                                                          : held::integer;
        if (type != expected) {
            mark_corrupt("a value that does not fit its kind");
            return false;
        }
    }

    switch (type) {
    case held::text: {
        QString text;
        if (!read_text(text))
            return false;
        value = text;
        break;
    }
    case held::integer: {
        qint32 number = 0;
        stream >> number;
        value = int(number);
        break;
    }
    case held::number: {
        presets_model::number_block_type counter;
        if (!read_text(counter.first))
            return false;
        qint32 interval = 0;
        stream >> interval;
        counter.second = interval;
        value = QVariant::fromValue(counter);
        break;
    }
    }
    return stream.status() == QDataStream::Ok;
}
