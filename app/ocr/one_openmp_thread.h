#pragma once
// Tesseract runs its networks on OpenMP threads. On a busy machine those
// threads wait for each other far longer than one thread takes alone, and
// the OpenMP runtime reads its thread limit only once, as it loads: before
// main, before any setenv could reach it. A program that recognizes text
// therefore calls this first thing: when OMP_THREAD_LIMIT is unset, it sets
// it to 1 and starts its own program file again in place of itself (same
// process, same arguments). A limit the user set is kept.

namespace pivra {

// Returns only when the limit is in force or the program could not be
// started again (then recognition runs with the runtime's defaults).
void ensure_one_openmp_thread();

} // namespace pivra
