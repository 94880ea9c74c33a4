#include "byte_sources/gzip_source.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <limits>

namespace mbs {

GzipSource::GzipSource(std::unique_ptr<ByteSource> file, std::size_t input_bytes)
    : ByteSource(file->unit_number(), file->path()),
      file_(std::move(file)),
      state_(std::make_unique<inflate_state>()),
      input_(static_cast<std::int64_t>(std::max<std::size_t>(input_bytes, 1))),
      input_bytes_(std::max<std::size_t>(input_bytes, 1)) {
  isal_inflate_init(state_.get());
  start_member();
}

GzipSource::~GzipSource() = default;

void GzipSource::start_member() {
  // The reset forgets where the input is; the unread bytes of the last member's piece
  // belong to the next member.
  std::uint8_t* next_in = state_->next_in;
  const std::uint32_t avail_in = state_->avail_in;
  isal_inflate_reset(state_.get());
  state_->crc_flag = ISAL_GZIP;  // parse the header, check CRC-32 and length at the end
  state_->next_in = next_in;
  state_->avail_in = avail_in;
  between_members_ = false;
}

bool GzipSource::refill() {
  if (file_ended_) return false;
  const std::size_t got = file_->read(input_.data(), input_bytes_);
  if (got == 0) {
    file_ended_ = true;
    return false;
  }
  state_->next_in = reinterpret_cast<std::uint8_t*>(input_.data());
  state_->avail_in = static_cast<std::uint32_t>(got);
  return true;
}

std::size_t GzipSource::read(char* buffer, std::size_t capacity) {
  inflate_state& state = *state_;
  const auto room = static_cast<std::uint32_t>(std::min<std::size_t>(capacity, std::numeric_limits<std::uint32_t>::max()));
  for (;;) {
    if (between_members_) {
      // The end of the file right after a member is the end of the data.
      if (state.avail_in == 0 && !refill()) return 0;
      start_member();
    }
    if (state.avail_in == 0) refill();
    const std::uint32_t avail_in = state.avail_in;
    state.next_out = reinterpret_cast<std::uint8_t*>(buffer);
    state.avail_out = room;
    const int status = isal_inflate(&state);
    if (status != ISAL_DECOMP_OK && status != ISAL_END_INPUT && status != ISAL_OUT_OVERFLOW) {
      fail(IoErrorCode::corrupt_compressed);
    }
    const std::uint32_t produced = room - state.avail_out;
    if (state.block_state == ISAL_BLOCK_FINISH) {
      between_members_ = true;
    } else if (produced == 0 && avail_in == 0 && file_ended_) {
      fail(IoErrorCode::corrupt_compressed);  // the file ends inside a member
    }
    if (produced > 0) return produced;
  }
}

void GzipSource::rewind() {
  file_->rewind();
  file_ended_ = false;
  isal_inflate_init(state_.get());
  start_member();
}

}  // namespace mbs
