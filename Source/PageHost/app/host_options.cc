#include "PageHost/app/host_options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

#include "PageHost/script/code_page.h"
#include "PageHost/script/script_language.h"
#include "PageHost/state/redis_session_store.h"

namespace arbora::host {

namespace {

// Which commands take an option: a set of bits.
constexpr unsigned kServe = 1u << static_cast<unsigned>(HostCommand::kServe);
constexpr unsigned kRender = 1u << static_cast<unsigned>(HostCommand::kRender);
constexpr unsigned kBoth = kServe | kRender;

// The port `serve` listens on unless told; the server's own default (0, any
// free port) suits tests, not a site.
constexpr uint16_t kDefaultPort = 8080;
constexpr long kMaxThreads = 256;
constexpr long kMaxQueue = 1000000;
constexpr long kMaxSeconds = std::numeric_limits<int32_t>::max();
// Memory limits are given in MiB, up to 1 TiB.
constexpr long kMaxMegabytes = 1L << 20;

constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";

// Applies one occurrence of an option to the settings: "" on success, else
// why the value cannot be taken.
using Apply = std::string (*)(std::string_view value, HostSettings& settings);
// The default as the help shows it, read from default settings; "" shows
// none.
using ShownDefault = std::string (*)(const HostSettings& defaults, HostCommand command);

struct Option {
  std::string_view name;
  std::string_view value_name;  // empty: a flag, which takes no value
  unsigned commands;
  std::string_view help;
  Apply apply;
  ShownDefault shown_default;
};

bool ToNumber(std::string_view text, long min, long max, long& out) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, out);
  return error == std::errc() && at == end && out >= min && out <= max;
}

std::string RangeError(std::string_view what, long min, long max) {
  return std::string(what) + " from " + std::to_string(min) + " to " + std::to_string(max);
}

std::string Seconds(std::string_view value, std::chrono::seconds& out) {
  long seconds = 0;
  if (!ToNumber(value, 1, kMaxSeconds, seconds))
    return RangeError("a number of seconds", 1, kMaxSeconds);
  out = std::chrono::seconds(seconds);
  return {};
}

std::string Megabytes(std::string_view value, size_t& out) {
  long megabytes = 0;
  if (!ToNumber(value, 1, kMaxMegabytes, megabytes))
    return RangeError("a number of megabytes", 1, kMaxMegabytes);
  out = static_cast<size_t>(megabytes) << 20;
  return {};
}

std::string ShownMegabytes(size_t bytes) { return std::to_string(bytes >> 20); }

const char* ErrorDetailName(ErrorDetail detail) {
  switch (detail) {
    case ErrorDetail::kDetailed:
      return "detailed";
    case ErrorDetail::kGeneric:
      return "generic";
    case ErrorDetail::kLocal:
      return "local";
  }
  return "";
}

