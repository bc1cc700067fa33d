#include "picture/PngEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "runtime/core/WorkerPool.h"

namespace quarvel {

namespace {

// The bytes of a pixel in the file: RGB at 8 bits per channel, or at 16
// (each sample big-endian).
constexpr int kBytes8 = 3;
constexpr int kBytes16 = 6;
// Below this many bytes of filtered rows a strip's hand-over and its flush
// cost more than a thread of its own spares.
constexpr std::size_t kLeastStripBytes = 256 * 1024;
// Strips per thread, so uneven strips still keep every thread busy.
constexpr int kStripsPerThread = 4;
// A strip's deflated bytes held before they wait for the strips before
// them: the memory each thread holds, whatever the picture.
constexpr std::size_t kOutputBytes = 256 * 1024;
// Output buffers per thread beside its own, for strips whose bytes wait for
// the strips before them while their thread goes on.
constexpr int kSparesPerThread = 2;
// The window of deflate: a strip starts with the 32 KiB before it as its
// dictionary, so the join costs only a flush.
constexpr std::size_t kWindowBytes = 32 * 1024;
// libpng's defaults: the files of Qt's writer in size (within 1 % on the
// default, dense and boundary pictures at 7680 x 4320). Lower levels were
// measured up to 2.7 times larger on the default picture, and run-length
// matching 3 times larger, for little time: the strips share the work.
constexpr int kLevel = 6;
constexpr int kStrategy = Z_FILTERED;

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Deflate with a 32 KiB window, the default level's flag, check bits made.
constexpr std::array<std::uint8_t, 2> kZlibHeader = {0x78, 0x9c};

void PutBig32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

// A zlib check value over any number of bytes: zlib's length is an
// unsigned int, so long runs go in pieces.
template <auto kUpdate>
std::uint32_t Checked(std::uint32_t value, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const auto piece = static_cast<uInt>(std::min<std::size_t>(count, 1u << 30));
        value = static_cast<std::uint32_t>(kUpdate(value, bytes, piece));
        bytes += piece;
        count -= piece;
    }
    return value;
}

std::uint32_t Crc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    return Checked<::crc32>(crc, bytes, count);
}

std::uint32_t Adler(std::uint32_t adler, const std::uint8_t* bytes, std::size_t count) {
    return Checked<::adler32>(adler, bytes, count);
}

// A whole chunk, for the small ones written before and after the pixels.
bool WriteChunk(const ByteSink& sink, const char (&type)[5], const std::uint8_t* data,
                std::size_t count) {
    std::uint8_t head[8];
    PutBig32(head, static_cast<std::uint32_t>(count));
    std::memcpy(head + 4, type, 4);
    std::uint32_t crc = Crc(0, head + 4, 4);
    crc = Crc(crc, data, count);
    std::uint8_t tail[4];
    PutBig32(tail, crc);
    return sink(head, sizeof head) && (count == 0 || sink(data, count)) && sink(tail, sizeof tail);
}

