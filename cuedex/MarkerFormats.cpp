// The three marker sources: the marker chunk of AIFF and AIFC files (read by
// the host), the labelled cue points and the sampler loops of WAVE files (read
// here by walking the chunks). Every count and size in a file is trusted only
// as far as the bytes that are really there.

#include "Cuedex.h"

#include <cstring>

static const size_t cuePointSize = 24;
static const size_t loopSize = 24;
static const size_t loopCountOffset = 28;
static const size_t firstLoopOffset = 36;
static const size_t labelHeaderSize = 12; // "labl", size, cue point identifier

static t_uint32 cuedex_le32(const char* p)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    return t_uint32(b[0]) | (t_uint32(b[1]) << 8) | (t_uint32(b[2]) << 16) | (t_uint32(b[3]) << 24);
}

static size_t cuedex_blocksize(const char* block)
{
    return block != nullptr ? static_cast<size_t>(sysmem_ptrsize(const_cast<char*>(block))) : 0;
}

static bool cuedex_readexact(t_filehandle f, void* buffer, t_ptr_size count)
{
    t_ptr_size got = count;
    return sysfile_read(f, &got, buffer) == MAX_ERR_NONE && got == count;
}

// Reads a chunk body of the stated size into a new block. The block never
// asks for more than the file still holds and ends where the bytes read end;
// *whole tells whether the body was all there. False when no block could be had.
static bool cuedex_readbody(t_filehandle f, t_uint32 size, char** block, bool* whole)
{
    t_ptr_size here = 0, end = 0;
    t_ptr_size left = 0;
    if (sysfile_getpos(f, &here) == MAX_ERR_NONE && sysfile_geteof(f, &end) == MAX_ERR_NONE && here < end)
        left = end - here;
    t_ptr_size wanted = size < left ? size : left;
    *block = sysmem_newptr(static_cast<long>(wanted));
    if (*block == nullptr)
        return false;
    t_ptr_size got = wanted;
    if (sysfile_read(f, &got, *block) != MAX_ERR_NONE || got < wanted) {
        char* shorter = sysmem_resizeptr(*block, static_cast<long>(got));
        if (shorter != nullptr)
            *block = shorter;
    }
    *whole = got == size;
    return true;
}

static void cuedex_replace(char** kept, char* block)
{
    if (*kept != nullptr)
        sysmem_freeptr(*kept);
    *kept = block;
}

// Where the label search starts: after "adtl", found at a 4-byte step; -1 without one.
static long cuedex_findadtl(const char* list)
{
    size_t size = cuedex_blocksize(list);
    for (size_t at = 0; at + 4 <= size; at += 4)
        if (std::memcmp(list + at, "adtl", 4) == 0)
            return static_cast<long>(at + 4);
    return -1;
}

void cuedex_readwavechunks(t_cuedex* x)
{
    t_filehandle f = x->fileHandle;
    // A file without a "fmt " chunk has no rate of its own: it must not
    // borrow the one of the file read before it.
    x->waveSampleRate = 0;
    bool cueSeen = false;
    bool listSeen = false;
    long smplCount = 0;
    for (;;) {
        char id[4];
        char sizeBytes[4];
        if (!cuedex_readexact(f, id, 4) || !cuedex_readexact(f, sizeBytes, 4))
            break;
        t_uint32 size = cuedex_le32(sizeBytes);
        bool skipBody = false;
        bool whole = true;
        if (std::memcmp(id, "LIST", 4) == 0) {
            char* block = nullptr;
            if (!cuedex_readbody(f, size, &block, &whole)) {
                object_error(&x->ob, "sysmem_newptr problem, maybe the header is too long (LIST)");
                cuedex_replace(&x->cueChunk, nullptr);
                return;
            }
            // Files often carry an "INFO" list beside the labels: it must not push them out.
            if (x->listChunk != nullptr && cuedex_findadtl(x->listChunk) >= 0 && cuedex_findadtl(block) < 0)
                sysmem_freeptr(block);
            else
                cuedex_replace(&x->listChunk, block);
            listSeen = true;
        } else if (std::memcmp(id, "cue ", 4) == 0) {
            char* block = nullptr;
            if (!cuedex_readbody(f, size, &block, &whole)) {
                object_error(&x->ob, "sysmem_newptr problem, maybe the header is too long (cue )");
                cuedex_replace(&x->listChunk, nullptr);
                return;
            }
            cuedex_replace(&x->cueChunk, block);
            cueSeen = true;
        } else if (std::memcmp(id, "fmt ", 4) == 0) {
            char head[8];
            t_uint32 used = size < 8 ? size : 8;
            if (!cuedex_readexact(f, head, used))
                break;
            if (used == 8)
                x->waveSampleRate = static_cast<t_int32>(cuedex_le32(head + 4));
            size -= used;
            skipBody = true;
        } else if (std::memcmp(id, "smpl", 4) == 0 && smplCount == 0) {
            char* block = nullptr;
            if (!cuedex_readbody(f, size, &block, &whole)) {
                object_error(&x->ob, "sysmem_newptr problem, maybe the header is too long (smpl)");
                return;
            }
            x->smplChunk = block;
            ++smplCount;
        } else {
            if (std::memcmp(id, "smpl", 4) == 0)
                ++smplCount;
            skipBody = true;
        }
        // A body or pad byte that runs past the end of the file ends the walk.
        if (!whole)
            break;
        if (skipBody && sysfile_setpos(f, SYSFILE_FROMMARK, static_cast<t_ptr_int>(size)) != MAX_ERR_NONE)
            break;
        if ((cuedex_le32(sizeBytes) & 1) != 0 && sysfile_setpos(f, SYSFILE_FROMMARK, 1) != MAX_ERR_NONE)
            break;
    }
    if (!cueSeen || !listSeen) {
        cuedex_replace(&x->cueChunk, nullptr);
        cuedex_replace(&x->listChunk, nullptr);
    }
}

