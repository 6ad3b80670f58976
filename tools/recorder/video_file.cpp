#include "tools/recorder/video_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int AudioRate = 48000;

// Thread counts are fixed rather than taken from the machine: the encoders'
// output depends on them, and a recording should be the same everywhere.
// Eight keeps x264 (about 12 ms a picture at 1024 x 768 here, against 17 with
// four) ahead of the drawing; a machine with fewer cores only loses a little
// memory to the threads it cannot run at once.
constexpr int EncoderThreads = 8;
constexpr int ConverterThreads = 4;

AVFormatContext* Container = nullptr;
AVCodecContext* VideoCodec = nullptr;
AVCodecContext* AudioCodec = nullptr;
AVStream* VideoStream = nullptr;
AVStream* AudioStream = nullptr;
// The pictures converted for the encoder, one for each picture buffer.
AVFrame* Sound = nullptr;
AVPacket* Packet = nullptr;
SwsContext* Converter = nullptr;
SwrContext* Resampler = nullptr;
AVAudioFifo* SoundQueue = nullptr;
std::string FinalPath;
std::string WorkPath;
int64_t NextPicture = 0;
int64_t NextSample = 0;
int Width = 0, Height = 0;
bool Lossless = false;
double ConversionSeconds = 0;
double EncodingSeconds = 0;
double QueueWaitSeconds = 0;

// The hand-over to the two threads that write the file: the conversion
// thread turns each picture into the encoder's colours, the encoding thread
// encodes and writes, one picture behind it. Jobs are done in the order
// queued, so audio and pictures reach the muxer as the show made them, and
// each encoder sees exactly what it would from one thread.
struct EncodeJob {
    uint8_t* picture;             // a picture buffer, or null for audio
    std::vector<int16_t> audio;   // interleaved stereo
    AVFrame* converted = nullptr; // the picture in the encoder's colours, once converted
};
constexpr int PictureBufferCount = 3;
std::vector<uint8_t> PictureBuffers[PictureBufferCount];
std::vector<uint8_t*> FreePictureBuffers;
AVFrame* Pictures[PictureBufferCount] = {};
std::vector<AVFrame*> FreePictures;
std::deque<EncodeJob> Jobs;
size_t JobsConverted = 0; // how many at the front of Jobs the conversion thread is done with
std::mutex JobLock;
std::condition_variable JobsChanged;
bool NoMoreJobs = false;
std::string WorkerError; // the first failure of either thread
std::thread Worker;
std::thread ConversionWorker;

using SteadyClock = std::chrono::steady_clock;
double SecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void FreeEverything() {
    if (Container) {
        if (Container->pb) avio_closep(&Container->pb);
        avformat_free_context(Container);
        Container = nullptr;
    }
    avcodec_free_context(&VideoCodec);
    avcodec_free_context(&AudioCodec);
    for (AVFrame*& picture : Pictures)
        av_frame_free(&picture);
    av_frame_free(&Sound);
    av_packet_free(&Packet);
    sws_freeContext(Converter);
    Converter = nullptr;
    swr_free(&Resampler);
    if (SoundQueue) av_audio_fifo_free(SoundQueue);
    SoundQueue = nullptr;
    VideoStream = AudioStream = nullptr;
}

// Takes every packet the encoder has ready into the file.
bool DrainEncoder(AVCodecContext* codec, AVStream* stream, std::string* error) {
    for (;;) {
        int result = avcodec_receive_packet(codec, Packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
        if (result < 0) {
            *error =
                std::string("the ") + codec->codec->name + " encoder failed: " + AvError(result);
            return false;
        }
        av_packet_rescale_ts(Packet, codec->time_base, stream->time_base);
        Packet->stream_index = stream->index;
        result = av_interleaved_write_frame(Container, Packet);
        if (result < 0) {
            *error = "cannot write " + FinalPath + ": " + AvError(result);
            return false;
        }
    }
}

bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string* error) {
    int result = avcodec_send_frame(codec, frame);
    if (result < 0 && !(frame == nullptr && result == AVERROR_EOF)) {
        *error = std::string("the ") + codec->codec->name +
                 " encoder refused a frame: " + AvError(result);
        return false;
    }
    return DrainEncoder(codec, stream, error);
}

