// SPDX-License-Identifier: GPL-2.0-or-later
// Encoding with libavcodec and muxing with libavformat. The pictures are scaled and converted
// by our own block scaler, which is exact nearest neighbour; the codec settings favour clean
// edges on flat colours over small files. A single encoder keeps only two or three cores busy
// at this size, so the recording is cut into chunks of two seconds, each starting with a key
// frame and encoded by an encoder of its own on its own thread, and the chunks are muxed in order.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "host/recorder/crt_frames.h"
#include "host/recorder/frame_rate.h"
#include "host/recorder/record_error.h"
#include "host/recorder/refresh_rate.h"
#include "host/recorder/span_drawing.h"
#include "host/recorder/video/display_size.h"
#include "host/recorder/video/video_sink.h"
#include "host/recorder/work_queue.h"
#include "host/recorder/yuv_frame.h"
#include "platform/emulated/display_shape.h"

namespace {

struct Codec {
    const char* encoder;
    const char* muxer;
};

Codec codec_for(RecordingFormat format) {
    switch (format) {
        case RecordingFormat::webm:
            return {"libvpx-vp9", "webm"};
        case RecordingFormat::mkv:
            return {"libx264", "matroska"};
        default:
            return {"libx264", "mp4"};
    }
}

std::string describe(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

constexpr unsigned chunk_seconds = 2;
constexpr std::size_t chunk_length = 140;  // two seconds at the retrace rate

struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketFree>;

struct ContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using Context = std::unique_ptr<AVCodecContext, ContextFree>;

struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

// A chunk's frames: pictures, or at a rate of the recording's own, frames over their spans.
struct ChunkFrame {
    std::shared_ptr<const StoredPicture> picture;
    std::shared_ptr<const SpanFrame> frame;
};
using Chunk = std::vector<ChunkFrame>;

// libavformat reads and writes the recording only through the descriptor it was created with,
// each context at a position of its own, so the fast-start pass can read the file while writing
// it; no file is ever opened by a name someone else could have swapped.
struct Descriptor {
    int fd = -1;
    std::int64_t position = 0;
};

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenBytes = const std::uint8_t*;
#else
using WrittenBytes = std::uint8_t*;
#endif

int write_descriptor(void* opaque, WrittenBytes bytes, int size) {
    auto& at = *static_cast<Descriptor*>(opaque);
    int written = 0;
    while (written < size) {
        const ssize_t n =
            ::pwrite(at.fd, bytes + written, static_cast<std::size_t>(size - written), at.position);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return AVERROR(n < 0 ? errno : ENOSPC);
        }
        written += static_cast<int>(n);
        at.position += n;
    }
    return written;
}

int read_descriptor(void* opaque, std::uint8_t* bytes, int size) {
    auto& at = *static_cast<Descriptor*>(opaque);
    for (;;) {
        const ssize_t n = ::pread(at.fd, bytes, static_cast<std::size_t>(size), at.position);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return AVERROR(errno);
        }
        if (n == 0) {
            return AVERROR_EOF;
        }
        at.position += n;
        return static_cast<int>(n);
    }
}

std::int64_t seek_descriptor(void* opaque, std::int64_t offset, int whence) {
    auto& at = *static_cast<Descriptor*>(opaque);
    struct stat status {};
    if ((whence & AVSEEK_SIZE) != 0 || (whence & ~AVSEEK_FORCE) == SEEK_END) {
        if (::fstat(at.fd, &status) != 0) {
            return AVERROR(errno);
        }
        if ((whence & AVSEEK_SIZE) != 0) {
            return status.st_size;
        }
    }
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            at.position = offset;
            break;
        case SEEK_CUR:
            at.position += offset;
            break;
        case SEEK_END:
            at.position = status.st_size + offset;
            break;
        default:
            return AVERROR(EINVAL);
    }
    return at.position;
}

constexpr int io_buffer_size = 1 << 16;

// An I/O context on `descriptor`, which must outlive it; nullptr when out of memory.
AVIOContext* open_descriptor(Descriptor* descriptor, bool writing) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(io_buffer_size));
    if (buffer == nullptr) {
        return nullptr;
    }
    AVIOContext* context = avio_alloc_context(
        buffer, io_buffer_size, writing ? 1 : 0, descriptor, writing ? nullptr : read_descriptor,
        writing ? write_descriptor : nullptr, seek_descriptor);
    if (context == nullptr) {
        av_free(buffer);
    }
    return context;
}