// The one table. Every option's parsing, the commands that take it, its
// help and its default are here and nowhere else.
const std::vector<Option>& Options() {
  static const std::vector<Option> options = {
      {"--root", "DIR", kBoth, "the site folder",
       [](std::string_view value, HostSettings& s) {
         if (value.empty()) return std::string("a folder name");
         s.root = value;
         return std::string();
       },
       [](const HostSettings&, HostCommand command) {
         return std::string(command == HostCommand::kServe ? "site" : "the page's folder");
       }},
      {"--fs-root", "DIR", kBoth,
       "a folder whose files components (FileSystemObject) may open; relative paths start "
       "at the first; may be repeated",
       [](std::string_view value, HostSettings& s) {
         if (value.empty()) return std::string("a folder name");
         s.file_roots.emplace_back(value);
         return std::string();
       },
       [](const HostSettings&, HostCommand) { return std::string("the site folder"); }},
      {"--bind", "ADDR", kServe, "the IPv4 or IPv6 address to listen on",
       [](std::string_view value, HostSettings& s) {
         if (value.empty()) return std::string("an address");
         s.server.bind_address = value;
         return std::string();
       },
       [](const HostSettings& d, HostCommand) { return d.server.bind_address; }},
      {"--port", "N", kServe, "the port to listen on; 0 takes any free port",
       [](std::string_view value, HostSettings& s) {
         long port = 0;
         if (!ToNumber(value, 0, 65535, port)) return RangeError("a number", 0, 65535);
         s.server.port = static_cast<uint16_t>(port);
         return std::string();
       },
       [](const HostSettings& d, HostCommand) { return std::to_string(d.server.port); }},
      {"--threads", "N", kServe, "how many pages run at once",
       [](std::string_view value, HostSettings& s) {
         long threads = 0;
         if (!ToNumber(value, 1, kMaxThreads, threads))
           return RangeError("a number", 1, kMaxThreads);
         s.server.worker_threads = static_cast<int>(threads);
         return std::string();
       },
       [](const HostSettings& d, HostCommand) { return std::to_string(d.server.worker_threads); }},
      {"--queue", "N", kServe,
       "how many page requests may wait for a free thread; more are answered 503 (0: 4 per "
       "thread)",
       [](std::string_view value, HostSettings& s) {
         long queued = 0;
         if (!ToNumber(value, 0, kMaxQueue, queued)) return RangeError("a number", 0, kMaxQueue);
         s.server.max_queued_pages = static_cast<size_t>(queued);
         return std::string();
       },
       [](const HostSettings& d, HostCommand) {
         return std::to_string(d.server.max_queued_pages);
       }},
      {"--registry", "FILE", kBoth, "the registry Server.CreateObject finds classes in",
       [](std::string_view value, HostSettings& s) {
         if (value.empty()) return std::string("a file name");
         s.registry = value;
         return std::string();
       },
       [](const HostSettings&, HostCommand) {
         return std::string(
             "$ARBORA_REGISTRY, else $XDG_DATA_HOME/arbora/registry.db, else "
             "~/.local/share/arbora/registry.db");
       }},
      {"--timeout", "SECONDS", kBoth, "Server.ScriptTimeout when a page starts",
       [](std::string_view value, HostSettings& s) {
         return Seconds(value, s.runner.default_timeout);
       },
       [](const HostSettings& d, HostCommand) {
         return std::to_string(d.runner.default_timeout.count());
       }},
      {"--max-timeout", "SECONDS", kBoth,
       "the most a page may set Server.ScriptTimeout to; more is taken as this",
       [](std::string_view value, HostSettings& s) { return Seconds(value, s.runner.max_timeout); },
       [](const HostSettings& d, HostCommand) {
         return std::to_string(d.runner.max_timeout.count());
       }},
      {"--max-page-memory", "MB", kBoth,
       "the most memory one page's script may hold; a page that needs more fails with "
       "\"Out of memory\"",
       [](std::string_view value, HostSettings& s) {
         return Megabytes(value, s.runner.max_page_memory);
       },
       [](const HostSettings& d, HostCommand) { return ShownMegabytes(d.runner.max_page_memory); }},
      {"--max-response", "MB", kBoth,
       "the largest response body a page may write; a write past it fails in the page",
       [](std::string_view value, HostSettings& s) {
         return Megabytes(value, s.runner.max_response);
       },
       [](const HostSettings& d, HostCommand) { return ShownMegabytes(d.runner.max_response); }},
      {"--grace", "SECONDS", kServe,
       "on SIGTERM or SIGINT, how long requests in flight may go on; then their pages are "
       "stopped as if out of time, their connections closed, and the server exits",
       [](std::string_view value, HostSettings& s) {
         long seconds = 0;
         if (!ToNumber(value, 0, kMaxSeconds, seconds)) {
           return RangeError("a number of seconds", 0, kMaxSeconds);
         }
         s.server.stop_timeout = std::chrono::seconds(seconds);
         return std::string();
       },
       [](const HostSettings& d, HostCommand) {
         return std::to_string(
             std::chrono::duration_cast<std::chrono::seconds>(d.server.stop_timeout).count());
       }},
      {"--errors", "detailed|generic|local", kServe,
       "who sees a failing page's details: every client, none (a generic page with an error "
       "id), or loopback clients only",
       [](std::string_view value, HostSettings& s) {
         for (ErrorDetail detail :
              {ErrorDetail::kDetailed, ErrorDetail::kGeneric, ErrorDetail::kLocal}) {
           if (value == ErrorDetailName(detail)) {
             s.runner.errors = detail;
             return std::string();
           }
         }
         return std::string("detailed, generic or local");
       },
       [](const HostSettings& d, HostCommand) {
         return std::string(ErrorDetailName(d.runner.errors));
       }},
      {"--deny", "EXT", kServe,
       "never serve files ending in .EXT, besides the built-in list; may be repeated",
       [](std::string_view value, HostSettings& s) {
         if (value.empty() || value == ".") return std::string("an extension such as bak");
         s.server.denied_extensions.emplace_back(value);
         return std::string();
       },
       [](const HostSettings&, HostCommand) { return std::string("none"); }},
      {"--error-page", "STATUS=PATH", kServe,
       "answer status 404 (nothing at the URL) or 500 (a page failed) with the site's page "
       "at PATH, which must exist; may be repeated",
       [](std::string_view value, HostSettings& s) {
         const size_t equals = value.find('=');
         long status = 0;
         if (equals == std::string_view::npos ||
             !ToNumber(value.substr(0, equals), 100, 599, status) ||
             (status != 404 && status != 500) || equals + 1 == value.size() ||
             value[equals + 1] != '/') {
           return std::string("404=/PATH or 500=/PATH, a site-rooted page path");
         }
         s.runner.error_pages[static_cast<int>(status)] = std::string(value.substr(equals + 1));
         return std::string();
       },
       [](const HostSettings&, HostCommand) { return std::string("none"); }},
      {"--case-sensitive", "", kServe,
       "match URL paths to file names only in their exact letter case",
       [](std::string_view, HostSettings& s) {
         s.server.case_sensitive_paths = true;
         return std::string();
       },
       [](const HostSettings& d, HostCommand) {
         return std::string(d.server.case_sensitive_paths ? "on" : "off");
       }},
      {"--codepage", "N", kBoth, "the code page of page files that declare none (65001 is UTF-8)",
       [](std::string_view value, HostSettings& s) {
         long code_page = 0;
         if (!ToNumber(value, 1, 65535, code_page)) return RangeError("a code page", 1, 65535);
         if (!IsSupportedCodePage(static_cast<uint32_t>(code_page))) {
           return std::string("a supported code page number (such as 1252, 28591 or 65001)");
         }
         s.runner.compiler.parse.default_code_page = static_cast<uint32_t>(code_page);
         return std::string();
       },
       [](const HostSettings& d, HostCommand) {
         return std::to_string(d.runner.compiler.parse.default_code_page);
       }},
      {"--session-timeout", "MINUTES", kServe,
       "Session.Timeout of a new session: how long it lives unused",
       [](std::string_view value, HostSettings& s) {
         long minutes = 0;
         if (!ToNumber(value, 1, 525600, minutes)) {
           return RangeError("a number of minutes", 1, 525600);
         }
         s.runner.session.timeout_minutes = static_cast<int32_t>(minutes);
         return std::string();
       },
       [](const HostSettings& d, HostCommand) {
         return std::to_string(d.runner.session.timeout_minutes);
       }},
      {"--session-store", "memory|redis://HOST:PORT[/DB]", kServe,
       "where sessions are kept: in this process, or in Redis, shared by every host that "
       "names it (a password comes from $ARBORA_SESSION_STORE_PASSWORD)",
       [](std::string_view value, HostSettings& s) {
         if (value == "memory") {
           s.runner.session_store = nullptr;
           return std::string();
         }
         std::optional<RedisAddress> address = ParseRedisUrl(value);
         if (!address) return std::string("memory or redis://HOST:PORT[/DB]");
         RedisStoreOptions options;
         options.address = std::move(*address);
         if (const char* password = std::getenv("ARBORA_SESSION_STORE_PASSWORD")) {
           options.password = password;
         }
         s.runner.session_store = NewRedisSessionStore(std::move(options));
         return std::string();
       },
       [](const HostSettings&, HostCommand) { return std::string("memory"); }},
      {"--secure-cookies", "", kServe,
       "send the session cookie with the secure attribute (for sites served over HTTPS)",
       [](std::string_view, HostSettings& s) {
         s.runner.session.secure_cookies = true;
         return std::string();
       },
       [](const HostSettings& d, HostCommand) {
         return std::string(d.runner.session.secure_cookies ? "on" : "off");
       }},
      {"--default-language", "NAME", kBoth,
       "the language of pages whose directive names none: VBScript or JScript",
       [](std::string_view value, HostSettings& s) {
         const std::optional<ScriptLanguage> language = LanguageNamed(value);
         if (!language) return std::string("VBScript or JScript");
         s.runner.compiler.parse.default_language = *language;
         return std::string();
       },
       [](const HostSettings& d, HostCommand) {
         return std::string(LanguageName(d.runner.compiler.parse.default_language));
       }},
      {"--query", "QS", kRender, "the query string the page is requested with",
       [](std::string_view value, HostSettings& s) {
         s.query = value;
         return std::string();
       },
       [](const HostSettings&, HostCommand) { return std::string("none"); }},
      {"--url", "VPATH", kRender, "the URL the page runs as",
       [](std::string_view value, HostSettings& s) {
         if (value.empty() || value[0] != '/') return std::string("a path that starts with /");
         s.url = value;
         return std::string();
       },
       [](const HostSettings&, HostCommand) { return std::string("/ and the page's file name"); }},
      {kHelpOption, "", kBoth, "print this help and exit", nullptr, nullptr},
      {kVersionOption, "", kBoth, "print the version and exit", nullptr, nullptr},
  };
  return options;
}