bool OpenVideoEncoder(const VideoFileSettings& settings, std::string* error) {
    const char* name = settings.lossless ? "ffv1" : "libx264";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        *error = std::string("cannot open the ") + name + " video encoder: this FFmpeg has none";
        return false;
    }
    VideoCodec = avcodec_alloc_context3(codec);
    if (!VideoCodec) {
        *error = "out of memory";
        return false;
    }
    VideoCodec->width = settings.width;
    VideoCodec->height = settings.height;
    VideoCodec->time_base = AVRational{1, settings.framesPerSecond};
    VideoCodec->framerate = AVRational{settings.framesPerSecond, 1};
    VideoCodec->thread_count = EncoderThreads;
    if (settings.lossless) {
        // RGB as drawn, without the alpha the frame buffer does not have.
        VideoCodec->pix_fmt = AV_PIX_FMT_BGR0;
        VideoCodec->level = 3;
        av_opt_set_int(VideoCodec->priv_data, "slicecrc", 1, 0);
        VideoCodec->slices = 16;
        VideoCodec->gop_size = 1;
    } else {
        VideoCodec->pix_fmt = AV_PIX_FMT_YUV420P;
        VideoCodec->gop_size = 2 * settings.framesPerSecond;
        // The studio-range BT.601 matrix that the converter applies, said so in the stream.
        VideoCodec->color_range = AVCOL_RANGE_MPEG;
        VideoCodec->colorspace = AVCOL_SPC_SMPTE170M;
        VideoCodec->color_primaries = AVCOL_PRI_BT709;
        VideoCodec->color_trc = AVCOL_TRC_IEC61966_2_1;
        av_opt_set(VideoCodec->priv_data, "crf", "18", 0);
        av_opt_set(VideoCodec->priv_data, "preset", "fast", 0);
    }
    if (Container->oformat->flags & AVFMT_GLOBALHEADER)
        VideoCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(VideoCodec, codec, nullptr);
    if (result < 0) {
        *error = std::string("cannot open the ") + name + " video encoder: " + AvError(result);
        return false;
    }
    VideoStream = avformat_new_stream(Container, nullptr);
    if (!VideoStream) {
        *error = "out of memory";
        return false;
    }
    VideoStream->time_base = VideoCodec->time_base;
    VideoStream->avg_frame_rate = VideoCodec->framerate;
    VideoStream->r_frame_rate = VideoCodec->framerate;
    avcodec_parameters_from_context(VideoStream->codecpar, VideoCodec);

    for (AVFrame*& picture : Pictures) {
        picture = av_frame_alloc();
        if (!picture) {
            *error = "out of memory";
            return false;
        }
        picture->format = VideoCodec->pix_fmt;
        picture->width = settings.width;
        picture->height = settings.height;
        result = av_frame_get_buffer(picture, 0);
        if (result < 0) {
            *error = "cannot allocate a picture: " + AvError(result);
            return false;
        }
    }
    if (!settings.lossless) {
        // Slices on threads of its own: the same picture as from one thread,
        // in half the time, so that the scenes that draw fast do not wait.
        Converter = sws_alloc_context();
        if (Converter) {
            av_opt_set_int(Converter, "srcw", settings.width, 0);
            av_opt_set_int(Converter, "srch", settings.height, 0);
            av_opt_set_int(Converter, "src_format", AV_PIX_FMT_BGRA, 0);
            av_opt_set_int(Converter, "dstw", settings.width, 0);
            av_opt_set_int(Converter, "dsth", settings.height, 0);
            av_opt_set_int(Converter, "dst_format", AV_PIX_FMT_YUV420P, 0);
            av_opt_set_int(Converter, "sws_flags", SWS_BICUBIC, 0);
            av_opt_set_int(Converter, "threads", ConverterThreads, 0);
            if (sws_init_context(Converter, nullptr, nullptr) < 0) {
                sws_freeContext(Converter);
                Converter = nullptr;
            }
        }
        if (!Converter) {
            *error = "cannot set up the colour conversion to yuv420p";
            return false;
        }
    }
    return true;
}

