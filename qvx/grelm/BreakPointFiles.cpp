// The file side of the procedural break-point library, and its SDIF stubs.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "grelm/BreakPointLib.h"

namespace {

bool isSdif(BPFFormat format) { return format == BPF_SDIF || format == BPF_SDIF2; }
bool isText(BPFFormat format) { return format == BPF_TEXT || format == BPF_TEXT2; }
// A null or empty name, or "-", stands for stdin when reading and stdout when writing.
bool isStandardStream(char const* name) { return !name || !*name || std::strcmp(name, "-") == 0; }

// Makes room for one more point: the capacity doubles, and a record of
// capacity 0 grows to 1 instead of staying full.
bool roomForOne(BreakPoint* bp)
{
    if (bp->count < bp->capacity)
        return true;
    return bpf_ReallocBreakPoint(bp, std::max(2 * bp->capacity, 1)) != nullptr;
}

void closeStream(std::FILE* stream, BPFFormat format)
{
    // A format past BPF_BINARY2 is only reported on stderr, with no newline, and the stream is not
    // closed.
    if (isSdif(format))
        bpf_SdifClose(stream);
    else if (format <= BPF_BINARY2)
        std::fclose(stream);
    else
        std::fputs("unknown BPFFormat", stderr);
}

} // namespace

std::FILE* bpf_OpenFile(char const* name, int mode, BPFFormat format, void* sdifExtra)
{
    // SDIF requests go to the stubs at the end of this file, which return nullptr for both reading
    // and writing.
    if (isSdif(format))
        return mode == 0 ? bpf_SdifOpenRead(name, 0, nullptr, format)
                         : bpf_SdifOpenWrite(name, 0, nullptr, format, sdifExtra);
    // Mode 0 reads, mode 1 writes, and mode 2 opens with "w+", which truncates just as mode 1
    // does.
    if (format > BPF_BINARY2 || mode < 0 || mode > 2)
        return nullptr;
    // A standard-stream name gives stdin only for mode 0; modes 1 and 2 both give stdout.
    if (isStandardStream(name))
        return mode == 0 ? stdin : stdout;
    static char const* const modes[] = {"r", "w", "w+"};
    return std::fopen(name, modes[mode]);
}

void bpf_CloseFile(std::FILE* stream, BPFFormat format) { closeStream(stream, format); }

int bpf_ReadBreakPoint(std::FILE* stream, BreakPoint* bp, BPFFormat format, int column)
{
    if (format > BPF_BINARY2)
        return -1;
    if (isSdif(format))
        return bpf_SdifReadBreakPoint(stream, bp, format, column);
    // Resetting count makes a read replace the record's old points. column is passed on only on
    // the SDIF path.
    bp->count = 0;
    if (isText(format)) {
        char line[1024];
        // A line longer than the buffer arrives in pieces, and each piece is parsed on its own. A
        // piece that does not begin with two numbers is skipped, even though room for one more
        // point was already made.
        while (std::fgets(line, sizeof line, stream)) {
            if (!roomForOne(bp))
                return -1;
            // The space in "%f %f" matches any whitespace, so the tab-separated lines that
            // bpf_WriteOneBreakPoint writes read back.
            if (std::sscanf(line, "%f %f", &bp->x[bp->count], &bp->y[bp->count]) == 2)
                ++bp->count;
        }
        // Returns the number of points kept, or -1 if the arrays could not grow; points stored
        // before such a failure stay in the record.
        return bp->count;
    }
    float value;
    // Binary input is a run of native-order floats taken in pairs. A file of 5 floats gives 3
    // points, the last with y = 0.
    while (std::fread(&value, sizeof value, 1, stream) == 1) {
        if (!roomForOne(bp))
            return -1;
        bp->x[bp->count] = value;
        // A trailing value without its partner still counts, with y = 0.
        if (std::fread(&value, sizeof value, 1, stream) != 1)
            value = 0.0f;
        bp->y[bp->count] = value;
        ++bp->count;
    }
    return bp->count;
}

void bpf_WriteBreakPoint(std::FILE* stream, BreakPoint* bp, BPFFormat format)
{
    if (format > BPF_BINARY2)
        return;
    if (isSdif(format)) {
        bpf_SdifWriteBreakPoint(stream, bp, format, 0);
        return;
    }
    for (int i = 0; i < bp->count; ++i)
        bpf_WriteOneBreakPoint(stream, bp->x[i], bp->y[i], format, 0);
}

void bpf_WriteOneBreakPoint(std::FILE* stream, float x, float y, BPFFormat format, int column)
{
    if (isSdif(format)) {
        bpf_SdifWriteOneBreakPoint(stream, x, y, format, column);
    } else if (isText(format)) {
        std::fprintf(stream, "%f\t%f\n", x, y);
    } else if (format <= BPF_BINARY2) {
        std::fwrite(&x, sizeof x, 1, stream);
        std::fwrite(&y, sizeof y, 1, stream);
    }
}

