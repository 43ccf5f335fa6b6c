// arbora-host: serves a site folder over HTTP, running its server pages;
// or renders one page once, as if it had been requested.
//
//   arbora-host serve [--root DIR] [--bind ADDR] [--port N] [--threads N]
//                     [--registry FILE] [--timeout SECONDS]
//   arbora-host render PAGE [--query QS] [--url VPATH] [--root DIR]
//                     [--registry FILE] [--timeout SECONDS]

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Automation/registry.h"
#include "PageHost/app/page_runner.h"
#include "PageHost/http/server.h"

namespace {

using arbora::host::PageRunner;

constexpr int kUsageError = 2;

int Usage(const char* why) {
  std::fprintf(stderr,
               "arbora-host: %s\n"
               "usage: arbora-host serve [--root DIR] [--bind ADDR] [--port N] [--threads N]\n"
               "                         [--registry FILE] [--timeout SECONDS]\n"
               "       arbora-host render PAGE [--query QS] [--url VPATH] [--root DIR]\n"
               "                         [--registry FILE] [--timeout SECONDS]\n",
               why);
  return kUsageError;
}

// Options as name -> value; positional arguments in order.
struct Arguments {
  std::map<std::string, std::string> options;
  std::vector<std::string> positional;
};

bool Parse(int argc, char** argv, const std::vector<std::string>& known, Arguments& out,
           std::string& error) {
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) {
      out.positional.push_back(arg);
      continue;
    }
    std::string value;
    if (const size_t eq = arg.find('='); eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      error = "missing value for " + arg;
      return false;
    }
    if (std::find(known.begin(), known.end(), arg) == known.end()) {
      error = "unknown option " + arg;
      return false;
    }
    out.options[arg] = value;
  }
  return true;
}

bool ToNumber(const std::string& text, long min, long max, long& out) {
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && out >= min && out <= max;
}

std::unique_ptr<PageRunner> MakeRunner(const std::filesystem::path& root, long timeout) {
  arbora::host::PageRunnerOptions options;
  options.default_timeout = std::chrono::seconds(timeout);
  auto runner = PageRunner::Create(root, std::move(options));
  if (!runner.ok()) {
    std::fprintf(stderr, "arbora-host: %s\n", runner.error().ToString().c_str());
    return nullptr;
  }
  return std::move(runner).value();
}

int Serve(const Arguments& args, long timeout) {
  arbora::host::ServerOptions options;
  options.root = std::filesystem::absolute(args.options.count("--root") ? args.options.at("--root")
                                                                        : std::string("site"));
  if (args.options.count("--bind")) options.bind_address = args.options.at("--bind");
  long port = 8080, threads = 4;
  if (args.options.count("--port") && !ToNumber(args.options.at("--port"), 0, 65535, port)) {
    return Usage("--port takes a number from 0 to 65535");
  }
  if (args.options.count("--threads") && !ToNumber(args.options.at("--threads"), 1, 256, threads)) {
    return Usage("--threads takes a number from 1 to 256");
  }
  options.port = static_cast<uint16_t>(port);
  options.worker_threads = static_cast<int>(threads);
  auto runner = MakeRunner(options.root, timeout);
  if (!runner) return 1;
  options.handler = std::shared_ptr<arbora::host::PageHandler>(std::move(runner));

  // Block the stop signals before any thread starts, so that only sigwait
  // below receives them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  arbora::host::Server server(options);
  if (const std::error_code error = server.Start()) {
    std::fprintf(stderr, "arbora-host: cannot serve %s on %s:%ld: %s\n",
                 options.root.string().c_str(), options.bind_address.c_str(), port,
                 error.message().c_str());
    return 1;
  }
  const bool v6 = options.bind_address.find(':') != std::string::npos;
  std::printf("Serving %s at http://%s%s%s:%u/\n", options.root.string().c_str(), v6 ? "[" : "",
              options.bind_address.c_str(), v6 ? "]" : "", server.port());
  std::fflush(stdout);
  int signal_number = 0;
  sigwait(&stop, &signal_number);
  server.Stop();
  return 0;
}

int Render(const Arguments& args, long timeout) {
  if (args.positional.size() != 1) return Usage("render takes one PAGE");
  const std::filesystem::path page = std::filesystem::weakly_canonical(args.positional[0]);
  const std::filesystem::path root =
      args.options.count("--root") ? std::filesystem::weakly_canonical(args.options.at("--root"))
                                   : page.parent_path();
  std::string url =
      args.options.count("--url") ? args.options.at("--url") : "/" + page.filename().string();
  auto runner = MakeRunner(root, timeout);
  if (!runner) return 1;

  arbora::host::PageRequest request;
  request.method = "GET";
  request.protocol = "HTTP/1.1";
  request.virtual_path = url;
  request.path = url;
  request.query = args.options.count("--query") ? args.options.at("--query") : "";
  request.target = url + (request.query.empty() ? "" : "?" + request.query);
  request.server_name = "localhost";
  request.server_port = 80;
  request.remote_address = "127.0.0.1";
  request.file = page;
  const arbora::host::PageRun run = runner->Run(request);
  if (!run.error.empty()) {
    std::fwrite(run.written.data(), 1, run.written.size(), stdout);
    std::fprintf(stderr, "%s\n", run.error.c_str());
    return 1;
  }
  std::fwrite(run.response.body.data(), 1, run.response.body.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("missing command");
  const std::string command = argv[1];
  Arguments args;
  std::string error;
  const std::vector<std::string> known =
      command == "serve"
          ? std::vector<std::string>{"--root",    "--bind",     "--port",
                                     "--threads", "--registry", "--timeout"}
          : std::vector<std::string>{"--query", "--url", "--root", "--registry", "--timeout"};
  if (command != "serve" && command != "render") return Usage("unknown command");
  if (!Parse(argc, argv, known, args, error)) return Usage(error.c_str());
  if (args.options.count("--registry")) {
    arbora::automation::SetRegistryLocation(args.options.at("--registry"));
  }
  long timeout = 90;
  if (args.options.count("--timeout") &&
      !ToNumber(args.options.at("--timeout"), 1, 86400, timeout)) {
    return Usage("--timeout takes a number of seconds from 1 to 86400");
  }
  return command == "serve" ? Serve(args, timeout) : Render(args, timeout);
}