// The text as Latin-1, when every character has a Latin-1 code.
bool ToLatin1(const std::string& utf8, std::string& latin1) {
    latin1.clear();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            latin1 += static_cast<char>(byte);
        } else if ((byte == 0xc2 || byte == 0xc3) && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            latin1 += static_cast<char>(((byte & 0x03) << 6) | (next & 0x3f));
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

bool WriteText(const ByteSink& sink, const PngText& entry) {
    std::string latin1;
    std::string data;
    if (ToLatin1(entry.text, latin1) && latin1.find('\0') == std::string::npos) {
        data = entry.key + '\0' + latin1;
        return WriteChunk(sink, "tEXt", reinterpret_cast<const std::uint8_t*>(data.data()),
                          data.size());
    }
    // iTXt: keyword, no compression, no language tag, no translated keyword.
    data = entry.key;
    data += std::string("\0\0\0\0\0", 5);
    data += entry.text;
    return WriteChunk(sink, "iTXt", reinterpret_cast<const std::uint8_t*>(data.data()),
                      data.size());
}

// The row filter, chosen per row by a cheap rule: Sub or Up, whichever
// leaves the bytes, read as signed, the smaller sum of magnitudes (Sub on
// a tie). libpng's rule tries all five filters on every row; on the
// program's pictures (flat bands, their edges running along rows or
// columns) these two win nearly every row, and the files came out as large
// as with the five or smaller (7680 x 4320: within 0.01 %, and 0.4 %
// smaller at N 1000) for a fifth less processor time. The choice rests on
// the row and the one above alone, so a strip's first rows come out as the
// strip before made them.
template <int kBytesPerPixel>
class RowFilter {
  public:
    explicit RowFilter(int width)
        : rowBytes_(static_cast<std::size_t>(width) * kBytesPerPixel),
          previous_(rowBytes_, 0),
          current_(rowBytes_),
          sub_(rowBytes_ + 1),
          up_(rowBytes_ + 1) {
        sub_[0] = kSub;
        up_[0] = kUp;
    }

    std::size_t FilteredBytes() const { return rowBytes_ + 1; }

    // Loads row `row` as the one above the next (row -1: none).
    void LoadAbove(const PixelRows& pixels, int row) {
        if (row < 0) {
            std::fill(previous_.begin(), previous_.end(), 0);
        } else {
            Convert(pixels, row, previous_.data());
        }
    }

    // Filters row `row` (the row above loaded) and makes it the row above.
    const std::uint8_t* Filter(const PixelRows& pixels, int row) {
        Convert(pixels, row, current_.data());
        const std::uint8_t* x = current_.data();
        const std::uint8_t* above = previous_.data();
        std::uint8_t* sub = sub_.data() + 1;
        std::uint8_t* up = up_.data() + 1;
        const std::size_t n = rowBytes_;
        std::uint64_t subSum = 0;
        std::uint64_t upSum = 0;
        const std::size_t lead = std::min<std::size_t>(n, kBytesPerPixel);
        for (std::size_t i = 0; i < lead; ++i) {
            sub[i] = x[i];
            up[i] = static_cast<std::uint8_t>(x[i] - above[i]);
            subSum += Magnitude(sub[i]);
            upSum += Magnitude(up[i]);
        }
        // Summed in blocks: a 32-bit sum per block keeps the loop in
        // vector lanes.
        constexpr std::size_t kBlock = 4096;
        for (std::size_t start = lead; start < n; start += kBlock) {
            const std::size_t end = std::min(n, start + kBlock);
            unsigned subBlock = 0;
            unsigned upBlock = 0;
            for (std::size_t i = start; i < end; ++i) {
                const auto s = static_cast<std::uint8_t>(x[i] - x[i - kBytesPerPixel]);
                const auto u = static_cast<std::uint8_t>(x[i] - above[i]);
                sub[i] = s;
                up[i] = u;
                subBlock += Magnitude(s);
                upBlock += Magnitude(u);
            }
            subSum += subBlock;
            upSum += upBlock;
        }
        previous_.swap(current_);
        return upSum < subSum ? up_.data() : sub_.data();
    }

  private:
    static constexpr std::uint8_t kSub = 1;
    static constexpr std::uint8_t kUp = 2;

    static void Convert(const PixelRows& pixels, int row, std::uint8_t* out) {
        if constexpr (kBytesPerPixel == kBytes8) {
            const auto* words =
                reinterpret_cast<const std::uint32_t*>(pixels.bits + row * pixels.stride);
            for (int x = 0; x < pixels.width; ++x) {
                const std::uint32_t word = words[x];
                out[0] = static_cast<std::uint8_t>(word >> 16);
                out[1] = static_cast<std::uint8_t>(word >> 8);
                out[2] = static_cast<std::uint8_t>(word);
                out += kBytesPerPixel;
            }
        } else {
            // Three samples a pixel, each written high byte first.
            const auto* samples =
                reinterpret_cast<const std::uint16_t*>(pixels.bits + row * pixels.stride);
            for (int x = 0; x < 3 * pixels.width; ++x) {
                out[0] = static_cast<std::uint8_t>(samples[x] >> 8);
                out[1] = static_cast<std::uint8_t>(samples[x]);
                out += 2;
            }
        }
    }

    // The byte read as signed, its magnitude: the smaller of it and its
    // negation.
    static unsigned Magnitude(std::uint8_t byte) {
        return std::min(byte, static_cast<std::uint8_t>(0u - byte));
    }

    std::size_t rowBytes_;
    std::vector<std::uint8_t> previous_;
    std::vector<std::uint8_t> current_;
    std::vector<std::uint8_t> sub_;  // the row filtered by each, type byte first
    std::vector<std::uint8_t> up_;
};

// One encoding: strips claimed in order by whichever thread is free; each
// strip's bytes go to the sink once every strip before it has gone.
template <int kBytesPerPixel>
class StripEncoder {
  public:
    // Throws std::bad_alloc when its buffers cannot be had.
    StripEncoder(const PixelRows& pixels, const PngStrips& plan, const ByteSink& sink)
        : pixels_(pixels),
          plan_(plan),
          sink_(sink),
          parked_(static_cast<std::size_t>(plan.strips)) {
        if (plan.threads > 1) {
            spares_.resize(static_cast<std::size_t>(kSparesPerThread * plan.threads));
            for (std::size_t i = 0; i < spares_.size(); ++i) {
                spares_[i].reserve(kOutputBytes + 64);
                freeSpares_.push_back(static_cast<int>(i));
            }
        }
    }

    // What a thread keeps from strip to strip.
    class Worker;

    // A helper thread: takes no part when its buffers cannot be had (the
    // calling thread and the other helpers do its share).
    static void Help(void* job) {
        auto* self = static_cast<StripEncoder*>(job);
        std::unique_ptr<Worker> worker;
        try {
            worker = std::make_unique<Worker>(self->pixels_.width);
        } catch (const std::bad_alloc&) {
            return;
        }
        self->Work(*worker);
    }

    // Encodes strips until none is left.
    void Work(Worker& worker) {
        try {
            for (;;) {
                const int strip = next_.fetch_add(1);
                if (strip >= plan_.strips || failed_.load()) {
                    return;
                }
                EncodeStrip(worker, strip);
            }
        } catch (const std::bad_alloc&) {
            Fail(true);
        }
    }

    bool Failed() const { return failed_.load(); }
    bool OutOfMemory() const { return outOfMemory_.load(); }

    class Worker {
      public:
        explicit Worker(int width) : filter(width) {
            // Every buffer whole from the start: nothing is allocated
            // once strips are claimed.
            output.reserve(kOutputBytes + 64);
            window.reserve(kWindowBytes + filter.FilteredBytes());
            stream.zalloc = Z_NULL;
            stream.zfree = Z_NULL;
            stream.opaque = Z_NULL;
            if (deflateInit2(&stream, kLevel, Z_DEFLATED, -15, 8, kStrategy) != Z_OK) {
                throw std::bad_alloc();
            }
        }
        ~Worker() { deflateEnd(&stream); }
        Worker(const Worker&) = delete;
        Worker& operator=(const Worker&) = delete;

        RowFilter<kBytesPerPixel> filter;
        std::vector<std::uint8_t> window;  // the filtered bytes before the strip
        std::vector<std::uint8_t> output;  // deflated bytes not yet written
        z_stream stream{};
    };

  private:
    void Fail(bool memory = false) {
        std::lock_guard<std::mutex> guard(lock_);
        if (memory) {
            outOfMemory_.store(true);
        }
        failed_.store(true);
        turn_.notify_all();
    }

    // Under the lock: whether the strip may write now. Parked strips are
    // written by one thread at a time, in order.
    bool TurnOf(int strip) const { return written_ == strip && !draining_; }

    // Returns once it is the strip's turn to write; false when the
    // encoding failed meanwhile.
    bool AwaitTurn(int strip) {
        std::unique_lock<std::mutex> guard(lock_);
        turn_.wait(guard, [&] { return TurnOf(strip) || failed_.load(); });
        return !failed_.load();
    }

    // The bytes as one IDAT chunk, then cleared; in the strip's turn.
    bool WriteIdat(std::vector<std::uint8_t>& bytes) {
        if (bytes.empty()) {
            return true;
        }
        std::uint8_t head[8];
        PutBig32(head, static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(head + 4, "IDAT", 4);
        std::uint32_t crc = Crc(0, head + 4, 4);
        crc = Crc(crc, bytes.data(), bytes.size());
        std::uint8_t tail[4];
        PutBig32(tail, crc);
        if (!sink_(head, sizeof head) || !sink_(bytes.data(), bytes.size()) ||
            !sink_(tail, sizeof tail)) {
            Fail();
            return false;
        }
        bytes.clear();
        return true;
    }

    // The deflated bytes held so far; the strip's turn is awaited first.
    bool Spill(Worker& worker, int strip, bool& ownTurn) {
        if (worker.output.empty()) {
            return true;
        }
        if (!ownTurn) {
            if (!AwaitTurn(strip)) {
                return false;
            }
            ownTurn = true;
        }
        return WriteIdat(worker.output);
    }

    // The strip's last bytes, in its turn: every strip before has gone, so
    // its check value joins theirs (the last strip's ends the stream).
    bool WriteLast(int strip, std::vector<std::uint8_t>& bytes, std::uint32_t adler,
                   std::size_t length) {
        adler_ = static_cast<std::uint32_t>(
            adler32_combine(adler_, adler, static_cast<z_off_t>(length)));
        if (strip + 1 == plan_.strips) {
            std::uint8_t trailer[4];
            PutBig32(trailer, adler_);
            bytes.insert(bytes.end(), trailer, trailer + 4);
        }
        return WriteIdat(bytes);
    }

    // Under the lock, by the thread that has just written strip written_ -
    // 1: writes the parked strips whose turn has come, in order, unlocked
    // while it writes; their spares go back.
    void WriteParked(std::unique_lock<std::mutex>& guard) {
        if (draining_) {
            return;
        }
        draining_ = true;
        while (!failed_.load() && written_ < plan_.strips &&
               parked_[static_cast<std::size_t>(written_)].spare >= 0) {
            const int strip = written_;
            const Parked entry = parked_[static_cast<std::size_t>(strip)];
            std::vector<std::uint8_t>& bytes = spares_[static_cast<std::size_t>(entry.spare)];
            guard.unlock();
            const bool ok = WriteLast(strip, bytes, entry.adler, entry.length);
            guard.lock();
            bytes.clear();
            freeSpares_.push_back(entry.spare);
            parked_[static_cast<std::size_t>(strip)].spare = -1;
            if (!ok) {
                break;
            }
            written_ = strip + 1;
        }
        draining_ = false;
        turn_.notify_all();
    }

    // Deflates the input given with `flush`, spilling whenever the output
    // buffer fills.
    bool Deflate(Worker& worker, const std::uint8_t* bytes, std::size_t count, int flush,
                 int strip, bool& ownTurn) {
        z_stream& z = worker.stream;
        z.next_in = const_cast<Bytef*>(bytes);
        z.avail_in = static_cast<uInt>(count);
        for (;;) {
            std::vector<std::uint8_t>& out = worker.output;
            const std::size_t held = out.size();
            out.resize(kOutputBytes);
            z.next_out = out.data() + held;
            z.avail_out = static_cast<uInt>(kOutputBytes - held);
            const int result = deflate(&z, flush);
            out.resize(kOutputBytes - z.avail_out);
            if (result == Z_STREAM_ERROR) {
                Fail();
                return false;
            }
            if (z.avail_out == 0) {
                if (!Spill(worker, strip, ownTurn)) {
                    return false;
                }
                continue;  // more may be pending
            }
            if (flush == Z_FINISH ? result == Z_STREAM_END : z.avail_in == 0) {
                return true;
            }
        }
    }

    void EncodeStrip(Worker& worker, int strip) {
        const int first = strip * plan_.rowsPerStrip;
        const int last = std::min(pixels_.height, first + plan_.rowsPerStrip);
        const bool final = strip + 1 == plan_.strips;
        const std::size_t rowBytes = worker.filter.FilteredBytes();
        bool ownTurn = false;
        deflateReset(&worker.stream);
        worker.output.clear();
        if (strip == 0) {
            worker.output.assign(kZlibHeader.begin(), kZlibHeader.end());
            worker.filter.LoadAbove(pixels_, -1);
        } else {
            // The rows before the strip, filtered as the strip before made
            // them: the decoder's window when this strip begins.
            const int primed =
                std::min<int>(first, static_cast<int>((kWindowBytes + rowBytes - 1) / rowBytes));
            worker.filter.LoadAbove(pixels_, first - primed - 1);
            worker.window.clear();
            for (int row = first - primed; row < first; ++row) {
                const std::uint8_t* filtered = worker.filter.Filter(pixels_, row);
                worker.window.insert(worker.window.end(), filtered, filtered + rowBytes);
            }
            const std::size_t keep = std::min(worker.window.size(), kWindowBytes);
            deflateSetDictionary(&worker.stream,
                                 worker.window.data() + (worker.window.size() - keep),
                                 static_cast<uInt>(keep));
        }
        std::uint32_t adler = 1;
        for (int row = first; row < last; ++row) {
            const std::uint8_t* filtered = worker.filter.Filter(pixels_, row);
            adler = Adler(adler, filtered, rowBytes);
            if (!Deflate(worker, filtered, rowBytes, Z_NO_FLUSH, strip, ownTurn)) {
                return;
            }
        }
        // Byte-aligned and not final, so the next strip's blocks follow on;
        // the last strip ends the stream.
        if (!Deflate(worker, nullptr, 0, final ? Z_FINISH : Z_SYNC_FLUSH, strip, ownTurn)) {
            return;
        }
        const auto length = static_cast<std::size_t>(last - first) * rowBytes;
        if (!ownTurn) {
            std::lock_guard<std::mutex> guard(lock_);
            if (!TurnOf(strip) && !freeSpares_.empty()) {
                // Not its turn yet: its bytes wait in a spare, to be
                // written after the strips before it, and the thread takes
                // the next strip instead of waiting.
                const int spare = freeSpares_.back();
                freeSpares_.pop_back();
                spares_[static_cast<std::size_t>(spare)].swap(worker.output);
                parked_[static_cast<std::size_t>(strip)] = {spare, adler, length};
                return;
            }
        }
        if (!ownTurn) {
            if (!AwaitTurn(strip)) {
                return;
            }
            ownTurn = true;
        }
        if (!WriteLast(strip, worker.output, adler, length)) {
            return;
        }
        std::unique_lock<std::mutex> guard(lock_);
        written_ = strip + 1;
        WriteParked(guard);
    }

    const PixelRows pixels_;
    const PngStrips plan_;
    const ByteSink& sink_;
    std::atomic<int> next_{0};
    std::atomic<bool> failed_{false};
    std::atomic<bool> outOfMemory_{false};
    std::mutex lock_;
    std::condition_variable turn_;
    int written_ = 0;  // strips whose bytes have all gone; guarded by lock_
    // The check value of the strips written so far, kept by the strip
    // whose turn it is.
    std::uint32_t adler_ = 1;
    // A finished strip's bytes waiting for their turn, in a spare; guarded
    // by lock_, as the spares free and whether parked strips are being
    // written.
    struct Parked {
        int spare = -1;
        std::uint32_t adler = 1;
        std::size_t length = 0;
    };
    std::vector<Parked> parked_;
    std::vector<std::vector<std::uint8_t>> spares_;
    std::vector<int> freeSpares_;
    bool draining_ = false;
};

// The encoder's own helpers: apart from the plot's, so a save never takes
// threads from a plot that starts while it runs.
WorkerPool& EncoderPool() {
    static WorkerPool pool;
    return pool;
}

}  // namespace

namespace {

PngStrips PlanStripsOf(int width, int height, int threads, int bytesPerPixel) {
    PngStrips plan;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel + 1;
    const int wanted = std::max(1, threads > 0 ? threads : AvailableProcessors());
    const auto least = static_cast<int>((kLeastStripBytes + rowBytes - 1) / rowBytes);
    const int share = (height + kStripsPerThread * wanted - 1) / (kStripsPerThread * wanted);
    plan.rowsPerStrip = wanted == 1 ? height : std::max({1, least, share});
    plan.rowsPerStrip = std::min(plan.rowsPerStrip, std::max(height, 1));
    plan.strips = std::max(1, (height + plan.rowsPerStrip - 1) / plan.rowsPerStrip);
    plan.threads = std::min(wanted, plan.strips);
    return plan;
}

template <int kBytesPerPixel>
bool Encode(const PixelRows& pixels, const std::vector<PngText>& texts, const ByteSink& sink,
            int threads) {
    std::uint8_t header[13];
    PutBig32(header, static_cast<std::uint32_t>(pixels.width));
    PutBig32(header + 4, static_cast<std::uint32_t>(pixels.height));
    header[8] = kBytesPerPixel == kBytes8 ? 8 : 16;  // bits per sample
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering
    header[12] = 0;  // not interlaced
    if (!sink(kSignature.data(), kSignature.size()) ||
        !WriteChunk(sink, "IHDR", header, sizeof header)) {
        return false;
    }
    for (const PngText& entry : texts) {
        if (!WriteText(sink, entry)) {
            return false;
        }
    }

    const PngStrips plan = PlanStripsOf(pixels.width, pixels.height, threads, kBytesPerPixel);
    StripEncoder<kBytesPerPixel> encoder(pixels, plan, sink);
    // The calling thread's buffers first: without them there is no
    // encoding (std::bad_alloc), with them every strip gets done.
    typename StripEncoder<kBytesPerPixel>::Worker own(pixels.width);
    WorkerPool& pool = EncoderPool();
    const bool helped = plan.threads > 1 && pool.TryAcquire();
    if (helped) {
        pool.Start(plan.threads - 1, &StripEncoder<kBytesPerPixel>::Help, &encoder);
    }
    encoder.Work(own);
    if (helped) {
        pool.Wait();
        pool.Release();
    }
    if (encoder.OutOfMemory()) {
        throw std::bad_alloc();
    }
    return !encoder.Failed() && WriteChunk(sink, "IEND", nullptr, 0);
}

}  // namespace

PngStrips PlanStrips(int width, int height, int threads) {
    return PlanStripsOf(width, height, threads, kBytes8);
}

bool EncodePng(const PixelRows& pixels, const std::vector<PngText>& texts, const ByteSink& sink,
               int threads) {
    return Encode<kBytes8>(pixels, texts, sink, threads);
}

bool EncodePng16(const PixelRows& pixels, const std::vector<PngText>& texts,
                 const ByteSink& sink, int threads) {
    return Encode<kBytes16>(pixels, texts, sink, threads);
}

}  // namespace quarvel
