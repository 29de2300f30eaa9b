// The instrument folder's readable files read with toml++.
#pragma once

#include <string>
#include <toml++/toml.h>

#include "instrument/toml_problem.h"

// A Syntax problem of file from toml++'s refusal.
TomlProblem SyntaxProblem(const std::string& file, const toml::parse_error& error);
// True with into holding the file; otherwise false with why.
bool ParseTomlFile(const std::string& path, toml::table& into, TomlProblem& why);