bool OpenAudioEncoder(const VideoFileSettings& settings, std::string* error) {
    const char* name = settings.lossless ? "flac" : "aac";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        *error = std::string("cannot open the ") + name + " audio encoder: this FFmpeg has none";
        return false;
    }
    AudioCodec = avcodec_alloc_context3(codec);
    if (!AudioCodec) {
        *error = "out of memory";
        return false;
    }
    AudioCodec->sample_rate = AudioRate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&AudioCodec->ch_layout, &stereo);
    // The encoder's own first choice of sample format (planar float for
    // AAC, 16-bit for FLAC).
    AudioCodec->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    AudioCodec->time_base = AVRational{1, AudioRate};
    if (!settings.lossless) AudioCodec->bit_rate = 256000;
    if (Container->oformat->flags & AVFMT_GLOBALHEADER)
        AudioCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(AudioCodec, codec, nullptr);
    if (result < 0) {
        *error = std::string("cannot open the ") + name + " audio encoder: " + AvError(result);
        return false;
    }
    AudioStream = avformat_new_stream(Container, nullptr);
    if (!AudioStream) {
        *error = "out of memory";
        return false;
    }
    AudioStream->time_base = AudioCodec->time_base;
    avcodec_parameters_from_context(AudioStream->codecpar, AudioCodec);

    result = swr_alloc_set_opts2(&Resampler, &AudioCodec->ch_layout, AudioCodec->sample_fmt,
                                 AudioRate, &stereo, AV_SAMPLE_FMT_S16, AudioRate, 0, nullptr);
    if (result < 0 || swr_init(Resampler) < 0) {
        *error = "cannot set up the audio sample conversion";
        return false;
    }
    SoundQueue = av_audio_fifo_alloc(AudioCodec->sample_fmt, 2, AudioRate);
    Sound = av_frame_alloc();
    if (!SoundQueue || !Sound) {
        *error = "out of memory";
        return false;
    }
    return true;
}

// Feeds the encoder whole frames from the queue; at the end also the rest.
bool EncodeQueuedSound(bool final, std::string* error) {
    int frameSize = AudioCodec->frame_size > 0 ? AudioCodec->frame_size : 4096;
    while (av_audio_fifo_size(SoundQueue) >= frameSize ||
           (final && av_audio_fifo_size(SoundQueue) > 0)) {
        int n = av_audio_fifo_size(SoundQueue);
        if (n > frameSize) n = frameSize;
        av_frame_unref(Sound);
        Sound->format = AudioCodec->sample_fmt;
        av_channel_layout_copy(&Sound->ch_layout, &AudioCodec->ch_layout);
        Sound->sample_rate = AudioRate;
        Sound->nb_samples = n;
        if (av_frame_get_buffer(Sound, 0) < 0) {
            *error = "out of memory";
            return false;
        }
        av_audio_fifo_read(SoundQueue, reinterpret_cast<void**>(Sound->data), n);
        Sound->pts = NextSample;
        NextSample += n;
        if (!Encode(AudioCodec, AudioStream, Sound, error)) return false;
    }
    return true;
}

