#pragma once

// arbora-host's command line: one table of options, from which both the
// parser and the help are made, so the two cannot drift apart. The defaults
// the help shows are those of a default HostSettings, which in turn are the
// defaults of the server's and the page runner's own options.
//
// Used by the program's main thread only.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PageHost/app/page_runner.h"
#include "PageHost/http/server.h"

namespace arbora::host {

enum class HostCommand { kServe, kRender };

// Everything a command line sets.
struct HostSettings {
  HostSettings();

  ServerOptions server;  // serve: address, port, threads, paths
  PageRunnerOptions runner;
  // Empty: the command's own default (serve: "site"; render: the page's
  // folder).
  std::filesystem::path root;
  // The folders components may open files in (Automation/file_access.h);
  // empty: the site root alone.
  std::vector<std::filesystem::path> file_roots;
  std::string registry;  // empty: the registry in force (see Automation/registry.h)
  std::string query;     // render: the query string
  std::string url;       // render: the URL the page runs as; empty: "/" + its file name
  std::vector<std::string> operands;  // what is not an option, in order
};

// What a command line asks for.
enum class HostRequest {
  kRun,      // the settings are complete: run the command
  kHelp,     // print the help (of the command, or of both) and exit 0
  kVersion,  // print the version and exit 0
};

struct ParsedHostCommandLine {
  HostRequest request = HostRequest::kRun;
  // Meaningful for kRun, and for kHelp when a command was named.
  HostCommand command = HostCommand::kServe;
  bool command_named = false;
  HostSettings settings;
};

// Parses `argv` (argv[0] is the program). Returns false with `error` set
// (one line, without the program's name) for a command line that cannot be
// followed: no or an unknown command, an option the command does not take,
// a missing or malformed value, or values that contradict each other.
bool ParseHostCommandLine(int argc, const char* const* argv, ParsedHostCommandLine& out,
                          std::string& error);

// The help: usage, then every option the command takes with its value and
// default; without a command, the help of every command.
void PrintHostHelp(std::FILE* stream, const ParsedHostCommandLine& parsed);

// "arbora-host 6.2".
void PrintHostVersion(std::FILE* stream);

// The short usage lines printed after a usage error.
void PrintHostUsage(std::FILE* stream);

}  // namespace arbora::host