void bpf_WriteOneBreakPoint_long(std::FILE* stream, float x, int n, float* values, BPFFormat format, int column)
{
    if (isSdif(format)) {
        bpf_SdifWriteOneBreakPoint_long(stream, x, n, values, format, column);
    } else if (isText(format)) {
        // The text form puts x and the n values on one tab-separated line. The binary form writes
        // x and then the n floats, so a negative n writes x alone.
        std::fprintf(stream, "%f", x);
        for (int i = 0; i < n; ++i)
            std::fprintf(stream, "\t%f", values[i]);
        std::fputc('\n', stream);
    } else if (format <= BPF_BINARY2) {
        std::fwrite(&x, sizeof x, 1, stream);
        std::fwrite(values, sizeof(float), static_cast<std::size_t>(std::max(n, 0)), stream);
    }
}

int bpf_SaveBreakPoint(char const* name, BreakPoint* bp, BPFFormat format)
{
    if (format > BPF_BINARY2)
        return 0;
    // The result says only whether a stream was obtained; the results of the writes are not
    // checked.
    std::FILE* stream = isSdif(format)         ? bpf_SdifOpenWrite(name, 0, nullptr, format, nullptr)
                        : isStandardStream(name) ? stdout
                                                 : std::fopen(name, "w");
    if (!stream)
        return 0;
    bpf_WriteBreakPoint(stream, bp, format);
    closeStream(stream, format);
    return 1;
}

bool bpf_CheckFileType(char const* name, BPFFormat* format)
{
    *format = BPF_UNDETERMINED;
    // Only the first 100 bytes decide. Any byte outside printable ASCII, other than tab, LF and
    // CR, marks the file binary, otherwise it is text. A missing, unopenable or empty file gives
    // false with BPF_UNDETERMINED.
    std::FILE* f = name ? std::fopen(name, "r") : nullptr;
    if (!f)
        return false;
    unsigned char head[100];
    std::size_t const n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n == 0)
        return false;
    *format = BPF_TEXT2;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char const c = head[i];
        if ((c < 32 || c > 126) && c != '\t' && c != '\n' && c != '\r') {
            *format = BPF_BINARY2;
            break;
        }
    }
    return true;
}

BreakPoint* bpf_LoadBreakPoint2(char const* name, BPFFormat* format, int column)
{
    if (!bpf_CheckFileType(name, format))
        return nullptr;
    if (isSdif(*format)) {
        bpf_SdifOpenRead(name, column, nullptr, *format);
        return nullptr;
    }
    if (*format > BPF_BINARY2)
        return nullptr;
    std::FILE* stream = isStandardStream(name) ? stdin : std::fopen(name, "r");
    if (!stream)
        return nullptr;
    // The record starts with room for 10 points and doubles as reading needs more. A failed read
    // still returns it with the points read so far, and the caller owns it and frees it with
    // bpf_FreeBreakPoint.
    BreakPoint* bp = bpf_CreateBreakPoint(10);
    if (bp)
        bpf_ReadBreakPoint(stream, bp, *format, column);
    closeStream(stream, *format);
    return bp;
}

BreakPoint* bpf_LoadBreakPoint(char const* name, int column)
{
    BPFFormat format;
    return bpf_LoadBreakPoint2(name, &format, column);
}

BreakPoint* bpf_LoadBreakPointOrConst(char const* text, int column)
{
    char* end = nullptr;
    double const value = std::strtod(text, &end);
    // The text counts as a constant only when strtod consumes all of it. "0.5" gives the single
    // point (0, 0.5), while "0.5x" or an empty string is tried as a file name.
    if (end != text && *end == '\0') {
        BreakPoint* bp = bpf_CreateBreakPoint(1);
        if (bp) {
            bp->x[0] = 0.0f;
            bp->y[0] = static_cast<float>(value);
            bp->count = 1;
        }
        return bp;
    }
    BPFFormat format;
    return bpf_LoadBreakPoint2(text, &format, column);
}

void bpf_SdifInit() {}
void bpf_SdifDeInit() {}
void bpf_SdifPrintVersion() {}
int bpfCutSdifSelection(char const*, char* out)
{
    // out must have room for at least one char, since it is set to the empty string.
    out[0] = '\0';
    return 0;
}
int bpf_IsSdifFile(char const*) { return 0; }
std::FILE* bpf_SdifOpenRead(char const*, int, std::FILE*, BPFFormat) { return nullptr; }
std::FILE* bpf_SdifOpenWrite(char const*, int, std::FILE*, BPFFormat, void*) { return nullptr; }
void bpf_SdifClose(std::FILE*) {}
long bpf_SdifGetFilePos(std::FILE*) { return 0; }
int bpf_SdifReadBreakPoint(std::FILE*, BreakPoint*, BPFFormat, int) { return 0; }
void bpf_SdifWriteBreakPoint(std::FILE*, BreakPoint*, BPFFormat, int) {}
void bpf_SdifWriteOneBreakPoint(std::FILE*, float, float, BPFFormat, int) {}
void bpf_SdifWriteOneBreakPoint_long(std::FILE*, float, int, float*, BPFFormat, int) {}
