#include "byte_sources/bgzf_source.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "core/memory_plan.h"
#include "core/thread_plan.h"

namespace mbs {
namespace {

constexpr std::size_t kHeaderBytes = 18;                   // a gzip header with its 'BC' field
constexpr std::size_t kFooterBytes = 8;                    // CRC-32 and the text size
constexpr std::size_t kLargestBlock = 65536;               // BSIZE + 1 fits 16 bits

std::uint32_t little_endian(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int k = bytes - 1; k >= 0; --k) value = value << 8 | p[k];
  return value;
}

// Inflates one block into its place; false on bad data, a wrong checksum, another text
// size than the block names, or a member that ends before the block.
bool inflate_block(const unsigned char* data, std::size_t size, char* text, std::uint32_t text_size) {
  char nothing[1];  // an empty block (the end-of-file marker) is inflated too: it must be whole
  inflate_state state;
  isal_inflate_init(&state);
  state.crc_flag = ISAL_GZIP;
  state.next_in = const_cast<unsigned char*>(data);
  state.avail_in = static_cast<std::uint32_t>(size);
  state.next_out = reinterpret_cast<unsigned char*>(text_size > 0 ? text : nothing);
  state.avail_out = text_size > 0 ? text_size : 1;
  // The member must end exactly where the block says: else the gzip reader decides.
  return isal_inflate_stateless(&state) == ISAL_DECOMP_OK && state.avail_out == (text_size > 0 ? 0u : 1u) &&
         state.avail_in == 0;
}

}  // namespace

// One job at a time: the reading thread hands it the second half of a read's blocks,
// inflates the first half itself, then waits for this one.
class BgzfSource::Inflater {
 public:
  Inflater() : thread_(ThreadRole::inflater, [this] { run(); }) {}
  ~Inflater() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void start(const Block* blocks, std::size_t count) {
    {
      std::lock_guard lock(mutex_);
      blocks_ = blocks;
      count_ = count;
      pending_ = true;
    }
    changed_.notify_all();
  }
  // True when every block of the job inflated.
  bool wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !pending_; });
    return ok_;
  }

  static bool inflate_all(const Block* blocks, std::size_t count) {
    bool ok = true;
    for (std::size_t k = 0; k < count && ok; ++k) {
      ok = inflate_block(blocks[k].data, blocks[k].size, blocks[k].text, blocks[k].text_size);
    }
    return ok;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || pending_; });
      if (stopping_) return;
      lock.unlock();
      const bool ok = inflate_all(blocks_, count_);
      lock.lock();
      ok_ = ok;
      pending_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const Block* blocks_ = nullptr;
  std::size_t count_ = 0;
  bool pending_ = false;
  bool stopping_ = false;
  bool ok_ = true;
  PlannedThread thread_;  // last: started when everything else exists
};

bool BgzfSource::starts_block(const unsigned char* p, std::size_t size) {
  // gzip, deflate, FEXTRA; an extra field of 6 bytes holding 'B' 'C' with 2 bytes of data.
  return size >= kHeaderBytes && p[0] == 0x1f && p[1] == 0x8b && p[2] == 8 && (p[3] & 4) != 0 &&
         little_endian(p + 10, 2) == 6 && p[12] == 'B' && p[13] == 'C' && little_endian(p + 14, 2) == 2;
}

BgzfSource::BgzfSource(std::unique_ptr<ByteSource> file)
    : ByteSource(file->unit_number(), file->path()),
      file_(std::move(file)),
      input_(static_cast<std::int64_t>(kBgzfInputBytes)) {}

BgzfSource::~BgzfSource() = default;

std::uint64_t BgzfSource::file_bytes_read() const {
  return gzip_ ? gzip_->file_bytes_read() : file_->file_bytes_read();
}