// Turns a picture read back from OpenGL into the encoder's colours.
bool ConvertPicture(const uint8_t* bgraBottomUp, AVFrame* picture, std::string* error) {
    auto start = SteadyClock::now();
    // The encoder may still hold the last picture made here: then a new buffer.
    int result = av_frame_make_writable(picture);
    if (result < 0) {
        *error = "cannot allocate a picture: " + AvError(result);
        return false;
    }
    const int rowBytes = Width * 4;
    // OpenGL's rows run bottom to top: start at the last and step backwards.
    const uint8_t* topRow = bgraBottomUp + static_cast<size_t>(Height - 1) * rowBytes;
    if (Lossless) {
        for (int y = 0; y < Height; ++y)
            std::memcpy(picture->data[0] + static_cast<size_t>(y) * picture->linesize[0],
                        topRow - static_cast<ptrdiff_t>(y) * rowBytes, rowBytes);
    } else {
        // The frame lends the rows through a buffer that frees nothing: a
        // frame without a buffer of its own would be copied whole first.
        const size_t bytes = static_cast<size_t>(Height) * rowBytes;
        AVFrame* source = av_frame_alloc();
        if (source)
            source->buf[0] = av_buffer_create(
                const_cast<uint8_t*>(bgraBottomUp), bytes, [](void*, uint8_t*) {}, nullptr, 0);
        if (!source || !source->buf[0]) {
            av_frame_free(&source);
            *error = "out of memory";
            return false;
        }
        source->format = AV_PIX_FMT_BGRA;
        source->width = Width;
        source->height = Height;
        source->data[0] = const_cast<uint8_t*>(topRow);
        source->linesize[0] = -rowBytes;
        result = sws_scale_frame(Converter, picture, source);
        av_frame_free(&source);
        if (result < 0) {
            *error = "cannot convert a picture to yuv420p: " + AvError(result);
            return false;
        }
    }
    ConversionSeconds += SecondsSince(start);
    return true;
}

bool EncodePicture(AVFrame* picture, std::string* error) {
    auto start = SteadyClock::now();
    picture->pts = NextPicture++;
    bool ok = Encode(VideoCodec, VideoStream, picture, error);
    EncodingSeconds += SecondsSince(start);
    return ok;
}

bool EncodeAudio(const int16_t* samples, size_t frames, std::string* error) {
    auto start = SteadyClock::now();
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    uint8_t** converted = nullptr;
    int made = av_samples_alloc_array_and_samples(&converted, nullptr, 2, static_cast<int>(frames),
                                                  AudioCodec->sample_fmt, 0);
    if (made < 0) {
        *error = "out of memory";
        return false;
    }
    int count =
        swr_convert(Resampler, converted, static_cast<int>(frames), in, static_cast<int>(frames));
    bool ok = count >= 0 &&
              av_audio_fifo_write(SoundQueue, reinterpret_cast<void**>(converted), count) == count;
    av_freep(&converted[0]);
    av_freep(&converted);
    if (!ok) {
        *error = "cannot convert the audio samples";
        return false;
    }
    ok = EncodeQueuedSound(false, error);
    EncodingSeconds += SecondsSince(start);
    return ok;
}

// Converts the pictures of the queued jobs in order, as far ahead of the
// encoding thread as there are pictures to convert into; gives each picture
// buffer back as soon as it is converted.
void RunConversionThread() {
    std::unique_lock<std::mutex> guard(JobLock);
    for (;;) {
        JobsChanged.wait(guard, [] { return JobsConverted < Jobs.size() || NoMoreJobs; });
        if (JobsConverted >= Jobs.size()) return;
        // Jobs behind the front stay where they are while others are added
        // at the back or taken from the front.
        EncodeJob& job = Jobs[JobsConverted];
        if (job.picture) {
            JobsChanged.wait(guard, [] { return !FreePictures.empty(); });
            AVFrame* picture = FreePictures.back();
            FreePictures.pop_back();
            bool failed = !WorkerError.empty();
            guard.unlock();
            std::string error;
            // After a failure the jobs are only drained, so the caller never waits.
            bool ok = failed || ConvertPicture(job.picture, picture, &error);
            guard.lock();
            if (!ok && WorkerError.empty()) WorkerError = error;
            FreePictureBuffers.push_back(job.picture);
            job.converted = picture;
        }
        ++JobsConverted;
        JobsChanged.notify_all();
    }
}

void RunEncodingThread() {
    std::unique_lock<std::mutex> guard(JobLock);
    for (;;) {
        JobsChanged.wait(guard, [] { return JobsConverted > 0 || (NoMoreJobs && Jobs.empty()); });
        if (JobsConverted == 0) return;
        EncodeJob job = std::move(Jobs.front());
        Jobs.pop_front();
        --JobsConverted;
        bool failed = !WorkerError.empty();
        guard.unlock();
        std::string error;
        bool ok = true;
        if (!failed) {
            ok = job.converted ? EncodePicture(job.converted, &error)
                               : EncodeAudio(job.audio.data(), job.audio.size() / 2, &error);
        }
        guard.lock();
        if (!ok && WorkerError.empty()) WorkerError = error;
        if (job.converted) FreePictures.push_back(job.converted);
        JobsChanged.notify_all();
    }
}

