// open_text_source: which source reads a text input, decided by the file's first bytes.
#include <cstring>

#include "byte_sources/bgzf_source.h"
#include "byte_sources/byte_source.h"
#include "byte_sources/gzip_source.h"
#include "byte_sources/prefetch_source.h"
#include "byte_sources/zstd_source.h"

namespace mbs {
namespace {

enum class Compression { none, gzip, zstd };

Compression compression_of(const unsigned char* magic, std::size_t size) {
  if (size >= 2 && magic[0] == 0x1f && magic[1] == 0x8b) return Compression::gzip;
  if (size >= 4 && std::memcmp(magic, "\x28\xb5\x2f\xfd", 4) == 0) return Compression::zstd;
  // A skippable frame, 0x184D2A50 to 0x184D2A5F little-endian: libzstd steps over it.
  if (size >= 4 && (magic[0] & 0xf0) == 0x50 && std::memcmp(magic + 1, "\x2a\x4d\x18", 3) == 0) {
    return Compression::zstd;
  }
  return Compression::none;
}

// The decompressing source as asked: read ahead on a thread of its own, or as it is.
std::unique_ptr<ByteSource> placed(std::unique_ptr<ByteSource> source, Decompression decompression) {
  if (decompression == Decompression::in_reader) return source;
  return std::make_unique<PrefetchSource>(std::move(source));
}

}  // namespace

std::unique_ptr<ByteSource> open_text_source(int unit_number, std::string_view file_name,
                                             Decompression decompression) {
  auto file = std::make_unique<PlainFileSource>(unit_number, file_name);
  // Only a regular file is looked into: a pipe could not be rewound to give the bytes back.
  if (!file->size()) return file;
  unsigned char magic[18];  // enough for a BGZF block's header
  std::size_t got = 0;
  while (got < sizeof magic) {
    const std::size_t n = file->read(reinterpret_cast<char*>(magic) + got, sizeof magic - got);
    if (n == 0) break;
    got += n;
  }
  file->rewind();
  switch (compression_of(magic, got)) {
    case Compression::gzip:
      file->advise_sequential();
      // A reader that decompresses on its own thread gets BGZF's blocks inflated on two.
      if (decompression == Decompression::in_reader && BgzfSource::starts_block(magic, got)) {
        return std::make_unique<BgzfSource>(std::move(file));
      }
      return placed(std::make_unique<GzipSource>(std::move(file)), decompression);
    case Compression::zstd:
      file->advise_sequential();
      return placed(std::make_unique<ZstdSource>(std::move(file)), decompression);
    case Compression::none:
      break;
  }
  return file;
}

}  // namespace mbs
