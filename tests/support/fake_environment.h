// An environment for the Linux adapters that holds only what a test names.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/environment.h"

namespace doorman::test {

inline Environment fakeEnvironment(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace doorman::test
