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

/* Host objects are presented to scripts through proxies, and compiled pages
 * are cached as bytecode. Both are on in the stock configuration; stated
 * here so that a different stock configuration cannot turn them off. */
#undef DUK_USE_ES6_PROXY
#define DUK_USE_ES6_PROXY
#undef DUK_USE_BYTECODE_DUMP_SUPPORT
#define DUK_USE_BYTECODE_DUMP_SUPPORT
