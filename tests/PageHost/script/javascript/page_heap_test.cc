// A heap kept for many pages: what one page leaves behind (globals, changed
// built-ins, Automation objects) is gone before the next runs, and a heap
// that cannot be put back exactly is given up.

#include "PageHost/script/javascript/page_heap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "../temp_site.h"
#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "PageHost/script/javascript/script_heap.h"

namespace arbora::host {
namespace {

using automation::MakeRef;
using testing::DeadlineIn;
using testing::MakeCompiler;
using testing::PageFile;
using testing::StringOutput;
using testing::TempSite;

// An Automation object for a page to hold on to.
class Widget final : public automation::DispatchObject<Widget> {
 public:
  static const automation::TableFor<Widget>& Table() {
    static const automation::TableFor<Widget> table =
        automation::TableBuilder<Widget>(
            {.name = "Widget", .interface_name = "IWidget", .version = {1, 0}})
            .Member("Name", automation::kDispIdValue, automation::Type::String())
            .Get<&Widget::GetName>()
            .Build();
    return table;
  }
  automation::ErrorOr<automation::String> GetName() { return automation::String(u"w"); }
};

uint32_t RefCount(automation::IUnknown& object) {
  object.AddRef();
  return object.Release();
}

class PageHeapTest : public ::testing::Test {
 protected:
  std::shared_ptr<const JavaScriptProgram> Page(std::string_view text) {
    const std::string path = "/page" + std::to_string(++pages_) + ".asp";
    site_.Write(path, text);
    ScriptOr<std::shared_ptr<const CompiledPage>> page =
        compiler_->GetPage(PageFile(compiler_->site(), path));
    EXPECT_TRUE(page.ok()) << page.error().ToString();
    if (!page.ok()) return nullptr;
    const CompiledPage& compiled = **page;
    return {std::move(page).value(), &static_cast<const JavaScriptProgram&>(*compiled.program)};
  }

  // Runs `page` in `heap` with `request` as Request; what it wrote, or
  // its error.
  PageHeap::Outcome Run(PageHeap& heap, const JavaScriptProgram& page,
                        automation::IDispatch* request = nullptr) {
    output_ = {};
    const ScriptClock::time_point deadline = DeadlineIn(std::chrono::seconds(60));
    return heap.Run(page, {.request = request, .output = &output_, .deadline = [deadline] {
                             return deadline;
                           }});
  }

  std::unique_ptr<PageHeap> NewHeap(size_t limit = ScriptHeap::kNoMemoryLimit) {
    ScriptOr<std::unique_ptr<PageHeap>> heap = PageHeap::Create(output_, limit);
    EXPECT_TRUE(heap.ok()) << heap.error().ToString();
    return std::move(heap).value();
  }

