// The page host end to end: pages of a small test site, run by the real
// page runner behind the real HTTP server, with the component created
// through a registry and every request answered over a loopback socket.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "Automation/registry.h"
#include "Automation/server_loader.h"
#include "PageHost/app/page_runner.h"
#include "PageHost/http/http_test_support.h"
#include "served_site.h"

namespace arbora::host {
namespace {

using testing::TestClient;

// arbora-host as a user runs it: its exit status and what it wrote on
// standard output and standard error.
struct Rendered {
  int status;
  std::string out;
  std::string err;
};

// The page errors a runner logged, kept instead of written to standard
// error.
class ErrorLines {
 public:
  ErrorLogSink sink() {
    return [this](std::string_view line) {
      std::lock_guard lock(mu_);
      lines_.emplace_back(line);
    };
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mu_);
    return lines_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// Whether the help `text` has a line for `option` (its name and value).
bool Lists(const std::string& text, const std::string& option) {
  return text.find("\n  " + option + " ") != std::string::npos ||
         text.find("\n  " + option + "\n") != std::string::npos;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class Host : public testing::ServedSite {
 protected:
  void SetUp() override { Restart(RunnerOptions()); }

  // The options of the suite's runner: pages may run 5 s.
  PageRunnerOptions RunnerOptions() {
    PageRunnerOptions options;
    options.default_timeout = std::chrono::seconds(5);
    options.error_log = errors_.sink();
    return options;
  }

  // Serves the test site again, with a runner of these options.
  void Restart(PageRunnerOptions runner_options) {
    Serve(ARBORA_TEST_SITE, std::move(runner_options));
  }

  // The HREF of the expander (or toggle) link whose "sNode" is `key`.
  static std::string ExpanderOf(const std::string& html, const std::string& key) {
    for (size_t at = html.find("HREF=\"tree.asp?"); at != std::string::npos;
         at = html.find("HREF=\"tree.asp?", at + 1)) {
      const size_t start = at + 6;
      const std::string href = html.substr(start, html.find('"', start) - start);
      const size_t select = href.find("sNode=" + key + "&Exp=");
      if (select != std::string::npos && (href[select - 1] == '?' || href[select - 1] == '&')) {
        return "/" + href;
      }
    }
    ADD_FAILURE() << "no link selecting " << key << " in\n" << html;
    return {};
  }

  // Runs arbora-host with `args` (shell words).
  static Rendered RunHost(const std::string& args) {
    const std::string err_file = folder() + "/stderr";
    const std::string command = std::string(ARBORA_HOST) + " " + args + " 2>" + err_file;
    Rendered r;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
    r.status = WEXITSTATUS(pclose(pipe));
    std::ifstream err(err_file);
    r.err.assign(std::istreambuf_iterator<char>(err), {});
    return r;
  }

  // `arbora-host render`: the body alone on standard output, and on a
  // script error what the page wrote so far there, the error logged on
  // standard error and exit status 1.
  static Rendered Render(const std::string& page, const std::string& extra) {
    return RunHost("render " + std::string(ARBORA_TEST_SITE) + "/" + page + " --registry " +
                   folder() + "/registry.db " + extra);
  }

  ErrorLines errors_;
};

TEST_F(Host, ClicksThroughTheTreeFollowingItsOwnLinks) {
  std::string html = Get("/tree.asp");
  EXPECT_NE(html.find("&nbsp;Alpha"), std::string::npos);
  EXPECT_EQ(html.find("Alpha one"), std::string::npos);  // collapsed at first
  EXPECT_NE(html.find("<p>Selected: Alpha</p>"), std::string::npos);

  html = Get(ExpanderOf(html, "a"));
  EXPECT_NE(html.find("&nbsp;Alpha one"), std::string::npos);
  EXPECT_EQ(html.find("&nbsp;Deep"), std::string::npos);

  html = Get(ExpanderOf(html, "a1"));
  EXPECT_NE(html.find("&nbsp;Deep"), std::string::npos);
  EXPECT_NE(html.find("<p>Selected: Alpha\\Alpha one</p>"), std::string::npos);

  html = Get(ExpanderOf(html, "b"));
  EXPECT_NE(html.find("&nbsp;Research"), std::string::npos);
  // A key with "&", encoded as the component writes keys, selects its node.
  html = Get("/tree.asp?Node=b&sNode=R%26D&Exp=Y");
  EXPECT_NE(html.find("<p>Selected: Beta\\Research</p>"), std::string::npos) << html;
}

TEST_F(Host, BridgeGivesDefaultMembersEnumeratorsAndErrors) {
  EXPECT_EQ(Get("/bridge.asp?v=1&v=two&v=%C3%A9"),
            "Kay|k|-2146828279 Subscript out of range|1,two,\xC3\xA9\n");
}

TEST_F(Host, FailingPageAnswers500AndTheServerGoesOn) {
  const std::string html = Get("/error.asp", 500);
  EXPECT_NE(html.find("before"), std::string::npos);
  EXPECT_NE(html.find("800a0009"), std::string::npos) << html;
  EXPECT_NE(html.find("Subscript out of range"), std::string::npos);
  EXPECT_NE(html.find("/error.asp, line 5"), std::string::npos) << html;
  EXPECT_NE(Get("/tree.asp").find("Alpha"), std::string::npos);
}

// Pages past the limits fail alone, with a 500 that says why, and the
// server answers the next request as before.
TEST_F(Host, PagesPastTheLimitsAnswer500AndTheServerGoesOn) {
  PageRunnerOptions options = RunnerOptions();
  options.max_page_memory = size_t{4} << 20;
  options.max_response = 4096;
  Restart(std::move(options));
  struct Case {
    const char* page;
    const char* says;
  } const cases[] = {
      {"/limits/memory.asp",
       "Out of memory: the page&#39;s script needed more than its limit of 4 MB"},
      {"/limits/literal.asp", "the response would be larger than its limit of 4096 bytes"},
      {"/limits/write.asp", "the response would be larger than its limit of 4096 bytes"},
      {"/limits/header.asp", "would be longer than the 65536 bytes a line of the response head"},
      {"/limits/continue.asp", "&quot;100 Continue&quot; is not a status line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const std::string html = Get(c.page, 500);
    EXPECT_NE(html.find(c.says), std::string::npos) << html;
    EXPECT_NE(Get("/tree.asp").find("Alpha"), std::string::npos);
  }
  EXPECT_NE(Get("/limits/memory.asp", 500).find("800a0007"), std::string::npos);
  // The header too long was refused with error 5, which the page caught;
  // the Content-Type it then set was refused uncaught.
  const std::string header = Get("/limits/header.asp", 500);
  EXPECT_NE(header.find("-2146828283|"), std::string::npos) << header;
  EXPECT_NE(header.find("800a0005"), std::string::npos) << header;
}

TEST_F(Host, ManyPagesAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        TestClient client(server_->port());
        auto r = client.Get("/tree.asp?sNode=a&Exp=Y");
        if (r && r->status == 200 && r->body.find("Alpha one") != std::string::npos) ++ok;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 80);
}

TEST_F(Host, RenderWritesTheBodyOrTheErrorAndExitStatus) {
  Rendered ok = Render("bridge.asp", "--query 'v=a&v=b'");
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, "Kay|k|-2146828279 Subscript out of range|a,b\n");
  Rendered tree = Render("tree.asp", "--query sNode=a\\&Exp=Y --url /x/tree.asp");
  EXPECT_NE(tree.out.find("HREF=\"tree.asp?Node=a&sNode=a1&Exp=Y\""), std::string::npos)
      << tree.out;
  Rendered failed = Render("error.asp", "");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "before\n");
  EXPECT_NE(failed.err.find("/error.asp, line 5"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("800a0009"), std::string::npos) << failed.err;
  Rendered missing = Render("missing.asp", "");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("missing.asp: no such page"), std::string::npos) << missing.err;
}

// Components open files in the site unless --fs-root names other folders.
TEST_F(Host, FileRootsDefaultToTheSiteAndFsRootReplacesThem) {
  EXPECT_EQ(Render("fs_root.asp", "").out, "0\n");
  EXPECT_EQ(Render("fs_root.asp", "--fs-root " + folder()).out, "70\n");
  EXPECT_EQ(Render("fs_root.asp", "--fs-root " + folder() + " --fs-root " + ARBORA_TEST_SITE).out,
            "0\n");
}

TEST_F(Host, ScriptTimeoutLoweredByThePageStopsItsRun) {
  // The runner allows 5 s; the page gives itself 1 and never finishes.
  const auto start = std::chrono::steady_clock::now();
  const std::string html = Get("/timeout.asp?set=1&run=-1", 500);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::milliseconds(4500));
  EXPECT_EQ(html.find("1|"), 0u) << html;  // what it wrote stays, before the message
  EXPECT_EQ(CountOf(html, "Script timed out"), 1u) << html;
  ASSERT_EQ(errors_.lines().size(), 1u);
  EXPECT_EQ(CountOf(errors_.lines()[0], "Script timed out"), 1u) << errors_.lines()[0];
}

// The drawing runs inside the component, where the engine's own check
// never reaches; the component stops at the page's deadline itself.
TEST_F(Host, TreeDrawingPastTheDeadlineStopsAtTheCallingLine) {
  for (const char* call : {"Show", "ViewSource"}) {
    const auto start = std::chrono::steady_clock::now();
    const std::string html =
        Get("/deep.asp?depth=6000&call=" + std::string(call) + "&Node=k5999", 500);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500)) << call;
    // A timeout, not the component's error passed on as the script's.
    EXPECT_EQ(CountOf(html, "Script timed out"), 1u) << call;
    EXPECT_EQ(CountOf(html, "Script error"), 0u) << call;
    const int line = std::string(call) == "Show" ? 14 : 16;
    EXPECT_EQ(CountOf(html, "/deep.asp, line " + std::to_string(line)), 1u)
        << call << "\n"
        << html.substr(html.size() - std::min<size_t>(html.size(), 2000));
    EXPECT_EQ(CountOf(html, "done"), 0u) << call;
  }
}

