#pragma once
// Compressed fixtures made in the test process: gzip (one or several members) and BGZF
// through zlib, a compressor apart from the inflater under test; zstd frames through
// libzstd. No command-line tool is needed.
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mbs::testing {

// Raw deflate (windowBits < 0: no wrapper) or gzip (windowBits 15 + 16) of `text`.
inline std::string zlib_deflate(std::string_view text, int window_bits, int level = 6) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return out;
}

// gzip members, each holding at most `piece` bytes of `text` (one member for the default).
inline std::string gzip(std::string_view text, std::size_t piece = std::string_view::npos) {
  std::string out;
  do {
    const std::string_view part = text.substr(0, piece);
    out += zlib_deflate(part, 15 + 16);
    text.remove_prefix(part.size());
  } while (!text.empty());
  return out;
}

inline void append_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// BGZF as bgzip writes it: members of at most 65,280 bytes of text, each with the 'BC'
// extra subfield giving the member's size less one, then the empty end-of-file member.
inline std::string bgzf(std::string_view text, std::size_t piece = 65280) {
  std::string out;
  auto block = [&](std::string_view part) {
    const std::string data = zlib_deflate(part, -15);
    std::string header("\x1f\x8b\x08\x04\0\0\0\0\0\xff\x06\0BC\x02\0", 16);
    append_le(header, static_cast<std::uint32_t>(header.size() + 2 + data.size() + 8 - 1), 2);
    out += header;
    out += data;
    append_le(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(part.data()),
                                                    static_cast<uInt>(part.size()))), 4);
    append_le(out, static_cast<std::uint32_t>(part.size()), 4);
  };
  while (!text.empty()) {
    const std::string_view part = text.substr(0, piece);
    block(part);
    text.remove_prefix(part.size());
  }
  block({});
  return out;
}

// zstd frames, each holding at most `piece` bytes of `text`; with `skippable`, a
// skippable frame before the first and between every two.
inline std::string zstd(std::string_view text, std::size_t piece = std::string_view::npos, bool skippable = false) {
  std::string out;
  auto skip_frame = [&] {
    append_le(out, 0x184D2A53, 4);
    append_le(out, 5, 4);
    out += "skip!";
  };
  do {
    if (skippable) skip_frame();
    const std::string_view part = text.substr(0, piece);
    // With the content checksum, as the zstd tool writes by default.
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, 3);
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    std::string frame(ZSTD_compressBound(part.size()), '\0');
    const std::size_t size = ZSTD_compress2(context, frame.data(), frame.size(), part.data(), part.size());
    ZSTD_freeCCtx(context);
    if (ZSTD_isError(size)) throw std::runtime_error("ZSTD_compress2 failed");
    out.append(frame, 0, size);
    text.remove_prefix(part.size());
  } while (!text.empty());
  return out;
}

}  // namespace mbs::testing
