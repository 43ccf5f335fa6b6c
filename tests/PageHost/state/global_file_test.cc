// The site's global.asa end to end: its application and session events in
// either language, its errors, and what a page of a session starts from.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "state_site.h"

namespace arbora::host {
namespace {

using testing::StateSite;
using testing::TempSite;
using testing::TestClient;

class GlobalFile : public StateSite {
 protected:
  void ServeSite(std::shared_ptr<SessionStore> store = nullptr,
                 std::map<int, std::string> error_pages = {}) {
    PageRunnerOptions options;
    options.default_timeout = std::chrono::seconds(5);
    options.session_store = std::move(store);
    options.error_pages = std::move(error_pages);
    options.error_log = [](std::string_view) {};
    Serve(site_.root(), std::move(options));
  }

  TempSite site_;
};

TEST_F(GlobalFile, ApplicationOnStartRunsOnceAcrossConcurrentFirstRequests) {
  site_.Write("GLOBAL.ASA",
              "<script language=\"VBScript\" runat=\"server\">\n"
              "Sub Application_OnStart\n"
              "  Application(\"starts\") = Application(\"starts\") + 1\n"
              "  Application(\"saw\") = TypeName(Server) & \" \" & TypeName(Request)\n"
              "End Sub\n"
              "</script>\n");
  site_.Write("a.asp", "<%= Application(\"starts\") %> <%= Application(\"saw\") %>");
  ServeSite();
  std::vector<std::thread> clients;
  std::vector<std::string> bodies(8);
  for (size_t i = 0; i < bodies.size(); ++i) {
    clients.emplace_back([&, i] { bodies[i] = Fetch("/a.asp").body; });
  }
  for (std::thread& t : clients) t.join();
  for (const std::string& body : bodies) EXPECT_EQ(body, "1 Object Nothing");
}

TEST_F(GlobalFile, SessionOnStartRunsBeforeThePageOncePerSession) {
  site_.Write("global.asa",
              "<SCRIPT LANGUAGE=VBScript RUNAT=Server>\n"
              "Sub Session_OnStart\n"
              "  Application.Lock\n"
              "  Application(\"made\") = Application(\"made\") + 1\n"
              "  Application.Unlock\n"
              "  Session(\"number\") = Application(\"made\")\n"
              "  Response.Write \"start \" & Request.QueryString(\"q\") & \"|\"\n"
              "End Sub\n"
              "</SCRIPT>\n");
  site_.Write("s.asp", "<%= Session(\"number\") %>");
  ServeSite();
  const Answer first = Fetch("/s.asp?q=x");
  EXPECT_EQ(first.body, "start x|1");
  const std::string id = IdOf(first.session_cookie);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(Fetch("/s.asp", id).body, "1");
  EXPECT_EQ(Fetch("/s.asp").body, "start |2");
}

TEST_F(GlobalFile, SessionOnStartMayRedirectOrAbandon) {
  site_.Write("global.asa",
              "<script language=\"VBScript\" runat=\"server\">\n"
              "Sub Session_OnStart\n"
              "  If Request.QueryString(\"go\") = \"away\" Then Response.Redirect \"/login.asp\"\n"
              "  If Request.QueryString(\"go\") = \"once\" Then Session.Abandon\n"
              "End Sub\n"
              "Sub Session_OnEnd\n"
              "  Application(\"ended\") = Application(\"ended\") + 1\n"
              "End Sub\n"
              "</script>\n");
  site_.Write("p.asp", "page <%= Application(\"ended\") %>");
  ServeSite();
  TestClient client(server_->port());
  auto redirected = client.Get("/p.asp?go=away");
  ASSERT_TRUE(redirected);
  EXPECT_EQ(redirected->status, 302u);
  EXPECT_EQ(redirected->body.find("page"), std::string::npos) << "the page ran after Redirect";

  const Answer once = Fetch("/p.asp?go=once");
  EXPECT_EQ(once.body, "page ");
  EXPECT_EQ(Fetch("/p.asp", IdOf(once.session_cookie)).body, "page 1")
      << "an abandoned session is ended and not taken again";
}

TEST_F(GlobalFile, SessionOnEndAfterAbandonSeesTheSessionValues) {
  site_.Write("global.asa",
              "<script language=\"VBScript\" runat=\"server\">\n"
              "Sub Session_OnEnd\n"
              "  Application(\"ended\") = Session(\"who\") & \" \" & TypeName(Response)\n"
              "End Sub\n"
              "</script>\n");
  site_.Write("login.asp", "<% Session(\"who\") = \"ann\" %>in");
  site_.Write("logout.asp", "<% Session.Abandon %>out <%= Application(\"ended\") %>");
  site_.Write("read.asp", "<%= Application(\"ended\") %>");
  ServeSite();
  const std::string id = IdOf(Fetch("/login.asp").session_cookie);
  EXPECT_EQ(Fetch("/logout.asp", id).body, "out ") << "Session_OnEnd runs after the page";
  EXPECT_EQ(Fetch("/read.asp").body, "ann Nothing");
}

TEST_F(GlobalFile, SessionOnEndWhenASessionTimesOut) {
  site_.Write("global.asa",
              "<script language=\"VBScript\" runat=\"server\">\n"
              "Sub Session_OnEnd\n"
              "  Application(\"timed out\") = Session(\"who\")\n"
              "End Sub\n"
              "</script>\n");
  site_.Write("set.asp", "<% Session(\"who\") = \"bob\" : Session.Timeout = 1 %>set");
  site_.Write("read.asp", "[<%= Application(\"timed out\") %>]");
  // A Timeout minute of 100 ms.
  ServeSite(NewMemorySessionStore(std::chrono::milliseconds(100)));
  const std::string id = IdOf(Fetch("/set.asp").session_cookie);
  ASSERT_FALSE(id.empty());
  // Expired after 100 ms; the store sweeps at most once a second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(Fetch("/read.asp").body, "[bob]");
  const Answer again = Fetch("/read.asp", id);
  EXPECT_FALSE(again.session_cookie.empty()) << "the timed-out session was taken again";
}

TEST_F(GlobalFile, JScriptEventsAndBothLanguagesInOneFile) {
  site_.Write("global.asa",
              "<script language=\"JScript\" runat=\"server\">\n"
              "function Application_OnStart() { Application(\"app\") = \"js\"; }\n"
              "function Session_OnStart() { Session(\"js\") = 1; }\n"
              "</script>\n"
              "<script language=\"VBScript\" runat=\"server\">\n"
              "Sub Session_OnStart\n"
              "  Session(\"vb\") = 2\n"
              "End Sub\n"
              "</script>\n");
  site_.Write("j.asp",
              "<%@ Language=\"JScript\" %><%= Application(\"app\") %> <%= Session(\"js\") %> "
              "<%= Session(\"vb\") %>");
  ServeSite();
  EXPECT_EQ(Fetch("/j.asp").body, "js 1 2");
}

// Errors answer every page with the 500 page naming the file and line,
// until the file is put right.
TEST_F(GlobalFile, AnErrorInTheFileAnswersPagesWithItsLine) {
  struct Case {
    const char* name;
    const char* global;
    const char* wanted;
  };
  const Case cases[] = {
      {"text outside the blocks",
       "<script language=\"VBScript\" runat=\"server\">\n</script>\nhello\n",
       "/global.asa, line 3"},
      {"page code", "\n<% x = 1 %>\n", "/global.asa, line 2"},
      {"a syntax error",
       "<script language=\"VBScript\" runat=\"server\">\nSub Session_OnStart\nIf\nEnd Sub\n"
       "</script>\n",
       "/global.asa, line 3"},
      {"an object without a scope",
       "\n\n<object runat=\"server\" id=\"t\" progid=\"Arbora.ASPTreeView\"></object>\n",
       "/global.asa, line 3"},
      {"a failing Application_OnStart",
       "<script language=\"VBScript\" runat=\"server\">\nSub Application_OnStart\n"
       "Err.Raise 5\nEnd Sub\n</script>\n",
       "/global.asa, line 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempSite site;
    site.Write("global.asa", c.global);
    site.Write("p.asp", "page");
    PageRunnerOptions options;
    options.error_log = [](std::string_view) {};
    Serve(site.root(), std::move(options));
    const Answer broken = Fetch("/p.asp");
    EXPECT_EQ(broken.status, 500u);
    EXPECT_NE(broken.body.find(c.wanted), std::string::npos) << broken.body;
    site.Write("global.asa",
               "<script language=\"VBScript\" runat=\"server\">\n' put right\n</script>\n");
    EXPECT_EQ(Fetch("/p.asp").body, "page") << "the changed file is compiled again";
  }
}

TEST_F(GlobalFile, ErrorPageSeesTheSessionOfTheFailedRequest) {
  site_.Write("fail.asp", "<% Session(\"cart\") = \"3 items\" : Err.Raise 11 %>");
  site_.Write("500.asp",
              "sorry: <%= Session(\"cart\") %> <%= Application(\"open\") %> "
              "<%= Server.GetLastError().Number %>");
  site_.Write("global.asa",
              "<script language=\"VBScript\" runat=\"server\">\n"
              "Sub Application_OnStart : Application(\"open\") = \"yes\" : End Sub\n"
              "</script>\n");
  ServeSite(nullptr, {{500, "/500.asp"}});
  const Answer failed = Fetch("/fail.asp");
  EXPECT_EQ(failed.status, 500u);
  EXPECT_EQ(failed.body, "sorry: 3 items yes -2146828277");
}

TEST_F(GlobalFile, PagesOfASessionStartFromItsCodePageAndLCID) {
  site_.Write("set.asp", "<% Session.CodePage = 1252 : Session.LCID = 1031 %>set");
  site_.Write("show.asp", "<%= Response.CodePage %>|<%= Response.LCID %>|<%= Response.CharSet %>");
  site_.Write("own.asp",
              "<%@ CodePage=65001 LCID=2057 %><%= Response.CodePage %>|<%= Response.LCID %>");
  ServeSite();
  EXPECT_EQ(Fetch("/show.asp").body, "65001|1033|utf-8") << "no session";
  const std::string id = IdOf(Fetch("/set.asp").session_cookie);
  EXPECT_EQ(Fetch("/show.asp", id).body, "1252|1031|windows-1252");
  EXPECT_EQ(Fetch("/own.asp", id).body, "65001|2057") << "the directive's own wins";
}

}  // namespace
}  // namespace arbora::host