TEST_F(Host, ScriptTimeoutRaisedByThePageOutlivesTheServersDefault) {
  PageRunnerOptions options = RunnerOptions();
  options.default_timeout = std::chrono::seconds(1);
  Restart(std::move(options));
  EXPECT_EQ(Get("/timeout.asp?set=3&run=2"), "3|done\n");
}

TEST_F(Host, ScriptTimeoutIsClampedToTheMaximumAndRefusedBelowOne) {
  PageRunnerOptions options = RunnerOptions();
  options.default_timeout = std::chrono::seconds(1);
  options.max_timeout = std::chrono::seconds(2);
  Restart(std::move(options));
  EXPECT_EQ(Get("/timeout.asp?set=100&run=0"), "2|done\n");
  // Invalid procedure call (800a0005); the value stays as it was.
  EXPECT_EQ(Get("/timeout.asp?set=0&run=0"), "refused -2146828283|1|done\n");
  EXPECT_EQ(Get("/timeout.asp?set=-4&run=0"), "refused -2146828283|1|done\n");
}

TEST_F(Host, PageErrorIsLoggedInOneLineWithTheIdThePageShows) {
  const std::string html = Get("/error.asp", 500);
  const std::vector<std::string> lines = errors_.lines();
  ASSERT_EQ(lines.size(), 1u);
  // "2025-01-02T10:11:12.345Z error 1a2b3c4d: ..."; '9' stands for a digit,
  // 'f' for a hex digit.
  const std::string shape = "9999-99-99T99:99:99.999Z error ffffffff: ";
  const std::string& line = lines[0];
  ASSERT_GT(line.size(), shape.size());
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = line[i];
    const bool fits = shape[i] == '9'   ? std::isdigit(static_cast<unsigned char>(c)) != 0
                      : shape[i] == 'f' ? std::isxdigit(static_cast<unsigned char>(c)) != 0 &&
                                              !std::isupper(static_cast<unsigned char>(c))
                                        : c == shape[i];
    ASSERT_TRUE(fits) << "at " << i << " of " << line;
  }
  EXPECT_EQ(line.substr(shape.size()),
            "/error.asp, line 5: Script error '800a0009': Subscript out of range "
            "(GET /error.asp from 127.0.0.1)");
  const std::string id = line.substr(shape.find("ffffffff"), 8);
  EXPECT_NE(html.find("Error id " + id), std::string::npos) << html;
  Get("/error.asp", 500);
  ASSERT_EQ(errors_.lines().size(), 2u);
  EXPECT_EQ(errors_.lines()[1].find(id), std::string::npos);  // a new id each time
}