bool BgzfSource::next_block(Block& block, bool may_read) {
  for (;;) {
    const std::size_t available = input_end_ - input_begin_;
    const unsigned char* start = input_.data() + input_begin_;
    if (available >= kHeaderBytes) {
      if (!starts_block(start, available)) {
        switch_to_gzip_ = true;
        return false;
      }
      const std::size_t size = little_endian(start + 16, 2) + std::size_t{1};
      if (size < kHeaderBytes + kFooterBytes) {
        switch_to_gzip_ = true;
        return false;
      }
      if (available >= size) {
        block = Block{start, size, nullptr, little_endian(start + size - 4, 4)};
        if (block.text_size > kLargestBlock) {  // a gzip member, but not a BGZF block
          switch_to_gzip_ = true;
          return false;
        }
        return true;
      }
    }
    if (!may_read) return false;
    if (file_ended_) {
      if (available > 0) switch_to_gzip_ = true;  // a cut block: GzipSource names it
      return false;
    }
    // The unread bytes to the front, then as many more as fit.
    std::memmove(input_.data(), start, available);
    input_begin_ = 0;
    input_end_ = available;
    while (input_end_ < kBgzfInputBytes && !file_ended_) {
      const std::size_t got = file_->read(reinterpret_cast<char*>(input_.data()) + input_end_, kBgzfInputBytes - input_end_);
      if (got == 0) file_ended_ = true;
      input_end_ += got;
    }
  }
}

void BgzfSource::switch_to_gzip() {
  // The whole file again through the reader of any gzip file, which stops where a member
  // is faulty; the text already given is passed over.
  file_->rewind();
  gzip_ = std::make_unique<GzipSource>(std::move(file_));
  char scratch[65536];
  for (std::uint64_t left = delivered_; left > 0;) {
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof scratch));
    const std::size_t got = gzip_->read(scratch, room);
    if (got == 0) fail(IoErrorCode::corrupt_compressed);
    left -= got;
  }
}

std::size_t BgzfSource::read(char* buffer, std::size_t capacity) {
  for (;;) {
    if (gzip_) {
      const std::size_t got = gzip_->read(buffer, capacity);
      delivered_ += got;
      return got;
    }
    if (spill_begin_ < spill_.size()) {  // the rest of a block larger than the last room
      const std::size_t n = std::min(capacity, spill_.size() - spill_begin_);
      std::memcpy(buffer, spill_.data() + spill_begin_, n);
      spill_begin_ += n;
      delivered_ += n;
      return n;
    }
    // Whole blocks whose text fits the room, all from the input as it stands (reading more
    // only before the first, so that no block moves while it is inflated).
    blocks_.clear();
    std::size_t room = capacity;
    Block block;
    while (next_block(block, blocks_.empty())) {
      if (block.text_size > room) {
        if (!blocks_.empty()) break;
        spill_.resize(block.text_size);  // not even one fits: inflated aside
        spill_begin_ = 0;
        block.text = spill_.data();
      } else {
        block.text = buffer + (capacity - room);
        room -= block.text_size;
      }
      blocks_.push_back(block);
      input_begin_ += block.size;
      if (block.text == spill_.data()) break;
    }
    if (blocks_.empty()) {
      if (!switch_to_gzip_) return 0;  // the end of the file after a whole block
      switch_to_gzip();
      continue;
    }
    // Two halves by count; the first on this thread.
    const std::size_t first = blocks_.size() / 2;
    if (first > 0) {
      if (!inflater_) inflater_ = std::make_unique<Inflater>();
      inflater_->start(blocks_.data() + first, blocks_.size() - first);
    }
    const bool mine = Inflater::inflate_all(blocks_.data(), first > 0 ? first : blocks_.size());
    const bool theirs = first > 0 ? inflater_->wait() : true;
    if (!mine || !theirs) {
      // GzipSource finds the same fault, in file order, and names it.
      spill_.clear();
      spill_begin_ = 0;
      switch_to_gzip();
      continue;
    }
    if (blocks_.front().text == spill_.data()) continue;  // served from the spill
    const std::size_t produced = capacity - room;
    if (produced == 0) continue;  // only empty blocks (the end-of-file marker)
    delivered_ += produced;
    return produced;
  }
}

void BgzfSource::rewind() {
  if (gzip_) {
    file_ = nullptr;
    gzip_->rewind();
    // The gzip reader keeps the file from now on; back to its start, it reads every member.
    delivered_ = 0;
    return;
  }
  file_->rewind();
  input_begin_ = input_end_ = 0;
  file_ended_ = false;
  switch_to_gzip_ = false;
  delivered_ = 0;
  spill_.clear();
  spill_begin_ = 0;
}

}  // namespace mbs
