#pragma once

#include <string>
#include <vector>

#include "platform/UrlOpener.h"

namespace testsupport {

// A URL opener that keeps every address it was handed, in order.
struct RecordingUrlOpener : platform::UrlOpener {
  void open(const std::string& address) override { opened.push_back(address); }
  std::vector<std::string> opened;
};

}  // namespace testsupport