TEST_F(Host, GenericErrorPageTellsOnlyTheLoggedId) {
  PageRunnerOptions options = RunnerOptions();
  options.errors = ErrorDetail::kGeneric;
  Restart(std::move(options));
  const std::string html = Get("/error.asp", 500);
  ASSERT_EQ(errors_.lines().size(), 1u);
  const std::string line = errors_.lines()[0];
  const std::string id = line.substr(line.find(" error ") + 7, 8);
  EXPECT_NE(html.find("Error id " + id), std::string::npos) << html;
  for (const char* hidden : {"before", "error.asp", "800a0009", "Subscript"}) {
    EXPECT_EQ(html.find(hidden), std::string::npos) << hidden << " in\n" << html;
  }
}

TEST_F(Host, CreateObjectOfAnUnknownClassSaysWhereItLookedAndHowToRegister) {
  const std::string registry = folder() + "/registry.db";
  const std::string html = Get("/unregistered.asp", 500);
  EXPECT_NE(html.find("800401f3"), std::string::npos) << html;  // the registry's number
  EXPECT_NE(html.find("&#39;No.Such&lt;Class&gt;&#39; is not registered in " + registry +
                      "; register its library with: arbora-regsvr --registry " + registry +
                      " LIBRARY.so"),
            std::string::npos)
      << html;
}

