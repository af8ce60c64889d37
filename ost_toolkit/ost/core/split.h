#pragma once

// Local
#include "ost/core/array.h"

// STL
#include <functional>
#include <string>
#include <vector>

namespace ost
{
// Calls piece_function for every piece of text cut at delimiter; at most
// max_cuts cuts when max_cuts > 0. Pieces point into text (not owned). An
// empty text makes no call.
void split(const std::string& text, char delimiter, const std::function<void(ost::array<char>&)>& piece_function,
           int max_cuts = 0);

// The pieces as copies; an empty text gives one empty string.
std::vector<std::string> split_to_vector(const std::string& text, char delimiter, int max_cuts = 0);
}
