// JPEG through libjpeg (the 6b interface). The library leaves by its error
// exit, which long-jumps back to the decoding function; the source manager
// keeps any exception of the stream in the context and hands the library an
// error instead, and the exception is thrown again once the library has been
// left. Nothing with a destructor lives on the frames the jump leaves.

#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <exception>

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "graphics/MBitmap.h"
#include "graphics/MImageFiles.h"
#include "graphics/MReaderSupport.h"
#include "io/MStream.h"

namespace {

constexpr int32_t kSourceBufferSize = 4096;

struct JPEGContext {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jmp_buf jump;
    bool created = false;
    MStream* stream = nullptr;
    std::exception_ptr failure;
    char message[JMSG_LENGTH_MAX] = {};
};

struct JPEGSource {
    jpeg_source_mgr base;
    JPEGContext* context;
    JOCTET* buffer;
    bool atStart;
};

JPEGContext& ContextOf(j_common_ptr info)
{
    return *static_cast<JPEGContext*>(info->client_data);
}

void ErrorExit(j_common_ptr info)
{
    JPEGContext& context = ContextOf(info);
    (*info->err->format_message)(info, context.message);
    longjmp(context.jump, 1);
}

// Warnings are not printed; a premature end is a warning, and the image is
// decoded to its end.
void OutputMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr info)
{
    reinterpret_cast<JPEGSource*>(info->src)->atStart = true;
}

// The bytes the stream delivers, or -1 when it threw (the exception is kept).
int32_t ReadChunk(JPEGContext& context, JOCTET* buffer) noexcept
{
    try {
        return context.stream->Read(buffer, kSourceBufferSize);
    } catch (...) {
        context.failure = std::current_exception();
        return -1;
    }
}

boolean FillInputBuffer(j_decompress_ptr info)
{
    JPEGSource& source = *reinterpret_cast<JPEGSource*>(info->src);
    int32_t count = ReadChunk(*source.context, source.buffer);
    if (count < 0)
        ERREXIT(info, JERR_FILE_READ);
    if (count == 0) {
        if (source.atStart)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        source.buffer[0] = JOCTET(0xFF);
        source.buffer[1] = JOCTET(JPEG_EOI);
        count = 2;
    }
    source.base.next_input_byte = source.buffer;
    source.base.bytes_in_buffer = size_t(count);
    source.atStart = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    jpeg_source_mgr& source = *info->src;
    if (count <= 0)
        return;
    while (count > long(source.bytes_in_buffer)) {
        count -= long(source.bytes_in_buffer);
        (void)(*source.fill_input_buffer)(info);
    }
    source.next_input_byte += size_t(count);
    source.bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

// Creates the decompressor, reads the header and every scanline into the
// image as RGBA. False after the library's error exit.
bool DecodeJPEG(JPEGContext& context, MBitmap& image)
{
    jpeg_decompress_struct& info = context.info;
    info.err = jpeg_std_error(&context.errors);
    context.errors.error_exit = ErrorExit;
    context.errors.output_message = OutputMessage;
    if (setjmp(context.jump))
        return false;
    jpeg_create_decompress(&info);
    context.created = true;
    info.client_data = &context;

    auto* source = static_cast<JPEGSource*>(
        (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(JPEGSource)));
    source->context = &context;
    source->buffer = static_cast<JOCTET*>(
        (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, kSourceBufferSize));
    source->atStart = true;
    source->base.init_source = InitSource;
    source->base.fill_input_buffer = FillInputBuffer;
    source->base.skip_input_data = SkipInputData;
    source->base.resync_to_restart = jpeg_resync_to_restart;
    source->base.term_source = TermSource;
    source->base.bytes_in_buffer = 0;
    source->base.next_input_byte = nullptr;
    info.src = &source->base;

    jpeg_read_header(&info, TRUE);
    // Grey and colour images come out as RGB; CMYK has no agreed conversion
    // and is refused.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        std::snprintf(context.message, sizeof(context.message), "%s", "Unsupported colour space.");
        return false;
    }
    info.out_color_space = JCS_RGB;
    CheckImageSize(info.image_width, info.image_height);
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        std::snprintf(context.message, sizeof(context.message), "%s", "Unsupported colour space.");
        return false;
    }
    image.SetSize(MVector2DT<int>(int(info.output_width), int(info.output_height)));
    JSAMPARRAY scanline = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                     info.output_width * JDIMENSION(info.output_components), 1);
    while (info.output_scanline < info.output_height) {
        const JDIMENSION y = info.output_scanline;
        if (jpeg_read_scanlines(&info, scanline, 1) != 1)
            break;
        const JSAMPLE* from = scanline[0];
        uint32_t* to = image.GetRow(int32_t(y));
        for (JDIMENSION x = 0; x < info.output_width; ++x, from += 3)
            to[x] = MColor(from[0], from[1], from[2], 255).ToWord();
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

void LoadJPEG(MBitmap& bitmap, MStream& stream)
{
    bitmap.Free();
    JPEGContext context;
    context.stream = &stream;
    MBitmap image;
    bool decoded = false;
    try {
        decoded = DecodeJPEG(context, image);
    } catch (...) {
        if (context.created)
            jpeg_destroy_decompress(&context.info);
        throw;
    }
    if (context.created)
        jpeg_destroy_decompress(&context.info);
    if (context.failure)
        std::rethrow_exception(context.failure);
    if (!decoded) {
        MString library;
        library.CopyFrom8Bit(context.message);
        throw MException(MString(), MStringFormatter::Format(MTranslateMessage("Error loading JPEG file - {0}"), library),
                         MException::kGeneral);
    }
    bitmap.TakeOver(image);
}