TEST_F(Host, HelpListsEveryOptionOfEachCommand) {
  const std::vector<std::string> serve = {"--root DIR",        "--fs-root DIR",
                                          "--bind ADDR",       "--port N",
                                          "--threads N",       "--registry FILE",
                                          "--timeout SECONDS", "--max-timeout SECONDS",
                                          "--grace SECONDS",   "--errors detailed|generic|local",
                                          "--deny EXT",        "--case-sensitive",
                                          "--codepage N",      "--max-page-memory MB",
                                          "--max-response MB", "--help",
                                          "--version"};
  const std::vector<std::string> render = {"--query QS",
                                           "--url VPATH",
                                           "--root DIR",
                                           "--fs-root DIR",
                                           "--registry FILE",
                                           "--timeout SECONDS",
                                           "--max-timeout SECONDS",
                                           "--codepage N",
                                           "--max-page-memory MB",
                                           "--max-response MB",
                                           "--help",
                                           "--version"};
  const Rendered all = RunHost("--help");
  const Rendered serve_help = RunHost("serve --help");
  const Rendered render_help = RunHost("render -h");
  for (const Rendered* r : {&all, &serve_help, &render_help}) {
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->err, "");
  }
  for (const std::string& option : serve) {
    EXPECT_TRUE(Lists(serve_help.out, option)) << option;
    EXPECT_TRUE(Lists(all.out, option)) << option;
  }
  for (const std::string& option : render) {
    EXPECT_TRUE(Lists(render_help.out, option)) << option;
  }
  EXPECT_EQ(render_help.out.find("--port"), std::string::npos);
  // The defaults, as the server and the runner have them.
  for (const char* shown : {"(default: 127.0.0.1)", "(default: 8080)", "(default: 4)",
                            "(default: 90)", "(default: 900)", "(default: 10)", "(default: local)",
                            "(default: 65001)", "(default: 512)", "(default: 256)"}) {
    EXPECT_NE(serve_help.out.find(shown), std::string::npos) << shown << " in\n" << serve_help.out;
  }
  const Rendered version = RunHost("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("arbora-host ") && version.out.ends_with("\n") &&
              version.out.find('.') != std::string::npos)
      << version.out;
}