// How many of the stated records of a given size lie wholly inside the block after offset.
static t_uint32 cuedex_recordsinside(t_uint32 stated, size_t blockSize, size_t offset, size_t recordSize)
{
    size_t fit = blockSize > offset ? (blockSize - offset) / recordSize : 0;
    return stated < fit ? stated : static_cast<t_uint32>(fit);
}

static void cuedex_sendmarker(t_cuedex* x, t_symbol* name, t_atom* time)
{
    t_atom list[2];
    atom_setsym(list, name);
    list[1] = *time;
    outlet_list(x->listOutlet, cuedex_sym_list, 2, list);
}

// Whether a report gives milliseconds. A file without a usable sample rate
// (none stated, or 0) has its times in sample frames instead, said once per
// report, so that no time sent is infinite or not a number.
static bool cuedex_inmilliseconds(t_cuedex* x, t_int32 rate, bool anyMarker)
{
    if (x->format != 0)
        return false;
    if (rate > 0)
        return true;
    if (anyMarker)
        object_warn(&x->ob, "%s has no usable sample rate: marker times are in samples", x->soundFileName);
    return false;
}

// Milliseconds of markers and cue points: computed in 32-bit float, as stored files were always reported.
static void cuedex_settime32(t_atom* a, bool milliseconds, t_atom_long position, float samplePosition, t_int32 rate)
{
    if (milliseconds)
        atom_setfloat(a, static_cast<double>(samplePosition * (1000.0f / static_cast<float>(rate))));
    else
        atom_setlong(a, position);
}

void cuedex_outputaiffmarkers(t_cuedex* x)
{
    const char* block = x->fileInfo.markers;
    size_t size = cuedex_blocksize(block);
    if (block == nullptr || size < 10) {
        outlet_int(x->countOutlet, 0);
        return;
    }
    t_uint16 stated;
    std::memcpy(&stated, block + 8, 2);

    // The markers that lie wholly inside the block, then their report.
    t_uint16 count = 0;
    for (size_t at = 10; count < stated && at + 7 <= size && at + 7 + static_cast<unsigned char>(block[at + 6]) <= size; ++count) {
        size_t length = static_cast<unsigned char>(block[at + 6]);
        at += 7 + length + (length % 2 == 0 ? 1 : 0);
    }
    outlet_int(x->countOutlet, count);
    bool milliseconds = cuedex_inmilliseconds(x, x->fileInfo.sr, count > 0);

    size_t at = 10;
    for (t_uint16 i = 0; i < count; ++i) {
        t_uint16 id;
        t_uint32 position; // frames from the start: never negative
        std::memcpy(&id, block + at, 2);
        std::memcpy(&position, block + at + 2, 4);
        const unsigned char* pascalName = reinterpret_cast<const unsigned char*>(block + at + 6);
        char name[256];
        if (pascalName[0] == 0) {
            cuedex_ultoa(name, id);
        } else {
            cuedex_ptocstr(name, pascalName);
            size_t length = pascalName[0];
            if (x->removespace != 0 && name[length - 1] == ' ')
                name[length - 1] = '\0';
        }
        t_atom time;
        cuedex_settime32(&time, milliseconds, position, static_cast<float>(position), x->fileInfo.sr);
        cuedex_sendmarker(x, gensym(name), &time);
        at += 7 + pascalName[0] + (pascalName[0] % 2 == 0 ? 1 : 0);
    }
}

// A label's text ends at its zero or at the end of the block.
static t_symbol* cuedex_labelname(const char* text, size_t room, t_uint32 id)
{
    size_t length = strnlen(text, room);
    if (length == 0) {
        char digits[12];
        cuedex_ultoa(digits, id);
        return gensym(digits);
    }
    if (length < room)
        return gensym(text);
    char* copy = sysmem_newptr(static_cast<long>(length + 1));
    if (copy == nullptr)
        return gensym("");
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    t_symbol* name = gensym(copy);
    sysmem_freeptr(copy);
    return name;
}

