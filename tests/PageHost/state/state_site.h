#pragma once

// The fixture of the Session and Application tests: the state site served
// by the real page runner, with helpers for the session cookie.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>

#include "PageHost/app/served_site.h"
#include "PageHost/state/page_session_state.h"

namespace arbora::host::testing {

class StateSite : public ServedSite {
 protected:
  // Serves the state site with `store` (null: the runner's default).
  void ServeWith(std::shared_ptr<SessionStore> store, SessionSettings settings = {}) {
    PageRunnerOptions options;
    options.default_timeout = std::chrono::seconds(5);
    options.session = settings;
    options.session_store = std::move(store);
    options.error_log = [this](std::string_view line) {
      std::lock_guard lock(errors_mu_);
      errors_ += std::string(line) + "\n";
    };
    Serve(ARBORA_STATE_SITE, std::move(options));
  }

  struct Answer {
    unsigned status = 0;
    std::string body;
    std::string session_cookie;  // the Set-Cookie field of the session, if sent
  };

  // Requests `target` sending the session cookie `id` (none when empty).
  Answer Fetch(const std::string& target, const std::string& id = {}) {
    TestClient client(server_->port());
    const std::string cookie =
        id.empty() ? std::string() : "Cookie: " + std::string(kSessionCookie) + "=" + id + "\r\n";
    auto response = client.Get(target, cookie);
    EXPECT_TRUE(response) << client.error();
    if (!response) return {};
    Answer answer{response->status, response->body, {}};
    for (const auto& [name, value] : response->fields) {
      if (name == "Set-Cookie" && value.rfind(std::string(kSessionCookie) + "=", 0) == 0) {
        answer.session_cookie = value;
      }
    }
    return answer;
  }

  // The id a Set-Cookie field of the session carries.
  static std::string IdOf(const std::string& field) {
    if (field.empty()) return {};
    const size_t start = kSessionCookie.size() + 1;
    return field.substr(start, field.find(';') - start);
  }

  // What the runner logged, on its workers.
  std::string errors() {
    std::lock_guard lock(errors_mu_);
    return errors_;
  }

 private:
  std::mutex errors_mu_;
  std::string errors_;
};

}  // namespace arbora::host::testing