  TempSite site_;
  std::unique_ptr<PageCompiler> compiler_ = MakeCompiler(site_);
  StringOutput output_;
  int pages_ = 0;
};

// What the second page reports of the first's globals, when nothing is
// left: each line is one check.
constexpr char kLooksForGlobals[] =
    "<%= [typeof declared, typeof implicit, typeof declaredFunction, typeof viaThis,"
    " typeof blockFunction, typeof held, typeof Widget1, typeof Request,"
    " typeof fixed, typeof parseInt, typeof JSON, typeof Enumerator, typeof __write,"
    " String(Object.keys(this))].join() %>";
constexpr char kPristineGlobals[] =
    "undefined,undefined,undefined,undefined,undefined,undefined,undefined,object,undefined,"
    "function,object,function,function,performance,Enumerator,VBArray,Request,Response,Server";

TEST_F(PageHeapTest, GlobalsOfOnePageAreGoneForTheNext) {
  auto heap = NewHeap();
  auto widget = MakeRef<Widget>();
  auto sets = Page(
      "<% var declared = 1; implicit = 2; function declaredFunction() {}"
      " this.viaThis = 3; held = Request; Widget1 = Request;"
      " parseInt = null; delete JSON; Enumerator = 5;"
      " Object.defineProperty(this, 'fixed', {value: 1}); %>"
      "<script runat=\"server\" language=\"JScript\">function blockFunction() {}</script>"
      "<%= typeof declared %>");
  PageHeap::Outcome first = Run(*heap, *sets, widget.get());
  ASSERT_TRUE(first.status.ok()) << first.status.error().ToString();
  EXPECT_EQ(output_.text(), "number");
  EXPECT_TRUE(first.reusable);
  // The page's references to its Request went when it ended.
  EXPECT_EQ(RefCount(*widget), 1u);

  auto looks = Page(kLooksForGlobals);
  PageHeap::Outcome second = Run(*heap, *looks);
  ASSERT_TRUE(second.status.ok()) << second.status.error().ToString();
  EXPECT_EQ(output_.text(), kPristineGlobals);
  EXPECT_TRUE(second.reusable);
}

// Changing a built-in object makes the heap one that is not reused; the
// engine then runs the next page in a new one (see the engine test below).
TEST_F(PageHeapTest, ChangedBuiltInsGiveTheHeapUp) {
  const char* const changes[] = {
      "Array.prototype.x = 1;",
      "String.prototype.trim = function () { return 'no'; };",
      "Object.prototype.y = Request;",
      "Math.max.w = 1;",
      "delete JSON.stringify;",
      "Object.freeze(Object.prototype);",
      "Object.preventExtensions(Array.prototype);",
      "Array.prototype.push(1);",
      "Object.getPrototypeOf(Enumerator.prototype).z = 1;",
      "Object.defineProperty(Function.prototype, 'call', {enumerable: true});",
      // A finalizer that would run in some later page.
      "var a = {}; a.self = a; Duktape.fin(a, function () {});",
      "Duktape.fin(kept = {}, function () { kept = 1; });",
      "Duktape.fin(kept = {}, __write);",
  };
  for (const char* change : changes) {
    SCOPED_TRACE(change);
    auto heap = NewHeap();
    auto widget = MakeRef<Widget>();
    auto page = Page(std::string("<% ") + change + " %>ran");
    PageHeap::Outcome outcome = Run(*heap, *page, widget.get());
    ASSERT_TRUE(outcome.status.ok()) << outcome.status.error().ToString();
    EXPECT_EQ(output_.text(), "ran");
    EXPECT_FALSE(outcome.reusable);
  }
}

// A page's function is reached through the engine's own Duktape.act.
TEST_F(PageHeapTest, APageFunctionAScriptChangedIsLoadedAfresh) {
  auto heap = NewHeap();
  auto page =
      Page("<% var me = Duktape.act(-2).function; %><%= typeof me.seen %><% me.seen = 1; %>");
  for (int i = 0; i < 2; ++i) {
    PageHeap::Outcome outcome = Run(*heap, *page);
    ASSERT_TRUE(outcome.status.ok()) << outcome.status.error().ToString();
    EXPECT_EQ(output_.text(), "undefined");
    EXPECT_TRUE(outcome.reusable);
  }
}

TEST_F(PageHeapTest, PagesAreFunctionsWithTheGlobalObjectAsThis) {
  auto heap = NewHeap();
  struct Case {
    const char* page;
    const char* output;
  };
  const Case cases[] = {
      {"<%= this === (function () { return this; })() %>", "true"},
      {"<% 'use strict'; %><%= typeof this %>", "object"},
      // A page that refers to `arguments` at its top level, or calls eval
      // there, runs as a program: its variables are globals.
      {"<%= typeof arguments %>", "undefined"},
      {"<% eval('var e = 1'); %><%= typeof this.e %>", "number"},
      {"<% var v = 1; %><%= typeof this.v %>", "undefined"},
      {"<% function g() { return arguments.length; } %><%= g(1, 2) %><%= typeof this.g %>",
       "2undefined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    auto page = Page(c.page);
    PageHeap::Outcome outcome = Run(*heap, *page);
    ASSERT_TRUE(outcome.status.ok()) << outcome.status.error().ToString();
    EXPECT_EQ(output_.text(), c.output);
    EXPECT_TRUE(outcome.reusable);
  }
}

TEST_F(PageHeapTest, ReturnAtPageLevelIsASyntaxError) {
  site_.Write("/return.asp", "text\n<% return; %>");
  ScriptOr<std::shared_ptr<const CompiledPage>> page =
      compiler_->GetPage(PageFile(compiler_->site(), "/return.asp"));
  ASSERT_FALSE(page.ok());
  EXPECT_EQ(page.error().kind, ScriptError::Kind::kSyntax);
  EXPECT_EQ(page.error().line, 2);
}

TEST_F(PageHeapTest, FailedPagesLeaveTheHeapUsable) {
  auto heap = NewHeap();
  auto throws = Page("<% leaked = 1; throw new Error('x'); %>");
  PageHeap::Outcome failed = Run(*heap, *throws);
  EXPECT_FALSE(failed.status.ok());
  EXPECT_TRUE(failed.reusable);
  auto looks = Page("<%= typeof leaked %>");
  ASSERT_TRUE(Run(*heap, *looks).status.ok());
  EXPECT_EQ(output_.text(), "undefined");
}

TEST_F(PageHeapTest, AHeapThatRanOutOfMemoryIsGivenUp) {
  auto heap = NewHeap(size_t{4} << 20);
  auto grows = Page("<% var s = 'x'; try { for (;;) s += s; } catch (e) {} %>done");
  PageHeap::Outcome outcome = Run(*heap, *grows);
  ASSERT_TRUE(outcome.status.ok()) << outcome.status.error().ToString();
  EXPECT_EQ(output_.text(), "done");
  EXPECT_FALSE(outcome.reusable);
}

// Through the engine: one thread's pages share a heap until one cannot be
// put back, and the next page then has a fresh one.
TEST_F(PageHeapTest, TheEngineMakesAFreshHeapAfterOneIsGivenUp) {
  const auto run = [this](std::string_view text) {
    const std::string path = "/engine" + std::to_string(++pages_) + ".asp";
    site_.Write(path, text);
    auto page = compiler_->GetPage(PageFile(compiler_->site(), path));
    EXPECT_TRUE(page.ok());
    StringOutput output;
    const ScriptClock::time_point deadline = DeadlineIn(std::chrono::seconds(60));
    const ScriptStatus s =
        (*page)->Run({.output = &output, .deadline = [deadline] { return deadline; }});
    EXPECT_TRUE(s.ok()) << s.error().ToString();
    return output.text();
  };
  EXPECT_EQ(
      run("<% Object.freeze(Array.prototype); kept = 1; %><%= Object.isFrozen([].__proto__) %>"),
      "true");
  EXPECT_EQ(run("<% var a = []; a.push(1); Array.prototype.later = 1; %><%= a.length %>"), "1");
  EXPECT_EQ(run("<%= [Object.isFrozen(Array.prototype), typeof [].later, typeof kept] %>"),
            "false,undefined,undefined");
}

}  // namespace
}  // namespace arbora::host
