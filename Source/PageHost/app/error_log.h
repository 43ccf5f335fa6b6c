#pragma once

// The log of page errors, where the operator finds what a client's generic
// error page only names by its id: one line per failing page.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "PageHost/script/script_error.h"

namespace arbora::host {

// Receives each log line, without its line break. Called from the worker
// threads, several at once, so it must be thread safe.
using ErrorLogSink = std::function<void(std::string_view line)>;

// A sink that writes each line and its line break to standard error in one
// write, so that lines from different threads never interleave.
ErrorLogSink StandardErrorLines();

// A new id for one occurrence of an error: 8 lowercase hex digits, random,
// so ids from restarts of the server do not collide. Thread safe.
std::string NewErrorId();

// "2025-01-02T10:11:12.345Z error 1a2b3c4d: /error.asp, line 5: Script
// error '800a0009': Subscript out of range (GET /error.asp from
// 127.0.0.1)": the time in UTC, the id, the error as ScriptError::ToString
// gives it (page, line, column when known, number, description), then the
// request.
// Line breaks and other control characters in the parts become spaces, so
// the entry stays on one line.
std::string ErrorLogLine(std::chrono::system_clock::time_point when, std::string_view error_id,
                         const ScriptError& error, std::string_view method,
                         std::string_view request_path, std::string_view remote_address);

}  // namespace arbora::host
