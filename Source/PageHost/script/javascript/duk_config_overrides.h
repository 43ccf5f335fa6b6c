/*
 * Settings the page host needs from the script engine, appended to the
 * engine's stock configuration at build time (the build replaces the stock
 * header's override marker with this file).
 */

/* Errors unwind as C++ exceptions rather than longjmp, so the destructors
 * of C++ objects in native callbacks run when a callback raises a script
 * error. */
#define DUK_USE_CPP_EXCEPTIONS

/* Pages are stopped when their deadline passes. The engine asks
 * arbora_duktape_exec_timeout_check (defined in script_heap.cc) every so
 * many bytecode instructions; the argument is the heap's user data. The
 * check needs the interrupt counter. */
#define DUK_USE_INTERRUPT_COUNTER
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) arbora_duktape_exec_timeout_check((udata))
#if defined(__cplusplus)
extern "C" duk_bool_t arbora_duktape_exec_timeout_check(void *udata);
#endif

/* The engine's periodic check is made between bytecode instructions only,
 * never while a regular expression is matched. This hook is: the engine
 * calls it on entering every call and every recursion of the regular
 * expression matcher (which all backtracking goes through), and raises a
 * RangeError when it answers true. It
 * stands in for the page's deadline there (defined in script_heap.cc); the
 * native stack itself is bounded by the engine's recursion limits. Calls
 * the engine makes while it augments an error about to be thrown (the
 * page's throw hook, which notes where the value was thrown from) are let
 * through: failing one would replace the error with the hook's own. The
 * engine expands this macro in one place, duk_native_stack_check(), where
 * `thr` is the running thread. */
#define DUK_USE_NATIVE_STACK_CHECK() \
  arbora_duktape_native_stack_check((duk_bool_t)(thr)->heap->augmenting_error)
#if defined(__cplusplus)
extern "C" duk_bool_t arbora_duktape_native_stack_check(duk_bool_t augmenting_error);
#else
duk_bool_t arbora_duktape_native_stack_check(duk_bool_t augmenting_error);
#endif

/* Host objects are presented to scripts through proxies, and compiled pages
 * are cached as bytecode. Both are on in the stock configuration; stated
 * here so that a different stock configuration cannot turn them off. */
#undef DUK_USE_ES6_PROXY
#define DUK_USE_ES6_PROXY
#undef DUK_USE_BYTECODE_DUMP_SUPPORT
#define DUK_USE_BYTECODE_DUMP_SUPPORT