TEST_F(Host, UsageErrorsExit2WithTheReasonOnStandardError) {
  struct Case {
    const char* args;
    const char* says;
  } const cases[] = {
      {"", "missing command"},
      {"start", "unknown command start"},
      {"serve --frobnicate", "unknown option --frobnicate"},
      {"serve --query x", "serve does not take --query"},
      {"render page.asp --errors generic", "render does not take --errors"},
      {"serve --port 70000", "--port takes a number from 0 to 65535, not '70000'"},
      {"serve --threads 0", "--threads takes a number from 1 to 256"},
      {"serve --port", "--port needs a value (N)"},
      {"serve --errors verbose", "--errors takes detailed, generic or local, not 'verbose'"},
      {"serve --case-sensitive=yes", "--case-sensitive takes no value"},
      {"serve --timeout 0", "--timeout takes a number of seconds"},
      {"serve --timeout 1000", "--timeout 1000 is above --max-timeout 900"},
      {"serve --grace -1", "--grace takes a number of seconds from 0 to 2147483647, not '-1'"},
      {"render page.asp --grace 1", "render does not take --grace"},
      {"serve extra", "serve takes no operand"},
      {"render", "render takes one PAGE"},
      {"serve --registry ''", "--registry takes a file name, not ''"},
      {"render page.asp --registry=", "--registry takes a file name, not ''"},
      {"serve --root ''", "--root takes a folder name, not ''"},
      {"serve --max-page-memory 0", "--max-page-memory takes a number of megabytes from 1"},
      {"render page.asp --max-response 1x", "--max-response takes a number of megabytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Rendered r = RunHost(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(std::string("arbora-host: ") + c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: arbora-host serve"), std::string::npos) << r.err;
  }
}

// arbora-host serve as a child process, its standard output read up to the
// line that gives its address.
class ServingHost {
 public:
  explicit ServingHost(const std::string& args) {
    // Made before the fork: the child of a threaded process may not
    // allocate.
    const std::string command = "exec " + std::string(ARBORA_HOST) + " " + args;
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FILE* from = fdopen(out[0], "r");
    char line[4096];
    if (from != nullptr && fgets(line, sizeof line, from) != nullptr) {
      const char* port = std::strrchr(line, ':');
      if (port != nullptr) port_ = static_cast<uint16_t>(std::atoi(port + 1));
    }
    if (from != nullptr) fclose(from);
  }
  ~ServingHost() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  uint16_t port() const { return port_; }
  void Signal(int signal) const { kill(pid_, signal); }
  // Waits up to `bound` for the process to exit; its exit status, or -1
  // when it has not exited (or died of a signal).
  int WaitForExit(std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  bool exited_ = false;
};

TEST_F(Host, StopSignalEndsARunningPageAfterTheGracePeriodAndExits) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    ServingHost host("serve --port 0 --grace 1 --root " + std::string(ARBORA_TEST_SITE) +
                     " --registry " + folder() + "/registry.db 2>/dev/null");
    ASSERT_NE(host.port(), 0);
    // The page gives itself ten minutes and never finishes.
    std::atomic<bool> answered{false};
    std::thread request([&] {
      TestClient client(host.port());
      auto response = client.Get("/timeout.asp?set=600&run=-1");
      // Either its 500 arrives before the connection is closed, or not.
      if (response) {
        EXPECT_EQ(response->status, 500u) << response->body;
      }
      answered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto signalled = std::chrono::steady_clock::now();
    host.Signal(signal);
    EXPECT_EQ(host.WaitForExit(std::chrono::seconds(4)), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - signalled, std::chrono::milliseconds(900));
    request.join();
    EXPECT_TRUE(answered);
  }
}

}  // namespace
}  // namespace arbora::host