void free_descriptor_context(AVIOContext*& context) {
    if (context != nullptr) {
        av_freep(&context->buffer);
        avio_context_free(&context);
    }
}

// MP4's fast-start pass opens its output once more, to read it back: it gets the same
// descriptor. Anything else it might open by name is refused.
int reopen_own_file(AVFormatContext* muxer, AVIOContext** context, const char*, int flags,
                    AVDictionary**) {
    if (flags != AVIO_FLAG_READ || muxer->pb == nullptr) {
        return AVERROR(EPERM);
    }
    auto* reader =
        new (std::nothrow) Descriptor{static_cast<Descriptor*>(muxer->pb->opaque)->fd, 0};
    if (reader == nullptr) {
        return AVERROR(ENOMEM);
    }
    *context = open_descriptor(reader, false);
    if (*context == nullptr) {
        delete reader;
        return AVERROR(ENOMEM);
    }
    return 0;
}

int close_own_file(AVFormatContext*, AVIOContext* context) {
    if (context != nullptr) {
        delete static_cast<Descriptor*>(context->opaque);
        free_descriptor_context(context);
    }
    return 0;
}

// An H.264 encoder with two threads holds about 85 MB at 1600 x 1200, a VP9 encoder about 200 MB;
// the chunks encoded at once are as many as fit in 180 MB, so that a recording of any length
// stays near 250 MB in all.
unsigned chunks_in_flight(RecordingFormat format, std::size_t frame_pixels, unsigned encoders) {
    constexpr std::size_t budget = std::size_t{180} << 20;
    const std::size_t per_pixel = format == RecordingFormat::webm ? 110 : 44;
    const std::size_t per_encoder = frame_pixels * per_pixel;
    return std::clamp(static_cast<unsigned>(budget / per_encoder), 1u, encoders);
}

class VideoSink final : public PictureSink {
  public:
    VideoSink(OutputFile out, RecordingFormat format, std::optional<unsigned> scale, Look look,
              std::optional<unsigned> fps)
        : out_(std::move(out)),
          format_(format),
          fps_(fps),
          chunk_length_(fps ? std::size_t{*fps} * chunk_seconds : chunk_length),
          geometry_{.scale_x = scale.value_or(static_cast<unsigned>(pixel_shape.across)),
                    .scale_y = scale.value_or(static_cast<unsigned>(pixel_shape.down)),
                    .subsampled = true},
          five_by_six_(scale.has_value() && look == Look::sharp),
          width_(look == Look::crt ? crt_recording_size(scale.value_or(0)).width()
                                   : geometry_.width()),
          height_(look == Look::crt ? crt_recording_size(scale.value_or(0)).height()
                                    : geometry_.height()),
          crt_(look == Look::crt ? std::optional<CrtFrames>(std::in_place, width_, height_)
                                 : std::nullopt),
          // Half the cores, each encoder using two; VP9's encoders take twice the memory.
          encoders_(std::clamp(std::thread::hardware_concurrency() / 2, 1u,
                               format == RecordingFormat::webm ? 4u : 8u)),
          in_flight_(chunks_in_flight(format, std::size_t{width_} * height_, encoders_)),
          // Drawing the look and converting it take longer than the encoding, and the chunks that
          // fit in memory at once leave most cores to them.
          drawing_threads_(std::clamp(std::thread::hardware_concurrency() / in_flight_, 1u, 8u)),
          queue_(in_flight_, 1) {
        if (fps_) {
            spans_.emplace(look == Look::crt
                               ? SpanDrawing::crt(width_, height_)
                               : SpanDrawing::blocks(geometry_.scale_x, geometry_.scale_y));
        }
        av_log_set_level(AV_LOG_QUIET);  // failures are reported by what the calls return
        try {
            open();
        } catch (...) {
            close();
            throw;
        }
    }

    ~VideoSink() override {
        abandoned_ = true;
        queue_.stop();
        close();
    }

