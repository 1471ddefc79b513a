// ShaderLog: a GL compile or link log turned into problems that name the shader's file and
// line. The source is handed to GL as one string, so the log's line numbers are the file's.
// Understands Mesa ("0:12(5): error: ..."), NVIDIA ("0(12) : error ...") and AMD
// ("ERROR: 0:12: ...") forms; any other line is kept whole, without a line number.
#pragma once

#include <string>
#include <vector>

#include "Problems.h"

std::vector<Problem> ParseShaderLog(const std::string& file, const std::string& log);
