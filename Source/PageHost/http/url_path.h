#pragma once

// Taking a request target apart. Pure functions, safe on any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace arbora::host {

struct TargetParts {
  std::string_view path;   // everything before the first '?'
  std::string_view query;  // everything after it, still encoded; empty if none
};

// Views into `target`.
TargetParts SplitTarget(std::string_view target);

struct AbsoluteTarget {
  std::string_view authority;  // "host" or "host:port"
  std::string_view rest;       // "/path?query", "?query" or empty
};

// Takes apart an absolute-form target of the "http" scheme (in any letter
// case): "http://host[:port][/path][?query]". Views into `target`;
// nullopt when it is not one, or its authority is empty, holds user
// information, or holds a character no host or port can.
std::optional<AbsoluteTarget> SplitAbsoluteTarget(std::string_view target);

// Percent-decodes a URL path once ("%2e%2e" becomes "..", "%252e" becomes
// "%2e"); '+' stays '+'. nullopt when a '%' is not followed by two hex
// digits, or when the result would hold a NUL, which no file name can.
std::optional<std::string> DecodePath(std::string_view raw);

// The number of '&'-separated segments of a raw query string, empty ones
// included ("a=1&&b" is 3); 0 for an empty query. Counting raw segments
// bounds the work a page can be made to do before anything is decoded.
size_t CountQueryParameters(std::string_view query);

}  // namespace arbora::host
