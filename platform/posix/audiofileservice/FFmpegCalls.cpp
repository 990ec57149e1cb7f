/*
 * Finds each FFmpeg function the service calls in FFmpeg's shared libraries at run time and stores
 * it in one table of function pointers. load opens the four libraries by soname and looks up every
 * symbol named in FFmpegCalls. LoadFFmpeg runs load once and remembers the outcome. FFmpeg hands
 * out the same table without checking it, so callers must first have had a non-null result from
 * LoadFFmpeg.
 */
#include "audiofileservice/FFmpegCalls.h"

#include <dlfcn.h>

namespace audiofileservice {

namespace {

// The sonames of the libraries the headers came with: another major version
// may lay its structures out otherwise.
constexpr char const* avutilName = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
constexpr char const* swresampleName = "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR);
constexpr char const* avcodecName = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr char const* avformatName = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

// The pointer type comes from the table's member, so each symbol is cast to the exact signature
// declared in FFmpegCalls.h; a missing symbol leaves the member null.
template <typename Function>
bool find(void* library, char const* name, Function& call) noexcept
{
    call = reinterpret_cast<Function>(dlsym(library, name));
    return call != nullptr;
}

// The libraries stay loaded for the rest of the process: a file opened
// through them may be read until the end.
bool load(FFmpegCalls& calls) noexcept
{
    // RTLD_NOW resolves every symbol of a library when it opens, so an unresolvable dependency
    // fails here rather than in the middle of decoding. RTLD_LOCAL keeps these symbols out of the
    // global scope of later lookups.
    void* const avutil = dlopen(avutilName, RTLD_NOW | RTLD_LOCAL);
    void* const swresample = dlopen(swresampleName, RTLD_NOW | RTLD_LOCAL);
    void* const avcodec = dlopen(avcodecName, RTLD_NOW | RTLD_LOCAL);
    void* const avformat = dlopen(avformatName, RTLD_NOW | RTLD_LOCAL);
    // Any one missing library fails the whole load.
    if (avutil == nullptr || swresample == nullptr || avcodec == nullptr || avformat == nullptr)
        return false;

    bool found = true;
// find runs before the && with found, so every lookup is attempted even after one has failed;
// found stays true only if all of them succeed.
#define KVX_FIND(library, name) found = find(library, #name, calls.name) && found
    KVX_FIND(avformat, avformat_alloc_context);
    KVX_FIND(avformat, avformat_open_input);
    KVX_FIND(avformat, avformat_find_stream_info);
    KVX_FIND(avformat, avformat_close_input);
    KVX_FIND(avformat, av_find_best_stream);
    KVX_FIND(avformat, av_read_frame);
    KVX_FIND(avformat, av_seek_frame);
    KVX_FIND(avformat, avio_alloc_context);
    KVX_FIND(avformat, avio_context_free);

    KVX_FIND(avcodec, avcodec_find_decoder);
    KVX_FIND(avcodec, avcodec_alloc_context3);
    KVX_FIND(avcodec, avcodec_parameters_to_context);
    KVX_FIND(avcodec, avcodec_open2);
    KVX_FIND(avcodec, avcodec_free_context);
    KVX_FIND(avcodec, avcodec_send_packet);
    KVX_FIND(avcodec, avcodec_receive_frame);
    KVX_FIND(avcodec, avcodec_flush_buffers);
    KVX_FIND(avcodec, av_packet_alloc);
    KVX_FIND(avcodec, av_packet_free);
    KVX_FIND(avcodec, av_packet_unref);

    KVX_FIND(avutil, av_log_set_level);
    KVX_FIND(avutil, av_malloc);
    KVX_FIND(avutil, av_free);
    KVX_FIND(avutil, av_freep);
    KVX_FIND(avutil, av_dict_set);
    KVX_FIND(avutil, av_dict_free);
    KVX_FIND(avutil, av_rescale);
    KVX_FIND(avutil, av_rescale_q);
    KVX_FIND(avutil, av_frame_alloc);
    KVX_FIND(avutil, av_frame_free);
    KVX_FIND(avutil, av_frame_unref);
    KVX_FIND(avutil, av_channel_layout_copy);
    KVX_FIND(avutil, av_channel_layout_default);
    KVX_FIND(avutil, av_channel_layout_uninit);

    KVX_FIND(swresample, swr_alloc_set_opts2);
    KVX_FIND(swresample, swr_init);
    KVX_FIND(swresample, swr_free);
    KVX_FIND(swresample, swr_get_out_samples);
    KVX_FIND(swresample, swr_convert);
#undef KVX_FIND
    return found;
}

// Zero-initialised, so an entry that was never found is null.
FFmpegCalls calls{};

} // namespace

FFmpegCalls const* LoadFFmpeg() noexcept
{
    // A function-local static is initialised once even when threads race, and the others wait. A
    // false result is kept, so a failed load is never retried.
    static bool const loaded = load(calls);
    return loaded ? &calls : nullptr;
}

FFmpegCalls const& FFmpeg() noexcept
{
    // The table is returned whether or not loading succeeded; before a successful LoadFFmpeg its
    // pointers may be null.
    return calls;
}

} // namespace audiofileservice
