// arbora-host: serves a site folder over HTTP, running its server pages;
// or renders one page once, as if it had been requested. The command line
// is described in host_options.h; `arbora-host --help` lists it.

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Automation/deadline.h"
#include "Automation/file_access.h"
#include "Automation/registry.h"
#include "PageHost/app/host_options.h"
#include "PageHost/app/page_runner.h"
#include "PageHost/http/server.h"

namespace {

using arbora::host::HostSettings;
using arbora::host::PageRunner;

constexpr int kUsageError = 2;

// Components open files only in the folders --fs-root names, or else in
// the site's own.
void AllowFileRoots(const HostSettings& settings, const std::filesystem::path& site_root) {
  arbora::automation::SetAllowedFolders(settings.file_roots.empty()
                                            ? std::vector<std::filesystem::path>{site_root}
                                            : settings.file_roots);
}

std::optional<arbora::host::SiteRoot> OpenSite(const std::filesystem::path& root,
                                               const arbora::host::SiteRules& rules) {
  std::error_code error;
  std::optional<arbora::host::SiteRoot> site = arbora::host::SiteRoot::Open(root, rules, &error);
  if (!site) {
    std::fprintf(stderr, "arbora-host: the site root '%s' cannot be used: %s\n",
                 root.string().c_str(), error.message().c_str());
  }
  return site;
}

// How long past the grace period a page that ignores its deadline (one
// long native call) may hold the process up before it exits anyway.
constexpr std::chrono::seconds kStopMargin{5};

// Stops `server` within `grace`: requests in flight may finish until then;
// pages still running are stopped at their next deadline check, when the
// server also closes what is left. Exits the process with status 1 when
// that has not ended every page kStopMargin later.
void StopWithinGrace(arbora::host::Server& server, std::chrono::milliseconds grace) {
  const auto stop_by = std::chrono::steady_clock::now() + grace;
  arbora::automation::StopAllBy(stop_by);
  std::mutex mu;
  std::condition_variable done;
  bool stopped = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mu);
    if (!done.wait_until(lock, stop_by + kStopMargin, [&] { return stopped; })) {
      std::fputs("arbora-host: pages still running after the grace period; exiting\n", stderr);
      std::_Exit(1);
    }
  });
  server.Stop();
  {
    std::lock_guard lock(mu);
    stopped = true;
  }
  done.notify_one();
  watchdog.join();
}

int Serve(HostSettings settings) {
  arbora::host::ServerOptions& options = settings.server;
  options.root = std::filesystem::absolute(settings.root.empty() ? "site" : settings.root);
  std::optional<arbora::host::SiteRoot> site =
      OpenSite(options.root, {options.denied_extensions, options.case_sensitive_paths});
  if (!site) return 1;
  AllowFileRoots(settings, site->root());
  if (auto refusal = arbora::host::CheckErrorPages(*site, settings.runner.error_pages)) {
    std::fprintf(stderr, "arbora-host: --error-page: %s\n", refusal->c_str());
    return 1;
  }
  const auto runner =
      std::make_shared<arbora::host::PageRunner>(*std::move(site), std::move(settings.runner));
  options.handler = runner;

  // Block the stop signals before any thread starts, so that only sigwait
  // below receives them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  arbora::host::Server server(options);
  if (const std::error_code error = server.Start()) {
    std::fprintf(stderr, "arbora-host: cannot serve %s on %s:%u: %s\n",
                 options.root.string().c_str(), options.bind_address.c_str(), options.port,
                 error.message().c_str());
    return 1;
  }
  const bool v6 = options.bind_address.find(':') != std::string::npos;
  std::printf("Serving %s at http://%s%s%s:%u/\n", options.root.string().c_str(), v6 ? "[" : "",
              options.bind_address.c_str(), v6 ? "]" : "", server.port());
  std::fflush(stdout);
  int signal_number = 0;
  sigwait(&stop, &signal_number);
  StopWithinGrace(server, options.stop_timeout);
  runner->EndApplication();
  return 0;
}

int Render(HostSettings settings) {
  const std::filesystem::path page = std::filesystem::weakly_canonical(settings.operands.front());
  const std::filesystem::path root =
      settings.root.empty() ? page.parent_path() : std::filesystem::weakly_canonical(settings.root);
  const std::string url = settings.url.empty() ? "/" + page.filename().string() : settings.url;
  // Whoever renders a page is at its console: always the details.
  settings.runner.errors = arbora::host::ErrorDetail::kDetailed;
  std::optional<arbora::host::SiteRoot> site = OpenSite(root, {});
  if (!site) return 1;
  AllowFileRoots(settings, site->root());
  // The page is found as a request for it would find it.
  const std::filesystem::path relative = page.lexically_relative(site->root());
  arbora::host::Resolution found;
  if (!relative.empty() && *relative.begin() != "..") {
    found = site->Resolve("/" + relative.generic_string());
  }
  if (found.kind != arbora::host::Resolution::Kind::kFile) {
    std::fprintf(stderr, "arbora-host: %s: no such page in %s\n", page.string().c_str(),
                 root.string().c_str());
    return 1;
  }
  PageRunner runner(*std::move(site), std::move(settings.runner));

  arbora::host::PageRequest request;
  request.method = "GET";
  request.protocol = "HTTP/1.1";
  request.virtual_path = url;
  request.path = url;
  request.query = settings.query;
  request.target = url + (request.query.empty() ? "" : "?" + request.query);
  request.server_name = "localhost";
  request.server_port = 80;
  request.remote_address = "127.0.0.1";
  request.page = std::move(found.file);
  const arbora::host::PageRun run = runner.Run(request);
  // The runner has logged any other failure on standard error; a missing
  // page is no page error, so it is not in that log.
  if (run.response.status == 404) {
    std::fprintf(stderr, "arbora-host: %s: no such page in %s\n", page.string().c_str(),
                 root.string().c_str());
  }
  const std::string& body = run.error.empty() ? run.response.body : run.written;
  std::fwrite(body.data(), 1, body.size(), stdout);
  return run.error.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  arbora::host::ParsedHostCommandLine parsed;
  std::string error;
  if (!arbora::host::ParseHostCommandLine(argc, argv, parsed, error)) {
    std::fprintf(stderr, "arbora-host: %s\n", error.c_str());
    arbora::host::PrintHostUsage(stderr);
    return kUsageError;
  }
  switch (parsed.request) {
    case arbora::host::HostRequest::kHelp:
      arbora::host::PrintHostHelp(stdout, parsed);
      return 0;
    case arbora::host::HostRequest::kVersion:
      arbora::host::PrintHostVersion(stdout);
      return 0;
    case arbora::host::HostRequest::kRun:
      break;
  }
  if (!parsed.settings.registry.empty()) {
    arbora::automation::SetRegistryLocation(parsed.settings.registry);
  }
  return parsed.command == arbora::host::HostCommand::kServe ? Serve(std::move(parsed.settings))
                                                             : Render(std::move(parsed.settings));
}