const Option* FindOption(std::string_view name) {
  for (const Option& option : Options()) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

const char* CommandName(HostCommand command) {
  return command == HostCommand::kServe ? "serve" : "render";
}

unsigned BitOf(HostCommand command) { return command == HostCommand::kServe ? kServe : kRender; }

// Parses the options and operands after the command.
bool ParseOptions(int argc, const char* const* argv, ParsedHostCommandLine& out,
                  std::string& error) {
  bool options_end = false;
  for (int i = 2; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (options_end || !arg.starts_with("-") || arg == "-") {
      out.settings.operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    std::string_view value;
    bool has_value = false;
    if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      has_value = true;
    }
    if (arg == "-h") arg = kHelpOption;
    const Option* option = FindOption(arg);
    if (option == nullptr) {
      error = "unknown option " + std::string(arg);
      return false;
    }
    if ((option->commands & BitOf(out.command)) == 0) {
      error = std::string(CommandName(out.command)) + " does not take " + std::string(arg);
      return false;
    }
    if (option->value_name.empty()) {
      if (has_value) {
        error = std::string(arg) + " takes no value";
        return false;
      }
      if (arg == kHelpOption || arg == kVersionOption) {
        out.request = arg == kHelpOption ? HostRequest::kHelp : HostRequest::kVersion;
        return true;
      }
    } else if (!has_value) {
      if (i + 1 == argc) {
        error = std::string(arg) + " needs a value (" + std::string(option->value_name) + ")";
        return false;
      }
      value = argv[++i];
    }
    if (std::string why = option->apply(value, out.settings); !why.empty()) {
      error = std::string(arg) + " takes " + why + ", not '" + std::string(value) + "'";
      return false;
    }
  }
  return true;
}

constexpr size_t kHelpColumn = 26;
constexpr size_t kHelpWidth = 80;
// A space the help's lines are not broken at: "(default: 8080)" stays whole.
constexpr char kKeepTogether = '\x1f';

// `left`, then `text` from `column` on, its words wrapped at kHelpWidth.
void PrintEntry(std::FILE* stream, std::string left, std::string_view text,
                size_t column = kHelpColumn) {
  if (column > 0 && left.size() + 2 > column) {
    left += "\n" + std::string(column, ' ');
  } else {
    left.resize(column, ' ');
  }
  std::string out = std::move(left);
  size_t line_length = column;
  bool first_word = true;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    if (!first_word && line_length + 1 + word.size() > kHelpWidth) {
      out += "\n" + std::string(column, ' ');
      line_length = column;
    } else if (!first_word) {
      out += ' ';
      ++line_length;
    }
    for (const char c : word) out += c == kKeepTogether ? ' ' : c;
    line_length += word.size();
    first_word = false;
    at = end + 1;
  }
  std::fprintf(stream, "%s\n", out.c_str());
}