static t_symbol* cuedex_cuekey(t_uint32 id)
{
    char digits[12];
    cuedex_ultoa(digits, id);
    return gensym(digits);
}

// The cue points' positions by identifier.
static t_hashtab* cuedex_cuepositions(t_cuedex* x, t_uint32 cueCount)
{
    t_hashtab* positions = hashtab_new(0);
    for (t_uint32 i = 0; i < cueCount; ++i) {
        const char* point = x->cueChunk + 4 + i * cuePointSize;
        hashtab_storelong(positions, cuedex_cuekey(cuedex_le32(point)), cuedex_le32(point + 4));
    }
    return positions;
}

// Walks the labels in the order of their sub-chunks, at most one per cue
// point, and returns how many name a cue point; with `send`, sends those and
// posts the others as an inconsistency. The count goes out before the lists,
// so the walk runs once to count and once to send.
static t_uint32 cuedex_walklabels(t_cuedex* x, t_hashtab* positions, t_uint32 cueCount, bool send, bool milliseconds)
{
    const char* list = x->listChunk;
    size_t size = cuedex_blocksize(list);
    long start = cuedex_findadtl(list);
    size_t at = start < 0 ? size : static_cast<size_t>(start);
    t_uint32 named = 0;
    for (t_uint32 i = 0; i < cueCount; ++i) {
        while (at + labelHeaderSize <= size && std::memcmp(list + at, "labl", 4) != 0)
            ++at;
        if (at + labelHeaderSize > size)
            break;
        t_uint32 id = cuedex_le32(list + at + 8);
        at += labelHeaderSize;
        t_atom_long position = 0;
        if (hashtab_lookuplong(positions, cuedex_cuekey(id), &position) != MAX_ERR_NONE) {
            if (send)
                object_error(&x->ob, "Inconsistency in the WAVE header");
            continue;
        }
        ++named;
        if (!send)
            continue;
        t_atom time;
        cuedex_settime32(&time, milliseconds, position, static_cast<float>(position), x->waveSampleRate);
        cuedex_sendmarker(x, cuedex_labelname(list + at, size - at, id), &time);
    }
    return named;
}

// Loop ends are computed in 64-bit float from the 32-bit float position.
static void cuedex_sendloopend(t_cuedex* x, bool milliseconds, const char* name, t_uint32 position)
{
    t_atom time;
    if (milliseconds)
        atom_setfloat(&time, static_cast<double>(static_cast<float>(position)) * 1000.0 / x->waveSampleRate);
    else
        atom_setlong(&time, position);
    cuedex_sendmarker(x, gensym(name), &time);
}

void cuedex_outputwavemarkers(t_cuedex* x)
{
    size_t smplSize = cuedex_blocksize(x->smplChunk);
    t_uint32 loops = 0;
    if (smplSize >= loopCountOffset + 4)
        loops = cuedex_recordsinside(cuedex_le32(x->smplChunk + loopCountOffset), smplSize, firstLoopOffset, loopSize);

    // Loops are reported only beside labelled cue points.
    size_t cueSize = cuedex_blocksize(x->cueChunk);
    if (x->cueChunk == nullptr || x->listChunk == nullptr || cueSize < 4) {
        outlet_int(x->countOutlet, 0);
        return;
    }
    t_uint32 cues = cuedex_recordsinside(cuedex_le32(x->cueChunk), cueSize, 4, cuePointSize);
    t_hashtab* positions = cuedex_cuepositions(x, cues);
    // The count is what the lists that follow report.
    t_uint32 labels = cuedex_walklabels(x, positions, cues, false, false);
    outlet_int(x->countOutlet, static_cast<t_atom_long>(labels) + 2 * static_cast<t_atom_long>(loops));
    bool milliseconds = cuedex_inmilliseconds(x, x->waveSampleRate, labels + loops > 0);
    cuedex_walklabels(x, positions, cues, true, milliseconds);
    hashtab_chuck(positions);

    for (t_uint32 i = 0; i < loops; ++i) {
        const char* loop = x->smplChunk + firstLoopOffset + i * loopSize;
        cuedex_sendloopend(x, milliseconds, "beg loop", cuedex_le32(loop + 8));
        cuedex_sendloopend(x, milliseconds, "end loop", cuedex_le32(loop + 12));
    }
}

void cuedex_ultoa(char* text, t_uint32 n)
{
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0)
        *text++ = digits[--count];
    *text = '\0';
}

void cuedex_ptocstr(char* text, const unsigned char* pascalString)
{
    std::memcpy(text, pascalString + 1, pascalString[0]);
    text[pascalString[0]] = '\0';
}
