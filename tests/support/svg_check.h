#pragma once
// An SVG file checked the way a breeder's tools would take it: parsed by a real XML parser
// (xmllint), rendered by a real SVG renderer (rsvg-convert) and the PNG decoded (libpng),
// so that tests can look at its pixels. A tool that is missing or fails makes the check
// fail, never pass.
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace mbs::testing {

struct RenderedSvg {
  std::string error;  // empty when the file parsed, rendered and decoded
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // row by row, 4 bytes a pixel

  // Pixels within `tolerance` of the colour in each channel, alpha ignored.
  std::int64_t count_near(std::uint32_t rgb, int tolerance = 40) const {
    std::int64_t count = 0;
    const int want[3] = {static_cast<int>(rgb >> 16) & 255, static_cast<int>(rgb >> 8) & 255, static_cast<int>(rgb) & 255};
    for (std::size_t p = 0; p + 3 < rgba.size(); p += 4) {
      bool near = true;
      for (int c = 0; c < 3; ++c) near = near && std::abs(rgba[p + c] - want[c]) <= tolerance;
      count += near;
    }
    return count;
  }
  // Pixels that are not white.
  std::int64_t count_inked() const {
    std::int64_t count = 0;
    for (std::size_t p = 0; p + 3 < rgba.size(); p += 4)
      count += rgba[p] < 250 || rgba[p + 1] < 250 || rgba[p + 2] < 250;
    return count;
  }
};

// Parses and renders the file `name` of `dir`.
inline RenderedSvg render_svg(const ScratchDir& dir, const std::string& name) {
  RenderedSvg out;
  const RunResult lint = run_program(dir, "/usr/bin/xmllint", {"--noout", "--nonet", name});
  if (lint.exit_status != 0) {
    out.error = "xmllint: exit " + std::to_string(lint.exit_status) + "\n" + lint.err;
    return out;
  }
  const std::string png_name = name + ".png";
  const RunResult render = run_program(dir, "/usr/bin/rsvg-convert", {"-b", "white", "-o", png_name, name});
  if (render.exit_status != 0) {
    out.error = "rsvg-convert: exit " + std::to_string(render.exit_status) + "\n" + render.err;
    return out;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string png_path = (dir / png_name).string();
  if (!png_image_begin_read_from_file(&image, png_path.c_str())) {
    out.error = std::string("libpng: ") + image.message;
    return out;
  }
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    out.error = std::string("libpng: ") + image.message;
    out.rgba.clear();
    return out;
  }
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

}  // namespace mbs::testing