void PrintOptions(std::FILE* stream, HostCommand command) {
  const HostSettings defaults;
  for (const Option& option : Options()) {
    if ((option.commands & BitOf(command)) == 0) continue;
    std::string left = "  " + std::string(option.name);
    if (!option.value_name.empty()) left += " " + std::string(option.value_name);
    std::string text(option.help);
    if (option.shown_default) {
      text += " (default:" + std::string(1, kKeepTogether) +
              option.shown_default(defaults, command) + ")";
    }
    PrintEntry(stream, std::move(left), text);
  }
}

constexpr char kServeSummary[] = "serves a site folder over HTTP, running its server pages";
constexpr char kRenderSummary[] =
    "runs one page once, as if it had been requested: the body goes to standard output; on "
    "failure what the page wrote goes there, the error to standard error, and the exit status "
    "is 1";

}  // namespace

HostSettings::HostSettings() { server.port = kDefaultPort; }

bool ParseHostCommandLine(int argc, const char* const* argv, ParsedHostCommandLine& out,
                          std::string& error) {
  out = ParsedHostCommandLine();
  if (argc < 2) {
    error = "missing command";
    return false;
  }
  const std::string_view command = argv[1];
  if (command == kHelpOption || command == "-h" || command == kVersionOption) {
    out.request = command == kVersionOption ? HostRequest::kVersion : HostRequest::kHelp;
    return true;
  }
  if (command == "serve") {
    out.command = HostCommand::kServe;
  } else if (command == "render") {
    out.command = HostCommand::kRender;
  } else {
    error = "unknown command " + std::string(command);
    return false;
  }
  out.command_named = true;
  if (!ParseOptions(argc, argv, out, error)) return false;
  if (out.request != HostRequest::kRun) return true;

  const HostSettings& s = out.settings;
  const size_t operands = out.command == HostCommand::kServe ? 0 : 1;
  if (s.operands.size() != operands) {
    error = out.command == HostCommand::kServe
                ? "serve takes no operand, but was given '" + s.operands.front() + "'"
                : "render takes one PAGE";
    return false;
  }
  if (s.runner.default_timeout > s.runner.max_timeout) {
    error = "--timeout " + std::to_string(s.runner.default_timeout.count()) +
            " is above --max-timeout " + std::to_string(s.runner.max_timeout.count());
    return false;
  }
  return true;
}

