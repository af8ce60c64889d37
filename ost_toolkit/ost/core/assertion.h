#pragma once

namespace ost
{
// Returns when condition holds; otherwise throws a std::string
// "assert \"<expression>\" failed at <file>:<line> in <function>\n".
void assertion(bool condition, const char* file, int line, const char* function, const char* expression);
}