    void add(const Picture& picture) override {
        auto held = std::make_shared<StoredPicture>();
        held->assign(picture);
        chunk_.push_back({std::move(held), nullptr});
        if (chunk_.size() == chunk_length_) {
            submit_chunk();
        }
        write_ready_chunks();
    }

    void add_frame(std::shared_ptr<const SpanFrame> frame) override {
        chunk_.push_back({nullptr, std::move(frame)});
        if (chunk_.size() == chunk_length_) {
            submit_chunk();
        }
        write_ready_chunks();
    }

    void finish() override {
        if (!chunk_.empty()) {
            submit_chunk();
        }
        queue_.drain();
        write_ready_chunks();
        check(av_write_trailer(muxer_), "cannot write");
        avio_flush(muxer_->pb);
        check(muxer_->pb->error, "cannot write");
        if (format_ == RecordingFormat::webm && five_by_six_) {
            say_four_by_three();
        }
        out_.commit();
    }

  private:
    void check(int result, const char* what) const {
        if (result < 0) {
            throw RecordError(std::string(what) + " " + out_.path() + ": " + describe(result));
        }
    }

    // FFmpeg's WebM muxer can only round the display width by the pixel shape (at --scale 2,
    // 533 x 400 for 640 x 400: 1.3325); the picture is 4:3, and its track says so exactly, with
    // the stored width: 320N x 240N. Matroska's own muxer states 4:3 itself.
    void say_four_by_three() const {
        std::vector<std::uint8_t> head(64 * 1024);
        Descriptor reader{out_.descriptor(), 0};
        std::size_t have = 0;
        while (have < head.size()) {
            const int n =
                read_descriptor(&reader, head.data() + have, static_cast<int>(head.size() - have));
            if (n == AVERROR_EOF) {
                break;
            }
            check(n, "cannot write");
            have += static_cast<std::size_t>(n);
        }
        head.resize(have);
        if (!set_display_size(head, width_, width_ * display_shape.down / display_shape.across)) {
            throw RecordError("cannot record " + out_.path() +
                              ": the WebM muxer wrote no display size to correct");
        }
        Descriptor writer{out_.descriptor(), 0};
        check(write_descriptor(&writer, head.data(), static_cast<int>(head.size())),
              "cannot write");
    }

    // An encoder with the recording's settings; every chunk's is the same, so their streams join.
    Context open_encoder() const {
        Context context(avcodec_alloc_context3(encoder_));
        if (!context) {
            throw RecordError("cannot record " + out_.path() + ": out of memory");
        }
        context->width = static_cast<int>(width_);
        context->height = static_cast<int>(height_);
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        // At a rate of the recording's own, N/1 exactly; else the retrace rate as files state it.
        context->time_base = fps_ ? AVRational{1, static_cast<int>(*fps_)}
                                  : AVRational{refresh_denominator, refresh_numerator};
        context->framerate = fps_ ? AVRational{static_cast<int>(*fps_), 1}
                                  : AVRational{refresh_numerator, refresh_denominator};
        context->sample_aspect_ratio =
            five_by_six_ ? AVRational{pixel_shape.across, pixel_shape.down} : AVRational{1, 1};
        context->gop_size = static_cast<int>(chunk_length_);
        context->color_range = AVCOL_RANGE_MPEG;
        context->colorspace = is_high_definition(height_) ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
        context->color_primaries = AVCOL_PRI_BT709;
        context->color_trc = AVCOL_TRC_BT709;
        context->thread_count =
            static_cast<int>(std::max(2u, std::thread::hardware_concurrency() / encoders_));
        if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) {
            context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        AVDictionary* options = nullptr;
        if (format_ == RecordingFormat::webm) {
            // Constant quality; "realtime" with row threads is many times faster than "good", and
            // tuning for screen content keeps flat colours flat at a third of the size.
            context->bit_rate = 0;
            av_dict_set(&options, "crf", "24", 0);
            av_dict_set(&options, "tune-content", "screen", 0);
            av_dict_set(&options, "deadline", "realtime", 0);
            av_dict_set(&options, "cpu-used", "8", 0);
            av_dict_set(&options, "row-mt", "1", 0);
            av_dict_set(&options, "tile-columns", "2", 0);
            av_dict_set(&options, "lag-in-frames", "0", 0);
        } else {
            // "animation" favours flat areas and sharp edges; crf 16 keeps the thin strokes.
            // "superfast" is three times as fast as "veryfast" here for a file 1.7 times as big.
            av_dict_set(&options, "preset", "superfast", 0);
            av_dict_set(&options, "tune", "animation", 0);
            av_dict_set(&options, "crf", "16", 0);
            av_dict_set(&options, "profile", "high", 0);
            // Without B-frames and look-ahead the frame threads wait on each other less, and a
            // packet's decoding time is its presentation time, so chunks join without overlap.
            av_dict_set(&options, "x264-params", "bframes=0:rc-lookahead=0", 0);
        }
        const int opened = avcodec_open2(context.get(), encoder_, &options);
        av_dict_free(&options);
        check(opened, "cannot record");
        return context;
    }