void StartEncodingThread() {
    FreePictureBuffers.clear();
    for (std::vector<uint8_t>& buffer : PictureBuffers) {
        buffer.resize(static_cast<size_t>(Width) * Height * 4);
        FreePictureBuffers.push_back(buffer.data());
    }
    FreePictures.assign(std::begin(Pictures), std::end(Pictures));
    Jobs.clear();
    JobsConverted = 0;
    NoMoreJobs = false;
    WorkerError.clear();
    ConversionWorker = std::thread(RunConversionThread);
    Worker = std::thread(RunEncodingThread);
}

// Lets the thread finish what is queued and waits for it; returns its error.
std::string StopEncodingThread() {
    if (!Worker.joinable()) return {};
    {
        std::lock_guard<std::mutex> guard(JobLock);
        NoMoreJobs = true;
        JobsChanged.notify_all();
    }
    ConversionWorker.join();
    Worker.join();
    return WorkerError;
}

bool QueueJob(EncodeJob job, std::string* error) {
    std::lock_guard<std::mutex> guard(JobLock);
    if (!WorkerError.empty()) {
        *error = WorkerError;
        if (job.picture) FreePictureBuffers.push_back(job.picture);
        return false;
    }
    Jobs.push_back(std::move(job));
    JobsChanged.notify_all();
    return true;
}

} // namespace

bool OpenVideoFile(const VideoFileSettings& settings, std::string* error) {
    FinalPath = settings.path;
    WorkPath = settings.workPath;
    Width = settings.width;
    Height = settings.height;
    Lossless = settings.lossless;
    NextPicture = NextSample = 0;
    ConversionSeconds = EncodingSeconds = QueueWaitSeconds = 0;
    // Failures are reported in one line of our own, with FFmpeg's reason.
    av_log_set_level(AV_LOG_QUIET);

    const AVOutputFormat* format = av_guess_format(nullptr, settings.path.c_str(), nullptr);
    if (!format) {
        *error = settings.path + ": cannot tell the kind of file from its name (use .mp4 or .mkv)";
        return false;
    }
    if (avformat_alloc_output_context2(&Container, format, nullptr, WorkPath.c_str()) < 0 ||
        !Container) {
        *error = "out of memory";
        return false;
    }
    // No version strings or random identifiers: the same show makes the same file.
    Container->flags |= AVFMT_FLAG_BITEXACT;
    enum AVCodecID video = settings.lossless ? AV_CODEC_ID_FFV1 : AV_CODEC_ID_H264;
    enum AVCodecID audio = settings.lossless ? AV_CODEC_ID_FLAC : AV_CODEC_ID_AAC;
    if (avformat_query_codec(format, video, FF_COMPLIANCE_NORMAL) != 1 ||
        avformat_query_codec(format, audio, FF_COMPLIANCE_NORMAL) != 1) {
        *error =
            settings.path + ": the " + format->name + " format cannot hold " +
            (settings.lossless ? "FFV1 and FLAC (use .mkv)" : "H.264 and AAC (use .mp4 or .mkv)");
        FreeEverything();
        return false;
    }
    Packet = av_packet_alloc();
    if (!Packet) {
        *error = "out of memory";
        FreeEverything();
        return false;
    }
    if (!OpenVideoEncoder(settings, error) || !OpenAudioEncoder(settings, error)) {
        FreeEverything();
        return false;
    }
    int result = avio_open(&Container->pb, WorkPath.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        *error = "cannot create " + settings.path + ": " + AvError(result);
        FreeEverything();
        return false;
    }
    AVDictionary* options = nullptr;
    // The index at the front, so that players can start before the whole file is there.
    if (std::strcmp(format->name, "mp4") == 0 || std::strcmp(format->name, "mov") == 0)
        av_dict_set(&options, "movflags", "+faststart", 0);
    result = avformat_write_header(Container, &options);
    av_dict_free(&options);
    if (result < 0) {
        *error = "cannot write " + settings.path + ": " + AvError(result);
        AbandonVideoFile();
        return false;
    }
    StartEncodingThread();
    return true;
}

