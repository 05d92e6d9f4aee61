#pragma once

#include <filesystem>
#include <string>

#include "state/Deployment.h"

// Reads a deployment settings file: one JSON object whose members override
// the values in `into`, named as its fields (moreGames an array of strings,
// every other member a string). On any fault it leaves `into` as it was and
// returns false with one line in `error` that names the file and the fault:
// it cannot be read, it is not JSON (with the parser's position), it is not an
// object, a member has the wrong type or is unknown, or the four ad unit ids
// are not all different once merged.
bool loadDeploymentFile(const std::filesystem::path& file, Deployment& into, std::string& error);
