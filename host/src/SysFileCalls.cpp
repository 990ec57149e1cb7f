// Files opened through path identifiers, on POSIX descriptors.

#include "RegularFile.h"
#include "Runtime.h"

#include "ext_sysfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using namespace maxhost;

// The object behind a t_filehandle: the descriptor, and whether seeks past the end are refused.
struct maxhost_file {
    int fd = -1;
    bool readOnly = true;
};

namespace {

// Clears *ref first so a failed open leaves it null, then resolves the path id to a folder, opens
// the name in it and wraps the descriptor in a new maxhost_file.
short openIn(const char* caller, const char* name, short path, t_filehandle* ref, int flags, bool readOnly)
{
    if (ref == nullptr)
        return -1;
    *ref = nullptr;
    auto folder = Runtime::get().searchPath.folderOf(path);
    if (!folder || name == nullptr || *name == '\0')
        return -1;
    RegularFile file(*folder / name, flags, caller);
    if (!file.isOpen())
        return -1;
    *ref = new maxhost_file {file.release(), readOnly};
    return 0;
}

// The file length from fstat serves as the logical end of file for the seek and size calls.
bool size(t_filehandle f, off_t& out)
{
    struct stat st {};
    if (fstat(f->fd, &st) != 0)
        return false;
    out = st.st_size;
    return true;
}

} // namespace

extern "C" {

short path_opensysfile(const char* name, short path, t_filehandle* ref, short perm)
{
    int flags = O_RDONLY;
    if (perm == WRITE_PERM)
        flags = O_WRONLY;
    else if (perm == RW_PERM)
        flags = O_RDWR;
    // Read-only for READ_PERM and for any value other than WRITE_PERM or RW_PERM, which also open
    // with O_RDONLY.
    return openIn("path_opensysfile", name, path, ref, flags, perm == READ_PERM || (perm != WRITE_PERM && perm != RW_PERM));
}

short path_createsysfile(const char* name, short path, t_fourcc, t_filehandle* ref)
{
    // Creates or truncates the file and opens it read-write, so its handle may seek past the end.
    return openIn("path_createsysfile", name, path, ref, O_RDWR | O_CREAT | O_TRUNC, false);
}

t_max_err sysfile_read(t_filehandle f, t_ptr_size* count, void* bufptr)
{
    if (f == nullptr || count == nullptr || (bufptr == nullptr && *count > 0))
        return MAX_ERR_INVALID_PTR;
    t_ptr_size wanted = *count;
    t_ptr_size got = 0;
    // read may return fewer bytes than asked, so this loops; EINTR retries and end of file stops
    // early, e.g. 100 asked with 40 left gives *count 40 and no error.
    while (got < wanted) {
        ssize_t n = ::read(f->fd, static_cast<char*>(bufptr) + got, wanted - got);
        if (n < 0 && errno == EINTR)
            continue;
        // On an error *count still reports the bytes read before it.
        if (n < 0) {
            *count = got;
            return MAX_ERR_GENERIC;
        }
        if (n == 0)
            break;
        got += static_cast<t_ptr_size>(n);
    }
    *count = got;
    return MAX_ERR_NONE;
}

t_max_err sysfile_write(t_filehandle f, t_ptr_size* count, const void* bufptr)
{
    if (f == nullptr || count == nullptr || (bufptr == nullptr && *count > 0))
        return MAX_ERR_INVALID_PTR;
    t_ptr_size wanted = *count;
    t_ptr_size done = 0;
    while (done < wanted) {
        ssize_t n = ::write(f->fd, static_cast<const char*>(bufptr) + done, wanted - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would make no progress and loop forever, so it fails like a
        // negative result.
        if (n <= 0) {
            *count = done;
            return MAX_ERR_GENERIC;
        }
        done += static_cast<t_ptr_size>(n);
    }
    *count = done;
    return MAX_ERR_NONE;
}

t_max_err sysfile_setpos(t_filehandle f, t_sysfile_pos_mode mode, t_ptr_int offset)
{
    if (f == nullptr)
        return MAX_ERR_INVALID_PTR;
    off_t end = 0;
    off_t here = ::lseek(f->fd, 0, SEEK_CUR);
    if (here < 0 || !size(f, end))
        return MAX_ERR_GENERIC;
    // FROMSTART counts from zero, FROMLEOF from the size and any other mode from the current
    // position, e.g. FROMLEOF with offset -10 on a 100-byte file seeks to 90.
    off_t base = mode == SYSFILE_FROMSTART ? 0 : mode == SYSFILE_FROMLEOF ? end : here;
    off_t target = base + static_cast<off_t>(offset);
    // Negative targets fail, as do targets past the end on read-only handles.
    if (target < 0 || (f->readOnly && target > end))
        return MAX_ERR_GENERIC;
    return ::lseek(f->fd, target, SEEK_SET) < 0 ? MAX_ERR_GENERIC : MAX_ERR_NONE;
}

t_max_err sysfile_getpos(t_filehandle f, t_ptr_size* filepos)
{
    if (f == nullptr || filepos == nullptr)
        return MAX_ERR_INVALID_PTR;
    off_t here = ::lseek(f->fd, 0, SEEK_CUR);
    if (here < 0)
        return MAX_ERR_GENERIC;
    *filepos = static_cast<t_ptr_size>(here);
    return MAX_ERR_NONE;
}

t_max_err sysfile_geteof(t_filehandle f, t_ptr_size* logeof)
{
    off_t end = 0;
    if (f == nullptr || logeof == nullptr)
        return MAX_ERR_INVALID_PTR;
    if (!size(f, end))
        return MAX_ERR_GENERIC;
    *logeof = static_cast<t_ptr_size>(end);
    return MAX_ERR_NONE;
}

t_max_err sysfile_close(t_filehandle f)
{
    if (f == nullptr)
        return MAX_ERR_INVALID_PTR;
    int rc = ::close(f->fd);
    // The handle is freed even when close fails, so it must not be used afterward.
    delete f;
    return rc == 0 ? MAX_ERR_NONE : MAX_ERR_GENERIC;
}

} // extern "C"
