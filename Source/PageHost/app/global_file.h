#pragma once

// The site's global file, `global.asa` in the site root (its name matched
// without regard to case, as requests' are): the site's event procedures
// (Application_OnStart, Application_OnEnd, Session_OnStart, Session_OnEnd)
// in <script runat="server"> blocks of either language, and the objects
// its <object runat="server"> tags declare. Nothing else may stand outside
// the blocks but blanks: literal text, <% %> and <%= %> are errors.
//
//   GlobalFile global(compiler);
//   ScriptOr<std::shared_ptr<const GlobalProgram>> now = global.Get();
//   if (now.ok() && (*now)->page) run (*now)->page with .procedure = "Session_OnStart"
//
// A GlobalFile is shared by every worker thread; one mutex guards what it
// keeps, and is held while the file is compiled, so that concurrent first
// requests compile it once.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "PageHost/script/compiled_page.h"
#include "PageHost/script/page_compiler.h"
#include "PageHost/script/script_error.h"
#include "PageHost/state/declared_objects.h"

namespace arbora::host {

inline constexpr std::string_view kGlobalFileName = "global.asa";

struct GlobalProgram {
  // Null when the site has no global file.
  std::shared_ptr<const CompiledPage> page;
  std::vector<ObjectDeclaration> objects;
  // The objects' ids, in order: the names every page is compiled with
  // (PageCompiler::GetPage), the global file's own procedures too.
  std::vector<std::string> object_names;
};

// Reads the parts of a parsed global file that are no script: the object
// declarations of its literal text (which is then dropped) and errors for
// anything else there (kPage, naming the file and line). Marks `parsed`
// as called by name. Exposed for its tests.
ScriptOr<std::vector<ObjectDeclaration>> TakeGlobalMarkup(ParsedPage& parsed);

class GlobalFile {
 public:
  // REQUIRES: `compiler` outlives this object.
  explicit GlobalFile(const PageCompiler& compiler) : compiler_(compiler) {}

  // The global file as it is now: compiled on first use and again when it
  // (or a file it includes) has changed, or has appeared or gone. Fails as
  // compiling a page does, and as TakeGlobalMarkup does; a failure is not
  // kept, so the next call tries again.
  ScriptOr<std::shared_ptr<const GlobalProgram>> Get();

 private:
  const PageCompiler& compiler_;
  std::mutex mu_;
  std::shared_ptr<const GlobalProgram> current_;  // guarded by mu_; null: none read yet
};

}  // namespace arbora::host