    void open() {
        const Codec codec = codec_for(format_);
        encoder_ = avcodec_find_encoder_by_name(codec.encoder);
        if (encoder_ == nullptr) {
            throw RecordError("cannot record " + out_.path() + ": no " + codec.encoder);
        }
        // libavformat writes the file through our descriptor, and reads it back through the same
        // one to move MP4's index to the front at the end (for playback while downloading).
        check(avformat_alloc_output_context2(&muxer_, nullptr, codec.muxer, nullptr),
              "cannot record");
        muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Matroska's muxer gives each file random segment and track IDs unless asked to be
        // exact; MP4's has none, and keeps its bytes as they were.
        if (format_ != RecordingFormat::mp4) {
            muxer_->flags |= AVFMT_FLAG_BITEXACT;
        }
        muxer_->io_open = reopen_own_file;
        muxer_->io_close2 = close_own_file;
        stream_ = avformat_new_stream(muxer_, nullptr);
        if (stream_ == nullptr) {
            throw RecordError("cannot record " + out_.path() + ": out of memory");
        }
        // The stream's parameters, and the headers every chunk's encoder will repeat.
        const Context model = open_encoder();
        check(avcodec_parameters_from_context(stream_->codecpar, model.get()), "cannot record");
        time_base_ = model->time_base;
        stream_->time_base = model->time_base;
        stream_->avg_frame_rate = model->framerate;
        stream_->sample_aspect_ratio = model->sample_aspect_ratio;

        written_.fd = out_.descriptor();
        muxer_->pb = open_descriptor(&written_, true);
        if (muxer_->pb == nullptr) {
            throw RecordError("cannot record " + out_.path() + ": out of memory");
        }
        AVDictionary* muxer_options = nullptr;
        if (format_ == RecordingFormat::mp4) {
            av_dict_set(&muxer_options, "movflags", "+faststart", 0);
        }
        const int header = avformat_write_header(muxer_, &muxer_options);
        av_dict_free(&muxer_options);
        check(header, "cannot write");
    }

    void submit_chunk() {
        const std::size_t index = chunks_submitted_++;
        queue_.submit([this, index, pictures = std::move(chunk_)] {
            std::vector<Packet> packets = encode_chunk(pictures);
            const std::lock_guard lock(mutex_);
            encoded_[index] = std::move(packets);
        });
        chunk_.clear();
    }

