// Contents of the host's files as the tests write them.
#pragma once

#include <string>

namespace doorman::test {

// A drop file with the lines that the door reads set from the arguments.
std::string dropFile(const std::string& record, const std::string& ansi,
                     const std::string& port, const std::string& baud,
                     const std::string& locked, const std::string& cts = "N",
                     const std::string& rip = "N");

// A user file whose record `number` holds `name` and `alias`.
std::string userFile(int number, const std::string& name,
                     const std::string& alias = "", int records = 0);

}  // namespace doorman::test