uint8_t* TakePictureBuffer() {
    auto start = SteadyClock::now();
    std::unique_lock<std::mutex> guard(JobLock);
    JobsChanged.wait(guard, [] { return !FreePictureBuffers.empty(); });
    uint8_t* buffer = FreePictureBuffers.back();
    FreePictureBuffers.pop_back();
    QueueWaitSeconds += SecondsSince(start);
    return buffer;
}

bool WriteVideoPicture(uint8_t* bgraBottomUp, std::string* error) {
    return QueueJob(EncodeJob{bgraBottomUp, {}}, error);
}

bool WriteAudioSamples(const int16_t* samples, size_t frames, std::string* error) {
    return QueueJob(EncodeJob{nullptr, std::vector<int16_t>(samples, samples + frames * 2)}, error);
}

bool FinishVideoFile(std::string* error) {
    std::string failed = StopEncodingThread();
    if (!failed.empty()) {
        *error = failed;
        AbandonVideoFile();
        return false;
    }
    auto start = SteadyClock::now();
    bool ok = EncodeQueuedSound(true, error) && Encode(AudioCodec, AudioStream, nullptr, error) &&
              Encode(VideoCodec, VideoStream, nullptr, error);
    if (ok) {
        int result = av_write_trailer(Container);
        if (result < 0) {
            *error = "cannot finish " + FinalPath + ": " + AvError(result);
            ok = false;
        }
    }
    if (ok) {
        int result = avio_closep(&Container->pb);
        if (result < 0) {
            *error = "cannot write " + FinalPath + ": " + AvError(result);
            ok = false;
        }
    }
    if (!ok) {
        AbandonVideoFile();
        return false;
    }
    FreeEverything();
    EncodingSeconds += SecondsSince(start);
    return true;
}

void AbandonVideoFile() {
    StopEncodingThread();
    FreeEverything();
}

double VideoConversionSeconds() {
    return ConversionSeconds;
}
double VideoEncodingSeconds() {
    return EncodingSeconds;
}
double VideoQueueWaitSeconds() {
    return QueueWaitSeconds;
}

bool WritePngFile(const std::string& path, const std::string& name, const uint8_t* rgb, int width,
                  int height, std::string* error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec) {
        *error = "cannot write " + name + ": this FFmpeg has no PNG encoder";
        return false;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = context && frame && packet;
    if (ok) {
        context->width = width;
        context->height = height;
        context->pix_fmt = AV_PIX_FMT_RGB24;
        context->time_base = AVRational{1, 1};
        ok = avcodec_open2(context, codec, nullptr) >= 0;
    }
    if (ok) {
        frame->format = AV_PIX_FMT_RGB24;
        frame->width = width;
        frame->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    if (ok) {
        for (int y = 0; y < height; ++y)
            std::memcpy(frame->data[0] + static_cast<size_t>(y) * frame->linesize[0],
                        rgb + static_cast<size_t>(y) * width * 3, static_cast<size_t>(width) * 3);
        ok =
            avcodec_send_frame(context, frame) >= 0 && avcodec_receive_packet(context, packet) >= 0;
    }
    if (!ok) {
        *error = "cannot encode " + name + " as PNG";
    } else {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            *error = "cannot create " + name + ": " + std::strerror(errno);
            ok = false;
        } else {
            bool written = std::fwrite(packet->data, 1, packet->size, file) ==
                           static_cast<size_t>(packet->size);
            if (std::fclose(file) != 0 || !written) {
                *error = "cannot write " + name + ": " + std::strerror(errno);
                std::remove(path.c_str());
                ok = false;
            }
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return ok;
}