    std::vector<Packet> encode_chunk(const Chunk& pictures) const {
        const Context context = open_encoder();
        const Frame frame(av_frame_alloc());
        if (!frame) {
            throw RecordError("cannot record " + out_.path() + ": out of memory");
        }
        frame->format = context->pix_fmt;
        frame->width = context->width;
        frame->height = context->height;
        check(av_frame_get_buffer(frame.get(), 0), "cannot record");
        YuvConverter converter(geometry_);
        // The look's drawing keeps the picture it draws, so each chunk has one of its own.
        std::optional<CrtFrames> crt = crt_;
        const RgbYuvConverter crt_converter(width_, height_);
        std::optional<SpanDrawing> spans = spans_;
        std::vector<Packet> packets;
        auto receive = [&] {
            for (;;) {
                Packet packet(av_packet_alloc());
                const int received = avcodec_receive_packet(context.get(), packet.get());
                if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                    return;
                }
                check(received, "cannot encode");
                packets.push_back(std::move(packet));
                picture_encoded();  // one packet a picture: no B-frames, no frames dropped
            }
        };
        for (const auto& [picture, span_frame] : pictures) {
            if (abandoned_) {
                return {};
            }
            check(av_frame_make_writable(frame.get()), "cannot record");
            const YuvPlanes planes{{frame->data[0], frame->data[1], frame->data[2]},
                                   {frame->linesize[0], frame->linesize[1], frame->linesize[2]}};
            if (span_frame) {
                crt_converter.convert_keeping_light(spans->draw(*span_frame), planes);
                frame->pts = static_cast<std::int64_t>(span_frame->number - 1);
                check(avcodec_send_frame(context.get(), frame.get()), "cannot encode");
                receive();
                continue;
            }
            if (crt) {
                crt->draw(picture->view(), drawing_threads_, [&](unsigned first, unsigned end) {
                    crt_converter.convert(crt->words(), planes, first, end);
                });
            } else {
                converter.convert(picture->view(), planes);
            }
            frame->pts = static_cast<std::int64_t>(picture->number - 1);
            check(avcodec_send_frame(context.get(), frame.get()), "cannot encode");
            receive();
        }
        check(avcodec_send_frame(context.get(), nullptr), "cannot encode");
        receive();
        return packets;
    }

    // Muxes the encoded chunks that are next in line.
    void write_ready_chunks() {
        for (;;) {
            std::vector<Packet> packets;
            {
                const std::lock_guard lock(mutex_);
                const auto next = encoded_.find(chunks_written_);
                if (next == encoded_.end()) {
                    return;
                }
                packets = std::move(next->second);
                encoded_.erase(next);
            }
            ++chunks_written_;
            for (Packet& packet : packets) {
                av_packet_rescale_ts(packet.get(), time_base_, stream_->time_base);
                packet->stream_index = stream_->index;
                check(av_interleaved_write_frame(muxer_, packet.get()), "cannot write");
            }
        }
    }

    void close() {
        if (muxer_ != nullptr) {
            free_descriptor_context(muxer_->pb);
            avformat_free_context(muxer_);
            muxer_ = nullptr;
        }
    }

    OutputFile out_;
    Descriptor written_;  // where libavformat writes
    RecordingFormat format_;
    std::optional<unsigned> fps_;  // frames a second, each over its span; else every picture
    std::size_t chunk_length_;
    YuvGeometry geometry_;  // the sharp look's blocks
    bool five_by_six_;      // the stored pixels are the picture's own shape, not square
    unsigned width_;
    unsigned height_;
    std::optional<CrtFrames> crt_;      // the CRT look's tables at the video's size, when drawn so
    std::optional<SpanDrawing> spans_;  // at a rate: how its frames are drawn
    unsigned encoders_;         // the share of the cores each encoder's threads are sized for
    unsigned in_flight_;        // chunks encoded side by side
    unsigned drawing_threads_;  // for each chunk's pictures with the look
    const AVCodec* encoder_ = nullptr;
    AVFormatContext* muxer_ = nullptr;
    AVStream* stream_ = nullptr;
    AVRational time_base_{};
    Chunk chunk_;
    std::size_t chunks_submitted_ = 0;
    std::size_t chunks_written_ = 0;
    std::mutex mutex_;
    std::map<std::size_t, std::vector<Packet>> encoded_;
    std::atomic<bool> abandoned_{false};
    WorkQueue queue_;  // last: its workers stop before what they use goes
};

}  // namespace

Availability video_availability(RecordingFormat format) {
    const Codec codec = codec_for(format);
    if (avcodec_find_encoder_by_name(codec.encoder) == nullptr) {
        return Availability::unusable(std::string("the installed FFmpeg libraries have no ") +
                                      codec.encoder + " encoder for this format");
    }
    if (av_guess_format(codec.muxer, nullptr, nullptr) == nullptr) {
        return Availability::unusable(std::string("the installed FFmpeg libraries cannot write ") +
                                      codec.muxer);
    }
    return Availability::yes();
}

std::unique_ptr<PictureSink> make_video_sink(OutputFile out, RecordingFormat format,
                                             std::optional<unsigned> scale, Look look,
                                             std::optional<unsigned> fps) {
    return std::make_unique<VideoSink>(std::move(out), format, scale, look, fps);
}
