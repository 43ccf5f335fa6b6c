// How URL paths find their files: default documents, the slash a folder
// needs, and letter case as the servers legacy sites come from treat it.

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "http_test_support.h"

namespace arbora::host {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::StartServer;
using testing::TempSite;
using testing::TestClient;
using testing::TestOptions;

// Answers with the page's virtual path, so a test sees which page ran.
class EchoHandler : public PageHandler {
 public:
  PageResponse Handle(const PageRequest& request) override {
    PageResponse response;
    response.body = request.virtual_path;
    return response;
  }
};

struct Case {
  const char* target;
  unsigned status;
  const char* body_or_location;  // the body of a 200, the Location of a 301
};

class PathMatching : public ::testing::Test {
 protected:
  void Start(bool case_sensitive) {
    ServerOptions options = TestOptions(site_.root(), log_);
    options.handler = std::make_shared<EchoHandler>();
    options.case_sensitive_paths = case_sensitive;
    server_ = StartServer(std::move(options));
    ASSERT_NE(server_, nullptr);
  }
  void TearDown() override {
    if (server_) server_->Stop();
  }

  void Check(std::span<const Case> cases) {
    TestClient client(server_->port());
    for (const Case& c : cases) {
      auto r = client.Get(c.target);
      ASSERT_TRUE(r) << c.target;
      EXPECT_EQ(r->status, c.status) << c.target;
      if (c.status == 200) {
        EXPECT_EQ(r->body, c.body_or_location) << c.target;
      } else if (c.status == 301) {
        EXPECT_EQ(r->Field("Location"), c.body_or_location) << c.target;
      }
    }
  }

  TempSite site_;
  LogCapture log_;
  std::unique_ptr<Server> server_;
};

TEST_F(PathMatching, DefaultDocumentsInOrder) {
  const char* const kOrder[] = {"default.asp", "index.asp", "default.htm", "index.html"};
  // Folder i holds the documents from i on, so its first is kOrder[i].
  for (int i = 0; i < 4; ++i) {
    for (int j = i; j < 4; ++j) {
      site_.Write("f" + std::to_string(i) + "/" + kOrder[j], kOrder[j]);
    }
  }
  // One that is not a regular file is passed over.
  site_.MakeFolder("dir_first/default.asp");
  site_.Write("dir_first/index.html", "index.html");
  Start(false);
  const Case cases[] = {
      {"/f0/", 200, "/f0/default.asp"},   {"/f1/", 200, "/f1/index.asp"},
      {"/f2/", 200, "default.htm"},       {"/f3/", 200, "index.html"},
      {"/dir_first/", 200, "index.html"}, {"/f0", 301, "/f0/"},
      {"/f2?a=1&b", 301, "/f2/?a=1&b"},
  };
  Check(cases);
}

TEST_F(PathMatching, LetterCaseFoldsWhenNoExactNameExists) {
  site_.Write("Shop/Cart.asp", "<% %>");
  site_.Write("docs/page.html", "page");
  site_.Write("Legacy/Default.ASP", "<% %>");
  site_.Write("Plain/INDEX.HTML", "plain index");
  // Three spellings of one name: an exact one wins, else the smallest by
  // byte order ('R' < 'r').
  site_.Write("notes/readme.TXT", "readme.TXT");
  site_.Write("notes/README.txt", "README.txt");
  site_.Write("notes/Readme.txt", "Readme.txt");
  // An exact folder wins over a file that differs only in case.
  site_.Write("mixed/x.html", "folder");
  site_.Write("MIXED", "file");
  Start(false);
  const Case cases[] = {
      {"/shop/cart.asp", 200, "/Shop/Cart.asp"},  // pages see the names on disk
      {"/SHOP/CART.ASP?x=1", 200, "/Shop/Cart.asp"},
      {"/Docs/Page.HTML", 200, "page"},
      {"/DOCS/page.html", 200, "page"},
      {"/legacy/", 200, "/Legacy/Default.ASP"},
      {"/plain/", 200, "plain index"},
      {"/LEGACY", 301, "/LEGACY/"},
      {"/notes/readme.TXT", 200, "readme.TXT"},
      {"/notes/Readme.txt", 200, "Readme.txt"},
      {"/notes/ReadMe.Txt", 200, "README.txt"},
      {"/notes/readme.txt", 200, "README.txt"},
      {"/mixed/x.html", 200, "folder"},
      {"/MIXED", 200, "file"},
      {"/Mixed", 200, "file"},
      {"/docs/missing.html", 404, nullptr},
      {"/nowhere/page.html", 404, nullptr},
      {"/docs/page.html/x", 404, nullptr},
  };
  Check(cases);
}

TEST_F(PathMatching, CaseSensitivePathsMatchOnlyExactNames) {
  site_.Write("Shop/Cart.asp", "<% %>");
  site_.Write("docs/page.html", "page");
  site_.Write("Legacy/Default.ASP", "<% %>");
  Start(true);
  const Case cases[] = {
      {"/Shop/Cart.asp", 200, "/Shop/Cart.asp"},
      {"/docs/page.html", 200, "page"},
      {"/shop/cart.asp", 404, nullptr},
      {"/Docs/page.html", 404, nullptr},
      {"/docs/Page.html", 404, nullptr},
      {"/Legacy/", 404, nullptr},  // "Default.ASP" is no default document here
      {"/legacy", 404, nullptr},
  };
  Check(cases);
}

}  // namespace
}  // namespace arbora::host
