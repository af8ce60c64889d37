/*
 * Cuts a string at a delimiter: cut reports each piece as a start and a length, split wraps each
 * one as an ost::array over the caller's text and hands it to a callback, and split_to_vector
 * copies each into a string. On empty text split makes no call, while split_to_vector gives one
 * empty piece.
 */
#include "ost/core/split.h"

// STL
#include <cstdint>

namespace ost
{
namespace
{
// Calls deliver(begin, length) for every piece.
template <class Deliver>
void cut(const std::string& text, char delimiter, int max_cuts, Deliver deliver)
{
    std::size_t piece_start = 0;
    int cuts = 0;
    for (std::size_t position = 0; position < text.size(); ++position) {
        // Once max_cuts cuts are made, the rest of the text becomes one piece, delimiters
        // included: "a,b,c" with max_cuts 1 gives (0,1), then (2,3), which is "b,c".
        if (max_cuts > 0 && cuts >= max_cuts)
            break;
        if (text[position] != delimiter)
            continue;
        deliver(piece_start, position - piece_start);
        ++cuts;
        piece_start = position + 1;
    }
    // The last piece is always delivered, so "a," ends with the empty piece (2,0) and "" gives the
    // single piece (0,0).
    deliver(piece_start, text.size() - piece_start);
}
}

void split(const std::string& text, char delimiter, const std::function<void(ost::array<char>&)>& piece_function,
           int max_cuts)
{
    if (text.empty())
        return;
    const char* text_begin = text.data();
    const char* text_end = text.data() + text.size();
    cut(text, delimiter, max_cuts, [&](std::size_t start, std::size_t length) {
        ost::array<char> piece(const_cast<char*>(text_begin + start), length, false);
        piece_function(piece);
        // A piece still pointing into the caller's text is never freed,
        // whatever the piece function did to its owned flag.
        const auto address = reinterpret_cast<std::uintptr_t>(piece.data);
        if (piece.owned && address >= reinterpret_cast<std::uintptr_t>(text_begin) &&
            address <= reinterpret_cast<std::uintptr_t>(text_end))
            piece.owned = false;
    });
}

std::vector<std::string> split_to_vector(const std::string& text, char delimiter, int max_cuts)
{
    std::vector<std::string> pieces;
    cut(text, delimiter, max_cuts,
        [&](std::size_t start, std::size_t length) { pieces.emplace_back(text, start, length); });
    return pieces;
}
}
