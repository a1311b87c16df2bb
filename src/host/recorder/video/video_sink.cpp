// Encoding with libavcodec and muxing with libavformat. The pictures are scaled and converted
// by our own block scaler, which is exact nearest neighbour; the codec settings favour clean
// edges on flat colours over small files.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include <libavutil/log.h>

#include <algorithm>
#include <thread>

#include "host/recorder/video/video_sink.h"
#include "host/recorder/work_queue.h"
#include "host/recorder/y4m_sink.h"
#include "host/recorder/yuv_frame.h"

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

class VideoSink final : public PictureSink {
  public:
    VideoSink(OutputFile out, RecordingFormat format, std::optional<unsigned> scale)
        : out_(std::move(out)),
          converter_(YuvGeometry{
              .scale_x = scale.value_or(5), .scale_y = scale.value_or(6), .subsampled = true}),
          queue_(1, 8) {
        try {
            open(format, scale.has_value());
        } catch (...) {
            close();
            throw;
        }
    }

    ~VideoSink() override {
        queue_.stop();
        close();
    }

    void add(const Picture& picture) override {
        auto held = std::make_shared<HeldPicture>();
        held->hold(picture);
        queue_.submit([this, held] { encode(held.get()); });
    }

    void finish() override {
        queue_.drain();
        encode(nullptr);  // drains the encoder's delayed frames
        check(av_write_trailer(muxer_), "cannot write");
        check(avio_closep(&muxer_->pb), "cannot write");
        out_.commit();
    }

  private:
    void check(int result, const char* what) const {
        if (result < 0) {
            throw RecordError(std::string(what) + " " + out_.path() + ": " + describe(result));
        }
    }

    void open(RecordingFormat format, bool square_scale) {
        av_log_set_level(AV_LOG_QUIET);  // failures are reported by what the calls return
        const Codec codec = codec_for(format);
        const AVCodec* encoder = avcodec_find_encoder_by_name(codec.encoder);
        const std::string url = "file:" + out_.temporary_path();
        check(avformat_alloc_output_context2(&muxer_, nullptr, codec.muxer, url.c_str()),
              "cannot record");
        if (encoder == nullptr || muxer_ == nullptr) {
            throw RecordError("cannot record " + out_.path() + ": no " + codec.encoder);
        }
        stream_ = avformat_new_stream(muxer_, nullptr);
        context_ = avcodec_alloc_context3(encoder);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (stream_ == nullptr || context_ == nullptr || frame_ == nullptr || packet_ == nullptr) {
            throw RecordError("cannot record " + out_.path() + ": out of memory");
        }

        const YuvGeometry& g = converter_.geometry();
        context_->width = static_cast<int>(g.width());
        context_->height = static_cast<int>(g.height());
        context_->pix_fmt = AV_PIX_FMT_YUV420P;
        context_->time_base = {refresh_denominator, refresh_numerator};
        context_->framerate = {refresh_numerator, refresh_denominator};
        context_->sample_aspect_ratio = square_scale ? AVRational{5, 6} : AVRational{1, 1};
        context_->gop_size = 350;  // a key frame every five seconds
        context_->color_range = AVCOL_RANGE_MPEG;
        context_->colorspace = g.high_definition() ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
        context_->color_primaries = AVCOL_PRI_BT709;
        context_->color_trc = AVCOL_TRC_BT709;
        context_->thread_count =
            static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
        if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) {
            context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        AVDictionary* options = nullptr;
        if (format == RecordingFormat::webm) {
            // Constant quality; "realtime" with row threads is many times faster than "good", and
            // tuning for screen content keeps flat colours flat at a third of the size.
            context_->bit_rate = 0;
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
            // Without B-frames and look-ahead the frame threads wait on each other less: a
            // third faster, and no bigger for pictures that change this little.
            av_dict_set(&options, "x264-params", "bframes=0:rc-lookahead=0", 0);
        }
        const int opened = avcodec_open2(context_, encoder, &options);
        av_dict_free(&options);
        check(opened, "cannot record");
        check(avcodec_parameters_from_context(stream_->codecpar, context_), "cannot record");
        stream_->time_base = context_->time_base;
        stream_->avg_frame_rate = context_->framerate;
        stream_->sample_aspect_ratio = context_->sample_aspect_ratio;

        frame_->format = context_->pix_fmt;
        frame_->width = context_->width;
        frame_->height = context_->height;
        check(av_frame_get_buffer(frame_, 0), "cannot record");

        // libavformat writes the temporary file itself, so that MP4's index can be moved to the
        // front at the end (for playback while downloading).
        check(avio_open(&muxer_->pb, url.c_str(), AVIO_FLAG_WRITE), "cannot write");
        AVDictionary* muxer_options = nullptr;
        if (format == RecordingFormat::mp4) {
            av_dict_set(&muxer_options, "movflags", "+faststart", 0);
        }
        const int header = avformat_write_header(muxer_, &muxer_options);
        av_dict_free(&muxer_options);
        check(header, "cannot write");
    }

    // One picture, or nullptr to flush the encoder.
    void encode(const HeldPicture* picture) {
        if (picture != nullptr) {
            check(av_frame_make_writable(frame_), "cannot record");
            converter_.convert(picture->view(),
                               {{frame_->data[0], frame_->data[1], frame_->data[2]},
                                {frame_->linesize[0], frame_->linesize[1], frame_->linesize[2]}});
            frame_->pts = static_cast<std::int64_t>(picture->number - 1);
        }
        check(avcodec_send_frame(context_, picture != nullptr ? frame_ : nullptr), "cannot encode");
        for (;;) {
            const int received = avcodec_receive_packet(context_, packet_);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                return;
            }
            check(received, "cannot encode");
            av_packet_rescale_ts(packet_, context_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            check(av_interleaved_write_frame(muxer_, packet_), "cannot write");
        }
    }

    void close() {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&context_);
        if (muxer_ != nullptr) {
            avio_closep(&muxer_->pb);
            avformat_free_context(muxer_);
            muxer_ = nullptr;
        }
    }

    OutputFile out_;
    YuvConverter converter_;
    AVFormatContext* muxer_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    WorkQueue queue_;  // last: its worker stops before what it uses goes
};

}  // namespace

std::string video_problem(RecordingFormat format) {
    const Codec codec = codec_for(format);
    if (avcodec_find_encoder_by_name(codec.encoder) == nullptr) {
        return std::string("the installed FFmpeg libraries have no ") + codec.encoder +
               " encoder for this format";
    }
    if (av_guess_format(codec.muxer, nullptr, nullptr) == nullptr) {
        return std::string("the installed FFmpeg libraries cannot write ") + codec.muxer;
    }
    return {};
}

std::unique_ptr<PictureSink> make_video_sink(OutputFile out, RecordingFormat format,
                                             std::optional<unsigned> scale) {
    return std::make_unique<VideoSink>(std::move(out), format, scale);
}
