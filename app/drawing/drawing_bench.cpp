// The stages of a drawing copy on a full-HD monitor, the quarter-second wait
// left out: the page's canvas decoded (a few strokes on transparency), the
// screen read from a virtual display, the drawing laid over it, the result
// encoded, saved and put on the clipboard. scripts/bench-drawing.sh runs this
// beside ImageMagick encoding the same pixels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

#include "app/clipboard/image_clipboard.h"
#include "app/clipboard/x11_clipboard.h"
#include "app/drawing/composite_drawing.h"
#include "app/drawing/drawing_copy.h"
#include "app/drawing/x11_screen_capture.h"
#include "app/png/png_codec.h"
#include "core/base64/base64.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

// The size is kept as int for the server's options and as unsigned for pixel buffers, so neither
// use needs a narrowing cast.
constexpr int kWidthPx = 1920;
constexpr int kHeightPx = 1080;
constexpr std::uint32_t kWidth = kWidthPx;
constexpr std::uint32_t kHeight = kHeightPx;

// Started on first use and then shared by the benchmarks that need a screen or a clipboard; the
// others run without a server.
test::XServer& display() {
  static test::XServer server(test::XServer::Options{kWidthPx, kHeightPx, false});
  return server;
}

// A desktop-like screen: soft gradients with rows of small dark marks as text.
PixelBuffer desktop_screen() {
  PixelBuffer picture{kWidth, kHeight, std::string(std::size_t{kWidth} * kHeight * 4, '\0')};
  // A fixed seed makes the same picture in every run, so encoding times and PNG sizes can be
  // compared.
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      char* p = picture.pixels.data() + (std::size_t{y} * kWidth + x) * 4;
      noise = noise * 1103515245 + 12345;
      // Text fills 12 of 24 rows and 300 of 400 columns, with about one pixel in four dark. The
      // choice uses bits 16 and 17, because the lowest bits of such a generator repeat quickly.
      const bool text = (y % 24) < 12 && (x % 400) < 300 && ((noise >> 16) & 3) == 0;
      // Red runs from 40 to 99 across the width and green from 60 to 139 down the height, both
      // within a byte.
      p[0] = static_cast<char>(text ? 30 : 40 + x * 60 / kWidth);
      p[1] = static_cast<char>(text ? 30 : 60 + y * 80 / kHeight);
      p[2] = static_cast<char>(text ? 40 : 120);
      p[3] = static_cast<char>(0xFF);
    }
  }
  return picture;
}

PixelBuffer strokes() {
  PixelBuffer drawing{kWidth, kHeight, std::string(std::size_t{kWidth} * kHeight * 4, '\0')};
  for (std::uint32_t i = 0; i < 5; ++i) {
    for (std::uint32_t x = 200; x < 1700; ++x) {
      for (std::uint32_t t = 0; t < 6; ++t) {
        // The lowest row reached is 150 + 720 + 39 + 5 = 914, inside the 1080 rows. The strokes
        // cover 45,000 pixels, about 2% of the canvas; the rest stays transparent.
        const std::uint32_t y = 150 + i * 180 + (x / 7) % 40 + t;
        char* p = drawing.pixels.data() + (std::size_t{y} * kWidth + x) * 4;
        p[0] = static_cast<char>(0xFF), p[1] = 59, p[2] = 48, p[3] = static_cast<char>(0xFF);
      }
    }
  }
  return drawing;
}

// Builds the form read_drawing_data_url accepts, with the same prefix.
std::string data_url(const PixelBuffer& picture) {
  const std::string png = *encode_png(picture);
  return "data:image/png;base64," +
         encode_base64(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
}

void BM_DecodeCanvas(benchmark::State& state) {
  // Made outside the loop, so that encoding the canvas is not timed with its decoding.
  const std::string url = data_url(strokes());
  for (auto _ : state) benchmark::DoNotOptimize(read_drawing_data_url(url));
}
BENCHMARK(BM_DecodeCanvas)->Unit(benchmark::kMillisecond);

void BM_CaptureScreen(benchmark::State& state) {
  // Comes before the capture object, which is given no display and depends on the process's
  // environment.
  display().apply_to_process();
  X11ScreenCapture capture;
  for (auto _ : state) {
    auto picture = capture.capture(ScreenRect{0, 0, kWidth, kHeight});
    if (!picture) state.SkipWithError("no screen");
    benchmark::DoNotOptimize(picture);
  }
}
// Real time, because much of the work happens in the X server, which this process's CPU time
// leaves out.
BENCHMARK(BM_CaptureScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Composite(benchmark::State& state) {
  const PixelBuffer screen = desktop_screen();
  const PixelBuffer drawing = strokes();
  for (auto _ : state) {
    state.PauseTiming();
    // Blending changes the picture in place, so each round starts from a fresh copy, made while
    // the clock is paused.
    PixelBuffer capture = screen;
    state.ResumeTiming();
    composite_drawing(capture, drawing);
    benchmark::DoNotOptimize(capture);
  }
}
BENCHMARK(BM_Composite)->Unit(benchmark::kMillisecond);

PixelBuffer composited() {
  PixelBuffer capture = desktop_screen();
  composite_drawing(capture, strokes());
  return capture;
}

void BM_EncodePng(benchmark::State& state) {
  const PixelBuffer picture = composited();
  // The same pixels for ImageMagick, when the script asks for them.
  if (const char* raw = std::getenv("PIVRA_BENCH_RGBA_OUT")) std::ofstream(raw, std::ios::binary) << picture.pixels;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto png = encode_png(picture);
    bytes = png ? png->size() : 0;
  }
  // Reported beside the time, since a faster encoder may simply be compressing less.
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);

void BM_SaveFile(benchmark::State& state) {
  const std::string png = *encode_png(composited());
  TempFolder folder;
  int n = 0;
  for (auto _ : state) {
    // A new name each round times the creation of a file, not an overwrite. The temporary stream
    // closes at the end of the statement, so closing is timed too.
    std::ofstream(folder.path() / ("Drawing " + std::to_string(n++) + ".png"), std::ios::binary) << png;
  }
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OfferOnClipboard(benchmark::State& state) {
  auto clipboard = X11Clipboard::open({display().display()});
  if (!clipboard) {
    state.SkipWithError("no display");
    return;
  }
  // Picture and PNG are prepared before the loop, leaving only the offer itself to be timed.
  const PixelBuffer picture = composited();
  const std::string png = *encode_png(picture);
  for (auto _ : state) {
    if (!copy_image_to_clipboard(**clipboard, picture, png)) state.SkipWithError("offer failed");
  }
}
BENCHMARK(BM_OfferOnClipboard)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace pivra

