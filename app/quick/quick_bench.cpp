// Reading full-HD snips in-process, for scripts/bench-snips.sh: one text
// recognition (engine creation included) and one QR scan with and without a
// code. The pictures are PNG files named by PIVRA_BENCH_TEXT,
// PIVRA_BENCH_QR and PIVRA_BENCH_BLANK.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/clipboard/fake_clipboard.h"
#include "app/ocr/one_openmp_thread.h"
#include "app/ocr/recognize_snip_text.h"
#include "app/ocr/tesseract_engines.h"
#include "app/png/png_codec.h"
#include "app/quick/qr_reader.h"

namespace pivra {
namespace {

[[maybe_unused]] const bool kOneThread = (ensure_one_openmp_thread(), true);

PixelBuffer picture_named_by(const char* variable) {
  const char* path = std::getenv(variable);
  if (!path) return {};
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decode_png_rgba(bytes).value_or(PixelBuffer{});
}

void BM_RecognizeText(benchmark::State& state) {
  const PixelBuffer picture = picture_named_by("PIVRA_BENCH_TEXT");
  TesseractEngines engines(process_env_read);
  FakeClipboard clipboard;
  for (auto _ : state) benchmark::DoNotOptimize(recognize_snip_text(engines, clipboard, picture));
}
BENCHMARK(BM_RecognizeText)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScanQr(benchmark::State& state, const char* variable) {
  const PixelBuffer picture = picture_named_by(variable);
  for (auto _ : state) benchmark::DoNotOptimize(read_qr_text(picture));
}
BENCHMARK_CAPTURE(BM_ScanQr, with_code, "PIVRA_BENCH_QR")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_ScanQr, without_code, "PIVRA_BENCH_BLANK")->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
} // namespace pivra
