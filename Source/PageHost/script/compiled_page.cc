#include "PageHost/script/compiled_page.h"

#include <cstring>

#include "PageHost/script/script_heap.h"
#include "PageHost/script/thrown_value.h"

namespace arbora::host {

bool CompiledPage::UpToDate() const {
  for (const PageFile& file : files) {
    if (StampOf(file.file.absolute_path) != file.stamp) return false;
  }
  return true;
}

ScriptOr<std::shared_ptr<const CompiledPage>> CompilePage(PageProgram program) {
  std::unique_ptr<ScriptHeap> heap = ScriptHeap::Create();
  if (!heap) return EngineError("no memory for a script engine heap");
  duk_context* ctx = heap->ctx();

  auto page = std::make_shared<CompiledPage>();
  auto compile = [&](duk_context* c) -> duk_ret_t {
    // The file name is how errors are traced back to the program.
    duk_push_lstring(c, program.virtual_path.data(), program.virtual_path.size());
    duk_compile_lstring_filename(c, 0, program.source.data(), program.source.size());
    duk_dump_function(c);
    duk_size_t size = 0;
    const void* data = duk_get_buffer_data(c, -1, &size);
    page->bytecode.resize(size);
    if (size > 0) std::memcpy(page->bytecode.data(), data, size);
    return 0;
  };
  try {
    if (ProtectedCall(ctx, compile, 0, 1) != DUK_EXEC_SUCCESS) {
      const ThrownValue thrown = PopThrownValue(ctx, program.virtual_path);
      if (heap->fatal()) return FatalError(heap->fatal_message());
      return LocateError(ScriptError::Kind::kSyntax, thrown, program.source_map);
    }
  } catch (const EngineFatal& fatal) {
    heap->Abandon();
    return FatalError(fatal.what());
  }
  page->virtual_path = std::move(program.virtual_path);
  page->source_map = std::move(program.source_map);
  page->files = std::move(program.files);
  page->attributes = std::move(program.attributes);
  page->constants = std::move(program.constants);
  return std::shared_ptr<const CompiledPage>(std::move(page));
}

}  // namespace arbora::host
