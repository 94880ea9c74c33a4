#include "byte_sources/zstd_source.h"

#include <zstd.h>

#include <algorithm>

namespace mbs {

void ZstdSource::FreeContext::operator()(ZSTD_DCtx_s* context) const { ZSTD_freeDCtx(context); }

ZstdSource::ZstdSource(std::unique_ptr<ByteSource> file, std::size_t input_bytes)
    : ByteSource(file->unit_number(), file->path()),
      file_(std::move(file)),
      context_(ZSTD_createDCtx()),
      input_(static_cast<std::int64_t>(std::max<std::size_t>(input_bytes, 1))),
      input_bytes_(std::max<std::size_t>(input_bytes, 1)) {
  if (!context_) fail_io(IoErrorCode::out_of_memory);
  // Frames written with --long (windows up to 2 GiB) are read too: the window is the
  // compressor's choice, not the data's size.
  const ZSTD_bounds window = ZSTD_dParam_getBounds(ZSTD_d_windowLogMax);
  if (!ZSTD_isError(window.error)) ZSTD_DCtx_setParameter(context_.get(), ZSTD_d_windowLogMax, window.upperBound);
}

ZstdSource::~ZstdSource() = default;

std::size_t ZstdSource::read(char* buffer, std::size_t capacity) {
  for (;;) {
    if (input_position_ == input_size_ && !file_ended_) {
      input_size_ = file_->read(input_.data(), input_bytes_);
      input_position_ = 0;
      file_ended_ = input_size_ == 0;
    }
    ZSTD_inBuffer in{input_.data(), input_size_, input_position_};
    ZSTD_outBuffer out{buffer, capacity, 0};
    const std::size_t status = ZSTD_decompressStream(context_.get(), &out, &in);
    if (ZSTD_isError(status)) fail(IoErrorCode::corrupt_compressed);
    const bool progress = in.pos != input_position_ || out.pos > 0;
    input_position_ = in.pos;
    // 0: a frame was decoded and flushed in full. A call that moved nothing says nothing.
    if (progress) frame_complete_ = status == 0;
    if (out.pos > 0) return out.pos;
    if (!progress && file_ended_) {
      if (!frame_complete_) fail(IoErrorCode::corrupt_compressed);  // the file ends inside a frame
      return 0;
    }
  }
}

void ZstdSource::rewind() {
  file_->rewind();
  ZSTD_DCtx_reset(context_.get(), ZSTD_reset_session_only);
  input_size_ = input_position_ = 0;
  file_ended_ = false;
  frame_complete_ = true;
}

}  // namespace mbs