void PrintHostUsage(std::FILE* stream) {
  std::fputs(
      "usage: arbora-host serve [OPTION]...\n"
      "       arbora-host render PAGE [OPTION]...\n"
      "       arbora-host [serve|render] --help | --version\n",
      stream);
}

void PrintHostHelp(std::FILE* stream, const ParsedHostCommandLine& parsed) {
  if (parsed.command_named) {
    const bool serve = parsed.command == HostCommand::kServe;
    std::fprintf(stream, "usage: arbora-host %s\n\n",
                 serve ? "serve [OPTION]..." : "render PAGE [OPTION]...");
    PrintEntry(stream, "",
               "arbora-host " + std::string(CommandName(parsed.command)) + " " +
                   (serve ? kServeSummary : kRenderSummary) + ".",
               0);
    std::fputs("\nOptions:\n", stream);
    PrintOptions(stream, parsed.command);
    return;
  }
  PrintHostUsage(stream);
  std::fputs("\nCommands:\n", stream);
  PrintEntry(stream, "  serve", kServeSummary);
  PrintEntry(stream, "  render", kRenderSummary);
  for (HostCommand command : {HostCommand::kServe, HostCommand::kRender}) {
    std::fprintf(stream, "\nOptions of %s:\n", CommandName(command));
    PrintOptions(stream, command);
  }
}

void PrintHostVersion(std::FILE* stream) {
  std::fprintf(stream, "arbora-host %s\n", ARBORA_VERSION);
}

}  // namespace arbora::host
